#pragma once
// The real names behind the catalog's shortened Str63 names ("x#1C"), which RelString collates
// as the names they stand for. Text knows nothing of the catalog: the catalog hands in its
// lookup when it is made, and until then every name is collated as it is written.
#include <string>
#include <string_view>

namespace platform::text {

// The catalog name of the item whose shortened Str63 name macRoman is; false for any other
// name.
using RealNameLookup = bool (*)(std::string_view macRoman, std::u16string& name);

void SetRealNameLookup(RealNameLookup lookup);

// The lookup's answer; false while none is set.
bool RealNameOf(std::string_view macRoman, std::u16string& name);

} // namespace platform::text
