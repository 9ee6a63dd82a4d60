// The catalog's listings: reading a folder's listing when it changed, keeping at most
// kMaxCachedListings of them in their folders' nodes, finding an entry by name, and dropping
// listings on changes.
//
// What is kept only for speed (CatalogCaches.h):
// - a folder's listing, read again only when the folder's times, identity or ".hidden" file
//   (its identity, size or times, the change time included) changed, or when it was read in
//   the timestamp tick of the last change to either;
// - a folder without a listing is read at once and checked by its own descriptor, so that its
//   path is walked once, not twice.
#include "files/CatalogListings.h"

#include "carbon/MacErrors.h"
#include "files/CatalogNames.h"
#include "files/CatalogState.h"
#include "files/ReadBudget.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <dirent.h>

namespace platform::files::detail {

void DropListing(Node& dir)
{
    if (dir.listingSlot == 0)
        return;
    State& s = TheState();
    State::ListingSlot& slot = s.listingSlots[dir.listingSlot - 1];
    assert(slot.dir == &dir);
    slot.listing.reset();
    slot.dir = nullptr;
    s.freeListingSlots.push_back(UInt16(dir.listingSlot - 1));
    dir.listingSlot = 0;
}

void DropAllListings()
{
    for (State::ListingSlot const& slot : TheState().listingSlots)
        if (slot.dir != nullptr)
            DropListing(*slot.dir);
    TheState().enumeration = EnumerationState();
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
    if (!CatalogCachesOn())
        return;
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
    assert(s.listingSlots[dir.listingSlot - 1].dir == &dir && s.listingSlots.size() <= kMaxCachedListings);
    s.listingSlots[dir.listingSlot - 1].listing = listing;
    NoteListingUse(dir);
}

// A listing just read for dir, checked now: the IDs its items had before, then kept.
void AdoptListing(Node& dir, std::shared_ptr<Listing> const& listing)
{
    listing->checked = CurrentStamp();
    AdoptUnmadeIDs(dir, *listing);
    KeepListing(dir, listing);
}

bool SameTime(struct timespec const& a, struct timespec const& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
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
            NoteListingUse(dir);
            return noErr;
        }
        DropListing(dir);
    }
    OSErr err = ReadListing(dir, listing);
    if (err != noErr)
        return err;
    AdoptListing(dir, listing);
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
                AdoptListing(*node, fresh);
                node->checked = fresh->checked;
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

ListingEntry const* FindEntry(Listing const& listing, std::string_view name)
{
    auto const& entries = listing.entries;
    assert(listing.firstLink <= listing.firstOther && listing.firstOther <= entries.size());
    size_t const bounds[4] = {0, listing.firstLink, listing.firstOther, entries.size()};
    UInt64 const prefix = NamePrefix(name);
    // The prefixes decide most steps of the search without a look at the names.
    auto const before = [prefix, name](ListingEntry const& e) {
        return e.prefix != prefix ? e.prefix < prefix : e.name < name;
    };
    for (int group = 0; group < 3; ++group) {
        auto const first = entries.begin() + long(bounds[group]), last = entries.begin() + long(bounds[group + 1]);
        auto const at = std::partition_point(first, last, before);
        if (at != last && at->prefix == prefix && at->name == name)
            return &*at;
    }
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
