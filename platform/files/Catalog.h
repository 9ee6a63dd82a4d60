#pragma once
// The process-wide catalog behind FSRef and FSSpec.
//
// Volumes: each st_dev seen gets a volume with vRefNum -100, -101, ... in order of first sight.
// Its root folder is the top of that device's mount (found by walking up the path while st_dev
// stays the same; for the device of "/" that is "/"), with node ID 2; the root's parent is 1.
// Every other item seen gets a node ID from 16 up, unique in the process and never reused,
// remembered with its device, inode and path. A node is validated on every use: its path must
// still lstat to the same device and inode, else the item is missing (-43), never another item.
// Nodes made from a directory listing carry the listing's inode (d_ino) until first validated.
// A walk by position answers plain files without a node: their ID is reserved with their
// identity, and the node made when the item is used further takes that ID.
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
// Directory listings are read once per change of the folder (cached by its modification time,
// re-read while that time is not yet in the past, so that changes inside one timestamp tick are
// seen), with AppleDouble sidecars ("._NAME" beside an existing NAME) left out and ".hidden"
// applied. They hold the folders first, then the symbolic links, then the other items, each
// group in the byte order of the names, so that a walk by 16-bit position reaches every
// subfolder however many files sit beside them. Positional lookups are then O(1). A folder
// that cannot be searched lists no item by position: its items cannot be looked at.
//
// The catalog is plain process-wide state, used from the system's one thread; nothing locks it.
#include "carbon/Files.h"
#include "files/NodePath.h"

#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace platform::files {

struct CheckStamp {
    SInt64 tick = -1;
    UInt64 generation = 0;
};

struct Listing;

struct Node {
    SInt16 vRefNum = 0;
    bool identityFromListing = false;
    bool gone = false;
    bool nameIsASCII = true; // the last part of path holds only ASCII bytes
    bool nameIsOwnStr63 = false; // the last part of path is its own Str63 name
    bool listingTracked = false; // on the catalog's list of folders that may hold a listing
    UInt32 id = 0;
    UInt32 parentID = 0; // 0 while not known
    UInt32 pathVersion = 0; // counts the changes of path made with SetNodePath
    UInt32 nameStart = 0; // where the last part of path begins
    dev_t dev = 0;
    ino_t ino = 0;
    CheckStamp checked;
    NodePath path; // absolute, without symbolic links in its folders; set with SetNodePath
    // The listing last read for this folder, kept until the folder changes or the catalog
    // drops its cached listings; ListingOf checks it against the disk before it is used.
    std::shared_ptr<Listing> listing;
    // The catalog name and the Str63 name, made from the last part of path on first use when
    // they are not that part itself.
    struct Names {
        std::u16string name;
        std::string shortName;
    };
    std::unique_ptr<Names> names;
};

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
    off_t hiddenSize = 0;
    ino_t hiddenIno = 0;
};

// Nodes.
OSErr NodeFromRef(FSRef const* ref, Node*& node, struct stat& st);
void RefFromNode(Node const& node, FSRef* ref);
OSErr NodeFromPath(std::string const& path, Node*& node, struct stat& st);
// The same for an absolute path whose folders are known to hold no symbolic links.
OSErr NodeFromCanonicalPath(std::string const& path, Node*& node, struct stat& st);
// A folder (or, for dirID 0 and vRefNum 0, the current folder), validated.
OSErr NodeFromDirID(SInt16 vRefNum, SInt32 dirID, Node*& node, struct stat& st);
OSErr ValidateNode(Node& node, struct stat& st);
// The node an FSRef names, validated unless it was checked in the current tick.
OSErr NodeFromRefForName(FSRef const* ref, Node*& node);
bool CheckedInThisTick(CheckStamp const& stamp);
Node* FindNodeByID(UInt32 id);
// A live node with that identity, if the catalog has seen one (not validated).
Node* FindNodeByIdentity(dev_t dev, ino_t ino);
bool IsVolumeRoot(Node const& node);

// Names and parents.
std::string NodeNameBytes(Node const& node);
std::u16string const& NodeName(Node& node);
std::string const& NodeShortName(Node& node);
// The last part of the node's path, in place, and whether bytes are all ASCII.
std::string_view NodeNameView(Node const& node);
bool IsASCII(std::string_view bytes);
// The Str63 name; a short ASCII name is read in place from the path.
std::string_view NodeShortNameView(Node& node);
void SetNodePath(Node& node, std::string_view path);
std::string ChildPath(Node const& dir, std::string_view name);
bool IsChildPath(Node const& dir, std::string_view name, std::string_view path);
OSErr ParentIDOf(Node& node, UInt32& parentID);
OSErr ParentNodeOf(Node& node, Node*& parent);
OSErr SpecFromNode(Node& node, FSSpec* spec);

// Listings.
OSErr ListingOf(Node& dir, struct stat const& dirSt, std::shared_ptr<Listing>& listing);
// The folder dirID, validated, and its listing: the same as NodeFromDirID and ListingOf.
OSErr ListingOfDirID(SInt16 vRefNum, SInt32 dirID, Node*& dir, std::shared_ptr<Listing>& listing);
ListingEntry const* FindEntry(Listing const& listing, std::string_view name);
Node* NodeForEntry(Node& dir, Listing const& listing, ListingEntry const& entry);
// For an entry that is neither a folder nor a link, whose name is its own Str63 name, and that
// no node stands for yet: a node that is not kept, with the ID reserved for the item (which a
// node made for it later takes), valid until the next call; null when the entry needs its own
// node. A walk by position answers files with it, so that nodes are made only for the items
// that are used further.
Node* StandInForEntry(Node const& dir, Listing const& listing, ListingEntry const& entry);
// The child of dir with that catalog name (spelling variants and composed forms matched).
OSErr LookupChild(Node& dir, struct stat const& dirSt, std::u16string const& name, Node*& child);
// The child of dir with that Mac OS Roman name, which may be the shortened "#ID" form.
OSErr LookupChildMacRoman(Node& dir, struct stat const& dirSt, unsigned char const* name, size_t length,
                          Node*& child);
// The same from the listing of the folder dirID when that was checked in the current tick;
// false when the folder has no such listing or the listing lacks the name.
bool LookupRecentChildMacRoman(SInt32 dirID, unsigned char const* name, size_t length, Node*& child);
void InvalidateListing(std::string_view dirPath);
// The listing most recently read for dir, without checking it against the disk; may be null.
Listing const* CachedListing(Node const& dir);

// Changes made through this layer.
Node* RegisterNode(std::string const& path, struct stat const& st, Node* parent);
void ForgetNode(Node& node);
void MoveNode(Node& node, std::string const& newPath, UInt32 parentID);

// Finder information as stored on disk (big-endian, 32 bytes), with the flags this layer adds:
// kIsAlias for symbolic links, kIsInvisible for dot names and names in ".hidden".
// resourceForkSize gets the sidecar's resource fork length (0 without one).
void EntryFinderInfo(std::string_view dirPath, ListingEntry const& entry, UInt8 raw[32],
                     UInt64* resourceForkSize);
void NodeFinderInfo(Node& node, struct stat const& st, UInt8 raw[32], UInt64* resourceForkSize);

// Conversion between on-disk Finder information and the host-order records.
void FinderInfoToHost(UInt8 const raw[32], bool isFolder, UInt8 info[16], UInt8 extInfo[16]);
void FinderInfoFromHost(UInt8 const info[16], UInt8 const extInfo[16], bool isFolder, UInt8 raw[32]);

// The sequential-enumeration shortcut of positional lookups.
struct EnumerationState {
    Node* dir = nullptr;
    SInt16 index = 0;
    std::shared_ptr<Listing> listing;
};
EnumerationState& Enumeration();

} // namespace platform::files
