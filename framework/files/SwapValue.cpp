/*
 * Reverses the bytes of 16-bit and 32-bit values on little-endian hosts, so the same call serves
 * reading and writing.
 */
#include "framework/files/SwapValue.h"

#include <cstdint>

namespace {
constexpr bool kHostIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
}

void SwapValue(short& value)
{
    if (!kHostIsBigEndian)
        value = static_cast<short>(__builtin_bswap16(static_cast<uint16_t>(value)));
}

void SwapValue(unsigned short& value)
{
    if (!kHostIsBigEndian)
        value = __builtin_bswap16(value);
}

void SwapValue(long& value)
{
    // The int32_t cast carries the sign into a wider long: 0xFEFFFFFF becomes 0xFFFFFFFE, which is
    // -2.
    if (!kHostIsBigEndian)
        value = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

void SwapValue(unsigned long& value)
{
    if (!kHostIsBigEndian)
        value = __builtin_bswap32(static_cast<uint32_t>(value));
}
