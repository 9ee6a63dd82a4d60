#pragma once
// Lookups of a folder's child by name, in either naming of the catalog.
#include "files/CatalogNodes.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>

namespace platform::files {

// The child of dir with that catalog name (spelling variants and composed forms matched).
[[nodiscard]] OSErr LookupChild(Node& dir, struct stat const& dirSt, std::u16string const& name, Node*& child);
// The child of dir with that Mac OS Roman name, which may be the shortened "#ID" form.
[[nodiscard]] OSErr LookupChildMacRoman(Node& dir, struct stat const& dirSt, unsigned char const* name, size_t length,
                          Node*& child);
// The item an answer names without a node of its own: its volume and ID (an unmade item's, or
// a node's).
struct RecentChild {
    SInt16 vRefNum = 0;
    UInt32 id = 0;
};
// The same from the listing of the folder dirID when that was checked in the current tick, or
// from the node of the listed item when that was checked at its path in this tick; false
// otherwise. The item gets no node when it has none yet.
[[nodiscard]] bool LookupRecentChildMacRoman(SInt32 dirID, unsigned char const* name, size_t length, RecentChild& child);
// LookupChildMacRoman for a caller that needs the item's ID alone: from the folder's kept
// listing (checked now) without making a node for an item that has none.
[[nodiscard]] OSErr LookupChildIDMacRoman(Node& dir, struct stat const& dirSt, unsigned char const* name, size_t length,
                                          RecentChild& child);

} // namespace platform::files
