#pragma once
// The catalog's process-wide state and the helpers its source files share; only the catalog's
// own sources include this (the rest of the platform uses CatalogNodes.h and its siblings).
//
// The speed-only parts of the state, each of which the catalog would be correct without:
// - nodes in fixed blocks of 256 (a node per listed item allocates nothing of its own, and
//   node pointers stay valid for the process), each known by a 32-bit index;
// - byID, a vector indexed by node ID, as IDs are handed out in order (no map lookup);
// - byIdentity, an open-addressed table by inode (8-byte slots, the device checked in the node);
// - unmade items: an item answered by position or by a lookup in a listing checked in this
//   tick gets its ID with what finds it again (UnmadeItem, 20 bytes), and a node only when it is
//   used further, so that the folders a menu only shows and the files beside them cost no node
//   and no path (CatalogCaches.h turns this off with the other caches);
// - lastVolume, the volume answered last, so that new nodes of one folder need no map lookup.
// The helpers below that the listing reader and the lookups call per entry are inline here,
// so that the catalog's split into files costs no calls on those paths.
#include "carbon/Files.h"
#include "files/CatalogCaches.h"
#include "files/CatalogListings.h"
#include "files/CatalogNodes.h"
#include "files/FileNames.h"
#include "files/IdentityTable.h"

#include <cassert>
#include <map>
#include <memory>
#include <string_view>
#include <time.h>
#include <vector>

namespace platform::files::detail {

// IDs below 16 are the system's on HFS (1 the root's parent, 2 the root).
constexpr UInt32 kFirstNodeID = 16;
// Volume reference numbers are negative; -100 down keeps clear of the small numbers callers
// use for the default volume and working directories.
constexpr SInt16 kFirstVRefNum = -100;
// Listings kept at a time: a walk uses a folder's listing right after reading it, so more only
// cost memory (4 MiB at 50,000 folders for 4,096).
constexpr size_t kMaxCachedListings = 512;
static_assert(kMaxCachedListings <= UINT16_MAX, "a node names its listing slot in 16 bits");
constexpr char kRefMagic[4] = {'D', 'T', 'f', 'r'};

struct Volume {
    SInt16 vRefNum;
    dev_t dev;
    Node* root;
};

// An item that has an ID but no node yet: found again in the listing of its folder (a node) at
// its position there when that listing is still the one it was answered from, else by its
// inode (48 bits of it: inode numbers of one folder's items that agree in those differ nowhere
// on the file systems we know), as a node is; its device is its folder's listing's. The unmade items of a
// folder are chained from the folder's node, so that a new listing of the folder and a node made
// for the item by its path take the ID the item has; a record leaves the chain and is reused as
// soon as a node takes its ID. 20 bytes: the folders a large menu only shows and the files
// beside the folders it lists are held so.
struct UnmadeItem {
    UInt32 inoLow = 0;
    UInt32 id = 0;
    UInt32 parent = 0; // the folder's node (its store index + 1)
    UInt32 nextSibling = 0; // the next unmade item of the same folder (its store index + 1), 0 at the end
    UInt16 position = 0; // in the folder's listing when last answered
    UInt16 inoHigh = 0; // bits 32 to 47 of the inode

    bool HasIno(ino_t ino) const { return inoLow == UInt32(ino) && inoHigh == UInt16(UInt64(ino) >> 32); }
};
static_assert(sizeof(UnmadeItem) == 20, "an unmade item takes 20 bytes");

// Where byID points: a node (its index + 1), an unmade item (kUnmadeBit | its index), or
// nothing (0).
constexpr UInt32 kUnmadeBit = 0x80000000u;

// An entry of a folder as read, before the listing's entries are made from the sorted and
// sifted whole (ListingReader).
struct RawListingEntry {
    UInt64 prefix; // the name's first 8 bytes, big-endian, zero-padded: orders most pairs alone
    UInt32 nameOffset;
    UInt32 nameLength;
    ino_t ino;
    unsigned char type;
    bool isSidecar;
    bool hasSidecar;
    bool ascii;
    bool hasHash; // the name holds "#"
};

struct State {
    UInt32 instance = 0;
    UInt32 nextID = kFirstNodeID;
    // Nodes live in blocks that never move, so node pointers stay valid for the process.
    BlockStore<Node> nodes;
    std::map<dev_t, Volume> volumes;
    // Node ID - kFirstNodeID to what has the ID (see kUnmadeBit), as IDs are handed out in order.
    std::vector<UInt32> byID;
    IdentityTable<Node> byIdentity{nodes};
    // Items answered with an ID and no node yet; records no folder chains any more are reused.
    BlockStore<UnmadeItem> unmade;
    std::vector<UInt32> freeUnmade;
    Node const* lastUnmadeFolder = nullptr; // the folder of the unmade item made last, and its index
    UInt32 lastUnmadeFolderIndex = 0;
    size_t unmadeCount = 0; // records chained from a folder
    // The listings cached in folder nodes, each slot with its folder (a slot without a listing
    // is free, and listed in freeListingSlots).
    struct ListingSlot {
        Node* dir = nullptr;
        std::shared_ptr<Listing> listing;
        UInt64 lastAsked = 0; // the serial of the latest ask for it (MakeRoomForListing)
    };
    std::vector<ListingSlot> listingSlots;
    std::vector<UInt16> freeListingSlots;
    UInt64 listingAsks = 0; // counts the asks for kept listings
    Volume* lastVolume = nullptr; // the volume VolumeFor answered last
    EnumerationState enumeration;
    UInt64 generation = 0; // counts the changes made through this layer
    // Folders whose listing was read last, held open, so that a subfolder read in the same tick
    // is opened relative to its folder rather than by walking its whole path (see ListingReader).
    struct HeldFolder {
        Node* dir = nullptr;
        int fd = -1;
        dev_t dev = 0;
        ino_t ino = 0;
        CheckStamp opened;
    };
    std::vector<HeldFolder> heldFolders;
    // What each reading of a folder gathers before its listing is made, kept from one reading
    // to the next: names arrive in batches of up to 32 KiB, and a listing keeps a copy of
    // exactly the bytes its names take (a cached listing held its 32 KiB batch before).
    std::string gatheredNames;
    std::vector<RawListingEntry> gatheredEntries;
    // The clock tick and change count that the latest check stamp stands for, and its serial.
    SInt64 stampTick = -1;
    UInt64 stampGeneration = 0;
    UInt64 stampSerial = 0;
};

// Made on first use by TheState() and never destroyed; the platform's thread only
// (docs/platform.md, "Threads").
extern State* gState;
State& MakeState();

inline State& TheState()
{
    return __builtin_expect(gState != nullptr, 1) ? *gState : MakeState();
}

// The stamp of a check made now, which stands while the coarse clock's tick and the count of
// changes stay as they are: both only grow, so each pair of them gets the next serial number
// when first seen, and equal stamps mean the same tick and count.
// Without the speed-only caches every stamp is a new one, so that no check stands.
inline CheckStamp CurrentStamp()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    SInt64 const tick = SInt64(now.tv_sec) * 1000000000 + now.tv_nsec;
    State& s = TheState();
    if (tick != s.stampTick || s.generation != s.stampGeneration || !CatalogCachesOn()) {
        s.stampTick = tick;
        s.stampGeneration = s.generation;
        ++s.stampSerial;
    }
    return CheckStamp{s.stampSerial};
}

// What byID holds for the ID (see kUnmadeBit); 0 for an ID not handed out.
inline UInt32 IDEntry(UInt32 id)
{
    State const& s = TheState();
    if (id < kFirstNodeID || id - kFirstNodeID >= s.byID.size())
        return 0;
    return s.byID[id - kFirstNodeID];
}

// The node with that ID if it has one (not validated), without making one for an unmade item.
inline Node* MadeNodeWithID(UInt32 id)
{
    UInt32 const entry = IDEntry(id);
    return entry == 0 || (entry & kUnmadeBit) ? nullptr : &TheState().nodes.At(entry - 1);
}

// The unmade item with that ID, if the ID has no node yet.
inline UnmadeItem* UnmadeWithID(UInt32 id)
{
    UInt32 const entry = IDEntry(id);
    return (entry & kUnmadeBit) ? &TheState().unmade.At(entry & ~kUnmadeBit) : nullptr;
}

// The folder node that lists an unmade item.
inline Node* FolderOfUnmade(UnmadeItem const& item)
{
    assert(item.parent != 0);
    return &TheState().nodes.At(item.parent - 1);
}

// Makes the node of an unmade item (CatalogNodes.cpp): null when its folder no longer lists it.
Node* MakeNodeOfUnmade(UInt32 id);

// The node with that ID, if any (not validated), made now for an unmade item; FindNodeByID for
// the catalog's own sources.
inline Node* NodeWithID(UInt32 id)
{
    UInt32 const entry = IDEntry(id);
    if (entry == 0)
        return nullptr;
    if (entry & kUnmadeBit)
        return MakeNodeOfUnmade(id);
    return &TheState().nodes.At(entry - 1);
}

// The name of the item with that ID as its folder's listing checked in this tick has it, without
// making a node for an unmade item: false when there is no such listing (the caller then makes
// the node and checks it).
bool RecentNameOfUnmade(UInt32 id, std::string_view& name, ListingEntry const** entry = nullptr);

// Notes a change made through this layer, which ends what was checked in this tick.
void NoteChange();

// Whether a name is its own Str63 name: ASCII, 1 to 63 bytes, not of the shortened form.
inline bool IsOwnStr63(std::string_view name, bool ascii, bool hasHash)
{
    return ascii && !name.empty() && name.size() <= 63 && !(hasHash && HasShortNameForm(name));
}

// Notes where the last part of the node's path begins and whether it is all ASCII.
void NoteNamePart(Node& node);

// The listing cached in a folder's node, if any. Looking changes nothing: the callers that use
// the listing say so with NoteListingUse, which decides which listings stay.
inline std::shared_ptr<Listing> const* KeptListing(Node const& dir)
{
    if (dir.listingSlot == 0)
        return nullptr;
    return &TheState().listingSlots[dir.listingSlot - 1].listing;
}

// Notes that the folder's kept listing was used now, so that it stays longer than those used
// before it (MakeRoomForListings).
inline void NoteListingUse(Node const& dir)
{
    if (dir.listingSlot != 0)
        TheState().listingSlots[dir.listingSlot - 1].lastAsked = ++TheState().listingAsks;
}

// Drops the listing cached in a folder's node, if any.
void DropListing(Node& dir);
// Drops every kept listing.
void DropAllListings();

// Reads the folder of the node (at its path) into a new listing (not yet checked or kept).
[[nodiscard]] OSErr ReadListing(Node& dir, std::shared_ptr<Listing>& out);
// The names that the ".hidden" file of a folder lists; false when there is no such regular file.
// listedRegular: the folder's reading just listed ".hidden" as a regular file, so it is opened
// without another look at its name.
[[nodiscard]] bool ReadHiddenNames(int dirFD, std::vector<std::string>& hidden, struct stat& st, bool listedRegular);

} // namespace platform::files::detail
