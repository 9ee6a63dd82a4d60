/*
 * Checks the framework's lowest text layer: conversions among UTF-8, UTF-16 and UTF-32, numbers to
 * and from text, and Pascal strings with a leading length byte. The UTF converters take the
 * addresses of a source and a target pointer and advance both, so the tests work out what was read
 * and written from how far the pointers moved. Small helpers turn such raw results into vectors
 * and std::string values that gtest can compare. Tables of input and expected output drive many of
 * the checks, and no state passes from one test to the next.
 */
#include "framework/core/ConvertUTF.h"
#include "framework/core/PStrings.h"
#include "framework/core/UStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Utf16Result {
    ConversionResult result;
    std::vector<UTF8> bytes;
    // Counted in UTF-16 units, not bytes, so a surrogate pair adds 2.
    long consumed;
};

// A small room provokes targetExhausted. The units come by value because the converter wants a
// pointer to non-const source data.
Utf16Result Utf16To8(std::vector<UTF16> units, ConversionFlags flags, size_t room = 64)
{
    std::vector<UTF8> out(room);
    UTF16* source = units.data();
    UTF8* target = out.data();
    ConversionResult r = ConvertUTF16toUTF8(&source, units.data() + units.size(), &target, out.data() + room, flags);
    // The target pointer ends just past the last byte written, so this keeps the partial output of
    // a failed conversion too.
    out.resize(static_cast<size_t>(target - out.data()));
    return {r, out, source - units.data()};
}

std::string Text(void const* p, long n)
{
    return std::string(static_cast<char const*>(p), static_cast<size_t>(n));
}

std::string PText(unsigned char const* p)
{
    return std::string(reinterpret_cast<char const*>(p + 1), p[0]);
}

// Needs s.size() + 1 bytes at p and at most 255 characters: the length byte would wrap for more
// (300 gives 44) while memcpy still copied them all.
void SetP(unsigned char* p, std::string const& s)
{
    p[0] = static_cast<unsigned char>(s.size());
    std::memcpy(p + 1, s.data(), s.size());
}

} // namespace

TEST(ConvertUTF16toUTF8, StrictAndLenientCases)
{
    // First row: 0xD83D and 0xDE00 combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which
    // takes four UTF-8 bytes. Lenient mode encodes a lone surrogate as three bytes of its own,
    // where strict mode stops at it.
    struct Case {
        std::vector<UTF16> units;
        ConversionFlags flags;
        ConversionResult result;
        std::vector<UTF8> bytes;
        long consumed;
    } const cases[] = {
        {{0x0041, 0xD83D, 0xDE00}, strictConversion, conversionOK, {0x41, 0xF0, 0x9F, 0x98, 0x80}, 3},
        {{0xD83D}, lenientConversion, conversionOK, {0xED, 0xA0, 0xBD}, 1},
        {{0xD83D}, strictConversion, conversionOK, {0xED, 0xA0, 0xBD}, 1}, // last unit stands alone
        {{0xDE00}, strictConversion, sourceIllegal, {}, 0},
        {{0xDE00}, lenientConversion, conversionOK, {0xED, 0xB8, 0x80}, 1},
        {{0xD83D, 0x0041}, strictConversion, sourceIllegal, {}, 0},
        {{0xD83D, 0x0041}, lenientConversion, conversionOK, {0xED, 0xA0, 0xBD, 0x41}, 2},
        {{0x0041, 0xDE00}, strictConversion, sourceIllegal, {0x41}, 1},
        {{0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF},
         strictConversion,
         conversionOK,
         {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF},
         5},
        {{}, strictConversion, conversionOK, {}, 0},
    };
    for (auto const& c : cases) {
        Utf16Result r = Utf16To8(c.units, c.flags);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.bytes, c.bytes);
        // After sourceIllegal the source pointer rests on the offending unit: {0x0041, 0xDE00}
        // consumes 1 and keeps the byte for 0x41.
        EXPECT_EQ(r.consumed, c.consumed);
    }
}

TEST(ConvertUTF16toUTF8, FullTargetStopsBeforeTheCharacter)
{
    Utf16Result r = Utf16To8({0x0041, 0x20AC}, strictConversion, 3); // euro needs 3, only 2 left
    EXPECT_EQ(r.result, targetExhausted);
    EXPECT_EQ(r.bytes, std::vector<UTF8>({0x41}));
    EXPECT_EQ(r.consumed, 1);
    // The pair needs 4 bytes and has 3. Neither unit may be consumed, or a second call would start
    // in the middle of the pair.
    r = Utf16To8({0xD83D, 0xDE00}, lenientConversion, 3);
    EXPECT_EQ(r.result, targetExhausted);
    EXPECT_EQ(r.consumed, 0);
}

TEST(ConvertUTF, OtherDirectionsRoundTrip)
{
    // One point for each UTF-8 length from 1 to 4, then the highest Unicode code point.
    std::vector<UTF32> const points = {0x41, 0xE9, 0x20AC, 0x1F600, 0x10FFFF};
    std::vector<UTF8> utf8(32);
    UTF32* s32 = const_cast<UTF32*>(points.data());
    UTF8* t8 = utf8.data();
    ASSERT_EQ(ConvertUTF32toUTF8(&s32, points.data() + points.size(), &t8, utf8.data() + utf8.size(), strictConversion),
              conversionOK);
    utf8.resize(static_cast<size_t>(t8 - utf8.data()));
    EXPECT_EQ(utf8.size(), 1u + 2 + 3 + 4 + 4);

    std::vector<UTF16> utf16(16);
    UTF8* s8 = utf8.data();
    UTF16* t16 = utf16.data();
    ASSERT_EQ(ConvertUTF8toUTF16(&s8, utf8.data() + utf8.size(), &t16, utf16.data() + utf16.size(), strictConversion),
              conversionOK);
    utf16.resize(static_cast<size_t>(t16 - utf16.data()));
    // Three points take one unit each and the last two take a surrogate pair: 3 + 2 * 2 = 7.
    EXPECT_EQ(utf16.size(), 7u);

    std::vector<UTF32> back(8);
    UTF16* s16 = utf16.data();
    UTF32* t32 = back.data();
    ASSERT_EQ(ConvertUTF16toUTF32(&s16, utf16.data() + utf16.size(), &t32, back.data() + back.size(), strictConversion),
              conversionOK);
    back.resize(static_cast<size_t>(t32 - back.data()));
    EXPECT_EQ(back, points);

    std::vector<UTF32> again(8);
    // The UTF-16 pass left s8 at the end of the bytes, so it has to be rewound before they are
    // read again.
    s8 = utf8.data();
    t32 = again.data();
    ASSERT_EQ(ConvertUTF8toUTF32(&s8, utf8.data() + utf8.size(), &t32, again.data() + again.size(), strictConversion),
              conversionOK);
    again.resize(static_cast<size_t>(t32 - again.data()));
    EXPECT_EQ(again, points);

    std::vector<UTF16> pair(2);
    UTF32* p32 = const_cast<UTF32*>(points.data()) + 3;
    UTF16* p16 = pair.data();
    // The end passed leaves room for one unit although pair holds two. 0x1F600 needs both, and no
    // half pair may be written.
    EXPECT_EQ(ConvertUTF32toUTF16(&p32, points.data() + 4, &p16, pair.data() + 1, strictConversion), targetExhausted);
    EXPECT_EQ(p16, pair.data());
}

TEST(ConvertUTF, IllegalInputIsReportedWithinTheAreas)
{
    // The first two rows are cut short: 0xC3 announces two bytes and 0xE2 three. 0xC0 0xAF would
    // decode to 0x2F, which fits in one byte, and 0xF4 0x90 0x80 0x80 to 0x110000, one past the
    // last code point.
    struct Case {
        std::vector<UTF8> bytes;
        ConversionResult result;
    } const cases[] = {
        {{0xC3}, sourceExhausted},
        {{0xE2, 0x82}, sourceExhausted},
        {{0xC0, 0xAF}, sourceIllegal},       // overlong
        {{0xED, 0xA0, 0x80}, sourceIllegal}, // surrogate
        {{0xF4, 0x90, 0x80, 0x80}, sourceIllegal},
        {{0x80}, sourceIllegal},
        {{0xFF}, sourceIllegal},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, sourceIllegal},
    };
    for (auto const& c : cases) {
        std::vector<UTF8> bytes = c.bytes;
        std::vector<UTF16> out(8);
        UTF8* s = bytes.data();
        UTF16* t = out.data();
        EXPECT_EQ(ConvertUTF8toUTF16(&s, bytes.data() + bytes.size(), &t, out.data() + out.size(), lenientConversion),
                  c.result);
        // Even in lenient mode the source pointer stays at the start of the bad sequence.
        EXPECT_EQ(s, bytes.data());
        EXPECT_FALSE(isLegalUTF8Sequence(bytes.data(), bytes.data() + bytes.size()));
    }
    std::vector<UTF32> tooLarge = {0x110000};
    std::vector<UTF8> out(8);
    UTF32* s32 = tooLarge.data();
    UTF8* t8 = out.data();
    EXPECT_EQ(ConvertUTF32toUTF8(&s32, tooLarge.data() + 1, &t8, out.data() + 8, strictConversion), sourceIllegal);
    s32 = tooLarge.data();
    // Lenient mode writes U+FFFD in place of the value. t8 is not reset after the strict call, so
    // the comparison below also shows that the strict call wrote nothing.
    EXPECT_EQ(ConvertUTF32toUTF8(&s32, tooLarge.data() + 1, &t8, out.data() + 8, lenientConversion), conversionOK);
    EXPECT_EQ(std::vector<UTF8>(out.data(), t8), std::vector<UTF8>({0xEF, 0xBF, 0xBD}));
}

TEST(ConvertUTF, LegalityTests)
{
    UTF8 ok[] = {0xF0, 0x9F, 0x98, 0x80};
    EXPECT_TRUE(isLegalUTF8(ok, 4));
    EXPECT_FALSE(isLegalUTF8(ok, 3));
    EXPECT_TRUE(isLegalUTF8Sequence(ok, ok + 4));
    EXPECT_FALSE(isLegalUTF8Sequence(ok, ok + 3));
    UTF8 ascii[] = {'a'};
    EXPECT_TRUE(isLegalUTF8(ascii, 1));
    EXPECT_FALSE(isLegalUTF8(ascii, 0));
    // The array holds one byte, so a length of 5 must be refused without reading that far.
    EXPECT_FALSE(isLegalUTF8(ascii, 5));
}

TEST(UStrings, NumberToString)
{
    struct Case {
        long value, base;
        char const* text;
    } const cases[] = {
        {-255, 16, "-FF"}, {0, 10, "0"}, {-2147483647L - 1, 10, "-2147483648"}, {2147483647L, 10, "2147483647"},
        {5, 2, "101"},     {35, 36, "Z"}, {-1, 2, "-1"},
    };
    for (auto const& c : cases) {
        // Room for a sign and 32 binary digits, the longest text a 32-bit value can give.
        unsigned char buffer[33];
        long length = -1;
        UStrings::NumberToString(c.value, buffer, length, c.base);
        EXPECT_EQ(Text(buffer, length), c.text);
    }
    unsigned char buffer[33];
    long length = -1;
    UStrings::NumberToString(10, buffer, length, 1); // a caller error, but no endless loop
    EXPECT_EQ(length, 0);
}

TEST(UStrings, StringToNumber)
{
    // A space or minus sign counts as a zero digit: "7 " gives 7 * 10 + 0 = 70 and "-12" gives 12.
    // A digit too large for the base makes the result 0, as "12" does in base 2. Overflow wraps at
    // 32 bits, so 4294967296 ends as 0.
    struct Case {
        char const* text;
        long base, result;
    } const cases[] = {
        {"1A", 16, 26}, {"1a", 16, 0}, {"12", 2, 0},  {"-12", 10, 12}, {" 7", 10, 7}, {"7 ", 10, 70},
        {"", 10, 0},    {"Z", 36, 35}, {"4294967296", 10, 0}, {"2147483648", 10, -2147483647L - 1},
        {"\xC3\xA9" "1", 10, 1},
    };
    for (auto const& c : cases) {
        // No row expects -99, so a result that was never written shows up.
        long r = -99;
        UStrings::StringToNumber(c.text, static_cast<long>(std::strlen(c.text)), r, c.base);
        EXPECT_EQ(r, c.result) << c.text;
    }
}

TEST(PStrings, ConversionsAndConcatenation)
{
    unsigned char p[256];
    CString2PString(std::string(300, 'x').c_str(), p);
    EXPECT_EQ(p[0], 255);
    char c[256];
    SetP(p, "hello");
    PString2CString(p, c);
    EXPECT_STREQ(c, "hello");

    unsigned char dst[256];
    SetP(dst, std::string(254, 'a'));
    unsigned char src[256];
    SetP(src, "xyz");
    // 254 + 3 exceeds the 255 bytes a Pascal string can hold, so just the 'x' is appended, in the
    // last byte of the array.
    PStringCat(src, dst);
    EXPECT_EQ(dst[0], 255);
    EXPECT_EQ(dst[255], 'x');
    SetP(dst, "ab");
    // Source and destination are the same string, so the copy must go by the old length of 2, not
    // by the length being built.
    PStringCat(dst, dst);
    EXPECT_EQ(PText(dst), "abab");
}

TEST(PStrings, KeySubstitution)
{
    unsigned char str[256], rep[256], key[256];
    SetP(str, "Hello ^0, ^0");
    SetP(rep, "Bob");
    PStringSub(str, rep);
    EXPECT_EQ(PText(str), "Hello Bob, Bob");

    SetP(str, "a<k>b<k>");
    // The replacement contains the key. The search has to go on behind the inserted text, or it
    // would never end.
    SetP(rep, "<k><k>");
    SetP(key, "<k>");
    PStringSub(str, rep, key);
    EXPECT_EQ(PText(str), "a<k><k>b<k><k>");

    // Only the last '^' and the "0" form a key, so the full result would be 199 + 100 = 299 bytes.
    SetP(str, std::string(200, '^') + "0");
    SetP(rep, std::string(100, 'r'));
    PStringSub(str, rep);
    EXPECT_EQ(str[0], 255); // cut to 255 bytes
}

TEST(PStrings, OSTypeRoundTrip)
{
    unsigned char p[256];
    OSType2PString(0x54455854UL, p);
    EXPECT_EQ(p[0], 4);
    unsigned long code = 0;
    PString2OSType(p, code);
    EXPECT_EQ(code, 0x54455854UL);

    SetP(p, "ab");
    PString2OSType(p, code);
    unsigned char memory[4];
    // unsigned long may be 8 bytes wide, so the code is narrowed to four before its bytes are
    // looked at. 'a' must come first in memory whatever the host's byte order, with spaces filling
    // up the short string.
    uint32_t value = static_cast<uint32_t>(code);
    std::memcpy(memory, &value, 4);
    EXPECT_EQ(memory[0], 'a');
    EXPECT_EQ(memory[1], 'b');
    EXPECT_EQ(memory[2], ' ');
    EXPECT_EQ(memory[3], ' ');
}
