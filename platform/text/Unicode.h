#pragma once
// UTF-8 and normalization helpers of the platform layer, on ICU.
#include "carbon/MacTypes.h"

#include <cstdint>
#include <string>

namespace platform::text {

// Strict UTF-8 decoding: kTextMalformedInputErr on any ill-formed sequence (surrogates and
// overlongs included), out then holding what decoded before it.
[[nodiscard]] OSErr DecodeUTF8(uint8_t const* bytes, size_t count, std::u16string& out);

// Whether the bytes are well-formed UTF-8, by the same strict rules as DecodeUTF8.
bool IsUTF8(uint8_t const* bytes, size_t count);

// UTF-8 encoding; an unpaired surrogate becomes lossByte, or ends the conversion when lossByte
// is 0. Returns the number of UTF-16 units converted.
size_t EncodeUTF8(char16_t const* units, size_t count, uint8_t lossByte, std::string& out);

// The same into out[0, room): whole characters only, stopping before the first that does not
// fit. used receives the number of bytes written.
size_t EncodeUTF8(char16_t const* units, size_t count, uint8_t lossByte, char* out, size_t room, size_t& used);

// UTF-8 for UTF-16 text in host byte order stored at any alignment: a trailing odd byte is
// dropped and an unpaired surrogate becomes U+FFFD. out has room for the worst case,
// UTF8RoomForUTF16Bytes(size) bytes; returns the number written.
constexpr size_t UTF8RoomForUTF16Bytes(size_t size) { return size / 2 * 3; }
size_t UTF8FromUTF16Bytes(uint8_t const* bytes, size_t size, char* out);

std::u16string ComposeNFC(std::u16string const& text);
std::u16string DecomposeNFD(std::u16string const& text);

} // namespace platform::text
