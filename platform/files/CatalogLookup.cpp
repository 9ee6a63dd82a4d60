// Lookups of a folder's child by catalog name or by Mac OS Roman name (the shortened "#ID"
// form too), and the real name behind a shortened one.
//
// What is done only for speed: a plain name in a folder without a listing is looked up with one
// lstat, not a reading of the whole folder (an item selected among thousands); a Mac OS Roman
// name is answered from a listing checked in this tick without another look at the disk.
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

OSErr LookupChild(Node& dir, struct stat const& dirSt, std::u16string const& name, Node*& child)
{
    std::shared_ptr<Listing> listing;
    OSErr err = ListingOf(dir, dirSt, listing);
    if (err != noErr)
        return err;
    ListingEntry const* entry = nullptr;
    for (auto const& spelling : BytesFromName(name)) {
        entry = FindEntry(*listing, spelling);
        if (entry != nullptr)
            break;
    }
    if (entry == nullptr) {
        // A name that differs only in its composition (NFC against NFD) is the same name.
        bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
        if (!ascii) {
            std::u16string composed = text::ComposeNFC(name);
            for (auto const& candidate : listing->entries) {
                bool candidateAscii = std::all_of(candidate.name.begin(), candidate.name.end(),
                                                  [](char c) { return (unsigned char)c < 0x80; });
                if (!candidateAscii && text::ComposeNFC(NameFromBytes(std::string(candidate.name))) == composed) {
                    entry = &candidate;
                    break;
                }
            }
        }
    }
    if (entry == nullptr)
        return fnfErr;
    child = NodeForEntry(dir, *listing, *entry);
    return noErr;
}

namespace {
// An ASCII name without "#" is spelled the same on disk and has no other form.
bool IsPlainMacRomanName(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80 && c != '#'; });
}
} // namespace

bool LookupRecentChildMacRoman(SInt32 dirID, unsigned char const* name, size_t length, RecentChild& child)
{
    std::string_view bytes(reinterpret_cast<char const*>(name), length);
    if (dirID <= SInt32(fsRtDirID) || length == 0)
        return false;
    Node* dir = MadeNodeWithID(UInt32(dirID));
    if (dir == nullptr || dir->gone || dir->listingSlot == 0)
        return false;
    Listing const& listing = *CachedListing(*dir);
    // Answering from the listing is a use of it, whether or not its check still stands: the
    // folders whose items are looked up as their submenus are finished keep their listings.
    NoteListingUse(*dir);
    // A folder and listing checked in this tick answer for every name listed. Otherwise a name
    // is answered only by the node of its item when that was checked at its path in the folder
    // in this tick (a subfolder read just now, after its folder's own tick had passed), which
    // says as much as a check of the folder would.
    bool const listingStands =
        CheckedInThisTick(dir->checked) && !listing.racy && CheckedInThisTick(listing.checked);
    auto answer = [&](ListingEntry const* entry) {
        if (entry == nullptr)
            return false;
        if (listingStands) {
            child.id = IDForEntry(*dir, listing, *entry);
            child.vRefNum = VolumeOfListing(*dir, listing);
            return true;
        }
        Node* node = FindNodeByIdentity(listing.dev, entry->ino);
        if (node == nullptr || !CheckedInThisTick(node->checked) || !IsChildPath(*dir, entry->name, node->path))
            return false;
        child.id = node->id;
        child.vRefNum = node->vRefNum;
        return true;
    };
    if (IsPlainMacRomanName(bytes))
        return answer(FindEntry(listing, bytes));
    // Another Mac OS Roman name: the item whose shortened "#ID" form it is, when it was answered
    // or checked in this tick, else the item of that name as it is spelled on disk. Anything
    // else is left to the lookup on the disk.
    UInt32 id;
    if (std::memchr(name, '#', length) != nullptr && ParseShortName(bytes, id)) {
        std::string_view listedName;
        ListingEntry const* entry = nullptr;
        if (RecentNameOfUnmade(id, listedName, &entry)) {
            if (FolderOfUnmade(*UnmadeWithID(id)) == dir &&
                ShortNameFor(NameFromBytes(std::string(listedName)), id) == bytes) {
                child.id = id;
                child.vRefNum = VolumeOfListing(*dir, listing);
                return true;
            }
        } else if (Node* node = MadeNodeWithID(id); node != nullptr && !node->gone && node->parentID == dir->id &&
                                                     CheckedInThisTick(node->checked) &&
                                                     IsChildPath(*dir, NodeNameView(*node), node->path) &&
                                                     NodeShortName(*node) == bytes) {
            child.id = node->id;
            child.vRefNum = node->vRefNum;
            return true;
        }
    }
    // At most 255 bytes, each at most three bytes of UTF-8.
    if (length > 255)
        return false;
    char16_t units[255];
    for (size_t i = 0; i < length; ++i)
        units[i] = text::MacRomanToUnicode(name[i]);
    char spelled[255 * 3];
    size_t used = 0;
    if (text::EncodeUTF8(units, length, 0, spelled, sizeof spelled, used) != length)
        return false;
    return answer(FindEntry(listing, std::string_view(spelled, used)));
}

OSErr LookupChildMacRoman(Node& dir, struct stat const& dirSt, unsigned char const* name, size_t length,
                          Node*& child)
{
    std::string_view bytes(reinterpret_cast<char const*>(name), length);
    if (IsPlainMacRomanName(bytes) && dir.listingSlot == 0 && !(length > 2 && name[0] == '.' && name[1] == '_')) {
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
    if (IsPlainMacRomanName(bytes)) {
        std::shared_ptr<Listing> listing;
        OSErr err = ListingOf(dir, dirSt, listing);
        if (err != noErr)
            return err;
        ListingEntry const* entry = FindEntry(*listing, bytes);
        if (entry == nullptr)
            return fnfErr;
        child = NodeForEntry(dir, *listing, *entry);
        return noErr;
    }
    // A shortened name stands for the item whose ID it holds, before any item named so.
    UInt32 id;
    if (ParseShortName(bytes, id)) {
        Node* node = NodeWithID(id);
        if (node != nullptr && !node->gone && host::ParentPath(node->path) == dir.path && NodeShortName(*node) == bytes) {
            struct stat st;
            OSErr err = ValidateNode(*node, st);
            if (err != noErr)
                return err;
            child = node;
            return noErr;
        }
    }
    return LookupChild(dir, dirSt, NameFromMacRoman(name, length), child);
}

bool RealNameOfShortName(std::string_view macRoman, std::u16string& name)
{
    UInt32 id;
    if (gState == nullptr || !ParseShortName(macRoman, id))
        return false;
    // An unmade item answered from a listing of this tick is named by it, without a node.
    std::string_view listedName;
    if (RecentNameOfUnmade(id, listedName)) {
        std::u16string real = NameFromBytes(std::string(listedName));
        if (ShortNameFor(real, id) != macRoman)
            return false;
        name = std::move(real);
        return true;
    }
    Node* node = NodeWithID(id);
    if (node == nullptr || node->gone || NodeShortName(*node) != macRoman)
        return false;
    name = NodeName(*node);
    return true;
}

} // namespace platform::files
