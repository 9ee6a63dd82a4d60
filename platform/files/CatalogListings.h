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

#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <vector>

namespace platform::files {

struct ListingEntry {
    std::string_view name; // in the listing's block of names
    ino_t ino = 0;
    unsigned char type = 0; // DT_DIR, DT_REG, DT_LNK, or another DT_ value
    bool hasSidecar = false;
    bool listedHidden = false;
    bool ascii = true; // the name holds only ASCII bytes
    bool ownStr63 = false; // the name is its own Str63 name (ASCII, 1 to 63 bytes, no shortened form)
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
    std::vector<ListingEntry> entries;
    std::string names; // the entries' names, one after another
    // Open-addressed table of entry positions + 1 by name hash, made on the first lookup by name.
    mutable std::vector<UInt32> nameIndex;
    bool hasHiddenFile = false;
    struct timespec hiddenMtime = {};
    struct timespec hiddenCtime = {}; // moves with every write, even when the mtime is put back
    off_t hiddenSize = 0;
    ino_t hiddenIno = 0;
};

[[nodiscard]] OSErr ListingOf(Node& dir, struct stat const& dirSt, std::shared_ptr<Listing>& listing);
// The folder dirID, validated, and its listing: the same as NodeFromDirID and ListingOf.
[[nodiscard]] OSErr ListingOfDirID(SInt16 vRefNum, SInt32 dirID, Node*& dir, std::shared_ptr<Listing>& listing);
ListingEntry const* FindEntry(Listing const& listing, std::string_view name);
Node* NodeForEntry(Node& dir, Listing const& listing, ListingEntry const& entry);
// For an entry that is neither a folder nor a link, whose name is its own Str63 name, and that
// no node stands for yet: a node that is not kept, with the ID reserved for the item (which a
// node made for it later takes), valid until the next call; null when the entry needs its own
// node. A walk by position answers files with it, so that nodes are made only for the items
// that are used further. Its path holds the item's name alone: the walk's answer needs no more.
Node* StandInForEntry(Node const& dir, Listing const& listing, ListingEntry const& entry);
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
