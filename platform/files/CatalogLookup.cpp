// Lookups of a folder's child by catalog name or by Mac OS Roman name (the shortened "#ID"
// form too), and the real name behind a shortened one.
//
// Each question has one road: a catalog name is found by EntryOfName and a Mac OS Roman name by
// EntryOfMacRoman, in the folder's listing, whose checks say how far the answer may be trusted.
//
// What is done only for speed (CatalogCaches.h): a plain name in a folder without a listing is
// looked up with one lstat, not a reading of the whole folder (an item selected among
// thousands); a Mac OS Roman name is answered from a listing checked in this tick without
// another look at the disk.
#include "files/CatalogLookup.h"

#include "carbon/MacErrors.h"
#include "files/CatalogListings.h"
#include "files/CatalogNames.h"
#include "files/CatalogState.h"
#include "files/ErrnoTable.h"
#include "files/FileNames.h"
#include "files/ReadBudget.h"
#include "host/Paths.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::files {

using namespace detail;

namespace {

// An ASCII name without "#" is spelled the same on disk and has no other form.
bool IsPlainMacRomanName(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80 && c != '#'; });
}

// The entry of a catalog name: one of its spellings on disk, else (with variants) a name that
// differs from it only in its composition (NFC against NFD).
ListingEntry const* EntryOfName(Listing const& listing, std::u16string const& name, bool variants)
{
    for (auto const& spelling : BytesFromName(name))
        if (ListingEntry const* entry = FindEntry(listing, spelling))
            return entry;
    bool const ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
    if (!variants || ascii)
        return nullptr;
    std::u16string const composed = text::ComposeNFC(name);
    for (auto const& candidate : listing.entries)
        if (!candidate.ascii && text::ComposeNFC(NameFromBytes(std::string(candidate.name))) == composed)
            return &candidate;
    return nullptr;
}

// The entry dir's listing has for the item with that ID, if it lists it.
ListingEntry const* EntryWithID(Node const& dir, Listing const& listing, UInt32 id)
{
    if (UnmadeItem const* item = UnmadeWithID(id)) {
        if (FolderOfUnmade(*item) != &dir)
            return nullptr;
        auto const& entries = listing.entries;
        if (item->position < entries.size() && entries[item->position].id == id)
            return &entries[item->position];
        // A listing read since has taken the item's ID where it still lists the item.
        for (ListingEntry const& entry : entries)
            if (entry.id == id)
                return &entry;
        return nullptr;
    }
    Node const* node = MadeNodeWithID(id);
    if (node == nullptr || node->gone || node->parentID != dir.id || !IsChildPath(dir, NodeNameView(*node), node->path))
        return nullptr;
    ListingEntry const* entry = FindEntry(listing, NodeNameView(*node));
    return entry != nullptr && entry->ino == node->ino ? entry : nullptr;
}

// The entry a Mac OS Roman name names: the item whose shortened "#ID" form it is, before any
// item named so; else the item of that name as it is spelled on disk (with variants, also one
// whose name differs only in its composition).
ListingEntry const* EntryOfMacRoman(Node const& dir, Listing const& listing, std::string_view bytes, bool variants)
{
    if (IsPlainMacRomanName(bytes))
        return FindEntry(listing, bytes);
    UInt32 id;
    if (bytes.find('#') != std::string_view::npos && ParseShortName(bytes, id)) {
        char shortName[64];
        if (ListingEntry const* entry = EntryWithID(dir, listing, id);
            entry != nullptr && !entry->ownStr63 &&
            std::string_view(shortName, ShortNameOfBytes(entry->name, id, shortName)) == bytes)
            return entry;
    }
    // Its UTF-8 spelling, made on the stack: at most 255 bytes, each at most three bytes of UTF-8.
    if (bytes.size() <= 255) {
        char16_t units[255];
        for (size_t i = 0; i < bytes.size(); ++i)
            units[i] = text::MacRomanToUnicode(UInt8(bytes[i]));
        char spelled[255 * 3];
        size_t used = 0;
        if (text::EncodeUTF8(units, bytes.size(), 0, spelled, sizeof spelled, used) == bytes.size())
            if (ListingEntry const* entry = FindEntry(listing, std::string_view(spelled, used)))
                return entry;
    }
    if (!variants)
        return nullptr;
    return EntryOfName(listing, NameFromMacRoman(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size()),
                       true);
}

} // namespace

OSErr LookupChild(Node& dir, struct stat const& dirSt, std::u16string const& name, Node*& child)
{
    std::shared_ptr<Listing> listing;
    OSErr err = ListingOf(dir, dirSt, listing);
    if (err != noErr)
        return err;
    ListingEntry const* entry = EntryOfName(*listing, name, true);
    if (entry == nullptr)
        return fnfErr;
    child = NodeForEntry(dir, *listing, *entry);
    return noErr;
}

bool LookupRecentChildMacRoman(SInt32 dirID, unsigned char const* name, size_t length, RecentChild& child)
{
    if (dirID <= SInt32(fsRtDirID) || length == 0 || length > 255)
        return false;
    Node* dir = MadeNodeWithID(UInt32(dirID));
    if (dir == nullptr || dir->gone || dir->listingSlot == 0)
        return false;
    Listing const& listing = *CachedListing(*dir);
    // Answering from the listing is a use of it, whether or not its check still stands: the
    // folders whose items are looked up as their submenus are finished keep their listings.
    NoteListingUse(*dir);
    ListingEntry const* entry =
        EntryOfMacRoman(*dir, listing, std::string_view(reinterpret_cast<char const*>(name), length), false);
    if (entry == nullptr)
        return false;
    // A folder and listing checked in this tick answer for every name listed. Otherwise a name
    // is answered only by the node of its item when that was checked at its path in the folder
    // in this tick (a subfolder read just now, after its folder's own tick had passed), which
    // says as much as a check of the folder would.
    CheckStamp const now = CurrentStamp();
    if (dir->checked == now && !listing.racy && listing.checked == now) {
        child.id = IDForEntry(*dir, listing, *entry);
        child.vRefNum = VolumeOfListing(*dir, listing);
        return true;
    }
    Node* node = FindNodeByIdentity(listing.dev, entry->ino);
    if (node == nullptr || !(node->checked == now) || !IsChildPath(*dir, entry->name, node->path))
        return false;
    child.id = node->id;
    child.vRefNum = node->vRefNum;
    return true;
}

OSErr LookupChildMacRoman(Node& dir, struct stat const& dirSt, unsigned char const* name, size_t length,
                          Node*& child)
{
    std::string_view bytes(reinterpret_cast<char const*>(name), length);
    if (CatalogCachesOn() && IsPlainMacRomanName(bytes) && dir.listingSlot == 0 &&
        !(length > 2 && name[0] == '.' && name[1] == '_')) {
        // Without a listing of the folder, a plain name is spelled the same on disk and is
        // looked at directly: one look at the item, not a reading of the whole folder (an item
        // selected among thousands). Sidecar names need the listing to tell what they are.
        std::string path = ChildPath(dir, bytes);
        struct stat st;
        if (int const error = BudgetedLstat(path.c_str(), st); error != 0)
            return error == ENOENT || error == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(error);
        child = RegisterNode(path, st, &dir);
        child->checked = CurrentStamp();
        return noErr;
    }
    std::shared_ptr<Listing> listing;
    if (OSErr const err = ListingOf(dir, dirSt, listing); err != noErr)
        return err;
    ListingEntry const* entry = EntryOfMacRoman(dir, *listing, bytes, true);
    if (entry == nullptr)
        return fnfErr;
    child = NodeForEntry(dir, *listing, *entry);
    return noErr;
}

OSErr LookupChildIDMacRoman(Node& dir, struct stat const& dirSt, unsigned char const* name, size_t length,
                            RecentChild& child)
{
    if (!CatalogCachesOn() || dir.listingSlot == 0) {
        Node* node;
        if (OSErr const err = LookupChildMacRoman(dir, dirSt, name, length, node); err != noErr)
            return err;
        child.id = node->id;
        child.vRefNum = node->vRefNum;
        return noErr;
    }
    std::shared_ptr<Listing> listing;
    if (OSErr const err = ListingOf(dir, dirSt, listing); err != noErr)
        return err;
    ListingEntry const* entry =
        EntryOfMacRoman(dir, *listing, std::string_view(reinterpret_cast<char const*>(name), length), true);
    if (entry == nullptr)
        return fnfErr;
    child.id = IDForEntry(dir, *listing, *entry);
    child.vRefNum = VolumeOfListing(dir, *listing);
    return noErr;
}

bool RealNameOfShortName(std::string_view macRoman, std::u16string& name)
{
    UInt32 id;
    if (gState == nullptr || !ParseShortName(macRoman, id))
        return false;
    // An unmade item answered from a listing of this tick is named by it, without a node.
    std::string_view listedName;
    if (RecentNameOfUnmade(id, listedName)) {
        char shortName[64];
        if (std::string_view(shortName, ShortNameOfBytes(listedName, id, shortName)) != macRoman)
            return false;
        name = NameFromBytes(std::string(listedName));
        return true;
    }
    Node* node = NodeWithID(id);
    if (node == nullptr || node->gone)
        return false;
    // An ID that names a node of another ID (an unmade item whose node was made on another
    // road) has a Str63 form of its own.
    char shortName[64];
    if (node->id == id ? NodeShortName(*node) != macRoman
                       : std::string_view(shortName, ShortNameOfBytes(NodeNameView(*node), id, shortName)) != macRoman)
        return false;
    name = NodeName(*node);
    return true;
}

} // namespace platform::files
