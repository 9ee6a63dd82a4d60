#pragma once
// Names of catalog items.
//
// A Linux name is bytes; a catalog name is UTF-16. Valid UTF-8 decodes as it is. A byte that
// is not part of valid UTF-8 (always 0x80 or above) becomes the private-use character
// U+F700 + byte, so that every name lists and converts back to the same bytes; a lookup tries
// both the UTF-8 spelling and the byte spelling of such a name.
//
// FSSpec names are Str63 in Mac OS Roman. A name that does not fit (longer than 63 bytes,
// holding characters that Mac OS Roman lacks, or not in composed form, so that two items never
// share one FSSpec) is shortened: the representable part of the composed name, "#", the node ID
// in upper-case hexadecimal, and the extension (up to 15 characters) when it is representable,
// 63 bytes at most. A by-name lookup understands that form.
#include "carbon/MacTypes.h"

#include <string>
#include <vector>

namespace platform::files {

std::u16string NameFromBytes(std::string const& bytes);

// The on-disk spellings a catalog name may have, preferred (used for creating) first.
std::vector<std::string> BytesFromName(std::u16string const& name);

// False for names no item can have: empty, ".", "..", holding "/" or NUL, longer than 255 bytes.
bool IsValidItemName(std::string const& bytes);

// The Str63 name (Mac OS Roman bytes, at most 63) of an item with this name and node ID.
std::string ShortNameFor(std::u16string const& name, UInt32 nodeID);

// The node ID inside a shortened name, if the name has the shortened form.
bool ParseShortName(std::string const& macRoman, UInt32& nodeID);

// Mac OS Roman bytes to a catalog name and back (false when a character has no Mac OS Roman form).
std::u16string NameFromMacRoman(unsigned char const* bytes, size_t count);
bool MacRomanFromName(std::u16string const& name, std::string& out);

} // namespace platform::files
