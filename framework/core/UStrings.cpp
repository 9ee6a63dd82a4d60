/*
 * Converts 32-bit numbers to digit text and back in a chosen base. Writing collects the digits
 * from the lowest up and then reverses them in place; reading multiplies and adds from the left.
 * The text is delimited by a length, not by a terminator.
 */
#include "framework/core/UStrings.h"

#include <cstdint>

void UStrings::NumberToString(long value, void* buffer, long& length, long base)
{
    length = 0;
    if (base < 2 || base > 36 || buffer == nullptr)
        return;
    auto* out = static_cast<unsigned char*>(buffer);
    int32_t const number = static_cast<int32_t>(value);
    // The magnitude as unsigned, so that the most negative value has one too.
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    uint32_t const radix = static_cast<uint32_t>(base);
    // The body runs at least once, so that 0 gives one digit.
    do {
        uint32_t digit = magnitude % radix;
        // 55 + 10 is 65, the letter A.
        out[length++] = static_cast<unsigned char>(digit < 10 ? '0' + digit : 55 + digit);
        magnitude /= radix;
    } while (magnitude != 0);
    // The sign goes last because the reversal brings it to the front: -255 in base 16 is built as
    // FF- and becomes -FF.
    if (number < 0)
        out[length++] = '-';
    for (long i = 0, j = length - 1; i < j; ++i, --j) {
        unsigned char t = out[i];
        out[i] = out[j];
        out[j] = t;
    }
}

void UStrings::StringToNumber(void const* text, long length, long& result, long base)
{
    uint32_t value = 0;
    auto const* bytes = static_cast<unsigned char const*>(text);
    for (long i = 0; bytes != nullptr && i < length; ++i) {
        unsigned char c = bytes[i];
        long digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (static_cast<signed char>(c) <= 0x40)
            digit = 0; // punctuation, space, signs and every byte of 0x80 or above
        else
            digit = c - 55;
        // Lower-case letters end here as well: 'a' gives 97 - 55 = 42, which is above the highest
        // base, 36.
        if (digit >= base) {
            value = 0;
            break;
        }
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    result = static_cast<int32_t>(value);
}
