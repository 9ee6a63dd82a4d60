/*
 * Pins down how CString stores text and converts it. The text is kept as bytes, normally UTF-8,
 * while the C and Pascal views are in Mac OS Roman and a third view is a CFString. The tests build
 * strings through the various constructors, change them, and compare the stored bytes or the views
 * with literal byte sequences. Bytes reads the stored text, Utf8 makes a string from raw bytes
 * without conversion, and CodeOf gives the error code with which an operation fails. Several cases
 * pass a string its own text or views, where the order of reading and releasing matters.
 */
#include "framework/core/CException.h"
#include "framework/core/CString.h"
#include "tests/support/FrameworkChecks.h"

#include <carbon/CFString.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The same letter in two canonically equivalent spellings, two bytes against three, to tell
// comparison by bytes from comparison by characters.
std::string const kPrecomposedE = "\xC3\xA9"; // U+00E9
std::string const kDecomposedE = "e\xCC\x81"; // e + U+0301

} // namespace

// An empty string has a null text pointer, yet its C, Pascal and CFString views are still valid
// objects, so code that uses GetText must allow for null.
TEST(CString, EmptyString)
{
    CString s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetText(), nullptr);
    EXPECT_STREQ(s.GetCString(), "");
    EXPECT_EQ(s.GetPString()[0], 0);
    EXPECT_EQ(s.GetOSType(), 0u);
    EXPECT_EQ(s.Find('a'), -1);
    EXPECT_EQ(CFStringGetLength(s.GetCFString()), 0);
}

TEST(CString, EveryMacRomanByteRoundTripsThroughBothViews)
{
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // The length byte comes first, so a Pascal string can carry the byte 0 that a C string
        // would take as its end.
        unsigned char pascal[2] = {1, static_cast<unsigned char>(b)};
        CString fromPascal(pascal);
        ASSERT_EQ(fromPascal.GetPString()[0], 1);
        EXPECT_EQ(fromPascal.GetPString()[1], b);
        if (b == 0)
            continue; // a C string cannot hold a NUL
        char c[2] = {static_cast<char>(b), 0};
        CString fromC(c);
        EXPECT_STREQ(fromC.GetCString(), c);
        EXPECT_TRUE(fromC.Equals(fromPascal));
    }
}

TEST(CString, MacRomanBytesAreConvertedToUtf8)
{
    struct Case {
        unsigned char byte;
        std::string utf8;
    } const cases[] = {
        {0x8E, "\xC3\xA9"},         // e acute
        {0xDB, "\xE2\x82\xAC"},     // euro sign
        {0xF0, "\xEF\xA3\xBF"},     // U+F8FF
        {0xCA, "\xC2\xA0"},         // no-break space
        {0xA5, "\xE2\x80\xA2"},     // bullet
        {0x41, "A"},
    };
    for (auto const& c : cases) {
        char text[2] = {static_cast<char>(c.byte), 0};
        EXPECT_EQ(Bytes(CString(text)), c.utf8) << int(c.byte);
        // A plain char is converted from Mac OS Roman just as a C string is; an unsigned char is
        // stored as it is, which the next test shows with the same byte 0x8E.
        EXPECT_EQ(Bytes(CString(static_cast<char>(c.byte))), c.utf8) << int(c.byte);
    }
}

TEST(CString, ConstructorsReadTheirArgumentsByType)
{
    // Unsigned bytes with a length are taken as stored text, without conversion; for ASCII both
    // routes give the same bytes.
    EXPECT_TRUE(CString("abc").Equals(CString(reinterpret_cast<unsigned char const*>("abc"), 3)));
    EXPECT_TRUE(CString("abc") == "abc");
    EXPECT_FALSE(CString("abc") != "abc");
    EXPECT_EQ(Bytes(CString(static_cast<unsigned char>(0x8E))), "\x8E"); // one raw byte
    EXPECT_EQ(Bytes(CString(static_cast<unsigned short>(0x00E9))), kPrecomposedE);
    // The length passed below is in bytes: 7 bytes hold three whole units, so 0x0042 is dropped.
    // The pair 0xD83D 0xDE00 joins to U+1F600, which takes four bytes in UTF-8.
    unsigned short const units[] = {0x0041, 0xD83D, 0xDE00, 0x0042};
    EXPECT_EQ(Bytes(CString(units, 7)), "A\xF0\x9F\x98\x80"); // odd last byte ignored
    EXPECT_EQ(Bytes(CString(-42L)), "-42");
    EXPECT_EQ(Bytes(CString(0L)), "0");
    // The lowest 32-bit value is the edge case, since its magnitude does not fit a signed 32-bit
    // number.
    EXPECT_EQ(Bytes(CString(-2147483647L - 1)), "-2147483648");
    // An unsigned long is read as a four-character code, high byte first: 0x54, 0x45, 0x58, 0x54
    // are T, E, X, T. Only the argument's type separates this from the decimal form that a long
    // gets.
    EXPECT_EQ(Bytes(CString(0x54455854UL)), "TEXT");
    EXPECT_EQ(CString(0x54455854UL).GetOSType(), 0x54455854UL);
    EXPECT_EQ(CString(0UL).GetLength(), 0);
    // Short text is padded with zero bytes on the right: 0x61, 0x62, 0, 0. Longer text counts only
    // up to its fourth byte, as the next line shows.
    EXPECT_EQ(CString("ab").GetOSType(), 0x61620000UL);
    EXPECT_EQ(CString("ABCDE").GetOSType(), CString("ABCD").GetOSType());
    unsigned char pascal[] = {3, 'x', 0x8E, 'y'};
    EXPECT_EQ(Bytes(CString(pascal)), "x\xC3\xA9y");
}

TEST(CString, PlatformStringIsKeptAsTheView)
{
    UniChar const chars[] = {'h', 0x00E9, 0xD800, '!'}; // an unpaired surrogate arrives as a space
    CFStringRef cf = CFStringCreateWithCharacters(nullptr, chars, 4);
    {
        // The inner block ends the string's life before the last count is checked, so that its
        // reference must be gone by then.
        CString s(cf);
        EXPECT_EQ(Bytes(s), "h\xC3\xA9 !");
        EXPECT_EQ(s.GetCFString(), cf);
        // One reference belongs to the test, the other to the string, which keeps the object it
        // was given instead of making a new one.
        EXPECT_EQ(CFGetRetainCount(cf), 2);
        s.Assign(s.GetCFString()); // assigning the own view keeps it alive
        EXPECT_EQ(s.GetCFString(), cf);
        s += "x";
        // Appending drops the kept view, and a new one is made on request. The test's own
        // reference keeps cf alive, so the new object cannot reuse its address.
        EXPECT_NE(s.GetCFString(), cf);
    }
    EXPECT_EQ(CFGetRetainCount(cf), 1);
    CFRelease(cf);
}

TEST(CString, AppendingSystemTextTakesOnlyAscii)
{
    CString s("ab");
    s += "cd";
    EXPECT_EQ(Bytes(s), "abcd");
    // A non-ASCII byte in system text makes the whole append a no-op. The Pascal case below shows
    // that it is all or nothing: its leading 'e' is not added either.
    s += "\x8E";
    EXPECT_EQ(Bytes(s), "abcd");
    s += static_cast<char>(0x8E);
    EXPECT_EQ(Bytes(s), "abcd");
    unsigned char pascal[] = {2, 'e', 0x8E};
    s += pascal;
    EXPECT_EQ(Bytes(s), "abcd");
    // Unsigned char, unsigned short and long are not system text, so the ASCII rule does not
    // apply. The two raw bytes together form one letter, and 0x20AC becomes three bytes.
    s += static_cast<unsigned char>(0xC3);
    s += static_cast<unsigned char>(0xA9);
    s += static_cast<unsigned short>(0x20AC);
    s += -7L;
    EXPECT_EQ(Bytes(s), "abcd\xC3\xA9\xE2\x82\xAC-7");
    // The source grows along with the target here, so the append must use the length and bytes
    // from before the change.
    s += s; // appending a string to itself
    EXPECT_EQ(Bytes(s), "abcd\xC3\xA9\xE2\x82\xAC-7abcd\xC3\xA9\xE2\x82\xAC-7");
}

TEST(CString, Concatenation)
{
    CString const a("ab");
    EXPECT_EQ(Bytes(a + CString("c")), "abc");
    EXPECT_EQ(Bytes(a + "c"), "abc");
    EXPECT_EQ(Bytes(a + "\x8E"), "ab"); // system text on the right appends only ASCII
    EXPECT_EQ(Bytes("\x8E" + a), "\xC3\xA9" "ab"); // on the left it is converted
    EXPECT_EQ(Bytes(a + 5L), "ab5");
    EXPECT_EQ(Bytes(5L + a), "5ab");
    EXPECT_EQ(Bytes(static_cast<unsigned short>('x') + a), "xab");
    EXPECT_EQ(Bytes(a), "ab");
}

TEST(CString, AssigningToItselfLeavesItUnchanged)
{
    CString s("same");
    CString& alias = s;
    s = alias;
    s.Assign(alias);
    EXPECT_EQ(Bytes(s), "same");
}

// Every assigning form whose argument points into the string itself (its text, its C view,
// its Pascal view) reads the argument before the old text goes. "caf\xC3\xA9" has views in
// Mac OS Roman, so the view cases also take the converting path.
TEST(CString, AssigningFromItsOwnTextOrViews)
{
    struct Case {
        char const* name;
        std::function<void(CString&)> assign;
        std::string expected;
    } const cases[] = {
        {"text, cut", [](CString& s) { s.Assign(s.GetText() + 1, s.GetLength() - 1); }, "af\xC3\xA9"},
        {"whole text", [](CString& s) { s.Assign(s.GetText(), s.GetLength()); }, "caf\xC3\xA9"},
        {"text as C string", [](CString& s) { s.Assign(reinterpret_cast<char const*>(s.GetText()) + 3); },
         "\xE2\x88\x9A\xC2\xA9"}, // the two UTF-8 bytes read as Mac OS Roman
        {"C view", [](CString& s) { s.Assign(s.GetCString()); }, "caf\xC3\xA9"},
        {"C view, ASCII part", [](CString& s) { s.Assign(s.GetCString() + 1); }, "af\xC3\xA9"},
        {"Pascal view", [](CString& s) { s.Assign(s.GetPString()); }, "caf\xC3\xA9"},
        {"constructed from the view", [](CString& s) { s = CString(s.GetCString()); }, "caf\xC3\xA9"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CString s = Utf8("caf\xC3\xA9");
        c.assign(s);
        EXPECT_EQ(Bytes(s), c.expected);
    }
    CString ascii("abc");
    ascii.Assign(ascii.GetCString() + 1); // the ASCII path copies the bytes as they are
    EXPECT_EQ(Bytes(ascii), "bc");
    // The pointer belongs to the string being assigned to, so Assign must finish reading it before
    // it discards the Pascal view.
    unsigned char const* pascal = ascii.GetPString();
    ascii.Assign(pascal);
    EXPECT_EQ(Bytes(ascii), "bc");
}

// Only the Mac OS Roman views fail for such text; the CFString view can hold it. The length of 3
// counts bytes, not characters.
TEST(CString, ViewsOfTextOutsideMacRoman)
{
    CString s = Utf8("\xE2\x80\x83"); // em space: not in Mac OS Roman
    EXPECT_EQ(CodeOf([&] { s.GetCString(); }), -50);
    EXPECT_EQ(CodeOf([&] { s.GetPString(); }), -50);
    EXPECT_NE(s.GetCFString(), nullptr);
    EXPECT_EQ(s.GetLength(), 3);
}

// The length byte of a Pascal string ends at 255. Longer text makes the view fail instead of being
// cut, while the C view has no such limit.
TEST(CString, PascalViewHoldsAtMost255Bytes)
{
    CString s(std::string(300, 'a').c_str());
    EXPECT_EQ(std::strlen(s.GetCString()), 300u);
    EXPECT_EQ(CodeOf([&] { s.GetPString(); }), -50);
    CString fits(std::string(255, 'b').c_str());
    EXPECT_EQ(fits.GetPString()[0], 255);
}

// Mac OS Roman has no combining acute accent, so the text must be composed before conversion: e +
// U+0301 becomes the single byte 0x8E, and the Pascal length is 1.
TEST(CString, DecomposedTextHasComposedSystemViews)
{
    CString decomposed = Utf8(kDecomposedE);
    EXPECT_STREQ(decomposed.GetCString(), "\x8E");
    EXPECT_EQ(decomposed.GetPString()[0], 1);
    EXPECT_EQ(decomposed.GetPString()[1], 0x8E);
}

TEST(CString, InvalidUtf8FailsEveryViewButNotTheByteOperations)
{
    // In turn: a continuation byte with no lead, a byte that UTF-8 never uses, a lead byte with
    // nothing after it, an encoded surrogate, and an overlong form of '/'.
    std::vector<std::string> const invalid = {"\x8E", "a\xFF", "\xC3", "\xED\xA0\xBD", "\xC0\xAF"};
    for (auto const& bytes : invalid) {
        CString s = Utf8(bytes);
        CString other("x");
        SCOPED_TRACE(bytes);
        EXPECT_EQ(CodeOf([&] { s.GetCFString(); }), -50);
        EXPECT_EQ(CodeOf([&] { s.GetCString(); }), -50);
        EXPECT_EQ(CodeOf([&] { s.GetPString(); }), -50);
        EXPECT_EQ(CodeOf([&] { s.Compare(other); }), -50);
        // Invalid text makes the comparison fail on either side, so both orders are checked.
        EXPECT_EQ(CodeOf([&] { other.Compare(s); }), -50);
        EXPECT_EQ(CodeOf([&] { s.CompareInsensitive(other); }), -50);
        EXPECT_EQ(CodeOf([&] { s.Lowercase(); }), -50);
        EXPECT_EQ(CodeOf([&] { s.Uppercase(); }), -50);
        EXPECT_TRUE(s.Equals(Utf8(bytes)));
        // Find looks at bytes and needs no valid UTF-8. The last byte occurs once in each sample,
        // so its index is the size less one.
        EXPECT_EQ(s.Find(static_cast<unsigned char>(bytes.back())), static_cast<long>(bytes.size()) - 1);
        EXPECT_NE(s.GetOSType(), 0u);
        EXPECT_EQ(Bytes(s), bytes); // failures leave the text alone
    }
}

// A surrogate without its partner is encoded on its own, 0xD83D as ED A0 BD, and the unit after it
// is kept. These are the bytes that the previous test finds invalid, so such a string has no
// usable views.
TEST(CString, UnpairedSurrogatesAreStoredAsThreeByteSequences)
{
    unsigned short const high[] = {0xD83D};
    unsigned short const low[] = {0xDE00, 'a'};
    EXPECT_EQ(Bytes(CString(high, 2)), "\xED\xA0\xBD");
    EXPECT_EQ(Bytes(CString(low, 4)), "\xED\xB8\x80" "a");
}

TEST(CString, CompareUsesCharactersWithCanonicalEquivalence)
{
    CString const pre = Utf8(kPrecomposedE);
    CString const de = Utf8(kDecomposedE);
    EXPECT_EQ(pre.Compare(de), 0);
    // Equals compares bytes, so it can be false where Compare gives 0.
    EXPECT_FALSE(pre.Equals(de));
    EXPECT_EQ(CString("a").Compare(CString("b")), -1);
    EXPECT_EQ(CString("b").Compare(CString("a")), 1);
    EXPECT_NE(CString("ABC").Compare(CString("abc")), 0);
    EXPECT_EQ(CString("ABC").CompareInsensitive(CString("abc")), 0);
    EXPECT_EQ(Utf8("\xC3\x89").CompareInsensitive(de), 0); // E acute vs decomposed e acute
    EXPECT_EQ(CString("a").Compare(CString("ab")), -1);
    EXPECT_EQ(CString().Compare(CString("a")), -1);
    EXPECT_EQ(CString().Compare(CString()), 0);
    EXPECT_EQ(CString("B").Compare(CString("a")), -1); // case matters: code order
    // ASCII against a composed letter: compared as e + combining acute.
    EXPECT_EQ(CString("e").Compare(Utf8(kPrecomposedE)), -1);
    // By plain code, f (0x66) would come before the composed letter (0xE9). Decomposed, that
    // letter starts with e (0x65), so f comes after it.
    EXPECT_EQ(CString("f").Compare(Utf8(kPrecomposedE)), 1);
    EXPECT_EQ(Utf8(kPrecomposedE).Compare(CString("f")), -1);
}

TEST(CString, CaseMappingMayChangeTheLength)
{
    // The sharp s becomes two letters, so six characters turn into seven, though both forms take
    // seven bytes. Lowercasing does not bring it back.
    CString s = Utf8("stra\xC3\x9F" "e"); // straße
    s.Uppercase();
    EXPECT_EQ(Bytes(s), "STRASSE");
    s.Lowercase();
    EXPECT_EQ(Bytes(s), "strasse");
    CString e = Utf8("\xC3\x89T\xC3\x89");
    e.Lowercase();
    EXPECT_EQ(Bytes(e), "\xC3\xA9t\xC3\xA9");
}

TEST(CString, FindAndReverseFind)
{
    CString const s("abca");
    EXPECT_EQ(s.Find('a'), 0);
    EXPECT_EQ(s.ReverseFind('a'), 3);
    EXPECT_EQ(s.ReverseFind('z'), -1);
    // Searching for a string gives a pointer into the text, unlike the byte search, which gives an
    // index; subtracting GetText() yields the offset.
    EXPECT_EQ(s.Find(CString("ca")) - s.GetText(), 2);
    EXPECT_EQ(s.Find(CString("cb")), nullptr);
    EXPECT_EQ(s.Find(CString()), s.GetText());
    // An empty pattern matches at the start of the text, but an empty string has no text to point
    // at, so the result is null like a miss.
    EXPECT_EQ(CString().Find(CString()), nullptr);
    EXPECT_EQ(CString("ab").Find(CString("abc")), nullptr);
}

TEST(CString, ByteReplacement)
{
    struct Case {
        char const* text;
        // A replace value of 0 deletes the byte found and stores no NUL: "xaxbx" becomes "ab" with
        // all set, and "axbx" when only the first match goes.
        unsigned char find, replace, all;
        char const* expected;
    } const cases[] = {
        {"xaxbx", 'x', 0, true, "ab"},
        {"xaxbx", 'x', 0, false, "axbx"},
        {"a.b.c", '.', '/', true, "a/b/c"},
        {"a.b.c", '.', '/', false, "a/b.c"},
        {"abc", 'z', 'y', true, "abc"},
    };
    for (auto const& c : cases) {
        CString s(c.text);
        s.FindAndReplace(c.find, c.replace, c.all);
        EXPECT_EQ(Bytes(s), c.expected) << c.text;
    }
}

TEST(CString, TextReplacement)
{
    // In "aabb" the match fails at the first a and must be tried again one byte later, where "ab"
    // is found, giving "aXb".
    struct Case {
        char const* text;
        char const* find;
        char const* replace;
        unsigned char all;
        char const* expected;
    } const cases[] = {
        {"abab", "ab", "X", true, "XX"},
        {"aabb", "ab", "X", true, "aXb"},
        {"abab", "ab", "X", false, "Xab"},
        {"aaa", "aa", "b", true, "ba"},    // no overlapping matches
        {"ab", "abc", "X", true, "ab"},    // text shorter than the pattern
        {"abc", "", "X", false, "Xabc"},   // empty pattern: once at the start
        {"abc", "", "X", true, "Xabc"},
        {"a-b-c", "-", "", true, "abc"},   // empty replacement deletes
        {"aXa", "a", "aa", true, "aaXaa"}, // inserted text is not searched again
        {"", "a", "b", true, ""},
    };
    for (auto const& c : cases) {
        CString s(c.text);
        s.FindAndReplace(CString(c.find), CString(c.replace), c.all);
        EXPECT_EQ(Bytes(s), c.expected) << c.text << " / " << c.find;
    }
    // The pattern is the very string being changed, so it must stay readable until the replacement
    // is done.
    CString self("abab");
    self.FindAndReplace(self, CString("x"), true);
    EXPECT_EQ(Bytes(self), "x");
}

TEST(CString, FormatFillsOnePlaceholderPerCall)
{
    CString s("Copy %s to %s");
    s.Format(CString("a"));
    // Format changes the string itself and also returns the result, so calls add up: the first
    // fills the first %s, this one the %s that is left.
    CString result = s.Format(CString("b"));
    EXPECT_EQ(Bytes(result), "Copy a to b");
    EXPECT_EQ(Bytes(s), "Copy a to b");

    CString mixed("%d of %s, %d");
    mixed.Format(CString("x%dy")); // the inserted text is not searched again...
    EXPECT_EQ(Bytes(mixed), "%d of x%dy, %d");
    mixed.Format(-3L); // ...but a later call finds the first %d in the text
    EXPECT_EQ(Bytes(mixed), "-3 of x%dy, %d");

    // A lone % at the end is no placeholder, and a number fills only %d, so without a match the
    // text stays as it is.
    CString percent("100%");
    EXPECT_EQ(Bytes(percent.Format(5L)), "100%");
    CString numberOnly("%s");
    EXPECT_EQ(Bytes(numberOnly.Format(5L)), "%s");
}

TEST(CString, SetLengthOnlyCuts)
{
    CString s("abc");
    // A length beyond the end is ignored and never pads the text. Cutting to 0 gives the same null
    // text pointer as a new string.
    s.SetLength(10);
    EXPECT_EQ(Bytes(s), "abc");
    s.SetLength(1);
    EXPECT_EQ(Bytes(s), "a");
    s.SetLength(0);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetText(), nullptr);
}

TEST(CString, ViewsFollowChanges)
{
    // Reading a view before each change matters: a view kept from before the append would still
    // say "abc".
    CString s("abc");
    EXPECT_STREQ(s.GetCString(), "abc");
    s += "d";
    EXPECT_STREQ(s.GetCString(), "abcd");
    s.SetLength(2);
    EXPECT_EQ(s.GetPString()[0], 2);
    s.Empty();
    EXPECT_STREQ(s.GetCString(), "");
}

TEST(CString, NumbersAndAsciiTest)
{
    EXPECT_EQ(CString("123").GetNumber(), 123);
    // The sign is dropped, a trailing space counts as the digit 0 (7 * 10 + 0 = 70), and a letter
    // makes the whole result 0.
    EXPECT_EQ(CString("-12").GetNumber(), 12);
    EXPECT_EQ(CString("7 ").GetNumber(), 70);
    EXPECT_EQ(CString("12a").GetNumber(), 0);
    EXPECT_TRUE(CString::IsAsciiData("abc", 3));
    EXPECT_FALSE(CString::IsAsciiData("a\x80", 2));
    EXPECT_TRUE(CString::IsAsciiData("", 0));
    // With a length of zero or less nothing is read, so even a null pointer passes.
    EXPECT_TRUE(CString::IsAsciiData(nullptr, -1));
}

TEST(CString, CopiesOwnTheirBytes)
{
    CString a("one");
    CString b(a);
    a += "two";
    // Changing a after the copy must not show in b. For the moves below only the receiving string
    // is checked, not what is left in the source.
    EXPECT_EQ(Bytes(b), "one");
    CString moved(std::move(a));
    EXPECT_EQ(Bytes(moved), "onetwo");
    b = std::move(moved);
    EXPECT_EQ(Bytes(b), "onetwo");
}
