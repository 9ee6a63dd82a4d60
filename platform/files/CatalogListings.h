#pragma once
// The catalog's listings of folders.
//
// Directory listings are read once per change of the folder (cached by its modification time,
// re-read while that time is not yet in the past, so that changes inside one timestamp tick are
// seen), with AppleDouble sidecars ("._NAME" beside an existing NAME) left out and ".hidden"
// applied. They hold the folders first, then the symbolic links, then the other items, each
// group in the byte order of the names, so that a walk by 16-bit position reaches every
// subfolder however many files sit beside them. Positional lookups are then O(1). A folder
// that cannot be searched lists no item by position: its items cannot be looked at.
#include "carbon/Files.h"
#include "files/CatalogNodes.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <vector>

namespace platform::files {

// A name's first eight bytes, big-endian, zero-padded: names hold no zero byte, so prefixes
// order as the names do wherever they differ, and most pairs differ there.
inline UInt64 NamePrefix(std::string_view name)
{
    unsigned char bytes[8] = {};
    std::memcpy(bytes, name.data(), name.size() < 8 ? name.size() : 8);
    UInt64 prefix = 0;
    for (unsigned char byte : bytes)
        prefix = prefix << 8 | byte;
    return prefix;
}

struct ListingEntry {
    std::string_view name; // in the listing's block of names
    UInt64 prefix = 0; // NamePrefix(name), which the search by name compares first
    ino_t ino = 0;
    unsigned char type = 0; // DT_DIR, DT_REG, DT_LNK, or another DT_ value
    bool hasSidecar = false;
    bool listedHidden = false;
    bool ascii = true; // the name holds only ASCII bytes
    bool ownStr63 = false; // the name is its own Str63 name (ASCII, 1 to 63 bytes, no shortened form)
    // The ID answered for this entry (a node's or an unmade item's), 0 before the first answer.
    mutable UInt32 id = 0;
    // The node last answered for this entry, so that walking the listing again finds it at once.
    mutable Node* node = nullptr;
    // The path versions of that node and of the folder when the node was found to be the
    // folder's child of this name.
    mutable UInt32 nodePathVersion = 0;
    mutable UInt32 dirPathVersion = 0;
};

struct Listing {
    Listing() = default;
    Listing(Listing const&) = delete;
    Listing& operator=(Listing const&) = delete;

    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {};
    struct timespec ctime = {}; // changes with the folder's permissions too
    bool racy = false;
    bool searchable = true; // this process may search the folder (look at the items it lists)
    CheckStamp checked;
    // Folders, then links from firstLink, then the other items from firstOther, each group in
    // the byte order of the names.
    std::vector<ListingEntry> entries;
    UInt32 firstLink = 0;
    UInt32 firstOther = 0;
    std::string names; // the entries' names, one after another
    bool hasHiddenFile = false;
    struct timespec hiddenMtime = {};
    struct timespec hiddenCtime = {}; // moves with every write, even when the mtime is put back
    off_t hiddenSize = 0;
    ino_t hiddenIno = 0;
};

[[nodiscard]] OSErr ListingOf(Node& dir, struct stat const& dirSt, std::shared_ptr<Listing>& listing);
// The folder dirID, validated, and its listing: the same as NodeFromDirID and ListingOf.
[[nodiscard]] OSErr ListingOfDirID(SInt16 vRefNum, SInt32 dirID, Node*& dir, std::shared_ptr<Listing>& listing);
// The entry of that name: a binary search in each group, folders first.
ListingEntry const* FindEntry(Listing const& listing, std::string_view name);
// The node of a listed entry of dir, made when there is none (taking the entry's unmade ID).
Node* NodeForEntry(Node& dir, Listing const& listing, ListingEntry const& entry);
// The ID to answer for a listed entry of dir: its node's, else an unmade item's (made now), so
// that a walk by position makes no node for an item that is not used further.
UInt32 IDForEntry(Node& dir, Listing const& listing, ListingEntry const& entry);
// Gives a new listing of dir's the IDs of the unmade items dir had listed before.
void AdoptUnmadeIDs(Node& dir, Listing const& listing);

void InvalidateListing(std::string_view dirPath);
// Closes the folders held open after their listings were read (see ListingReader.cpp): the
// Contextual Menu Manager calls it once a plug-in has built its menu.
void ReleaseHeldFolders();
// The descriptor of dir when it is held open from this tick under its node's identity; else -1.
int HeldFolderFD(Node const& dir);
// The listing most recently read for dir, without checking it against the disk; may be null.
Listing const* CachedListing(Node const& dir);

// The sequential-enumeration shortcut of positional lookups.
struct EnumerationState {
    Node* dir = nullptr;
    SInt16 index = 0;
    std::shared_ptr<Listing> listing;
};
EnumerationState& Enumeration();

} // namespace platform::files
