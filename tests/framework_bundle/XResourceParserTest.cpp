// The program variant of the parser: messages go to "xml-log.txt" beside the application.
#include "framework/core/CException.h"
#include "tests/framework/resources/ParserCases.h"
#include "tests/framework_bundle/ParserLog.h"
#include "framework/resources/XResourceData.h"
#include "framework/resources/XResourceParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace parser_cases;

namespace {

// The log's lines; each must end in one CR.
std::vector<std::string> LogLines()
{
    std::string const log = parser_log::Read();
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = log.find('\r', start)) != std::string::npos; start = end + 1)
        lines.push_back(log.substr(start, end - start));
    // After the last CR, start equals the size, so a rest without a CR fails the test here instead
    // of being dropped silently. An empty log gives no lines and passes.
    EXPECT_EQ(start, log.size()) << "the log ends in a partial line";
    return lines;
}

class XResourceParserTest : public ::testing::Test {
protected:
    // Messages are appended, so a log left by another test would add its lines to this one's.
    void SetUp() override { parser_log::Remove(); }
    void TearDown() override { parser_log::Remove(); }
};

} // namespace

TEST_F(XResourceParserTest, WorkedExample)
{
    XResourceData data;
    Parse(data, ReadFixture("worked-example.xml"));

    ExpectString(data, "install_intro", "This installs the plug-in into your Home folder.");
    ExpectString(data, "fw_disk_full", "The disk is full (error %d).");

    std::vector<XMenu> bar = data.GetMenuBar();
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(Bytes(bar[0].name), "file");

    XMenu menu = data.GetMenu(CString("file"));
    EXPECT_EQ(Bytes(menu.name), "file");
    EXPECT_EQ(Bytes(menu.attributes), "name=\"file\"");
    EXPECT_EQ(Bytes(menu.title), "File");
    ASSERT_EQ(menu.items.size(), 3u);
    XMenuItem const& open = menu.items[0];
    EXPECT_EQ(Bytes(open.name), "open");
    EXPECT_EQ(Bytes(open.attributes), "name=\"open\" key=\"O\"");
    EXPECT_EQ(Bytes(open.title), "Open\xE2\x80\xA6");
    EXPECT_EQ(Bytes(open.key), "O");
    EXPECT_EQ(open.command, 0x6F70656EUL);
    EXPECT_EQ(open.divider, 0);
    // A divider takes a place of its own among the items, so quit has index 2; its other fields
    // stay empty or 0.
    XMenuItem const& divider = menu.items[1];
    EXPECT_EQ(divider.divider, 1);
    EXPECT_EQ(divider.name.GetLength(), 0);
    EXPECT_EQ(divider.attributes.GetLength(), 0);
    EXPECT_EQ(divider.title.GetLength(), 0);
    EXPECT_EQ(divider.key.GetLength(), 0);
    EXPECT_EQ(divider.command, 0u);
    XMenuItem const& quit = menu.items[2];
    EXPECT_EQ(Bytes(quit.name), "quit");
    EXPECT_EQ(Bytes(quit.attributes), "name=\"quit\" key=\"Q\" platform=\"mac\"");
    EXPECT_EQ(Bytes(quit.title), "Quit");
    EXPECT_EQ(Bytes(quit.key), "Q");
    EXPECT_EQ(quit.command, Code("quit"));
    EXPECT_EQ(quit.divider, 0);

    XWindow about = data.GetWindow(CString("about"));
    EXPECT_EQ(Bytes(about.name), "about");
    // The attribute text is kept as written, beside the fields: closebox "false" gives 0 and
    // center "true" gives 1, while toolbar and resizable, which are not in it, read 0.
    EXPECT_EQ(Bytes(about.attributes), "name=\"about\" kind=\"dialog\" closebox=\"false\" center=\"true\"");
    EXPECT_EQ(Bytes(about.kind), "dialog");
    EXPECT_EQ(Bytes(about.title), "About");
    EXPECT_EQ(about.closeBox, 0);
    EXPECT_EQ(about.toolbar, 0);
    EXPECT_EQ(about.center, 1);
    EXPECT_EQ(about.resizable, 0);
    EXPECT_EQ(about.left, 0);
    EXPECT_EQ(about.top, 0);
    EXPECT_EQ(about.width, 300);
    EXPECT_EQ(about.height, 120);
    ASSERT_EQ(about.controls.size(), 1u);
    XControl const& caption = about.controls[0];
    EXPECT_EQ(Bytes(caption.name), "text");
    EXPECT_EQ(Bytes(caption.attributes), "kind=\"caption\" name=\"text\"");
    EXPECT_EQ(Bytes(caption.kind), "caption");
    EXPECT_EQ(Bytes(caption.title), "Version 1.0");
    EXPECT_EQ(caption.command, Code("text"));
    EXPECT_EQ(caption.visible, 1);
    EXPECT_EQ(caption.active, 1);
    EXPECT_EQ(caption.left, 20);
    EXPECT_EQ(caption.top, 20);
    EXPECT_EQ(caption.width, 260);
    EXPECT_EQ(caption.height, 16);
    EXPECT_EQ(caption.titleWidth, 0);
    EXPECT_EQ(caption.horizontalOffset, 0);
    EXPECT_EQ(caption.verticalOffset, 0);
    // The content of the data element is stored as raw text: the b tags are kept, not read as
    // elements.
    EXPECT_EQ(Bytes(caption.data), "<b>raw</b> content");

    EXPECT_TRUE(parser_log::Read().empty()) << "a parse without problems writes no log";
}

// Runs the shared table of cases against the log file; the plug-in's test runs the same table
// against the debugger output. Removing the log and making a new store in each round keeps a case
// from seeing what another left. A case without a check function is judged by its log alone.
TEST_F(XResourceParserTest, FixtureTable)
{
    for (Case const& c : Cases()) {
        SCOPED_TRACE(c.fixture);
        parser_log::Remove();
        XResourceData data;
        Parse(data, ReadFixture(c.fixture));
        EXPECT_EQ(LogLines(), c.log);
        if (c.check)
            c.check(data);
    }
}

// A second file adds to the store: k is overwritten and only1 stays. Menu bar names are appended
// in order of first appearance, so a, b followed by c, a gives a, b, c, the repeated a keeping its
// place.
TEST_F(XResourceParserTest, TwoFilesIntoOneStore)
{
    XResourceData data;
    Parse(data, "<resources><strings><string name=\"k\">first</string><string name=\"only1\">1</string>"
                "</strings><menubar><menu name=\"a\"/><menu name=\"b\"/></menubar></resources>");
    Parse(data, "<resources><strings><string name=\"k\">second</string></strings>"
                "<menubar><menu name=\"c\"/><menu name=\"a\"/></menubar></resources>");
    ExpectString(data, "k", "second");
    ExpectString(data, "only1", "1");
    std::vector<XMenu> bar = data.GetMenuBar();
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(Bytes(bar[0].name), "a");
    EXPECT_EQ(Bytes(bar[1].name), "b");
    EXPECT_EQ(Bytes(bar[2].name), "c");
}

TEST_F(XResourceParserTest, EveryParserAppendsToTheSameLog)
{
    XResourceData data;
    Parse(data, "<resources>\nbad<x></resources>");
    EXPECT_EQ(parser_log::Read(), "invalid token = 'bad', line 2\r");
    Parse(data, "<resources>\n\n<strings>worse<x></strings></resources>");
    EXPECT_EQ(parser_log::Read(), "invalid token = 'bad', line 2\rinvalid token = 'worse', line 3\r");
}

TEST_F(XResourceParserTest, MessagesAreWrittenInTheSystemEncoding)
{
    XResourceData data;
    Parse(data, "<resources>caf\xC3\xA9<x></resources>");
    // The input has é as the two UTF-8 bytes C3 A9; the log has it as the one Mac OS Roman byte
    // 8E.
    EXPECT_EQ(parser_log::Read(), "invalid token = 'caf\x8E', line 1\r");
}

namespace {

// Parses bytes held in a buffer of exactly their size, so that a read past the end is caught
// by the address sanitizer; the code of the CException the parse ends with, 0 when it ends
// without one.
long ParseExactly(XResourceData& data, std::string const& bytes)
{
    // A std::string has a null character behind its last byte, which a read one past the end would
    // hit unnoticed; this copy has no such spare byte.
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    return CodeOf([&] {
        XResourceParser parser;
        // An empty input goes in as a null pointer with length 0, which the parser must accept.
        parser.ParseText(data, buffer.empty() ? nullptr : buffer.data(), static_cast<long>(buffer.size()));
    });
}

std::string Repeat(std::string const& s, size_t n)
{
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

// Cuts the text after n bytes, from 0 up to and including its full size, so that the input ends at
// each place inside a tag, a quote or a character. Result 0 means no CException; the messages that
// such cuts write are not compared. The work grows with the square of the fixtures' size.
TEST_F(XResourceParserTest, SurvivesEveryTruncation)
{
    std::string const file = ReadFixture("worked-example.xml") + ReadFixture("control-checks.xml");
    for (size_t n = 0; n <= file.size(); ++n) {
        XResourceData data;
        EXPECT_EQ(ParseExactly(data, file.substr(0, n)), 0) << n;
    }
}

TEST_F(XResourceParserTest, SurvivesAZeroByteAnywhere)
{
    std::string const file = ReadFixture("worked-example.xml");
    for (size_t i = 0; i < file.size(); ++i) {
        std::string bytes = file;
        // The length is passed on its own, so a zero byte is input like any other and not a
        // terminator. Starting from a fresh copy limits the damage to one byte per round.
        bytes[i] = 0;
        XResourceData data;
        EXPECT_EQ(ParseExactly(data, bytes), 0) << i;
    }
}

// Broken and oversized inputs must end the parse, not crash it. Elements nested 100000 deep would
// exhaust the stack of a parser that calls itself for each level, and texts of 10 << 20, that is
// 10,485,760, bytes would overrun a fixed buffer filled without a length check.
TEST_F(XResourceParserTest, SurvivesBadInput)
{
    std::string const open = "<resources><strings><string name=\"a\">";
    struct Case {
        char const* what;
        std::string bytes;
        long thrown = 0; // the code the parse ends with
    } const cases[] = {
        {"unterminated comment", "<resources><!-- no end"},
        {"unterminated quote", "<resources><strings><string name=\"a>text</string></strings>"},
        {"unterminated tag", "<resources><strings><string name=\"a\""},
        {"unterminated data", "<resources><windows><window name=\"w\" kind=\"k\"><controls><control kind=\"c\"><data>x<"},
        {"lone ampersand at the end", open + "text&"},
        {"lone backslash at the end", open + "text\\"},
        {"cut-off escapes", open + "&#x00\\U1"},
        {"invalid UTF-8", open + "\xFF\xFE</string><string name=\"\xC3\">x</string>"},
        // The message's token has no Mac OS Roman form: the parse ends, the loader drops the file.
        {"invalid UTF-8 token", "<resources>\xC3<x>", -50},
        {"only a bracket", "<"},
        {"only a slash", "</"},
        {"nested elements", Repeat("<resources><strings>", 100000)},
        {"nested controls", "<resources><windows><window name=\"w\" kind=\"k\"><controls>" +
                                Repeat("<control kind=\"c\"><controls>", 100000)},
        {"many comments", Repeat("<!-- c -->", 100000) + "<resources>"},
        {"many end tags", Repeat("</resources>", 100000)},
        {"long tag name", "<resources><" + std::string(10 << 20, 'n') + ">"},
        {"long attribute text", "<resources><strings><string name=\"" + std::string(10 << 20, 'a') + "\">x</string>"},
        {"long string text", open + std::string(10 << 20, 't') + "</string>"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        XResourceData data;
        EXPECT_EQ(ParseExactly(data, c.bytes), c.thrown);
    }
}

TEST_F(XResourceParserTest, AMessageForALongTokenStaysInItsArea)
{
    XResourceData data;
    EXPECT_EQ(ParseExactly(data, "<resources>" + std::string(10 << 20, 'x') + "<x>"), 0);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // The line is cut to fit, far short of the 10,485,760 characters of the token, so the check
    // below compares the beginning alone.
    EXPECT_LE(lines[0].size(), 511u);
    EXPECT_EQ(lines[0].rfind("invalid token = 'xxxx", 0), 0u);
}

TEST_F(XResourceParserTest, AFileOfManyMistakesWritesAFewLines)
{
    for (long count : {20L, 21L, 100000L}) {
        SCOPED_TRACE(count);
        parser_log::Remove();
        ManyBadTokens const file = ManyBadTokensFile(count);
        XResourceData data;
        Parse(data, file.bytes);
        EXPECT_EQ(LogLines(), file.log);
        // The string must be stored whatever the number of mistakes: the limit holds back
        // messages, not the parsing.
        ExpectString(data, "after", "After");
    }
    // The limit is per file: the next file's messages are written again.
    XResourceData data;
    Parse(data, "<resources>\nbad<x></resources>");
    // Takes the last line because the log still holds those of the loop's final round.
    EXPECT_EQ(LogLines().back(), "invalid token = 'bad', line 2");
}
