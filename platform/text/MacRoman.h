#pragma once
// Mac OS Roman, the system's 8-bit encoding, after the published mapping table:
// bytes below 0x80 are ASCII; 0xDB is the euro sign and 0xF0 the Apple logo (U+F8FF).
#include "carbon/MacTypes.h"

#include <cstdint>
#include <string>

namespace platform::text {

// The UTF-16 unit for a Mac OS Roman byte. Every byte has one.
char16_t MacRomanToUnicode(uint8_t byte);

// The Mac OS Roman byte for a UTF-16 unit; kTextUndefinedElementErr when the encoding lacks
// the character.
[[nodiscard]] OSErr UnicodeToMacRoman(char16_t unit, uint8_t& byte);

// Converts composed (NFC) text; kTextUndefinedElementErr at the first character without a Mac
// OS Roman form.
[[nodiscard]] OSErr EncodeMacRoman(std::u16string const& text, std::string& out);

std::u16string DecodeMacRoman(uint8_t const* bytes, size_t count);
// The same into out, whose room is reused.
void DecodeMacRoman(uint8_t const* bytes, size_t count, std::u16string& out);

} // namespace platform::text
