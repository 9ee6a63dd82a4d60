/*
 * Checks what happens to texts whose bytes are not valid Unicode. IsStorableText detects them,
 * StorableText repairs them with replacement characters, and LoggableText goes further and leaves
 * only what a C string can show. The last test checks that XResourceData itself turns such keys
 * away in each of its tables, while valid entries added afterwards still work.
 */
#include "tests/support/FrameworkChecks.h"
#include "framework/resources/StoredText.h"
#include "framework/resources/XResourceData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string const kFFFD = "\xEF\xBF\xBD";

} // namespace

// Which texts are storable agrees with which have a platform string, and the stored form of
// every text has one.
TEST(StoredText, BadUnitsBecomeReplacementCharacters)
{
    // How many replacements a bad text gets depends on its form. A sequence that is merely cut
    // short gives one (E2 82), and so does an encoded surrogate half of three bytes. Overlong or
    // out-of-range forms give one for each byte, so E0 80 80 gives three.
    struct Case {
        char const* name;
        std::string bytes;
        std::string stored; // the same bytes when the text is storable as it is
    } const cases[] = {
        {"empty", "", ""},
        {"ASCII with a zero byte", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"two-byte", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"noncharacter", "\xEF\xBF\xBE", "\xEF\xBF\xBE"},
        {"highest character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"four-byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"byte that never starts one", "\xFF", kFFFD},
        {"Latin-1 letter", "caf\xE9!", "caf" + kFFFD + "!"},
        {"stray continuation", "a\x80" "b", "a" + kFFFD + "b"},
        {"overlong two-byte", "\xC0\x80", kFFFD + kFFFD},
        {"overlong three-byte", "\xE0\x80\x80", kFFFD + kFFFD + kFFFD},
        {"cut three-byte", "\xE2\x82", kFFFD},
        {"cut three-byte before text", "\xE2\x82x", kFFFD + "x"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
        {"lead beyond F4", "\xF5\x80", kFFFD + kFFFD},
        {"lone high half", "a\xED\xA0\x80" "b", "a" + kFFFD + "b"},
        {"lone low half", "\xED\xB0\x80", kFFFD},
        {"halves paired", "\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},
        {"halves the wrong way round", "\xED\xB8\x80\xED\xA0\xBD", kFFFD + kFFFD},
        {"two high halves then a low one", "\xED\xA0\xBD\xED\xA0\xBD\xED\xB8\x80", kFFFD + "\xF0\x9F\x98\x80"},
        {"cut half", "\xED\xA0", kFFFD + kFFFD},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CString const text = Utf8(c.bytes);
        // The conversion fails by throwing; code 0 means that it went through.
        bool const hasPlatformForm = CodeOf([&] { text.GetCFString(); }) == 0;
        EXPECT_EQ(IsStorableText(text), hasPlatformForm);
        EXPECT_EQ(hasPlatformForm, c.stored == c.bytes);
        // Starts as true, so a false result must come from the call.
        bool replaced = true;
        CString const stored = StorableText(text, &replaced);
        EXPECT_EQ(Bytes(stored), c.stored);
        // Replaced means that U+FFFD is in the result but was not in the input. Pairing two halves
        // changes the bytes yet does not count.
        EXPECT_EQ(replaced, c.stored.find(kFFFD) != std::string::npos && c.bytes.find(kFFFD) == std::string::npos);
        EXPECT_TRUE(IsStorableText(stored));
        EXPECT_EQ(CodeOf([&] { stored.GetCFString(); }), 0);
    }
}

TEST(StoredText, LoggableTextHasACStringForm)
{
    // Each bad unit becomes one question mark, and so does a valid character that Mac OS Roman
    // lacks: the three bytes E6 97 A5 give a single one.
    CString const logged = LoggableText(Utf8("caf\xC3\xA9 \xFF \xE6\x97\xA5 \xED\xA0\x80"));
    EXPECT_EQ(Bytes(logged), "caf\xC3\xA9 ? ? ?");
    // In Mac OS Roman the accented letter is the single byte 8E.
    EXPECT_STREQ(logged.GetCString(), "caf\x8E ? ? ?");
}

// The store itself refuses keys without a platform string, so that its tables can always order
// their keys: a bad first key used to make every later insertion and lookup throw.
TEST(StoredText, TheStoreHoldsNoKeyWithoutAPlatformString)
{
    CString const bad = Utf8("\xFF");
    XResourceData store;
    store.AddString(bad, CString("x"));
    store.AddString(CString("a"), CString("A"));
    XMenu menu;
    menu.name = bad;
    store.AddMenu(menu);
    store.AddMenuToMenuBar(bad);
    XWindow window;
    window.name = bad;
    window.kind = CString("dialog");
    store.AddWindow(window);
    // Only the name changes between the two calls, so the name alone decides that the first window
    // is refused and this one stored.
    window.name = CString("w");
    store.AddWindow(window);

    EXPECT_EQ(Bytes(store.GetString(CString("a"))), "A");
    EXPECT_EQ(Bytes(store.GetString(bad)), "\xFF");
    // The bar refuses the bad name itself, so no empty menu appears in its place.
    EXPECT_TRUE(store.GetMenuBar().empty());
    EXPECT_EQ(store.GetMenu(bad).name.GetLength(), 0);
    EXPECT_EQ(store.GetWindow(bad).kind.GetLength(), 0);
    EXPECT_EQ(Bytes(store.GetWindow(CString("w")).kind), "dialog");
}
