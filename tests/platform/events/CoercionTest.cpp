/*
 * Checks the built-in conversions between descriptor types: text encodings, numbers and their
 * text, and single items to lists. The table tests pass raw bytes through Coerce, which runs
 * AECoercePtr and hands back the error, the result's bytes and, on request, its type. A value that
 * the target type cannot hold must fail with errAECoercionFail and not be cut or replaced.
 */
#include "tests/platform/events/AEDescTestSupport.h"

#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Both strings hold raw descriptor data, each in the encoding of its own type, so a MacRoman
// result is one byte per character.
struct TextCase {
    DescType from;
    std::string fromBytes;
    DescType to;
    std::string expected;
};

// The output is written whatever the error is, so a caller must look at the returned code before
// trusting the bytes.
OSErr Coerce(DescType from, std::string const& bytes, DescType to, std::string& out, DescType* type = nullptr)
{
    OwnedDesc result;
    OSErr err = AECoercePtr(from, bytes.data(), Size(bytes.size()), to, &result);
    out = result.Bytes();
    if (type)
        *type = result.descriptorType;
    return err;
}

// The value's bytes in host order, which is how numeric descriptors store their data.
template <typename T> std::string Raw(T value)
{
    return std::string(reinterpret_cast<char const*>(&value), sizeof value);
}

} // namespace

TEST(AECoercion, TextBetweenMacRomanUTF16AndUTF8)
{
    // In MacRoman the byte 0x8E is an e with an acute accent. The same letter is two bytes in
    // UTF-8, so C3 A9 shrinks to 8E on the way to typeChar. Empty text converts to empty text and
    // is no error.
    TextCase const cases[] = {
        {typeChar, "Caf\x8E", typeUnicodeText, U16Bytes(u"Caf\u00E9")},
        {typeChar, "\xDB", typeUnicodeText, U16Bytes(u"\u20AC")}, // the euro sign
        {typeUnicodeText, U16Bytes(u"Caf\u00E9"), typeChar, "Caf\x8E"},
        {typeUnicodeText, U16Bytes(u"Cafe\u0301"), typeChar, "Caf\x8E"}, // composed first
        {typeUnicodeText, U16Bytes(u"\uFEFFab"), typeChar, "ab"},          // byte-order mark dropped
        {typeUnicodeText, U16Bytes(u"\u00E9"), typeUTF8Text, "\xC3\xA9"},
        {typeUTF8Text, "\xE2\x82\xAC", typeUnicodeText, U16Bytes(u"\u20AC")},
        {typeUTF8Text, "\xC3\xA9", typeChar, "\x8E"},
        {typeChar, "", typeUnicodeText, ""},
    };
    for (TextCase const& c : cases) {
        std::string out;
        DescType type = 0;
        EXPECT_EQ(Coerce(c.from, c.fromBytes, c.to, out, &type), noErr) << c.fromBytes;
        EXPECT_EQ(type, c.to);
        EXPECT_EQ(out, c.expected) << c.fromBytes;
    }
}

TEST(AECoercion, UnrepresentableTextFails)
{
    std::string out;
    // The character is valid Unicode, but MacRoman has no code for it.
    EXPECT_EQ(Coerce(typeUnicodeText, U16Bytes(u"\u4E2D"), typeChar, out), errAECoercionFail);
    // Half of a surrogate pair stands for no character, and neither does a UTF-8 lead byte without
    // its continuation in the next check.
    EXPECT_EQ(Coerce(typeUnicodeText, U16Bytes(u"\xD800"), typeUTF8Text, out), errAECoercionFail);
    EXPECT_EQ(Coerce(typeUTF8Text, "\xC3", typeUnicodeText, out), errAECoercionFail);
    EXPECT_EQ(Coerce(typeUnicodeText, "abc", typeChar, out), errAECoercionFail); // odd byte count
}

TEST(AECoercion, NumbersAndTheirText)
{
    std::string out;
    ASSERT_EQ(Coerce(typeSInt32, Raw<SInt32>(-42), typeChar, out), noErr);
    EXPECT_EQ(out, "-42");
    ASSERT_EQ(Coerce(typeIEEE64BitFloatingPoint, Raw<double>(2.5), typeChar, out), noErr);
    EXPECT_EQ(out, "2.5");
    // Spaces around a number are skipped.
    ASSERT_EQ(Coerce(typeChar, " 1234 ", typeSInt16, out), noErr);
    EXPECT_EQ(out, Raw<SInt16>(1234));
    ASSERT_EQ(Coerce(typeChar, "2.5", typeIEEE64BitFloatingPoint, out), noErr);
    EXPECT_EQ(out, Raw<double>(2.5));
    // Widening keeps the sign: the result is -7 in eight bytes, not 65529.
    ASSERT_EQ(Coerce(typeSInt16, Raw<SInt16>(-7), typeSInt64, out), noErr);
    EXPECT_EQ(out, Raw<SInt64>(-7));
    ASSERT_EQ(Coerce(typeSInt32, Raw<SInt32>(70000), typeIEEE64BitFloatingPoint, out), noErr);
    EXPECT_EQ(out, Raw<double>(70000));
    ASSERT_EQ(Coerce(typeIEEE64BitFloatingPoint, Raw<double>(-3.5), typeSInt32, out), noErr);
    EXPECT_EQ(out, Raw<SInt32>(-4)); // halves round away from zero
    ASSERT_EQ(Coerce(typeSInt32, Raw<SInt32>(1), typeBoolean, out), noErr);
    EXPECT_EQ(out, std::string(1, '\1'));
    // The descriptor has no data; its type alone carries the value.
    ASSERT_EQ(Coerce(typeTrue, "", typeSInt32, out), noErr);
    EXPECT_EQ(out, Raw<SInt32>(1));
}

TEST(AECoercion, NumbersOutOfRangeFail)
{
    // The limits are tested from both sides: 40000 is above 32767, -1 has no unsigned form,
    // 0x80000000 is one past the largest SInt32, and 1e300 exceeds even a 32-bit float. As a
    // Boolean, 2 is neither 0 nor 1. Text must be a number to its last character, so "12a" fails,
    // and "99999" parses but does not fit in 16 bits.
    struct Case {
        DescType from;
        std::string bytes;
        DescType to;
    } const cases[] = {
        {typeSInt32, Raw<SInt32>(40000), typeSInt16},
        {typeSInt32, Raw<SInt32>(-1), typeUInt32},
        {typeUInt32, Raw<UInt32>(0x80000000u), typeSInt32},
        {typeSInt64, Raw<SInt64>(1LL << 40), typeSInt32},
        {typeIEEE64BitFloatingPoint, Raw<double>(1e300), typeSInt64},
        {typeIEEE64BitFloatingPoint, Raw<double>(1e300), typeIEEE32BitFloatingPoint},
        {typeSInt32, Raw<SInt32>(2), typeBoolean},
        {typeChar, "12a", typeSInt32},
        {typeChar, "", typeSInt32},
        {typeChar, "99999", typeSInt16},
        {typeSInt32, "abc", typeChar}, // wrong data size for the type
    };
    for (Case const& c : cases) {
        std::string out;
        EXPECT_EQ(Coerce(c.from, c.bytes, c.to, out), errAECoercionFail) << std::hex << c.from << " -> " << c.to;
    }
}

TEST(AECoercion, SingleDescriptorToListAndBack)
{
    OwnedDesc text, list, item, same;
    ASSERT_EQ(AECreateDesc(typeChar, "x", 1, &text), noErr);
    ASSERT_EQ(AECoerceDesc(&text, typeAEList, &list), noErr);
    EXPECT_EQ(list.descriptorType, typeAEList);
    long count = 0;
    ASSERT_EQ(AECountItems(&list, &count), noErr);
    ASSERT_EQ(count, 1);
    // Items are counted from 1, and the wildcard returns the item in its stored type without
    // coercion.
    ASSERT_EQ(AEGetNthDesc(&list, 1, typeWildCard, nullptr, &item), noErr);
    EXPECT_EQ(item.descriptorType, typeChar);
    EXPECT_EQ(item.Bytes(), "x");

    // A list stays itself; a record is no list.
    ASSERT_EQ(AECoerceDesc(&list, typeAEList, &same), noErr);
    EXPECT_EQ(same.Bytes(), list.Bytes());
    OwnedDesc record, fail;
    // The true argument makes a record, which comes from the same call as a list but must not pass
    // for one.
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    EXPECT_EQ(AECoerceDesc(&record, typeAEList, &fail), errAECoercionFail);
    EXPECT_EQ(AECoerceDesc(&record, typeSInt32, &fail), errAECoercionFail);
}
