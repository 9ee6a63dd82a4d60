#pragma once
// The catalog's process-wide state and the helpers its source files share; only the catalog's
// own sources include this (the rest of the platform uses CatalogNodes.h and its siblings).
//
// The speed-only parts of the state, each of which the catalog would be correct without:
// - nodes in fixed blocks of 256 (a node per listed item allocates nothing of its own, and
//   node pointers stay valid for the process), each known by a 32-bit index;
// - byID, a vector indexed by node ID, as IDs are handed out in order (no map lookup);
// - byIdentity, an open-addressed table by inode (8-byte slots, the device checked in the node),
//   sized for a listing's folders when it is read so that a first walk grows no table;
// - reserved IDs for listed plain files, so that a walk by position makes nodes only for the
//   items used further (the 50,000-folder mixed menu held a node per file before);
// - lastVolume, the volume answered last, so that new nodes of one folder need no map lookup.
// The helpers below that the listing reader and the lookups call per entry are inline here,
// so that the catalog's split into files costs no calls on those paths.
#include "carbon/Files.h"
#include "files/CatalogListings.h"
#include "files/CatalogNodes.h"
#include "files/FileNames.h"
#include "files/IdentityTable.h"

#include <map>
#include <memory>
#include <string_view>
#include <time.h>
#include <vector>

namespace platform::files::detail {

constexpr UInt32 kFirstNodeID = 16;
constexpr SInt16 kFirstVRefNum = -100;
constexpr size_t kMaxCachedListings = 512;
constexpr char kRefMagic[4] = {'D', 'T', 'f', 'r'};

struct Volume {
    SInt16 vRefNum;
    dev_t dev;
    Node* root;
};

// A node ID handed out for an item that has no node yet, with the item's identity.
struct ReservedID {
    dev_t dev = 0;
    ino_t ino = 0;
    UInt32 id = 0;
    UInt32 index = 0; // in the store of reserved IDs
};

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
    // Node ID - kFirstNodeID to the node's index in nodes + 1 (0 for a reserved ID), as IDs are
    // handed out in order.
    std::vector<UInt32> byID;
    IdentityTable<Node> byIdentity{nodes};
    // IDs answered for listed plain files that no node stands for yet (a walk by position
    // looks at every file beside the folders): the node made later for such a file, and the
    // file listed again, keep the ID. Records are reused once a node takes their ID.
    BlockStore<ReservedID> reservedStore;
    IdentityTable<ReservedID> reserved{reservedStore};
    std::vector<ReservedID*> freeReserved;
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
inline CheckStamp CurrentStamp()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    SInt64 const tick = SInt64(now.tv_sec) * 1000000000 + now.tv_nsec;
    State& s = TheState();
    if (tick != s.stampTick || s.generation != s.stampGeneration) {
        s.stampTick = tick;
        s.stampGeneration = s.generation;
        ++s.stampSerial;
    }
    return CheckStamp{s.stampSerial};
}

// The node with that ID, if any (not validated); FindNodeByID for the catalog's own sources.
inline Node* NodeWithID(UInt32 id)
{
    State const& s = TheState();
    if (id < kFirstNodeID || id - kFirstNodeID >= s.byID.size())
        return nullptr;
    UInt32 const index = s.byID[id - kFirstNodeID];
    return index == 0 ? nullptr : &s.nodes.At(index - 1);
}

// Notes a change made through this layer, which ends what was checked in this tick.
void NoteChange();

// Whether a name is its own Str63 name: ASCII, 1 to 63 bytes, not of the shortened form.
inline bool IsOwnStr63(std::string_view name, bool ascii, bool hasHash)
{
    return ascii && !name.empty() && name.size() <= 63 && !(hasHash && HasShortNameForm(name));
}

// Notes where the last part of the node's path begins and whether it is all ASCII.
void NoteNamePart(Node& node);

// The listing cached in a folder's node, if any.
inline std::shared_ptr<Listing> const* KeptListing(Node const& dir)
{
    if (dir.listingSlot == 0)
        return nullptr;
    State::ListingSlot& slot = TheState().listingSlots[dir.listingSlot - 1];
    slot.lastAsked = ++TheState().listingAsks;
    return &slot.listing;
}

// Drops the listing cached in a folder's node, if any.
void DropListing(Node& dir);

// Reads the folder of the node (at its path) into a new listing (not yet checked or kept).
[[nodiscard]] OSErr ReadListing(Node& dir, std::shared_ptr<Listing>& out);
// The names that the ".hidden" file of a folder lists; false when there is no such regular file.
[[nodiscard]] bool ReadHiddenNames(int dirFD, std::vector<std::string>& hidden, struct stat& st);

} // namespace platform::files::detail
