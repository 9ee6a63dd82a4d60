/*
 * Supplies table-driven parser tests: a caller takes a Case, reads its fixture's bytes, parses
 * them into a store, compares the captured log with the expected lines and runs the case's check
 * on the store. Each case needs its own empty XResourceData, because keys such as "a" recur and a
 * leftover value would break the checks for undefined keys. Nothing here captures the log, so that
 * falls to the caller. ManyBadTokensFile builds its input in memory instead, and its expected log
 * follows the parser's message limit.
 */
#pragma once
// Fixture files of the XML resource format with what parsing each one must leave in the store
// and in the parser's log, and the reading and parsing of them. Shared by the tests of both
// framework variants: they differ only in where the log lines go.
#include "framework/core/CString.h"
#include "tests/support/FrameworkChecks.h"
#include "framework/resources/XResourceData.h"
#include "framework/resources/XResourceParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace parser_cases {

// The bytes of a fixture file of tests/fixtures/xml.
inline std::string ReadFixture(char const* name)
{
    // Binary mode keeps CR, CR LF and zero bytes exactly as they are in the fixture; text mode
    // could translate line ends on some platforms and spoil the line-number and line-break cases.
    std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/xml/" + name, std::ios::binary);
    // A file that can't be opened records a failure with its name but doesn't stop the test; the
    // function then returns an empty string and later expectations may fail too.
    EXPECT_TRUE(in) << name;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Uses a new parser for each call, so parser state can't pass from one text to the next. Whatever
// data already holds is not cleared here.
inline void Parse(XResourceData& data, std::string const& bytes)
{
    XResourceParser parser;
    // The length comes from the string's size, not from a terminator, so bytes after an embedded
    // zero are still within the range handed over. The zero-byte cases depend on this.
    parser.ParseText(data, reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Turns a four-character name into the number that a menu item or control holds as its command, so
// checks can write Code("open") instead of a numeric constant.
inline unsigned long Code(char const* four)
{
    return Utf8(four).GetOSType();
}

// A key with that text; undefined keys read back as themselves.
inline void ExpectString(XResourceData& data, char const* key, std::string const& text)
{
    // Comparing bytes rather than CString objects makes the expected texts plain UTF-8, including
    // replacement characters and invalid input.
    EXPECT_EQ(Bytes(data.GetString(CString(key))), text) << "key " << key;
}

// Can't tell a missing key from one whose stored text equals the key, so fixture texts must differ
// from their keys, as "A" does from "a".
inline void ExpectUndefined(XResourceData& data, char const* key)
{
    ExpectString(data, key, key);
}

// A file of `count` invalid tokens, one a line from line 2, followed by one string that must
// still be stored; and the log lines a parse of it must write: the first
// XResourceParser::kMaxMessagesPerFile messages, then one line for the rest.
struct ManyBadTokens {
    std::string bytes;
    std::vector<std::string> log;
};

// Builds input and expected log together from one count. Counts below, at and above the limit are
// all covered: the summary line appears only above it.
inline ManyBadTokens ManyBadTokensFile(long count)
{
    ManyBadTokens file{"<resources>\n", {}};
    for (long i = 0; i < count; ++i)
        file.bytes += "<bad>\n";
    // Follows the last bad token, so finding "after" in the store shows that parsing went on once
    // the message limit was reached.
    file.bytes += "<strings><string name=\"after\">After</string></strings></resources>";
    // std::min needs both arguments to have the same type, so count has to stay the same type as
    // the limit, which is long.
    long const written = std::min(count, XResourceParser::kMaxMessagesPerFile);
    for (long i = 0; i < written; ++i)
        file.log.push_back("invalid token = 'bad', line " + std::to_string(i + 2));
    // Strictly greater: with count equal to the limit nothing was held back and no summary is
    // expected. Three tokens over the limit give "3 more messages not written".
    if (count > written)
        file.log.push_back(std::to_string(count - written) + " more messages not written");
    return file;
}

struct Case {
    char const* fixture;           // file in TEST_FIXTURES_DIR/xml
    // In the order the parser writes them; an empty list means the fixture must parse without a
    // message.
    std::vector<std::string> log;  // the lines, without any prefix
    // Run after the parse. It returns void because the ASSERT macros need that; a failed ASSERT
    // leaves only this function, not the test that called it.
    std::function<void(XResourceData&)> check;
};

inline std::vector<Case> const& Cases()
{
    // Built on the first call and kept until the program ends, so the returned reference and
    // pointers into the table stay valid. The lambdas capture nothing and can run repeatedly.
    static std::vector<Case> const cases = {
        {"bad-version.xml", {"error = 'only support xml version 1.0', line 1"},
         [](XResourceData& d) { ExpectUndefined(d, "a"); }},
        {"lowercase-encoding.xml", {"error = 'only support UTF-8 encoding', line 1"},
         [](XResourceData& d) { ExpectUndefined(d, "a"); }},
        {"missing-encoding.xml", {"error = 'only support UTF-8 encoding', line 1"},
         [](XResourceData& d) { ExpectUndefined(d, "a"); }},
        {"no-declaration.xml", {}, [](XResourceData& d) { ExpectString(d, "a", "A"); }},
        {"leading-bytes.xml", {}, [](XResourceData& d) { ExpectString(d, "a", "A"); }},
        {"two-resources.xml", {},
         [](XResourceData& d) {
             // Both resources elements feed the same store; the second neither replaces nor hides
             // the first.
             ExpectString(d, "a", "A");
             ExpectString(d, "b", "B");
         }},
        {"lf-joined.xml", {},
         [](XResourceData& d) {
             // A lone LF inside a text leaves nothing behind, so the words on either side join;
             // "spaced" keeps its gap only through a real space.
             ExpectString(d, "joined", "first linesecond line");
             ExpectString(d, "spaced", "first line second line");
             ExpectString(d, "folded", "two words apart");
             ExpectUndefined(d, "empty");
             ExpectString(d, "cleaned", "<&> \xC2\xA9 \xE2\x84\xA2 Open\xE2\x80\xA6 ab");
         }},
        {"crlf-lines.xml",
         {"invalid token = 'stray', line 6", "invalid token = 'strings>', line 7",
          "invalid token = 'resources>', line 8"},
         [](XResourceData& d) { ExpectString(d, "crlf", "first\rsecond"); }},
        {"cr-lines.xml",
         {"invalid token = 'stray', line 5", "invalid token = 'strings>', line 6",
          "invalid token = 'resources>', line 7"},
         [](XResourceData& d) { ExpectString(d, "cr", "first\rsecond"); }},
        {"zero-byte.xml", {},
         [](XResourceData& d) {
             // A zero byte ends the parse silently: what was stored earlier stays, what follows is
             // never read, and no message is logged.
             ExpectString(d, "before", "Before");
             ExpectUndefined(d, "after");
         }},
        {"comment-zero-byte.xml", {},
         [](XResourceData& d) {
             // The same result is required when the zero byte lies inside a comment.
             ExpectString(d, "before", "Before");
             ExpectUndefined(d, "after");
         }},
        // A name that is not valid Unicode keys nothing; the tables keep working for the rest.
        {"bad-keys.xml",
         {"invalid token = '?', line 3", "invalid token = 'caf?', line 5", "invalid token = '?', line 9",
          "invalid token = '?" "?', line 13", "invalid token = 'w?', line 21"},
         [](XResourceData& d) {
             ExpectString(d, "a", "A");
             ExpectString(d, "b", "B");
             // 0xFF can't occur in UTF-8. Looking it up must miss and hand the same byte back,
             // like any undefined key.
             EXPECT_EQ(Bytes(d.GetString(Utf8("\xFF"))), "\xFF");
             std::vector<XMenu> bar = d.GetMenuBar();
             ASSERT_EQ(bar.size(), 1u);
             EXPECT_EQ(Bytes(bar[0].title), "M");
             // C0 80 is an overlong form of the zero character and so invalid UTF-8; the lookup
             // must find no menu and give an empty title.
             EXPECT_EQ(d.GetMenu(Utf8("\xC0\x80")).title.GetLength(), 0);
             EXPECT_EQ(Bytes(d.GetWindow(CString("w")).title), "W");
         }},
        // Texts that are not valid Unicode are kept with U+FFFD for each bad unit.
        {"bad-texts.xml",
         {"error = 'text must be valid Unicode', line 3", "error = 'text must be valid Unicode', line 4",
          "error = 'text must be valid Unicode', line 5", "error = 'text must be valid Unicode', line 7",
          "error = 'text must be valid Unicode', line 12", "error = 'text must be valid Unicode', line 14"},
         [](XResourceData& d) {
             std::string const fffd = "\xEF\xBF\xBD";
             ExpectString(d, "lone", "Open " + fffd + " Subfolder");
             ExpectString(d, "latin", "caf" + fffd + " au lait");
             ExpectString(d, "cut", "cut " + fffd);
             // U+1F600 lies beyond U+FFFF and must survive whole, whereas "reversed" yields two
             // replacement characters, one for each bad unit.
             ExpectString(d, "pair", "smile \xF0\x9F\x98\x80!");
             ExpectString(d, "reversed", fffd + fffd);
             ExpectString(d, "after", "After");
             XMenu m = d.GetMenu(CString("m"));
             EXPECT_EQ(Bytes(m.title), "T" + fffd);
             // Stops before items[0] is read, since indexing an empty vector would be undefined
             // behaviour.
             ASSERT_EQ(m.items.size(), 1u);
             EXPECT_EQ(Bytes(m.items[0].title), "O" + fffd + "pen");
         }},
        // A stray word swallows the tag after it; the remains of end tags come back as texts,
        // each swallowing the next tag, until the tokens line up again.
        {"stray-word.xml",
         {"invalid token = 'stray', line 5", "invalid token = 'Two', line 5",
          "invalid token = 'string>', line 6", "invalid token = 'Three', line 6",
          "invalid token = 'string>', line 7", "invalid token = 'strings>', line 8"},
         [](XResourceData& d) {
             ExpectString(d, "one", "One");
             // The log shows "Two" and "Three" read as token names, so neither text reaches its
             // key.
             ExpectUndefined(d, "two");
             ExpectUndefined(d, "three");
             ExpectString(d, "four", "Four");
         }},
        {"empty-string-name.xml", {},
         [](XResourceData& d) {
             ExpectString(d, "kept", "Kept");
             ExpectUndefined(d, "Nameless");
         }},
        {"comments.xml", {"invalid token = '!--tight--', line 6"},
         [](XResourceData& d) {
             ExpectString(d, "a", "A");
             ExpectString(d, "b", "B");
             ExpectString(d, "c", "C");
         }},
        {"item-checks.xml",
         {"error = 'name must be 4 characters in length', line 6",
          "error = 'key cannot be greater than 1 character in length', line 7",
          "error = 'name must be 4 characters in length', line 8"},
         [](XResourceData& d) {
             XMenu m = d.GetMenu(CString("m"));
             EXPECT_EQ(Bytes(m.title), "Menu");
             // Failed length checks are logged but don't drop the item, so all eight remain and
             // their positions can be relied on below.
             ASSERT_EQ(m.items.size(), 8u);
             EXPECT_EQ(Bytes(m.items[0].name), "opn");
             // "opn" has three characters: the name is kept as written, but no command is made
             // from it.
             EXPECT_EQ(m.items[0].command, 0u);
             EXPECT_EQ(Bytes(m.items[0].title), "Three letters");
             // An overlong key is reported and still stored whole, and it doesn't affect the
             // command taken from the name.
             EXPECT_EQ(Bytes(m.items[1].key), "Opt");
             EXPECT_EQ(m.items[1].command, Code("open"));
             EXPECT_EQ(m.items[2].command, 0u);
             EXPECT_EQ(Bytes(m.items[3].title), "No name");
             // A missing name isn't reported: the three logged errors belong to items 0 to 2.
             EXPECT_EQ(m.items[3].name.GetLength(), 0);
             for (int i : {4, 5, 6}) {
                 EXPECT_TRUE(m.items[i].divider) << i;
                 EXPECT_EQ(m.items[i].title.GetLength(), 0);
                 EXPECT_EQ(m.items[i].command, 0u);
             }
             // Attributes are held as raw text, quotes included.
             EXPECT_EQ(Bytes(m.items[4].attributes), "platform=\"mac\"");
             EXPECT_EQ(Bytes(m.items[7].title), "Last");
             EXPECT_EQ(Bytes(m.items[7].key), "L");
             EXPECT_EQ(m.items[7].command, Code("last"));
             // Comes after three dividers, so it also shows that the divider flag doesn't carry
             // over to the next item.
             EXPECT_FALSE(m.items[7].divider);
         }},
        // The next item's start tag is taken for the end tag of the self-closing one.
        {"self-closing-item.xml",
         {"invalid token = 'Lost', line 6", "invalid token = 'item>', line 7",
          "invalid token = 'Next', line 7", "invalid token = 'item>', line 8",
          "invalid token = 'items>', line 9", "invalid token = 'menu>', line 10",
          "invalid token = 'menus>', line 11", "invalid token = 'resources>', line 12"},
         [](XResourceData& d) {
             XMenu m = d.GetMenu(CString("m"));
             ASSERT_EQ(m.items.size(), 1u);
             EXPECT_EQ(Bytes(m.items[0].name), "open");
             EXPECT_EQ(m.items[0].title.GetLength(), 0);
             // The command comes from the name alone, so it is set although the title is empty.
             EXPECT_EQ(m.items[0].command, Code("open"));
         }},
        {"window-without-kind.xml",
         {"error = 'window kind cannot be empty', line 3", "invalid token = 'title', line 4",
          "invalid token = 'Nameless kind', line 4", "invalid token = 'title>', line 5",
          "invalid token = 'window>', line 6", "invalid token = 'title', line 7",
          "invalid token = 'After', line 7", "invalid token = 'title>', line 8",
          "invalid token = 'window>', line 9", "invalid token = 'windows>', line 10",
          "invalid token = 'string', line 11", "invalid token = 'S', line 11",
          "invalid token = 'string>', line 12", "invalid token = 'strings>', line 13",
          "invalid token = 'resources>', line 14"},
         [](XResourceData& d) {
             EXPECT_EQ(d.GetWindow(CString("w")).kind.GetLength(), 0);
             // After the empty kind, each following token is rejected up to the end of the file,
             // which loses this window and the string "s" as well.
             EXPECT_EQ(d.GetWindow(CString("after")).kind.GetLength(), 0);
             ExpectUndefined(d, "s");
         }},
        // The end tag of the nameless window reads as a second nameless window.
        {"window-without-name.xml",
         {"error = 'window name cannot be empty', line 3", "error = 'window name cannot be empty', line 3"},
         [](XResourceData& d) {
             XWindow w = d.GetWindow(CString("ok"));
             EXPECT_EQ(Bytes(w.kind), "document");
             EXPECT_EQ(w.closeBox, 1);
             EXPECT_EQ(w.toolbar, 1);
             EXPECT_EQ(w.center, 0);
             EXPECT_EQ(w.resizable, 0);
             EXPECT_TRUE(w.controls.empty());
         }},
        {"control-checks.xml",
         {"error = 'control kind cannot be empty', line 5", "error = 'control kind cannot be empty', line 5",
          "error = 'name must be 4 characters in length', line 6"},
         [](XResourceData& d) {
             XWindow w = d.GetWindow(CString("w"));
             // The two messages about an empty kind add no control; only the "button" and "edit"
             // ones are stored.
             ASSERT_EQ(w.controls.size(), 2u);
             XControl const& c = w.controls[0];
             EXPECT_EQ(Bytes(c.kind), "button");
             EXPECT_EQ(Bytes(c.name), "ok");
             // The two-character name "ok" is logged and kept, but gives no command, as with menu
             // items.
             EXPECT_EQ(c.command, 0u);
             EXPECT_EQ(c.visible, 0);
             EXPECT_EQ(c.active, 1);
             EXPECT_EQ(Bytes(c.title), "OK");
             EXPECT_EQ(c.titleWidth, 40);
             EXPECT_EQ(c.horizontalOffset, 3); // numbers have no sign: "-" reads as a 0 digit
             EXPECT_EQ(c.verticalOffset, 7);
             // Control data is raw: inner tags, repeated spaces and line breaks stay, unlike in
             // titles, where white space is folded. The fixture must therefore keep its LF line
             // ends and indentation.
             EXPECT_EQ(Bytes(c.data), "<line a=\"1\"/>\n              keep   this\n          ");
             EXPECT_EQ(Bytes(w.controls[1].kind), "edit");
         }},
        {"markup-in-title.xml",
         {"missing token = 'title', line 4", "invalid token = 'bold', line 4",
          "invalid token = 'b> after', line 4", "invalid token = 'title>', line 5",
          "invalid token = 'menu>', line 6", "invalid token = 'menus>', line 7",
          "invalid token = 'string', line 8", "invalid token = 'S', line 8",
          "invalid token = 'string>', line 9", "invalid token = 'strings>', line 10",
          "invalid token = 'resources>', line 11"},
         [](XResourceData& d) {
             // A title ends at the first "<", so only the text before the inner tag is kept; the
             // tokens then stay out of step and the later string is lost.
             EXPECT_EQ(Bytes(d.GetMenu(CString("m")).title), "Before");
             ExpectUndefined(d, "s");
         }},
        {"menubar.xml",
         {"invalid token = 'title', line 10", "invalid token = 'Nameless', line 10",
          "invalid token = 'title>', line 11", "invalid token = 'menu>', line 12",
          "invalid token = 'menus>', line 13", "invalid token = 'resources>', line 14"},
         [](XResourceData& d) {
             std::vector<XMenu> bar = d.GetMenuBar();
             // The menu titled "Nameless" adds no entry, and the other two keep the order checked
             // below.
             ASSERT_EQ(bar.size(), 2u);
             EXPECT_EQ(Bytes(bar[0].name), "file");
             EXPECT_EQ(Bytes(bar[1].name), "edit");
         }},
    };
    return cases;
}

} // namespace parser_cases
