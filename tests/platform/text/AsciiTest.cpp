// The ASCII helpers the readers share: a byte of 0x80 or above anywhere, in the words read eight
// at a time or in the bytes after them, makes a name non-ASCII.
#include "text/Ascii.h"

#include <gtest/gtest.h>

#include <string>

using platform::text::HexValue;
using platform::text::IsASCII;

TEST(Ascii, EveryHighBytePositionIsSeen)
{
    EXPECT_TRUE(IsASCII(""));
    for (size_t length = 1; length <= 17; ++length) {
        std::string const plain(length, '\x7F');
        EXPECT_TRUE(IsASCII(plain)) << length;
        for (size_t at = 0; at < length; ++at) {
            for (char high : {'\x80', '\xFF'}) {
                std::string name = plain;
                name[at] = high;
                EXPECT_FALSE(IsASCII(name)) << length << " " << at;
            }
        }
    }
}

TEST(Ascii, HexDigitsOfEitherCase)
{
    struct Case {
        char32_t c;
        int value;
    } const cases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1},  {'G', -1},
        {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}, {' ', -1}, {0, -1},
        {0xFF10, -1}, // the fullwidth digit zero
    };
    for (Case const& c : cases)
        EXPECT_EQ(HexValue(c.c), c.value) << unsigned(c.c);
    // A byte above 0x7F read as a signed char ('A' with its high bit set).
    EXPECT_EQ(HexValue(char('\xC1')), -1);
}
