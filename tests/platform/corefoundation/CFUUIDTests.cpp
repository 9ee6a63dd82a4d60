/*
 * Checks CFUUID objects made from constants, raw bytes, text and the random generator. Constants
 * are shared, one object per value, while the create functions return objects that the test owns
 * through CFHolder. Equality and hash therefore have to follow the sixteen bytes and not the
 * address, and text must convert both ways without loss.
 */
#include "tests/platform/corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CFUUID, ConstantsAreOneObjectPerValueAndSurviveReleases)
{
    CFUUIDRef a = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x4C, 0x1D, 0x92, 0xA7, 0x6B, 0x3E, 0x4F, 0x05, 0x9A, 0x8C,
                                                 0x2E, 0x71, 0xD0, 0xB5, 0xF3, 0x64);
    CFUUIDRef b = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x4C, 0x1D, 0x92, 0xA7, 0x6B, 0x3E, 0x4F, 0x05, 0x9A, 0x8C,
                                                 0x2E, 0x71, 0xD0, 0xB5, 0xF3, 0x64);
    EXPECT_EQ(a, b);
    EXPECT_EQ(CFGetTypeID(a), CFUUIDGetTypeID());
    // These two releases have no matching retain. The constant must outlive them, since b is the
    // same object and is turned into text next.
    CFRelease(a);
    CFRelease(a);
    CFHolder<CFStringRef> text(CFUUIDCreateString(nullptr, b));
    EXPECT_EQ(ToUTF8(text.get()), "4C1D92A7-6B3E-4F05-9A8C-2E71D0B5F364");
}

TEST(CFUUID, EqualityIsByBytes)
{
    CFUUIDRef constant = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x32, 0x99, 0x7B, 0x62, 0x3E, 0x66, 0x11, 0xD5,
                                                        0xBE, 0xAB, 0x00, 0x30, 0x65, 0xB3, 0x00, 0xBC);
    CFUUIDBytes bytes = CFUUIDGetUUIDBytes(constant);
    EXPECT_EQ(bytes.byte0, 0x32);
    EXPECT_EQ(bytes.byte15, 0xBC);
    CFHolder<CFUUIDRef> fromBytes(CFUUIDCreateFromUUIDBytes(nullptr, bytes));
    // A created UUID is a separate object even when a constant has the same bytes, so only CFEqual
    // can match them.
    EXPECT_NE(fromBytes.get(), constant);
    EXPECT_TRUE(CFEqual(fromBytes.get(), constant));
    EXPECT_EQ(CFHash(fromBytes.get()), CFHash(constant));
    // Parsing accepts lowercase digits, although the text produced above is uppercase.
    CFHolder<CFStringRef> lower(MakeCFString("32997b62-3e66-11d5-beab-003065b300bc"));
    CFHolder<CFUUIDRef> parsed(CFUUIDCreateFromString(nullptr, lower.get()));
    EXPECT_TRUE(CFEqual(parsed.get(), constant));
    // Flipping the lowest bit turns 0xBC into 0xBD, the smallest possible difference, in the last
    // byte compared.
    bytes.byte15 ^= 1;
    CFHolder<CFUUIDRef> different(CFUUIDCreateFromUUIDBytes(nullptr, bytes));
    EXPECT_FALSE(CFEqual(different.get(), constant));
    CFHolder<CFStringRef> notUUID(MakeCFString("x"));
    EXPECT_FALSE(CFEqual(constant, notUUID.get()));
}

TEST(CFUUID, MalformedTextIsRefused)
{
    // After the empty text come one digit too few, one character too many, a plus sign in place of
    // a hyphen, a letter that is no hex digit, and braces.
    for (char const* text : {"", "32997B62-3E66-11D5-BEAB-003065B300B", "32997B62-3E66-11D5-BEAB-003065B300BCX",
                             "32997B62+3E66-11D5-BEAB-003065B300BC", "G2997B62-3E66-11D5-BEAB-003065B300BC",
                             "{2997B62-3E66-11D5-BEAB-003065B300BC}"}) {
        CFHolder<CFStringRef> s(MakeCFString(text));
        EXPECT_EQ(CFUUIDCreateFromString(nullptr, s.get()), nullptr) << text;
    }
    EXPECT_EQ(CFUUIDCreateFromString(nullptr, nullptr), nullptr);
}

TEST(CFUUID, RandomUUIDsDifferAndAreVersionFour)
{
    CFHolder<CFUUIDRef> a(CFUUIDCreate(nullptr));
    CFHolder<CFUUIDRef> b(CFUUIDCreate(nullptr));
    EXPECT_FALSE(CFEqual(a.get(), b.get()));
    // The version is the high half of byte 6, so a version 4 byte such as 0x4F shifts down to 4.
    EXPECT_EQ(CFUUIDGetUUIDBytes(a.get()).byte6 >> 4, 4);
    CFHolder<CFStringRef> text(CFUUIDCreateString(nullptr, a.get()));
    CFHolder<CFUUIDRef> back(CFUUIDCreateFromString(nullptr, text.get()));
    EXPECT_TRUE(CFEqual(a.get(), back.get()));
}
