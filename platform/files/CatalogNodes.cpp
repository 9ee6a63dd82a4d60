// The catalog's nodes: the process-wide state, node IDs (reserved ones too), volumes, FSRefs,
// validation against the disk, nodes made for paths and listing entries, parents, and the
// changes made through this layer.
//
// What is kept only for speed:
// - a node's check stamp: a node validated (or answered from a listing checked) in the current
//   clock tick gives its name without another lstat, since nothing changed through this layer;
// - a listing entry's node with the path versions of both: walking the listing again answers
//   the same node without comparing paths, while neither path has been set since;
// - the stand-in node for listed plain files, so that a walk by position makes no node for an
//   item that is not used further (its ID reserved with its identity).
#include "files/CatalogNodes.h"

#include "carbon/MacErrors.h"
#include "files/CatalogListings.h"
#include "files/CatalogNames.h"
#include "files/CatalogState.h"
#include "files/ErrnoTable.h"
#include "files/ReadBudget.h"
#include "host/Paths.h"
#include "text/RealNames.h"

#include <cerrno>
#include <cstring>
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

// A new node's ID (index: the node's in the store): the one reserved for its identity, else the
// next. Only plain files listed in a walk by position have IDs reserved, so a node for an item
// a listing shows as a folder or a link looks for none (a lookup in a table of every file
// listed so far, which costs a cache miss per folder of a large tree).
void AssignID(Node& node, UInt32 index, bool mayBeReserved = true)
{
    State& s = TheState();
    if (mayBeReserved && s.reserved.Count() > 0) {
        if (ReservedID* reserved = s.reserved.Find(node.dev, node.ino)) {
            node.id = reserved->id;
            s.byID[node.id - kFirstNodeID] = index + 1;
            s.reserved.Erase(reserved);
            s.freeReserved.push_back(reserved);
            return;
        }
    }
    node.id = s.nextID++;
    s.byID.push_back(index + 1);
}

UInt32 ReserveID(dev_t dev, ino_t ino)
{
    State& s = TheState();
    if (ReservedID* reserved = s.reserved.Find(dev, ino))
        return reserved->id;
    ReservedID* record;
    UInt32 index;
    if (!s.freeReserved.empty()) {
        record = s.freeReserved.back();
        s.freeReserved.pop_back();
        index = record->index;
    } else {
        record = &s.reservedStore.New(index);
    }
    *record = ReservedID{dev, ino, s.nextID++, index};
    s.byID.push_back(0);
    s.reserved.Insert(record, index);
    return record->id;
}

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

void RefFromNode(Node const& node, FSRef* ref)
{
    std::memset(ref, 0, sizeof *ref);
    std::memcpy(ref->hidden, kRefMagic, 4);
    UInt32 instance = TheState().instance;
    std::memcpy(ref->hidden + 4, &instance, 4);
    std::memcpy(ref->hidden + 8, &node.vRefNum, 2);
    std::memcpy(ref->hidden + 12, &node.id, 4);
}

Node* FindNodeByID(UInt32 id) { return NodeWithID(id); }

bool IsVolumeRoot(Node const& node) { return node.id == fsRtDirID; }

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
[[nodiscard]] OSErr NodeOfRef(FSRef const* ref, Node*& node)
{
    if (ref == nullptr)
        return paramErr;
    UInt32 instance;
    SInt16 vRefNum;
    UInt32 id;
    std::memcpy(&instance, ref->hidden + 4, 4);
    std::memcpy(&vRefNum, ref->hidden + 8, 2);
    std::memcpy(&id, ref->hidden + 12, 4);
    if (std::memcmp(ref->hidden, kRefMagic, 4) != 0 || instance != TheState().instance)
        return errFSBadFSRef;
    if (id == fsRtDirID) {
        Volume* volume = VolumeByRefNum(vRefNum);
        if (volume == nullptr)
            return nsvErr;
        node = volume->root;
    } else {
        node = FindNodeByID(id);
        if (node == nullptr)
            return errFSBadFSRef;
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
    AssignID(node, index);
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
    Volume& volume = VolumeFor(listing.dev, dir.path);
    UInt32 index;
    Node& node = NewNode(index);
    node.vRefNum = volume.vRefNum;
    node.parentID = dir.id;
    node.dev = listing.dev;
    node.ino = entry.ino;
    AssignID(node, index, entry.type != DT_DIR && entry.type != DT_LNK);
    node.identityFromListing = true;
    bool atRoot = dir.path.size() == 1 && dir.path[0] == '/';
    node.path.Assign(dir.path, atRoot ? "" : "/", entry.name);
    node.nameStart = UInt32(node.path.size() - entry.name.size());
    node.nameIsASCII = entry.ascii;
    node.nameIsOwnStr63 = entry.ownStr63;
    node.checked = listing.checked;
    s.byIdentity.Insert(&node, index);
    entry.node = &node;
    entry.nodePathVersion = node.pathVersion;
    entry.dirPathVersion = dir.pathVersion;
    return &node;
}

Node* StandInForEntry(Node const& dir, Listing const& listing, ListingEntry const& entry)
{
    // Folders and links are looked at further; a name that is not its own Str63 name is
    // answered as a shortened form holding the ID, which must find its node.
    if (entry.type == DT_DIR || entry.type == DT_LNK || !entry.ownStr63 ||
        (entry.node != nullptr && !entry.node->gone))
        return nullptr;
    if (TheState().byIdentity.Find(listing.dev, entry.ino) != nullptr)
        return nullptr;
    static Node standIn;
    standIn.vRefNum = VolumeFor(listing.dev, dir.path).vRefNum;
    standIn.id = ReserveID(listing.dev, entry.ino);
    standIn.parentID = dir.id;
    standIn.dev = listing.dev;
    standIn.ino = entry.ino;
    standIn.names.reset();
    standIn.path.Assign(entry.name);
    standIn.nameStart = 0;
    standIn.nameIsASCII = entry.ascii;
    standIn.nameIsOwnStr63 = entry.ownStr63;
    return &standIn;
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
        if (parent != nullptr && !parent->gone && parent->path == host::ParentPath(node.path))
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
