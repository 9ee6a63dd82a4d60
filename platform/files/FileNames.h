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
// in upper-case hexadecimal, and the extension (up to 15 characters, without "#") when it is
// representable, 63 bytes at most. The shortened form starts with "." only when the name does,
// so it is a dot name exactly when the name is. A name that already has the shortened form
// ("x#1C") is shortened too, so a Str63 name of that form always stands for the item whose ID
// it holds, never for another item that happens to be called so. A by-name lookup understands
// that form, and RelString orders it by the item's real name.
//
// The display name of an item is text: a byte that is not part of valid UTF-8 becomes U+FFFD.
#include "carbon/MacTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

std::u16string NameFromBytes(std::string const& bytes);

// The name as a person reads it: valid UTF-8 decoded, every other byte U+FFFD.
std::u16string DisplayNameFromBytes(std::string_view bytes);

// The on-disk spellings a catalog name may have, preferred (used for creating) first.
std::vector<std::string> BytesFromName(std::u16string const& name);

// False for names no item can have: empty, ".", "..", holding "/" or NUL, longer than 255 bytes.
bool IsValidItemName(std::string const& bytes);

// The Str63 name (Mac OS Roman bytes, at most 63) of an item with this name and node ID.
std::string ShortNameFor(std::u16string const& name, UInt32 nodeID);
// The same for the name's bytes on disk, written to out without allocating when the name is
// valid UTF-8 in composed form (most are); its length. A walk by position answers each name so.
size_t ShortNameOfBytes(std::string_view bytes, UInt32 nodeID, char (&out)[64]);

// The node ID inside a shortened name, if the name has the shortened form: "#" and a node ID
// (two to eight upper-case hexadecimal digits, no leading zero) at the end or before the
// extension.
[[nodiscard]] bool ParseShortName(std::string_view macRoman, UInt32& nodeID);
inline bool HasShortNameForm(std::string_view macRoman)
{
    UInt32 ignored;
    return macRoman.find('#') != std::string_view::npos && ParseShortName(macRoman, ignored);
}

// The catalog name of the item whose shortened Str63 name this is (as the catalog hands it out
// now); false for any other name.
[[nodiscard]] bool RealNameOfShortName(std::string_view macRoman, std::u16string& name);

// Mac OS Roman bytes to a catalog name.
std::u16string NameFromMacRoman(unsigned char const* bytes, size_t count);

} // namespace platform::files
