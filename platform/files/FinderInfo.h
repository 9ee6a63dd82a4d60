#pragma once
// Finder information of catalog items: read from their AppleDouble sidecars with the flags this
// layer derives, and converted between the on-disk and the host-order records.
#include "files/CatalogListings.h"
#include "files/CatalogNodes.h"

#include <string_view>
#include <sys/stat.h>

namespace platform::files {

// Finder information as stored on disk (big-endian, 32 bytes), with the flags this layer adds:
// kIsAlias for symbolic links, kIsInvisible for dot names and names in ".hidden".
// resourceForkSize gets the sidecar's resource fork length (0 without one). dirFD, when not -1,
// is the folder at dirPath held open, whose listing just gave entry: its sidecar is opened one
// path step away, without a look at its name first (the listing showed it a regular file).
void EntryFinderInfo(std::string_view dirPath, ListingEntry const& entry, UInt8 raw[32],
                     UInt64* resourceForkSize, int dirFD = -1);
void NodeFinderInfo(Node& node, struct stat const& st, UInt8 raw[32], UInt64* resourceForkSize);

// Conversion between on-disk Finder information and the host-order records.
void FinderInfoToHost(UInt8 const raw[32], bool isFolder, UInt8 info[16], UInt8 extInfo[16]);
void FinderInfoFromHost(UInt8 const info[16], UInt8 const extInfo[16], bool isFolder, UInt8 raw[32]);

} // namespace platform::files
