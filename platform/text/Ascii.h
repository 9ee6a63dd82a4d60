#pragma once
// ASCII helpers of the platform's readers: hexadecimal digits (percent escapes, UUID text) and
// whether bytes are ASCII throughout (names read in place, "TEXT" titles).
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform::text {

// The value of a hexadecimal digit of either case; -1 for anything else.
constexpr int HexValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// Whether every byte is below 0x80; eight bytes at a time, since catalog listings ask it of
// every name.
inline bool IsASCII(std::string_view bytes)
{
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    for (; i < bytes.size(); ++i)
        high |= uint8_t(bytes[i]);
    return (high & 0x8080808080808080ull) == 0;
}

} // namespace platform::text
