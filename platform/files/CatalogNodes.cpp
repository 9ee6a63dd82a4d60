// The catalog's nodes: the process-wide state, node IDs (those of unmade items too), volumes,
// FSRefs, validation against the disk, nodes made for paths and listing entries, parents, and
// the changes made through this layer.
//
// What is kept only for speed (CatalogCaches.h):
// - a node's check stamp: a node validated (or answered from a listing checked) in the current
//   clock tick gives its name without another lstat, since nothing changed through this layer;
// - a listing entry's node with the path versions of both: walking the listing again answers
//   the same node without comparing paths, while neither path has been set since;
// - unmade items: a walk by position gives an item without a node its ID with what finds it
//   again, so that nodes are made only for the items used further.
#include "files/CatalogNodes.h"

#include "carbon/MacErrors.h"
#include "files/CatalogListings.h"
#include "files/CatalogNames.h"
#include "files/CatalogState.h"
#include "files/ErrnoTable.h"
#include "files/ReadBudget.h"
#include "host/Paths.h"
#include "text/RealNames.h"

#include <cassert>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

namespace platform::files::detail {

// Made on first use by TheState() and never destroyed; the platform's thread only
// (docs/platform.md, "Threads").
State* gState = nullptr;

State& MakeState()
{
    auto* s = new State;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    s->instance = UInt32(getpid()) * 2654435761u ^ UInt32(now.tv_nsec) ^ UInt32(now.tv_sec);
    if (s->instance == 0)
        s->instance = 1;
    gState = s;
    // Collation orders the shortened names handed out from now on by the names they stand for.
    text::SetRealNameLookup(RealNameOfShortName);
    return *s;
}

void NoteChange()
{
    ++TheState().generation;
    ReleaseHeldFolders();
}

} // namespace platform::files::detail

namespace platform::files {

using namespace detail;

namespace {

Node& NewNode(UInt32& index)
{
    return TheState().nodes.New(index);
}

// A new node's ID (index: the node's in the store): the next one.
void AssignNewID(Node& node, UInt32 index)
{
    State& s = TheState();
    node.id = s.nextID++;
    s.byID.push_back(index + 1);
}

// The unmade item with that ID leaves its folder's chain and its record is free. The chain's
// first record moves into the freed place, so that this takes no walk along the chain.
void ReleaseUnmade(UInt32 id)
{
    State& s = TheState();
    UInt32 const entry = IDEntry(id);
    assert(entry & kUnmadeBit);
    UInt32 const index = entry & ~kUnmadeBit;
    UnmadeItem& item = s.unmade.At(index);
    Node& folder = *FolderOfUnmade(item);
    assert(folder.firstUnmadeChild != 0);
    UInt32 const first = folder.firstUnmadeChild - 1;
    UInt32 freed = first;
    if (first != index) {
        UnmadeItem const& moved = s.unmade.At(first);
        UInt32 const next = item.nextSibling;
        item = moved;
        item.nextSibling = next;
        s.byID[item.id - kFirstNodeID] = kUnmadeBit | index;
        folder.firstUnmadeChild = moved.nextSibling;
    } else {
        folder.firstUnmadeChild = item.nextSibling;
    }
    s.unmade.At(freed) = UnmadeItem();
    s.freeUnmade.push_back(freed);
    --s.unmadeCount;
}

// The node (index: its own in the store) takes the ID of an unmade item.
void TakeUnmadeID(Node& node, UInt32 index, UInt32 id)
{
    ReleaseUnmade(id);
    node.id = id;
    TheState().byID[id - kFirstNodeID] = index + 1;
}

// The ID of an unmade item names the item's node, made on another road with an ID of its own,
// from now on.
void PointUnmadeIDAt(UInt32 id, Node const& node)
{
    ReleaseUnmade(id);
    TheState().byID[id - kFirstNodeID] = TheState().nodes.IndexOf(&node) + 1;
}

// Whether an unmade item is the entry's item: the same inode in the same folder, as for a node.
bool IsUnmadeEntry(UnmadeItem const& item, ListingEntry const& entry) { return item.HasIno(entry.ino); }

// Walks the unmade items chained from dir; visit(item) returns true to stop.
template <typename Visit> void WalkUnmadeChildren(Node const& dir, Visit visit)
{
    State& s = TheState();
    for (UInt32 link = dir.firstUnmadeChild; link != 0;) {
        UnmadeItem& item = s.unmade.At(link - 1);
        link = item.nextSibling;
        if (visit(item))
            return;
    }
}

} // namespace

UInt32 UnmadeIDForEntry(Node& dir, Listing const& listing, ListingEntry const& entry)
{
    State& s = TheState();
    size_t const position = size_t(&entry - listing.entries.data());
    assert(position < listing.entries.size());
    // The record keeps the position in 16 bits; a walk by position reaches 32,767 at most, and an
    // item further on, looked up by name among more than 65,536, gets a node.
    if (position > UINT16_MAX)
        return 0;
    UInt32 index;
    UnmadeItem* item;
    if (!s.freeUnmade.empty()) {
        index = s.freeUnmade.back();
        s.freeUnmade.pop_back();
        item = &s.unmade.At(index);
    } else {
        item = &s.unmade.New(index);
    }
    assert(index < kUnmadeBit);
    // The folder's own index in the store, as byID has it (a volume's root is looked for).
    if (s.lastUnmadeFolder != &dir) {
        UInt32 const folderEntry = IsVolumeRoot(dir) ? 0 : IDEntry(dir.id);
        s.lastUnmadeFolderIndex = folderEntry != 0 && !(folderEntry & kUnmadeBit) ? folderEntry - 1 : s.nodes.IndexOf(&dir);
        s.lastUnmadeFolder = &dir;
    }
    assert(&s.nodes.At(s.lastUnmadeFolderIndex) == &dir);
    UInt32 const id = s.nextID++;
    *item = UnmadeItem{UInt32(entry.ino), id, s.lastUnmadeFolderIndex + 1, dir.firstUnmadeChild, UInt16(position),
                       UInt16(UInt64(entry.ino) >> 32)};
    dir.firstUnmadeChild = index + 1;
    ++s.unmadeCount;
    s.byID.push_back(kUnmadeBit | index);
    entry.id = id;
    return id;
}

void AdoptUnmadeIDs(Node& dir, Listing const& listing)
{
    if (dir.firstUnmadeChild == 0)
        return;
    auto const& entries = listing.entries;
    // Few items are unmade in most folders; a folder of thousands gets an index by inode.
    std::unordered_map<UInt32, UInt32> byIno;
    bool indexed = false;
    std::vector<UInt32> gone;
    std::vector<std::pair<UInt32, ListingEntry const*>> merged;
    WalkUnmadeChildren(dir, [&](UnmadeItem& item) {
        UInt32 const id = item.id;
        ListingEntry const* found = nullptr;
        if (item.position < entries.size() && IsUnmadeEntry(item, entries[item.position])) {
            found = &entries[item.position];
        } else {
            // Past a few entries a scan per record costs more than an index of the inodes.
            if (!indexed && entries.size() > 16) {
                byIno.reserve(entries.size());
                for (size_t i = 0; i < entries.size(); ++i)
                    byIno.emplace(UInt32(entries[i].ino), UInt32(i));
                indexed = true;
            }
            if (indexed) {
                auto at = byIno.find(item.inoLow);
                if (at != byIno.end() && IsUnmadeEntry(item, entries[at->second]))
                    found = &entries[at->second];
            } else {
                for (ListingEntry const& entry : entries)
                    if (IsUnmadeEntry(item, entry)) {
                        found = &entry;
                        break;
                    }
            }
        }
        if (found != nullptr && found->id == 0 && TheState().byIdentity.Find(listing.dev, found->ino) != nullptr) {
            // A node of that identity was made on another road since: it takes over the ID.
            merged.push_back({id, found});
        } else if (found != nullptr && found->id == 0) {
            found->id = id;
            item.position = UInt16(std::min<size_t>(size_t(found - entries.data()), UINT16_MAX));
        } else {
            // The folder no longer lists the item (or lists its inode under another ID): the ID
            // names nothing from now on, and never an item that gets the inode later.
            gone.push_back(id);
        }
        return false;
    });
    for (UInt32 const id : gone) {
        ReleaseUnmade(id);
        TheState().byID[id - kFirstNodeID] = 0;
    }
    for (auto const& [id, entry] : merged)
        PointUnmadeIDAt(id, *TheState().byIdentity.Find(listing.dev, entry->ino));
}

namespace {

Volume& VolumeFor(dev_t dev, std::string_view path)
{
    State& s = TheState();
    if (s.lastVolume != nullptr && s.lastVolume->dev == dev)
        return *s.lastVolume;
    auto found = s.volumes.find(dev);
    if (found != s.volumes.end())
        return *(s.lastVolume = &found->second);
    std::string top(path);
    while (top != "/") {
        std::string up = host::ParentPath(top);
        struct stat st;
        if (BudgetedLstat(up.c_str(), st) != 0 || st.st_dev != dev)
            break;
        top = up;
    }
    struct stat rootSt = {};
    if (BudgetedLstat(top.c_str(), rootSt) != 0)
        rootSt = {};
    UInt32 rootIndex;
    Node& root = NewNode(rootIndex);
    root.vRefNum = SInt16(kFirstVRefNum - SInt16(s.volumes.size()));
    root.id = fsRtDirID;
    root.parentID = fsRtParID;
    root.dev = dev;
    root.ino = rootSt.st_ino;
    root.path.Assign(top);
    NoteNamePart(root);
    s.byIdentity.Insert(&root, rootIndex);
    return s.volumes.emplace(dev, Volume{root.vRefNum, dev, &root}).first->second;
}

Volume* VolumeByRefNum(SInt16 vRefNum)
{
    for (auto& [dev, volume] : TheState().volumes)
        if (volume.vRefNum == vRefNum)
            return &volume;
    return nullptr;
}

// The remembered parent of a node, if any (not validated).
Node* ParentByID(Node const& node)
{
    if (node.parentID == fsRtDirID) {
        Volume* volume = VolumeByRefNum(node.vRefNum);
        return volume ? volume->root : nullptr;
    }
    return FindNodeByID(node.parentID);
}

} // namespace

void RefFromID(SInt16 vRefNum, UInt32 id, FSRef* ref)
{
    std::memset(ref, 0, sizeof *ref);
    std::memcpy(ref->hidden, kRefMagic, 4);
    UInt32 instance = TheState().instance;
    std::memcpy(ref->hidden + 4, &instance, 4);
    std::memcpy(ref->hidden + 8, &vRefNum, 2);
    std::memcpy(ref->hidden + 12, &id, 4);
}

void RefFromNode(Node const& node, FSRef* ref) { RefFromID(node.vRefNum, node.id, ref); }

Node* FindNodeByID(UInt32 id) { return NodeWithID(id); }

bool IsVolumeRoot(Node const& node) { return node.id == fsRtDirID; }

SInt16 VolumeOfListing(Node const& dir, Listing const& listing)
{
    return VolumeFor(listing.dev, dir.path).vRefNum;
}

Node* FindNodeByIdentity(dev_t dev, ino_t ino)
{
    Node* node = TheState().byIdentity.Find(dev, ino);
    return node == nullptr || node->gone ? nullptr : node;
}

bool CheckedInThisTick(CheckStamp const& stamp)
{
    return stamp == CurrentStamp();
}

namespace {
// The volume and ID an FSRef of this catalog holds.
[[nodiscard]] OSErr IDOfRef(FSRef const* ref, SInt16& vRefNum, UInt32& id)
{
    if (ref == nullptr)
        return paramErr;
    UInt32 instance;
    std::memcpy(&instance, ref->hidden + 4, 4);
    std::memcpy(&vRefNum, ref->hidden + 8, 2);
    std::memcpy(&id, ref->hidden + 12, 4);
    if (std::memcmp(ref->hidden, kRefMagic, 4) != 0 || instance != TheState().instance)
        return errFSBadFSRef;
    return noErr;
}

[[nodiscard]] OSErr NodeOfRef(FSRef const* ref, Node*& node)
{
    SInt16 vRefNum;
    UInt32 id;
    if (OSErr const err = IDOfRef(ref, vRefNum, id); err != noErr)
        return err;
    if (id == fsRtDirID) {
        Volume* volume = VolumeByRefNum(vRefNum);
        if (volume == nullptr)
            return nsvErr;
        node = volume->root;
    } else {
        node = FindNodeByID(id);
        // An ID handed out whose item has no node and cannot be found any more names an item
        // that is gone, as a node's would.
        if (node == nullptr)
            return id >= kFirstNodeID && id < TheState().nextID ? OSErr(fnfErr) : OSErr(errFSBadFSRef);
    }
    return noErr;
}
} // namespace

OSErr NodeFromRef(FSRef const* ref, Node*& node, struct stat& st)
{
    OSErr err = NodeOfRef(ref, node);
    return err == noErr ? ValidateNode(*node, st) : err;
}

OSErr NodeFromRefForName(FSRef const* ref, Node*& node)
{
    OSErr err = NodeOfRef(ref, node);
    if (err != noErr)
        return err;
    if (!node->gone && CheckedInThisTick(node->checked))
        return noErr;
    struct stat st;
    return ValidateNode(*node, st);
}

OSErr NameOfRefForName(FSRef const* ref, std::string_view& name, bool& ascii)
{
    SInt16 vRefNum;
    UInt32 id;
    if (OSErr const err = IDOfRef(ref, vRefNum, id); err != noErr)
        return err;
    ListingEntry const* entry = nullptr;
    if (RecentNameOfUnmade(id, name, &entry)) {
        ascii = entry->ascii;
        return noErr;
    }
    Node* node;
    if (OSErr const err = NodeFromRefForName(ref, node); err != noErr)
        return err;
    name = NodeNameView(*node);
    ascii = node->nameIsASCII;
    return noErr;
}

OSErr ValidateNode(Node& node, struct stat& st)
{
    State& s = TheState();
    if (node.gone)
        return fnfErr;
    if (int const error = BudgetedLstat(node.path.c_str(), st); error != 0)
        return error == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(error);
    if (st.st_dev == node.dev && st.st_ino == node.ino) {
        node.identityFromListing = false;
        node.checked = CurrentStamp();
        return noErr;
    }
    if (!node.identityFromListing || IsVolumeRoot(node))
        return fnfErr;
    // The listing's inode number may differ from the item's (a mount point, some layered file
    // systems): the item is the same if the folder still lists that inode under its name.
    Node* parent = ParentByID(node);
    struct stat parentSt;
    std::shared_ptr<Listing> listing;
    if (parent == nullptr || ValidateNode(*parent, parentSt) != noErr ||
        ListingOf(*parent, parentSt, listing) != noErr)
        return fnfErr;
    ListingEntry const* entry = FindEntry(*listing, host::LastPathComponent(node.path));
    if (entry == nullptr || entry->ino != node.ino || listing->dev != node.dev)
        return fnfErr;
    s.byIdentity.Erase(&node);
    node.dev = st.st_dev;
    node.ino = st.st_ino;
    node.identityFromListing = false;
    s.byIdentity.Insert(&node, s.nodes.IndexOf(&node));
    node.checked = CurrentStamp();
    return noErr;
}

namespace {

// The ID of an unmade item of the folder with the identity, if it has one, found along the
// folder's chain (a node of that identity would be found so too, whatever its name now). The
// folder is parent, or (when null) the node of the path's folder, which parent then names.
UInt32 UnmadeIDOfItem(std::string_view path, dev_t dev, ino_t ino, Node*& parent)
{
    State& s = TheState();
    if (s.unmadeCount == 0)
        return 0;
    if (parent == nullptr) {
        struct stat parentSt;
        std::string const parentPath = host::ParentPath(std::string(path));
        if (BudgetedLstat(parentPath.c_str(), parentSt) != 0)
            return 0;
        Node* folder = FindNodeByIdentity(parentSt.st_dev, parentSt.st_ino);
        if (folder == nullptr || folder->path != parentPath)
            return 0;
        parent = folder;
    }
    if (parent->firstUnmadeChild == 0 || parent->dev != dev)
        return 0;
    UInt32 id = 0;
    WalkUnmadeChildren(*parent, [&](UnmadeItem const& item) {
        if (!item.HasIno(ino))
            return false;
        id = item.id;
        return true;
    });
    return id;
}

// A new node for the item of the folder dir that listing lists as entry, with the unmade ID the
// entry has when it has one.
Node& NewEntryNode(Node& dir, Listing const& listing, ListingEntry const& entry)
{
    State& s = TheState();
    Volume& volume = VolumeFor(listing.dev, dir.path);
    UInt32 index;
    Node& node = NewNode(index);
    node.vRefNum = volume.vRefNum;
    node.parentID = dir.id;
    node.dev = listing.dev;
    node.ino = entry.ino;
    if (UnmadeItem const* item = entry.id != 0 ? UnmadeWithID(entry.id) : nullptr;
        item != nullptr && FolderOfUnmade(*item) == &dir)
        TakeUnmadeID(node, index, entry.id);
    else
        AssignNewID(node, index);
    node.identityFromListing = true;
    bool atRoot = dir.path.size() == 1 && dir.path[0] == '/';
    node.path.Assign(dir.path, atRoot ? "" : "/", entry.name);
    node.nameStart = UInt32(node.path.size() - entry.name.size());
    node.nameIsASCII = entry.ascii;
    node.nameIsOwnStr63 = entry.ownStr63;
    node.checked = listing.checked;
    s.byIdentity.Insert(&node, index);
    entry.id = node.id;
    entry.node = &node;
    entry.nodePathVersion = node.pathVersion;
    entry.dirPathVersion = dir.pathVersion;
    return node;
}

// The entry of dir's kept listing that the unmade item was answered from, when that listing
// still lists it at its position; else null.
ListingEntry const* KeptEntryOfUnmade(Node const& dir, UnmadeItem const& item, Listing const** listing)
{
    std::shared_ptr<Listing> const* kept = KeptListing(dir);
    if (kept == nullptr)
        return nullptr;
    auto const& entries = (*kept)->entries;
    if (item.position >= entries.size() || entries[item.position].id != item.id)
        return nullptr;
    *listing = kept->get();
    return &entries[item.position];
}

} // namespace

Node* RegisterNode(std::string const& path, struct stat const& st, Node* parent)
{
    State& s = TheState();
    Volume& volume = VolumeFor(st.st_dev, path);
    if (Node* node = s.byIdentity.Find(st.st_dev, st.st_ino)) {
        if (node->path != path && !IsVolumeRoot(*node)) {
            SetNodePath(*node, path);
            node->parentID = parent ? parent->id : 0;
        }
        node->identityFromListing = false;
        return node;
    }
    UInt32 index;
    Node& node = NewNode(index);
    node.vRefNum = volume.vRefNum;
    node.parentID = parent ? parent->id : 0;
    node.dev = st.st_dev;
    node.ino = st.st_ino;
    // An item answered by position before keeps the ID it was answered with.
    Node* folder = parent;
    if (UInt32 const unmadeID = UnmadeIDOfItem(path, st.st_dev, st.st_ino, folder); unmadeID != 0) {
        TakeUnmadeID(node, index, unmadeID);
        node.parentID = folder->id;
    } else {
        AssignNewID(node, index);
    }
    node.path.Assign(path);
    NoteNamePart(node);
    s.byIdentity.Insert(&node, index);
    return &node;
}

Node* NodeForEntry(Node& dir, Listing const& listing, ListingEntry const& entry)
{
    State& s = TheState();
    // The node answered before is still this entry's while neither its path nor its folder's
    // has been set since.
    if (Node* known = entry.node; known != nullptr && !known->gone && known->parentID == dir.id &&
                                  entry.nodePathVersion == known->pathVersion &&
                                  entry.dirPathVersion == dir.pathVersion) {
        known->checked = listing.checked;
        return known;
    }
    if (Node* known = entry.node; known != nullptr && !known->gone && known->parentID == dir.id &&
                                  IsChildPath(dir, entry.name, known->path)) {
        entry.nodePathVersion = known->pathVersion;
        entry.dirPathVersion = dir.pathVersion;
        known->checked = listing.checked;
        return known;
    }
    if (Node* node = s.byIdentity.Find(listing.dev, entry.ino)) {
        // The item's node wins over an unmade ID the entry has (a node made for it on another
        // road): that ID names the node from now on.
        if (entry.id != 0 && UnmadeWithID(entry.id) != nullptr)
            PointUnmadeIDAt(entry.id, *node);
        entry.id = node->id;
        if (!IsVolumeRoot(*node) && !IsChildPath(dir, entry.name, node->path)) {
            SetNodePath(*node, ChildPath(dir, entry.name));
            node->parentID = dir.id;
        }
        if (node->parentID == 0)
            node->parentID = dir.id;
        // The listing vouches for this identity, so an item whose own differs (a mount point, a
        // node last seen before something was mounted on it) is still this entry.
        if (!IsVolumeRoot(*node))
            node->identityFromListing = true;
        entry.node = node;
        entry.nodePathVersion = node->pathVersion;
        entry.dirPathVersion = dir.pathVersion;
        // A volume's root keeps its own path: it is checked again each time.
        if (IsVolumeRoot(*node))
            entry.nodePathVersion = node->pathVersion - 1;
        node->checked = listing.checked;
        return node;
    }
    return &NewEntryNode(dir, listing, entry);
}

UInt32 IDForEntry(Node& dir, Listing const& listing, ListingEntry const& entry)
{
    // An entry whose item has a node answers the node's ID; one without answers its unmade ID
    // (a node made for its item since takes that ID, or, when a new listing adopts the ID, it),
    // or gets one (unless the caches are off, or its position is beyond what an unmade item
    // records).
    if (entry.node == nullptr) {
        if (entry.id != 0 && UnmadeWithID(entry.id) != nullptr)
            return entry.id;
        if (CatalogCachesOn() && TheState().byIdentity.Find(listing.dev, entry.ino) == nullptr)
            if (UInt32 const id = UnmadeIDForEntry(dir, listing, entry); id != 0)
                return id;
    }
    return NodeForEntry(dir, listing, entry)->id;
}

Node* detail::MakeNodeOfUnmade(UInt32 id)
{
    UnmadeItem const* item = UnmadeWithID(id);
    assert(item != nullptr);
    Node* dir = FolderOfUnmade(*item);
    if (dir->gone)
        return nullptr;
    Listing const* listing = nullptr;
    ListingEntry const* entry = KeptEntryOfUnmade(*dir, *item, &listing);
    std::shared_ptr<Listing> current;
    if (entry == nullptr) {
        // The listing it was answered from is gone: the folder's listing now, which takes the
        // IDs of the items it still lists.
        struct stat dirSt;
        if (ValidateNode(*dir, dirSt) != noErr || ListingOf(*dir, dirSt, current) != noErr)
            return nullptr;
        for (ListingEntry const& candidate : current->entries)
            if (candidate.id == id) {
                entry = &candidate;
                break;
            }
        if (entry == nullptr)
            return nullptr;
        listing = current.get();
    }
    if (Node* node = TheState().byIdentity.Find(listing->dev, entry->ino)) {
        // A node made for the item on another road: the ID names that node too.
        PointUnmadeIDAt(id, *node);
        return NodeForEntry(*dir, *listing, *entry);
    }
    return &NewEntryNode(*dir, *listing, *entry);
}

bool detail::RecentNameOfUnmade(UInt32 id, std::string_view& name, ListingEntry const** found)
{
    UnmadeItem const* item = UnmadeWithID(id);
    if (item == nullptr)
        return false;
    Node const* dir = FolderOfUnmade(*item);
    Listing const* listing = nullptr;
    CheckStamp const now = CurrentStamp();
    if (dir->gone || !(dir->checked == now))
        return false;
    ListingEntry const* entry = KeptEntryOfUnmade(*dir, *item, &listing);
    if (entry == nullptr || listing->racy || !(listing->checked == now))
        return false;
    name = entry->name;
    if (found)
        *found = entry;
    return true;
}

void ForgetNode(Node& node)
{
    State& s = TheState();
    s.byIdentity.Erase(&node);
    DropListing(node);
    s.enumeration = EnumerationState();
    node.gone = true;
    NoteChange();
}

void MoveNode(Node& node, std::string const& newPath, UInt32 parentID)
{
    DropListing(node);
    TheState().enumeration = EnumerationState();
    NoteChange();
    SetNodePath(node, newPath);
    node.parentID = parentID;
}

OSErr NodeFromPath(std::string const& path, Node*& node, struct stat& st)
{
    std::string canonical;
    if (int error = BudgetedCanonicalPath(path, canonical); error != 0)
        return error == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(error);
    if (int const error = BudgetedLstat(canonical.c_str(), st); error != 0)
        return error == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(error);
    node = RegisterNode(canonical, st, nullptr);
    return noErr;
}

OSErr NodeFromCanonicalPath(std::string const& path, Node*& node, struct stat& st)
{
    if (int const error = BudgetedLstat(path.c_str(), st); error != 0)
        return error == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(error);
    node = RegisterNode(path, st, nullptr);
    return noErr;
}

OSErr NodeFromDirID(SInt16 vRefNum, SInt32 dirID, Node*& node, struct stat& st)
{
    if (dirID == 0 || (vRefNum == 0 && dirID == SInt32(fsRtDirID))) {
        OSErr err = NodeFromPath(".", node, st);
        if (err != noErr || dirID == 0)
            return err;
        Volume& volume = VolumeFor(st.st_dev, node->path);
        node = volume.root;
        return ValidateNode(*node, st);
    }
    if (dirID == SInt32(fsRtDirID)) {
        Volume* volume = VolumeByRefNum(vRefNum);
        if (volume == nullptr)
            return nsvErr;
        node = volume->root;
    } else {
        // Node IDs are unique in the process; a folder reached across a mount point keeps the
        // volume it was first seen on, so the volume number is not checked here.
        node = dirID > 0 ? FindNodeByID(UInt32(dirID)) : nullptr;
        if (node == nullptr)
            return dirNFErr;
    }
    OSErr err = ValidateNode(*node, st);
    return err == fnfErr ? OSErr(dirNFErr) : err;
}

OSErr ParentNodeOf(Node& node, Node*& parent)
{
    if (IsVolumeRoot(node))
        return fnfErr;
    if (node.parentID != 0) {
        parent = ParentByID(node);
        if (parent != nullptr && !parent->gone && IsChildPath(*parent, NodeNameView(node), node.path))
            return noErr;
    }
    struct stat st;
    OSErr err = NodeFromPath(host::ParentPath(node.path), parent, st);
    if (err != noErr)
        return err;
    node.parentID = parent->id;
    return noErr;
}

OSErr ParentIDOf(Node& node, UInt32& parentID)
{
    if (IsVolumeRoot(node)) {
        parentID = fsRtParID;
        return noErr;
    }
    Node* parent;
    OSErr err = ParentNodeOf(node, parent);
    if (err == noErr)
        parentID = parent->id;
    return err;
}

OSErr SpecFromNode(Node& node, FSSpec* spec)
{
    UInt32 parentID;
    OSErr err = ParentIDOf(node, parentID);
    if (err != noErr)
        return err;
    std::string_view name = NodeShortNameView(node);
    std::memset(spec, 0, sizeof *spec);
    spec->vRefNum = node.vRefNum;
    spec->parID = SInt32(parentID);
    spec->name[0] = UInt8(name.size());
    std::memcpy(spec->name + 1, name.data(), name.size());
    return noErr;
}

} // namespace platform::files
