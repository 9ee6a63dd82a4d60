#pragma once
// The catalog's nodes: the items behind FSRef and FSSpec, their IDs, volumes and validation.
//
// Volumes: each st_dev seen gets a volume with vRefNum -100, -101, ... in order of first sight.
// Its root folder is the top of that device's mount (found by walking up the path while st_dev
// stays the same; for the device of "/" that is "/"), with node ID 2; the root's parent is 1.
// Every other item seen gets a node ID from 16 up, unique in the process and never reused,
// remembered with its device, inode and path. A node is validated on every use: its path must
// still lstat to the same device and inode, else the item is missing (-43), never another item.
// Nodes made from a directory listing carry the listing's inode (d_ino) until first validated.
// A walk by position answers items without a node: each gets its ID with what finds it again in
// its folder (an unmade item, CatalogState.h), and the node made when the item is used further
// (by its ID, its name or its path) takes that ID.
//
// A check against the disk stands for the rest of the current tick of the coarse monotonic clock
// (a few milliseconds) while nothing is changed through this layer: a folder whose listing was
// checked in this tick answers lookups by name from that listing (a name it lacks is looked up
// on the disk again), and a node answered from such a listing, or validated in this tick, gives
// its name without another look. Everything else about an item (dates, sizes, forks) still
// looks at the disk, and every walk through a folder from its first position checks it again.
//
// FSRef layout (80 bytes): bytes 0-3 "DTfr", 4-7 this catalog's instance number (FSRefs of
// another process or a zeroed FSRef are rejected), 8-9 vRefNum, 12-15 node ID, rest zero.
//
// The catalog is plain process-wide state, used from the system's one thread; nothing locks it.
#include "carbon/Files.h"
#include "files/NodePath.h"

#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform::files {

// When an item or listing was last checked against the disk: the serial number of the clock
// tick and count of changes of that check (see CurrentStamp); 0 for never. Eight bytes rather
// than the tick and count themselves, since every node holds one.
struct CheckStamp {
    UInt64 serial = 0;
    friend bool operator==(CheckStamp a, CheckStamp b) { return a.serial == b.serial; }
};

struct Listing;

// 128 bytes; a large menu holds one for each folder it lists (not for those it only shows).
struct Node {
    SInt16 vRefNum = 0;
    // 1 + the catalog's slot holding the listing last read for this folder, 0 for none: the
    // listing is kept until the folder changes or the catalog drops its cached listings;
    // ListingOf checks it against the disk before it is used.
    UInt16 listingSlot = 0;
    bool identityFromListing = false;
    bool gone = false;
    bool nameIsASCII = true; // the last part of path holds only ASCII bytes
    bool nameIsOwnStr63 = false; // the last part of path is its own Str63 name
    UInt32 id = 0;
    UInt32 parentID = 0; // 0 while not known
    UInt32 pathVersion = 0; // counts the changes of path made with SetNodePath
    UInt32 nameStart = 0; // where the last part of path begins
    UInt32 firstUnmadeChild = 0; // the first unmade item this folder lists (store index + 1), 0 for none
    dev_t dev = 0;
    ino_t ino = 0;
    CheckStamp checked;
    NodePath path; // absolute, without symbolic links in its folders; set with SetNodePath
    // The catalog name and the Str63 name, made from the last part of path on first use when
    // they are not that part itself.
    struct Names {
        std::u16string name;
        std::string shortName;
    };
    std::unique_ptr<Names> names;
};

// Nodes.
[[nodiscard]] OSErr NodeFromRef(FSRef const* ref, Node*& node, struct stat& st);
void RefFromNode(Node const& node, FSRef* ref);
// The FSRef of the item with that ID, which need not have a node yet.
void RefFromID(SInt16 vRefNum, UInt32 id, FSRef* ref);
// The last part of the path of the item an FSRef names, as its folder's listing checked in this
// tick has it (name stays valid until the listing changes), or else its node's, validated
// unless checked in this tick; for an item that has no node yet, none is made when the listing
// answers.
[[nodiscard]] OSErr NameOfRefForName(FSRef const* ref, std::string_view& name, bool& ascii);
[[nodiscard]] OSErr NodeFromPath(std::string const& path, Node*& node, struct stat& st);
// The same for an absolute path whose folders are known to hold no symbolic links.
[[nodiscard]] OSErr NodeFromCanonicalPath(std::string const& path, Node*& node, struct stat& st);
// A folder (or, for dirID 0 and vRefNum 0, the current folder), validated.
[[nodiscard]] OSErr NodeFromDirID(SInt16 vRefNum, SInt32 dirID, Node*& node, struct stat& st);
[[nodiscard]] OSErr ValidateNode(Node& node, struct stat& st);
// The node an FSRef names, validated unless it was checked in the current tick.
[[nodiscard]] OSErr NodeFromRefForName(FSRef const* ref, Node*& node);
bool CheckedInThisTick(CheckStamp const& stamp);
Node* FindNodeByID(UInt32 id);
// A live node with that identity, if the catalog has seen one (not validated).
Node* FindNodeByIdentity(dev_t dev, ino_t ino);
bool IsVolumeRoot(Node const& node);
// The vRefNum of the items that dir's listing lists (of the listing's device).
SInt16 VolumeOfListing(Node const& dir, Listing const& listing);

// Parents.
[[nodiscard]] OSErr ParentIDOf(Node& node, UInt32& parentID);
[[nodiscard]] OSErr ParentNodeOf(Node& node, Node*& parent);
[[nodiscard]] OSErr SpecFromNode(Node& node, FSSpec* spec);

// Changes made through this layer.
Node* RegisterNode(std::string const& path, struct stat const& st, Node* parent);
void ForgetNode(Node& node);
void MoveNode(Node& node, std::string const& newPath, UInt32 parentID);

} // namespace platform::files
