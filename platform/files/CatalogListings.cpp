// The catalog's listings: reading a folder's listing when it changed, keeping at most 512 of
// them in their folders' nodes (a menu walk uses a folder's listing right after reading it, so
// more only cost memory: 4 MiB at 50,000 folders for 4,096), finding an entry by name, and
// dropping listings on changes.
//
// What is kept only for speed:
// - a folder's listing, read again only when the folder's times, identity or ".hidden" file
//   (its identity, size or times, the change time included) changed, or when it was read in
//   the timestamp tick of the last change to either;
// - a folder without a listing is read at once and checked by its own descriptor, so that its
//   path is walked once, not twice;
// - the identity table is given room for the listing's folders when it is read, which alone get
//   nodes in a walk by position;
// - a table of the entries by name hash, made on the first lookup by name in a listing of eight
//   entries or more.
#include "files/CatalogListings.h"

#include "carbon/MacErrors.h"
#include "files/CatalogNames.h"
#include "files/CatalogState.h"
#include "files/ReadBudget.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>

namespace platform::files::detail {

void DropListing(Node& dir)
{
    if (dir.listingSlot == 0)
        return;
    State& s = TheState();
    State::ListingSlot& slot = s.listingSlots[dir.listingSlot - 1];
    slot.listing.reset();
    slot.dir = nullptr;
    s.freeListingSlots.push_back(UInt16(dir.listingSlot - 1));
    dir.listingSlot = 0;
}

} // namespace platform::files::detail

namespace platform::files {

using namespace detail;

namespace {

// Keeping and dropping the listings cached in folder nodes, at most kMaxCachedListings at a time.
// Makes room for listings when every slot is taken: the eighth of them asked for least
// recently are dropped. A listing asked for again and again (the folder being walked, its
// ancestors, whose items are looked up by name as their submenus are finished, the parent of
// thousands of subfolders being listed one after another) so stays however many listings are
// read beside it, and room is made once per 64 listings read.
void MakeRoomForListings()
{
    State& s = TheState();
    std::vector<UInt16> taken;
    taken.reserve(s.listingSlots.size());
    for (size_t i = 0; i < s.listingSlots.size(); ++i)
        if (s.listingSlots[i].dir != nullptr)
            taken.push_back(UInt16(i));
    if (taken.empty())
        return;
    size_t const drop = std::max<size_t>(1, taken.size() / 8);
    auto const older = [&s](UInt16 a, UInt16 b) { return s.listingSlots[a].lastAsked < s.listingSlots[b].lastAsked; };
    std::nth_element(taken.begin(), taken.begin() + long(drop - 1), taken.end(), older);
    for (size_t i = 0; i < drop; ++i)
        DropListing(*s.listingSlots[taken[i]].dir);
}

void KeepListing(Node& dir, std::shared_ptr<Listing> const& listing)
{
    State& s = TheState();
    if (dir.listingSlot == 0) {
        if (s.freeListingSlots.empty() && s.listingSlots.size() >= kMaxCachedListings)
            MakeRoomForListings();
        if (!s.freeListingSlots.empty()) {
            dir.listingSlot = UInt16(s.freeListingSlots.back() + 1);
            s.freeListingSlots.pop_back();
        } else {
            s.listingSlots.emplace_back();
            dir.listingSlot = UInt16(s.listingSlots.size());
        }
        s.listingSlots[dir.listingSlot - 1].dir = &dir;
    }
    s.listingSlots[dir.listingSlot - 1].listing = listing;
    s.listingSlots[dir.listingSlot - 1].lastAsked = ++s.listingAsks;
}

bool SameTime(struct timespec const& a, struct timespec const& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Room for a node per folder of the listing (a walk by position makes nodes for those alone),
// so that a first walk through the folder grows no table; the table at least doubles when it
// grows.
void ReserveNodesFor(Listing const& listing)
{
    size_t folders = 0;
    for (ListingEntry const& entry : listing.entries)
        folders += entry.type == DT_DIR;
    State& s = TheState();
    s.byIdentity.Reserve(s.byIdentity.Count() + folders);
}

} // namespace

EnumerationState& Enumeration() { return TheState().enumeration; }

OSErr ListingOf(Node& dir, struct stat const& dirSt, std::shared_ptr<Listing>& listing)
{
    if (!S_ISDIR(dirSt.st_mode))
        return dirNFErr;
    if (std::shared_ptr<Listing> const* kept = KeptListing(dir)) {
        Listing& cached = **kept;
        bool fresh = !cached.racy && cached.dev == dirSt.st_dev && cached.ino == dirSt.st_ino &&
                     SameTime(cached.mtime, dirSt.st_mtim) && SameTime(cached.ctime, dirSt.st_ctim);
        if (fresh && cached.hasHiddenFile) {
            struct stat hs;
            std::string hiddenPath = ChildPath(dir, ".hidden");
            if (BudgetedLstat(hiddenPath.c_str(), hs) != 0 || hs.st_ino != cached.hiddenIno ||
                hs.st_size != cached.hiddenSize || !SameTime(hs.st_mtim, cached.hiddenMtime) ||
                !SameTime(hs.st_ctim, cached.hiddenCtime))
                fresh = false;
        }
        if (fresh) {
            cached.checked = CurrentStamp();
            listing = *kept;
            return noErr;
        }
        DropListing(dir);
    }
    OSErr err = ReadListing(dir, listing);
    if (err != noErr)
        return err;
    listing->checked = CurrentStamp();
    ReserveNodesFor(*listing);
    KeepListing(dir, listing);
    return noErr;
}

OSErr ListingOfDirID(SInt16 vRefNum, SInt32 dirID, Node*& dir, std::shared_ptr<Listing>& listing)
{
    if (dirID > SInt32(fsRtDirID)) {
        Node* node = NodeWithID(UInt32(dirID));
        if (node != nullptr && !node->gone && node->listingSlot == 0) {
            // Without a listing to compare, the folder is read at once: its own descriptor tells
            // whether it is still the node's item, so its path is walked once, not twice.
            std::shared_ptr<Listing> fresh;
            if (ReadListing(*node, fresh) == noErr && fresh->dev == node->dev &&
                fresh->ino == node->ino) {
                node->identityFromListing = false;
                node->checked = CurrentStamp();
                fresh->checked = node->checked;
                ReserveNodesFor(*fresh);
                KeepListing(*node, fresh);
                dir = node;
                listing = std::move(fresh);
                return noErr;
            }
        }
    }
    struct stat dirSt;
    OSErr err = NodeFromDirID(vRefNum, dirID, dir, dirSt);
    if (err != noErr)
        return err;
    return ListingOf(*dir, dirSt, listing);
}

Listing const* CachedListing(Node const& dir)
{
    std::shared_ptr<Listing> const* kept = KeptListing(dir);
    return kept ? kept->get() : nullptr;
}

namespace {
constexpr size_t kIndexedListingSize = 8;

// Eight bytes at a time; the last zero to seven are read as overlapping pieces that together
// cover each byte, and the length is mixed in, so equal hashes need equal pieces.
UInt64 NameHash(std::string_view name)
{
    constexpr UInt64 kMultiplier = 0xff51afd7ed558ccdull;
    char const* p = name.data();
    size_t n = name.size();
    UInt64 hash = 0x9E3779B97F4A7C15ull ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        UInt64 word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    }
    UInt64 tail = 0;
    if (n >= 4) {
        UInt32 head, end;
        std::memcpy(&head, p, 4);
        std::memcpy(&end, p + n - 4, 4);
        tail = UInt64(head) << 32 | end;
    } else if (n > 0) {
        tail = UInt64(UInt8(p[0])) << 16 | UInt64(UInt8(p[n / 2])) << 8 | UInt8(p[n - 1]);
    }
    hash = (hash ^ tail) * kMultiplier;
    return hash ^ (hash >> 29);
}
} // namespace

ListingEntry const* FindEntry(Listing const& listing, std::string_view name)
{
    auto const& entries = listing.entries;
    if (entries.size() >= kIndexedListingSize) {
        auto& index = listing.nameIndex;
        if (index.empty()) {
            size_t size = 16;
            while (size < entries.size() * 2)
                size *= 2;
            index.assign(size, 0);
            for (size_t i = 0; i < entries.size(); ++i) {
                size_t slot = size_t(NameHash(entries[i].name)) & (size - 1);
                while (index[slot] != 0)
                    slot = (slot + 1) & (size - 1);
                index[slot] = UInt32(i + 1);
            }
        }
        size_t mask = index.size() - 1;
        for (size_t slot = size_t(NameHash(name)) & mask; index[slot] != 0; slot = (slot + 1) & mask) {
            ListingEntry const& entry = entries[index[slot] - 1];
            if (entry.name == name)
                return &entry;
        }
        return nullptr;
    }
    for (auto const& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void InvalidateListing(std::string_view dirPath)
{
    State& s = TheState();
    for (State::ListingSlot const& slot : s.listingSlots)
        if (slot.dir != nullptr && slot.dir->path == dirPath)
            DropListing(*slot.dir);
    s.enumeration = EnumerationState();
    NoteChange();
}

} // namespace platform::files
