/*
 * Checks text conversion between UTF-8, UTF-16, Mac OS Roman and other single-byte encodings,
 * first through the Text Encoding Converter and then through CFString. Many tests walk a table of
 * cases: they build a string from bytes, read it back through another view, and compare the
 * content together with the status or counts reported. Strings come in through Utf8String or a
 * create function and are compared as UTF-16 units through Units. What a test creates it also
 * releases, so a new case that expects a string needs its own CFRelease.
 */
#include <carbon/CFString.h>
#include <carbon/MacErrors.h>
#include <carbon/TextEncodingConverter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives null when the bytes are not valid UTF-8, which the rejection test relies on. Otherwise the
// caller owns the string and must release it. The last argument marks the bytes as not external,
// so a leading byte-order mark would stay as a character.
CFStringRef Utf8String(std::string const& s)
{
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(s.data()), static_cast<CFIndex>(s.size()),
                                   kCFStringEncodingUTF8, false);
}

// Copies the string's UTF-16 units, so a character beyond U+FFFF counts as two. The result is
// sized first because CFStringGetCharacters fills the whole range without knowing how much room
// there is. The string must not be null.
std::u16string Units(CFStringRef s)
{
    std::u16string out(static_cast<size_t>(CFStringGetLength(s)), u'\0');
    CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), reinterpret_cast<UniChar*>(out.data()));
    return out;
}

} // namespace

// Each Mac OS Roman byte has exactly one UTF-16 unit, so all 256 values convert in one call
// without an error.
TEST(TextEncodingConverter, MacRomanToUnicodeCoversEveryByte)
{
    TECObjectRef converter = nullptr;
    ASSERT_EQ(TECCreateConverter(&converter, kTextEncodingMacRoman, kTextEncodingMacUnicode), noErr);
    std::vector<UInt8> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<UInt8>(i);
    std::vector<UniChar> units(256);
    ByteCount read = 0, written = 0;
    // Both sizes are in bytes, not units: 256 input bytes become 256 units of two bytes, which
    // fill the 512 bytes exactly.
    ASSERT_EQ(TECConvertText(converter, all.data(), 256, &read, reinterpret_cast<TextPtr>(units.data()), 512, &written),
              noErr);
    EXPECT_EQ(read, 256u);
    EXPECT_EQ(written, 512u);
    // One sample from the ASCII half, then some from the upper half: A diaeresis, the euro sign,
    // the Apple logo in the private use area, and the caron as the last byte.
    EXPECT_EQ(units[0x41], 0x41);
    EXPECT_EQ(units[0x80], 0x00C4);
    EXPECT_EQ(units[0xDB], 0x20AC);
    EXPECT_EQ(units[0xF0], 0xF8FF);
    EXPECT_EQ(units[0xFF], 0x02C7);
    // 100 bytes hold only 50 of the 256 units, so the call must report a full buffer instead of
    // noErr.
    EXPECT_EQ(TECConvertText(converter, all.data(), 256, &read, reinterpret_cast<TextPtr>(units.data()), 100, &written),
              kTECOutputBufferFullStatus);
    EXPECT_EQ(TECDisposeConverter(converter), noErr);
    // The variable is free for reuse as the old converter is already disposed of. A failed
    // creation leaves nothing to dispose.
    EXPECT_EQ(TECCreateConverter(&converter, 0x7777, kTextEncodingMacUnicode), kTECNoConversionPathErr);
}

// UTF-8 to Mac OS Roman: bytes that are not UTF-8 are malformed input, a character without a
// Mac OS Roman form is undefined there, and decomposed text converts once composed.
TEST(TextEncodingConverter, UTF8ToMacRomanTellsMalformedFromUnmappable)
{
    struct Case {
        std::string input;
        OSStatus status;
        std::string output;
    };
    // The e acute arrives once composed and once as e plus U+0301, and both give the one byte
    // 0x8E. ED A0 80 has the shape of a three-byte character but encodes a surrogate, so it counts
    // as malformed, while the Han character and the emoji are valid and merely have no Mac OS
    // Roman form.
    Case const cases[] = {
        {"caf\xC3\xA9", noErr, "caf\x8E"},
        {"cafe\xCC\x81", noErr, "caf\x8E"},
        {"\xE2\x82\xAC", noErr, "\xDB"},
        {"ab\xFF", kTextMalformedInputErr, ""},
        {"\xED\xA0\x80", kTextMalformedInputErr, ""},
        {"\xE4\xB8\xAD", kTextUndefinedElementErr, ""},
        {"a\xF0\x9F\x98\x80", kTextUndefinedElementErr, ""},
    };
    TECObjectRef converter = nullptr;
    ASSERT_EQ(TECCreateConverter(&converter, kTextEncodingUTF8Format, kTextEncodingMacRoman), noErr);
    // One converter serves all the cases, so a failed conversion must not spoil the ones after it.
    for (Case const& c : cases) {
        char out[16] = {};
        ByteCount read = 0, written = 0;
        EXPECT_EQ(TECConvertText(converter, reinterpret_cast<ConstTextPtr>(c.input.data()), c.input.size(), &read,
                                 reinterpret_cast<TextPtr>(out), sizeof out, &written),
                  c.status)
            << c.input;
        // On failure written must be 0, even where a convertible prefix such as "ab" came before
        // the bad byte.
        EXPECT_EQ(std::string(out, written), c.output) << c.input;
    }
    EXPECT_EQ(TECDisposeConverter(converter), noErr);
}

TEST(CFString, CreationRejectsInvalidUtf8)
{
    // In order: a byte that UTF-8 never uses, a lead byte without its continuation, an encoded
    // surrogate, an overlong form, and a continuation byte with no lead.
    for (std::string bad : {"\xFF", "\xC3", "\xED\xA0\x80", "\xE0\x80\x80", "a\x80"}) {
        EXPECT_EQ(Utf8String(bad), nullptr);
    }
    CFStringRef s = Utf8String("\xF0\x9F\x98\x80!");
    ASSERT_NE(s, nullptr);
    // The emoji takes a surrogate pair, two units, and the exclamation mark a third.
    EXPECT_EQ(CFStringGetLength(s), 3);
    CFRelease(s);
}

// Bytes in each encoding give the same characters whether the text is ASCII throughout (taken
// a byte a unit) or not; a UTF-8 byte-order mark goes only from the external form; copies and
// mutable strings made from such strings hold the same characters and compare equal.
TEST(CFString, CreationFromBytesOfEachEncoding)
{
    struct Case {
        CFStringEncoding encoding;
        std::string bytes;
        bool external;
        std::u16string units; // u"!" for no string
    } const cases[] = {
        {kCFStringEncodingUTF8, "Folder 12", false, u"Folder 12"},
        {kCFStringEncodingUTF8, "", false, u""},
        {kCFStringEncodingUTF8, "caf\xC3\xA9 7", false, u"caf\u00E9 7"},
        {kCFStringEncodingUTF8, "\xEF\xBB\xBF" "ab", true, u"ab"},
        {kCFStringEncodingUTF8, "\xEF\xBB\xBF" "ab", false, u"\uFEFFab"},
        {kCFStringEncodingMacRoman, "Folder 12", false, u"Folder 12"},
        {kCFStringEncodingMacRoman, "caf\x8E", false, u"caf\u00E9"},
        {kCFStringEncodingASCII, "Folder 12", false, u"Folder 12"},
        {kCFStringEncodingASCII, "caf\x8E", false, u"!"},
        {kCFStringEncodingISOLatin1, "caf\xE9", false, u"caf\u00E9"},
    };
    for (Case const& c : cases) {
        CFStringRef s = CFStringCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(c.bytes.data()),
                                                CFIndex(c.bytes.size()), c.encoding, c.external);
        // The marker stands for an expected null, so there is nothing to compare or release and
        // the rest of the loop body must be skipped.
        if (c.units == u"!") {
            EXPECT_EQ(s, nullptr) << c.bytes;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.bytes;
        EXPECT_EQ(Units(s), c.units) << c.bytes;
        CFStringRef copy = CFStringCreateCopy(nullptr, s);
        // A maximum length of 0 means no limit, so the append below has room to double the text.
        CFMutableStringRef grown = CFStringCreateMutableCopy(nullptr, 0, s);
        CFStringAppend(grown, s);
        EXPECT_EQ(Units(copy), c.units);
        EXPECT_TRUE(CFEqual(copy, s));
        // Equal strings must hash alike, or a copy used as a dictionary key would not be found.
        EXPECT_EQ(CFHash(copy), CFHash(s));
        EXPECT_EQ(Units(grown), c.units + c.units);
        CFRelease(grown);
        CFRelease(copy);
        CFRelease(s);
    }
}

TEST(CFString, MacRomanViewsFailInsteadOfSubstituting)
{
    CFStringRef s = Utf8String("e\xCC\x81\xE2\x82\xAC"); // decomposed e acute, euro
    char c[16];
    // Three units become two bytes and a NUL: e and its combining accent have to be composed
    // first, since Mac OS Roman has no combining acute.
    ASSERT_TRUE(CFStringGetCString(s, c, sizeof c, kCFStringEncodingMacRoman));
    EXPECT_STREQ(c, "\x8E\xDB");
    EXPECT_FALSE(CFStringGetCString(s, c, 2, kCFStringEncodingMacRoman)); // no room for the NUL
    CFRelease(s);

    CFStringRef han = Utf8String("\xE4\xB8\xAD");
    EXPECT_FALSE(CFStringGetCString(han, c, sizeof c, kCFStringEncodingMacRoman));
    unsigned char p[256];
    EXPECT_FALSE(CFStringGetPascalString(han, p, sizeof p, kCFStringEncodingMacRoman));
    CFIndex used = 0;
    UInt8 bytes[8];
    // Unlike the two views above, CFStringGetBytes takes a loss byte. With '?' it counts the Han
    // character as converted and writes the substitute.
    EXPECT_EQ(CFStringGetBytes(han, CFRangeMake(0, 1), kCFStringEncodingMacRoman, '?', false, bytes, 8, &used), 1);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(bytes[0], '?');
    CFRelease(han);
}

TEST(CFString, GetBytesDeliversWholeCharactersOnly)
{
    // Five units: a, the euro sign, a surrogate pair, and a trail surrogate with no lead.
    UniChar const chars[] = {'a', 0x20AC, 0xD83D, 0xDE00, 0xDC00};
    CFStringRef s = CFStringCreateWithCharacters(nullptr, chars, 5);
    CFIndex used = 0;
    // A null buffer only measures, so the capacity of 0 does not limit the count. The lone
    // surrogate adds the single loss byte at the end of the sum.
    EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, ' ', false, nullptr, 0, &used), 5);
    EXPECT_EQ(used, 1 + 3 + 4 + 1);
    UInt8 buffer[16];
    // After a and the euro, 4 of the 6 bytes are used. The pair needs 4 more, so conversion stops
    // at 2 units and leaves 2 bytes unused.
    EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, ' ', false, buffer, 6, &used), 2);
    EXPECT_EQ(used, 4);
    // A loss byte of 0 means no substitute, so conversion ends before the lone surrogate, after 4
    // units.
    EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used), 4);
    EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(3, 5), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used), 0);
    CFRelease(s);
}

// A buffer too short for the whole range receives the characters that fit, never part of one,
// in every encoding; the bytes past what is reported used are left alone.
TEST(CFString, GetBytesIntoAShortBufferStopsAtAWholeCharacter)
{
    std::u16string const mixed = u"a\u00E9\u20AC\U0001F600b"; // 1, 2, 3 and 4 bytes in UTF-8
    std::u16string const pair = u"a\U0001F600";
    std::u16string const unpaired = u"x\xD800y";
    struct Case {
        char const* what;
        // A reference, so the texts above must outlive the table.
        std::u16string const& text;
        CFStringEncoding encoding;
        // Stands in for a whole character: in Mac OS Roman the emoji's two units become one '?',
        // which is why 4 bytes account for 5 units.
        UInt8 lossByte;
        // For UTF-16, true puts a byte-order mark first. It counts in the bytes used but not in
        // the units converted: with room for 3 bytes the mark takes 2, half a unit is left over,
        // and the count stays 0.
        bool external;
        CFIndex room;
        // Counts UTF-16 units, not characters or bytes: the 10 bytes up to the emoji are four
        // characters but 5 units.
        CFIndex converted;
        // Expected bytes containing a NUL need an explicit length, or the string would end at the
        // first one.
        std::string bytes;
    } const cases[] = {
        {"UTF-8, no room", mixed, kCFStringEncodingUTF8, '?', false, 0, 0, ""},
        {"UTF-8, one byte", mixed, kCFStringEncodingUTF8, '?', false, 1, 1, "a"},
        {"UTF-8, half of e acute", mixed, kCFStringEncodingUTF8, '?', false, 2, 1, "a"},
        {"UTF-8, e acute", mixed, kCFStringEncodingUTF8, '?', false, 3, 2, "a\xC3\xA9"},
        {"UTF-8, part of the euro", mixed, kCFStringEncodingUTF8, '?', false, 5, 2, "a\xC3\xA9"},
        {"UTF-8, the euro", mixed, kCFStringEncodingUTF8, '?', false, 6, 3, "a\xC3\xA9\xE2\x82\xAC"},
        {"UTF-8, part of the pair", mixed, kCFStringEncodingUTF8, '?', false, 9, 3, "a\xC3\xA9\xE2\x82\xAC"},
        {"UTF-8, the pair", mixed, kCFStringEncodingUTF8, '?', false, 10, 5,
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"UTF-8, all", mixed, kCFStringEncodingUTF8, '?', false, 11, 6,
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b"},
        {"UTF-8, room to spare", mixed, kCFStringEncodingUTF8, '?', false, 30, 6,
         "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b"},
        {"UTF-8, unpaired surrogate as loss byte", unpaired, kCFStringEncodingUTF8, '?', false, 2, 2, "x?"},
        {"UTF-8, unpaired surrogate ends without one", unpaired, kCFStringEncodingUTF8, 0, false, 9, 1, "x"},
        {"UTF-16, half a unit", pair, kCFStringEncodingUnicode, '?', false, 1, 0, ""},
        {"UTF-16, pair not split", pair, kCFStringEncodingUnicode, '?', false, 4, 1, std::string("a\0", 2)},
        {"UTF-16, pair", pair, kCFStringEncodingUnicode, '?', false, 6, 3,
         std::string("a\0\x3D\xD8\x00\xDE", 6)},
        {"UTF-16, no room for the mark", pair, kCFStringEncodingUnicode, '?', true, 1, 0, ""},
        {"UTF-16, the mark alone", pair, kCFStringEncodingUnicode, '?', true, 3, 0, "\xFF\xFE"},
        {"UTF-16, mark and a unit", pair, kCFStringEncodingUnicode, '?', true, 4, 1, std::string("\xFF\xFE" "a\0", 4)},
        {"Mac OS Roman, one loss byte for a pair", mixed, kCFStringEncodingMacRoman, '?', false, 4, 5,
         "a\x8E\xDB?"},
        {"Mac OS Roman, without loss byte", mixed, kCFStringEncodingMacRoman, 0, false, 9, 3, "a\x8E\xDB"},
        {"ASCII", mixed, kCFStringEncodingASCII, '?', false, 2, 2, "a?"},
        {"Latin-1", mixed, kCFStringEncodingISOLatin1, 0, false, 9, 2, "a\xE9"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        CFStringRef s = CFStringCreateWithCharacters(nullptr, reinterpret_cast<UniChar const*>(c.text.data()),
                                                     CFIndex(c.text.size()));
        UInt8 buffer[32];
        // The filler occurs in none of the expected outputs, so a stray write past the reported
        // end shows up.
        std::memset(buffer, 0xA5, sizeof buffer);
        // Starting at -1 keeps a call that never sets the count from passing as one that wrote
        // nothing.
        CFIndex used = -1;
        CFRange const all = CFRangeMake(0, CFIndex(c.text.size()));
        EXPECT_EQ(CFStringGetBytes(s, all, c.encoding, c.lossByte, c.external, buffer, c.room, &used), c.converted);
        EXPECT_EQ(std::string(reinterpret_cast<char const*>(buffer), size_t(used)), c.bytes);
        for (size_t i = size_t(used); i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], 0xA5) << "byte " << i;
        CFRelease(s);
    }
}

TEST(CFString, CompareOptions)
{
    // Without the nonliteral option, units are compared as they stand, so U+00E9 sorts after a
    // plain e. Ignoring case folds sharp s to ss. In the last row a comparison by units would give
    // the opposite answer, as the emoji's lead surrogate 0xD83D is below 0xFFFD.
    struct Case {
        char const* a;
        char const* b;
        CFOptionFlags options;
        CFComparisonResult result;
    } const cases[] = {
        {"\xC3\xA9", "e\xCC\x81", kCFCompareNonliteral, 0},
        {"\xC3\xA9", "e\xCC\x81", 0, 1},
        {"ABC", "abc", kCFCompareNonliteral, -1},
        {"ABC", "abc", kCFCompareNonliteral | kCFCompareCaseInsensitive, 0},
        {"stra\xC3\x9F" "e", "STRASSE", kCFCompareNonliteral | kCFCompareCaseInsensitive, 0},
        {"a", "b", kCFCompareNonliteral, -1},
        {"\xEF\xBF\xBD", "\xF0\x9F\x98\x80", kCFCompareNonliteral, -1}, // code point order
    };
    for (auto const& c : cases) {
        CFStringRef a = Utf8String(c.a), b = Utf8String(c.b);
        EXPECT_EQ(CFStringCompare(a, b, c.options), c.result) << c.a << " " << c.b;
        // Swapping the operands must negate the result, so each pair is listed once.
        EXPECT_EQ(CFStringCompare(b, a, c.options), -c.result);
        CFRelease(a);
        CFRelease(b);
    }
}

TEST(CFString, CaseMappingWithoutLocale)
{
    CFStringRef s = Utf8String("Stra\xC3\x9F" "e \xC4\xB0");
    CFMutableStringRef upper = CFStringCreateMutableCopy(nullptr, 0, s);
    CFStringUppercase(upper, nullptr);
    EXPECT_EQ(Units(upper), u"STRASSE \u0130");
    CFMutableStringRef lower = CFStringCreateMutableCopy(nullptr, 0, s);
    CFStringLowercase(lower, nullptr);
    EXPECT_EQ(Units(lower), u"stra\u00DFe i\u0307");
    CFStringUppercase(const_cast<CFMutableStringRef>(s), nullptr); // immutable strings stay
    EXPECT_EQ(Units(s), u"Stra\u00DFe \u0130");
    CFRelease(upper);
    CFRelease(lower);
    CFRelease(s);
}

TEST(CFString, PascalAndCStringCreation)
{
    // The first byte is the length and there is no NUL at the end.
    unsigned char p[] = {2, 0x8E, 'x'};
    CFStringRef s = CFStringCreateWithPascalString(nullptr, p, kCFStringEncodingMacRoman);
    EXPECT_EQ(Units(s), u"\u00E9x");
    unsigned char back[256];
    ASSERT_TRUE(CFStringGetPascalString(s, back, sizeof back, kCFStringEncodingMacRoman));
    EXPECT_EQ(back[0], 2);
    EXPECT_EQ(back[1], 0x8E);
    EXPECT_EQ(CFStringGetSystemEncoding(), kCFStringEncodingMacRoman);
    // One byte a unit is the most Mac OS Roman needs. The figure leaves out a terminating NUL or
    // length byte, which a caller sizing a buffer must add.
    EXPECT_EQ(CFStringGetMaximumSizeForEncoding(10, kCFStringEncodingMacRoman), 10);
    CFRelease(s);
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\x80", kCFStringEncodingASCII), nullptr);
}
