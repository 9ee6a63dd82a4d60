#pragma once
// UTF-8 and normalization helpers of the platform layer, on ICU.
#include <cstdint>
#include <string>

namespace platform::text {

// Strict UTF-8 decoding: false on any ill-formed sequence (surrogates and overlongs included).
bool DecodeUTF8(uint8_t const* bytes, size_t count, std::u16string& out);

// UTF-8 encoding; an unpaired surrogate becomes lossByte, or ends the conversion when lossByte
// is 0. Returns the number of UTF-16 units converted.
size_t EncodeUTF8(char16_t const* units, size_t count, uint8_t lossByte, std::string& out);

std::u16string ComposeNFC(std::u16string const& text);
std::u16string DecomposeNFD(std::u16string const& text);

} // namespace platform::text
