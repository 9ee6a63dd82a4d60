// UTF-16 titles as UTF-8: the quick road over ASCII and the encoder give one text together.
#include "text/Unicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The UTF-8 of units, each unpaired surrogate as U+FFFD: the plain encoder's answer.
std::string Reference(std::u16string units)
{
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t const u = units[i];
        bool const lead = u >= 0xD800 && u <= 0xDBFF, trail = u >= 0xDC00 && u <= 0xDFFF;
        if (lead && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (lead || trail)
            units[i] = 0xFFFD;
    }
    std::string out;
    platform::text::EncodeUTF8(units.data(), units.size(), '?', out);
    return out;
}

} // namespace

// ASCII runs of every length before, between and after characters of every width (a lone
// surrogate too), stored at an odd address with a trailing odd byte: the result is the
// encoder's, whichever road each unit took.
TEST(UTF8FromUTF16Bytes, AgreesWithTheEncoderWhereverAsciiEnds)
{
    std::u16string const others[] = {u"\u00E9", u"\u0416", u"\u5199", u"\U0001F600",
                                     std::u16string(1, char16_t(0xD83D)), std::u16string(1, char16_t(0xDE00))};
    for (std::u16string const& other : others) {
        for (size_t before = 0; before <= 9; ++before) {
            for (size_t after : {size_t(0), size_t(3), size_t(8)}) {
                std::u16string const units = std::u16string(before, u'a') + other + std::u16string(after, u'z') + other;
                std::vector<uint8_t> bytes(units.size() * 2 + 2);
                std::memcpy(bytes.data() + 1, units.data(), units.size() * 2);
                size_t const size = units.size() * 2 + 1; // the odd last byte is dropped
                std::string out(platform::text::UTF8RoomForUTF16Bytes(size), '\0');
                out.resize(platform::text::UTF8FromUTF16Bytes(bytes.data() + 1, size, out.data()));
                ASSERT_EQ(out, Reference(units)) << before << " " << after;
            }
        }
    }
}
