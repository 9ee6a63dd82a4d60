#include "files/Catalog.h"

#include "carbon/MacErrors.h"
#include "files/AppleDouble.h"
#include "files/ErrnoTable.h"
#include "files/FileNames.h"
#include "files/HiddenList.h"
#include "files/IdentityTable.h"
#include "host/ByteOrder.h"
#include "host/Paths.h"
#include "text/MacRoman.h"
#include "text/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::files {

namespace {

constexpr UInt32 kFirstNodeID = 16;
constexpr SInt16 kFirstVRefNum = -100;
constexpr size_t kMaxCachedListings = 4096;
constexpr size_t kNodesPerBlock = 256;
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
};

struct State {
    UInt32 instance = 0;
    UInt32 nextID = kFirstNodeID;
    // Nodes live in blocks that never move, so node pointers stay valid for the process.
    std::vector<std::unique_ptr<Node[]>> nodeBlocks;
    size_t nodesInLastBlock = kNodesPerBlock;
    std::map<dev_t, Volume> volumes;
    std::vector<Node*> byID; // node ID - kFirstNodeID to node, as IDs are handed out in order
    IdentityTable<Node> byIdentity;
    // IDs answered for listed plain files that no node stands for yet (a walk by position
    // looks at every file beside the folders): the node made later for such a file, and the
    // file listed again, keep the ID. Records are reused once a node takes their ID.
    IdentityTable<ReservedID> reserved;
    std::vector<std::unique_ptr<ReservedID[]>> reservedBlocks;
    size_t reservedInLastBlock = kNodesPerBlock;
    std::vector<ReservedID*> freeReserved;
    // The folders that hold a listing (with some that held one since), and how many hold one.
    std::vector<Node*> listedFolders;
    size_t listingCount = 0;
    Volume* lastVolume = nullptr; // the volume VolumeFor answered last
    EnumerationState enumeration;
    UInt64 generation = 0; // counts the changes made through this layer
};

// Made on first use by TheState() and never destroyed; the platform's thread only (README,
// "Threads").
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
    return *s;
}

inline State& TheState()
{
    return __builtin_expect(gState != nullptr, 1) ? *gState : MakeState();
}

Node& NewNode()
{
    State& s = TheState();
    if (s.nodesInLastBlock == kNodesPerBlock) {
        s.nodeBlocks.push_back(std::make_unique<Node[]>(kNodesPerBlock));
        s.nodesInLastBlock = 0;
    }
    return s.nodeBlocks.back()[s.nodesInLastBlock++];
}

// A new node's ID: the one reserved for its identity, else the next.
void AssignID(Node& node)
{
    State& s = TheState();
    if (s.reserved.Count() > 0) {
        if (ReservedID* reserved = s.reserved.Find(node.dev, node.ino)) {
            node.id = reserved->id;
            s.byID[node.id - kFirstNodeID] = &node;
            s.reserved.Erase(reserved);
            s.freeReserved.push_back(reserved);
            return;
        }
    }
    node.id = s.nextID++;
    s.byID.push_back(&node);
}

UInt32 ReserveID(dev_t dev, ino_t ino)
{
    State& s = TheState();
    if (ReservedID* reserved = s.reserved.Find(dev, ino))
        return reserved->id;
    ReservedID* record;
    if (!s.freeReserved.empty()) {
        record = s.freeReserved.back();
        s.freeReserved.pop_back();
    } else {
        if (s.reservedInLastBlock == kNodesPerBlock) {
            s.reservedBlocks.push_back(std::make_unique<ReservedID[]>(kNodesPerBlock));
            s.reservedInLastBlock = 0;
        }
        record = &s.reservedBlocks.back()[s.reservedInLastBlock++];
    }
    *record = ReservedID{dev, ino, s.nextID++};
    s.byID.push_back(nullptr);
    s.reserved.Insert(record);
    return record->id;
}

// Whether a name is its own Str63 name: ASCII, 1 to 63 bytes, not of the shortened form.
bool IsOwnStr63(std::string_view name, bool ascii, bool hasHash)
{
    return ascii && !name.empty() && name.size() <= 63 && !(hasHash && HasShortNameForm(name));
}

// Notes where the last part of the node's path begins and whether it is all ASCII.
void NoteNamePart(Node& node)
{
    size_t slash = node.path.size() > 1 ? node.path.rfind('/') : std::string::npos;
    node.nameStart = slash == std::string::npos ? 0 : UInt32(slash + 1);
    node.nameIsASCII = true;
    for (size_t i = node.nameStart; i < node.path.size(); ++i)
        if (UInt8(node.path[i]) >= 0x80)
            node.nameIsASCII = false;
    std::string_view name = std::string_view(node.path).substr(node.nameStart);
    node.nameIsOwnStr63 = IsOwnStr63(name, node.nameIsASCII, name.find('#') != std::string_view::npos);
}

// Keeping and dropping the listings cached in folder nodes, at most kMaxCachedListings at a time.
void DropListing(Node& dir)
{
    if (dir.listing) {
        dir.listing.reset();
        --TheState().listingCount;
    }
}

void DropAllListings()
{
    State& s = TheState();
    for (Node* dir : s.listedFolders) {
        dir->listing.reset();
        dir->listingTracked = false;
    }
    s.listedFolders.clear();
    s.listingCount = 0;
}

void KeepListing(Node& dir, std::shared_ptr<Listing> const& listing)
{
    State& s = TheState();
    if (!dir.listing) {
        if (s.listingCount >= kMaxCachedListings)
            DropAllListings();
        ++s.listingCount;
        if (!dir.listingTracked) {
            // Folders whose listing was dropped one by one leave the list when it gets long.
            if (s.listedFolders.size() >= 2 * kMaxCachedListings) {
                auto kept = std::remove_if(s.listedFolders.begin(), s.listedFolders.end(), [](Node* folder) {
                    if (folder->listing)
                        return false;
                    folder->listingTracked = false;
                    return true;
                });
                s.listedFolders.erase(kept, s.listedFolders.end());
            }
            dir.listingTracked = true;
            s.listedFolders.push_back(&dir);
        }
    }
    dir.listing = listing;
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
        if (lstat(up.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        top = up;
    }
    struct stat rootSt = {};
    lstat(top.c_str(), &rootSt);
    Node& root = NewNode();
    root.vRefNum = SInt16(kFirstVRefNum - SInt16(s.volumes.size()));
    root.id = fsRtDirID;
    root.parentID = fsRtParID;
    root.dev = dev;
    root.ino = rootSt.st_ino;
    root.path.Assign(top);
    NoteNamePart(root);
    s.byIdentity.Insert(&root);
    return s.volumes.emplace(dev, Volume{root.vRefNum, dev, &root}).first->second;
}

Volume* VolumeByRefNum(SInt16 vRefNum)
{
    for (auto& [dev, volume] : TheState().volumes)
        if (volume.vRefNum == vRefNum)
            return &volume;
    return nullptr;
}

bool SameTime(struct timespec const& a, struct timespec const& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool IsDotName(std::string_view name)
{
    return !name.empty() && name[0] == '.';
}

// Field widths of the four Finder information records, in bytes, in order.
constexpr int kFileInfoFields[] = {4, 4, 2, 2, 2, 2};
constexpr int kFolderInfoFields[] = {2, 2, 2, 2, 2, 2, 2, 2};
constexpr int kExtFileInfoFields[] = {2, 2, 2, 2, 2, 2, 4};
constexpr int kExtFolderInfoFields[] = {2, 2, 4, 2, 2, 4};

template <size_t N>
void SwapFields(UInt8 const* from, UInt8* to, int const (&widths)[N], bool toHost)
{
    size_t offset = 0;
    for (int width : widths) {
        UInt32 v = 0;
        if (toHost) {
            for (int i = 0; i < width; ++i)
                v = v << 8 | from[offset + i];
            if (width == 4)
                std::memcpy(to + offset, &v, 4);
            else {
                UInt16 h = UInt16(v);
                std::memcpy(to + offset, &h, 2);
            }
        } else {
            if (width == 4)
                std::memcpy(&v, from + offset, 4);
            else {
                UInt16 h;
                std::memcpy(&h, from + offset, 2);
                v = h;
            }
            for (int i = width - 1; i >= 0; --i, v >>= 8)
                to[offset + i] = UInt8(v);
        }
        offset += size_t(width);
    }
}

void ApplyDerivedFlags(UInt8 raw[32], std::string_view name, bool isLink, bool listedHidden)
{
    UInt16 flags = host::GetBig16(raw + 8);
    if (isLink)
        flags |= kIsAlias;
    if (IsDotName(name) || listedHidden)
        flags |= kIsInvisible;
    host::PutBig16(raw + 8, flags);
}

// The names that the ".hidden" file of a folder lists; false when there is no such regular file.
bool ReadHiddenNames(int dirFD, std::vector<std::string>& hidden, struct stat& st)
{
    int fd = openat(dirFD, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    std::vector<char> bytes;
    bool const regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        bytes.resize(std::min<size_t>(size_t(st.st_size), kMaxHiddenFileSize));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        bytes.resize(done);
    }
    close(fd);
    hidden = ParseHiddenList(bytes.data(), bytes.size());
    return regular;
}

void ReadHiddenFile(int dirFD, Listing& listing)
{
    std::vector<std::string> hidden;
    struct stat st;
    listing.hasHiddenFile = ReadHiddenNames(dirFD, hidden, st);
    if (listing.hasHiddenFile) {
        listing.hiddenMtime = st.st_mtim;
        listing.hiddenSize = st.st_size;
        listing.hiddenIno = st.st_ino;
    }
    for (auto& entry : listing.entries)
        entry.listedHidden = IsListedHidden(hidden, entry.name);
}

OSErr ReadListing(char const* path, std::shared_ptr<Listing>& out)
{
    struct timespec before;
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOTDIR ? OSErr(dirNFErr) : OSErrFromErrno(errno);
    auto listing = std::make_shared<Listing>();
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int error = errno;
        close(fd);
        return OSErrFromErrno(error);
    }
    listing->dev = st.st_dev;
    listing->ino = st.st_ino;
    listing->mtime = st.st_mtim;
    listing->ctime = st.st_ctim;
    // Search permission for everyone needs no further look.
    listing->searchable = (st.st_mode & 0111) == 0111 || faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0;
    // A change within the current timestamp tick would not move the times: such a listing is
    // read again next time.
    auto inThePast = [&before](struct timespec const& t) {
        return before.tv_sec > t.tv_sec || (before.tv_sec == t.tv_sec && before.tv_nsec > t.tv_nsec);
    };
    listing->racy = !inThePast(st.st_mtim) || !inThePast(st.st_ctim);
    // The entries are read with getdents64 (no directory stream, so no further calls on the
    // descriptor than the reads) into one block of names, sorted and sifted there, and only
    // then made into the listing's entries, each once.
    struct RawEntry {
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
    // Eight bytes beyond the last record, zeroed, so that a name's first eight bytes can be
    // read in one load however short the name is.
    alignas(8) char buffer[32768 + 8];
    std::string& names = listing->names;
    size_t namesUsed = 0;
    std::vector<RawEntry> raw;
    bool hasHidden = false;
    int readError = 0;
    for (;;) {
        long count = syscall(SYS_getdents64, fd, buffer, sizeof buffer - 8);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            readError = count < 0 ? errno : 0;
            break;
        }
        std::memset(buffer + count, 0, 8);
        // The names of a batch are shorter than its records, which are at least 24 bytes each.
        names.resize(namesUsed + size_t(count));
        raw.reserve(raw.size() + size_t(count) / 24);
        for (long offset = 0; offset < count;) {
            auto const* d = reinterpret_cast<struct dirent64 const*>(buffer + offset);
            offset += d->d_reclen;
            char const* name = d->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            size_t length = std::strlen(name);
            UInt64 first;
            std::memcpy(&first, name, 8);
            UInt64 prefix = __builtin_bswap64(first);
            if (length < 8)
                prefix = length == 0 ? 0 : prefix & ~UInt64(0) << (8 * (8 - length));
            // The first word's high bits answer for a short name; a longer one is checked whole.
            bool ascii = length <= 8 ? (prefix & 0x8080808080808080ull) == 0 : IsASCII(std::string_view(name, length));
            // A short name's "#" is a zero byte of the first word after an exclusive or; the
            // zero padding never is one.
            UInt64 const hashes = prefix ^ 0x2323232323232323ull;
            bool hasHash = length <= 8 ? ((hashes - 0x0101010101010101ull) & ~hashes & 0x8080808080808080ull) != 0
                                       : std::memchr(name, '#', length) != nullptr;
            RawEntry entry{prefix, UInt32(namesUsed), UInt32(length), d->d_ino, d->d_type, false, false, ascii,
                           hasHash};
            std::memcpy(names.data() + namesUsed, name, length);
            namesUsed += length;
            if (entry.type == DT_UNKNOWN) {
                struct stat es;
                if (fstatat(fd, name, &es, AT_SYMLINK_NOFOLLOW) == 0)
                    entry.type = IFTODT(es.st_mode);
            }
            // Only a regular file is read as the hidden list or as a sidecar: a FIFO or a device
            // of that name is never opened.
            hasHidden = hasHidden || (length == 7 && entry.type == DT_REG && std::memcmp(name, ".hidden", 7) == 0);
            raw.push_back(entry);
        }
    }
    names.resize(namesUsed);
    auto nameOf = [&names](RawEntry const& e) { return std::string_view(names.data() + e.nameOffset, e.nameLength); };
    // Names cannot hold a zero byte, so the padded prefixes order as the names do.
    std::sort(raw.begin(), raw.end(), [&nameOf](RawEntry const& a, RawEntry const& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : nameOf(a) < nameOf(b);
    });
    // A "._NAME" beside an existing NAME is NAME's sidecar, not an item of its own.
    size_t sidecars = 0;
    for (auto& e : raw) {
        std::string_view name = nameOf(e);
        if (name.size() > 2 && name[0] == '.' && name[1] == '_' && e.type == DT_REG) {
            std::string_view item = name.substr(2);
            auto target = std::lower_bound(raw.begin(), raw.end(), item,
                                           [&nameOf](RawEntry const& r, std::string_view n) { return nameOf(r) < n; });
            if (target != raw.end() && nameOf(*target) == item) {
                target->hasSidecar = true;
                e.isSidecar = true;
                ++sidecars;
            }
        }
    }
    // Folders first, then symbolic links (which may be aliases to folders), then the rest, each
    // group in name order: a walk by 16-bit position reaches every folder before any file.
    auto groupOf = [](RawEntry const& e) { return e.type == DT_DIR ? 0 : e.type == DT_LNK ? 1 : 2; };
    size_t groupStart[3] = {0, 0, 0};
    for (auto const& e : raw)
        if (!e.isSidecar && groupOf(e) < 2)
            ++groupStart[groupOf(e) + 1];
    groupStart[2] += groupStart[1];
    auto& entries = listing->entries;
    entries.resize(raw.size() - sidecars);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].isSidecar)
            continue;
        ListingEntry& entry = entries[groupStart[groupOf(raw[i])]++];
        entry.name = nameOf(raw[i]);
        entry.ino = raw[i].ino;
        entry.type = raw[i].type;
        entry.hasSidecar = raw[i].hasSidecar;
        entry.ascii = raw[i].ascii;
        entry.ownStr63 = IsOwnStr63(entry.name, entry.ascii, raw[i].hasHash);
    }
    if (hasHidden)
        ReadHiddenFile(fd, *listing);
    close(fd);
    if (readError != 0)
        return OSErrFromErrno(readError);
    out = std::move(listing);
    return noErr;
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

CheckStamp CurrentStamp()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return CheckStamp{SInt64(now.tv_sec) * 1000000000 + now.tv_nsec, TheState().generation};
}

void NoteChange()
{
    ++TheState().generation;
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

EnumerationState& Enumeration() { return TheState().enumeration; }

void RefFromNode(Node const& node, FSRef* ref)
{
    std::memset(ref, 0, sizeof *ref);
    std::memcpy(ref->hidden, kRefMagic, 4);
    UInt32 instance = TheState().instance;
    std::memcpy(ref->hidden + 4, &instance, 4);
    std::memcpy(ref->hidden + 8, &node.vRefNum, 2);
    std::memcpy(ref->hidden + 12, &node.id, 4);
}

Node* FindNodeByID(UInt32 id)
{
    auto const& byID = TheState().byID;
    return id >= kFirstNodeID && id - kFirstNodeID < byID.size() ? byID[id - kFirstNodeID] : nullptr;
}

bool IsVolumeRoot(Node const& node) { return node.id == fsRtDirID; }

Node* FindNodeByIdentity(dev_t dev, ino_t ino)
{
    Node* node = TheState().byIdentity.Find(dev, ino);
    return node == nullptr || node->gone ? nullptr : node;
}

bool CheckedInThisTick(CheckStamp const& stamp)
{
    CheckStamp now = CurrentStamp();
    return stamp.tick == now.tick && stamp.generation == now.generation;
}

namespace {
OSErr NodeOfRef(FSRef const* ref, Node*& node)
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
    if (lstat(node.path.c_str(), &st) != 0)
        return errno == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(errno);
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
    s.byIdentity.Insert(&node);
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
    Node& node = NewNode();
    node.vRefNum = volume.vRefNum;
    node.parentID = parent ? parent->id : 0;
    node.dev = st.st_dev;
    node.ino = st.st_ino;
    AssignID(node);
    node.path.Assign(path);
    NoteNamePart(node);
    s.byIdentity.Insert(&node);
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
    Node& node = NewNode();
    node.vRefNum = volume.vRefNum;
    node.parentID = dir.id;
    node.dev = listing.dev;
    node.ino = entry.ino;
    AssignID(node);
    node.identityFromListing = true;
    bool atRoot = dir.path.size() == 1 && dir.path[0] == '/';
    node.path.Assign(dir.path, atRoot ? "" : "/", entry.name);
    node.nameStart = UInt32(node.path.size() - entry.name.size());
    node.nameIsASCII = entry.ascii;
    node.nameIsOwnStr63 = entry.ownStr63;
    node.checked = listing.checked;
    s.byIdentity.Insert(&node);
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
    bool atRoot = dir.path.size() == 1 && dir.path[0] == '/';
    standIn.path.Assign(dir.path, atRoot ? "" : "/", entry.name);
    standIn.nameStart = UInt32(standIn.path.size() - entry.name.size());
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
    if (int error = host::CanonicalPath(path, canonical); error != 0)
        return error == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(error);
    if (lstat(canonical.c_str(), &st) != 0)
        return errno == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(errno);
    node = RegisterNode(canonical, st, nullptr);
    return noErr;
}

OSErr NodeFromCanonicalPath(std::string const& path, Node*& node, struct stat& st)
{
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(errno);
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

std::string_view NodeNameView(Node const& node)
{
    return std::string_view(node.path).substr(node.nameStart);
}

bool IsASCII(std::string_view bytes)
{
    UInt64 high = 0;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        UInt64 word;
        std::memcpy(&word, bytes.data() + i, 8);
        high |= word;
    }
    for (; i < bytes.size(); ++i)
        high |= UInt8(bytes[i]);
    return (high & 0x8080808080808080ull) == 0;
}

std::string_view NodeShortNameView(Node& node)
{
    if (node.nameIsOwnStr63)
        return NodeNameView(node);
    return NodeShortName(node);
}

std::string NodeNameBytes(Node const& node)
{
    return std::string(NodeNameView(node));
}

namespace {
Node::Names& NamesOf(Node& node)
{
    if (!node.names)
        node.names = std::make_unique<Node::Names>();
    return *node.names;
}
} // namespace

std::u16string const& NodeName(Node& node)
{
    std::u16string& name = NamesOf(node).name;
    if (name.empty()) {
        std::string_view bytes = NodeNameView(node);
        if (node.nameIsASCII) {
            name.resize(bytes.size());
            for (size_t i = 0; i < bytes.size(); ++i)
                name[i] = char16_t(UInt8(bytes[i]));
        }
        else
            name = NameFromBytes(std::string(bytes));
    }
    return name;
}

std::string const& NodeShortName(Node& node)
{
    std::string& shortName = NamesOf(node).shortName;
    if (shortName.empty()) {
        if (node.nameIsOwnStr63)
            shortName = NodeNameView(node);
        else
            shortName = ShortNameFor(NodeName(node), node.id);
    }
    return shortName;
}

void SetNodePath(Node& node, std::string_view path)
{
    node.path.Assign(path);
    NoteNamePart(node);
    node.names.reset();
    ++node.pathVersion;
}

std::string ChildPath(Node const& dir, std::string_view name)
{
    std::string path;
    path.reserve(dir.path.size() + 1 + name.size());
    path += dir.path;
    if (dir.path != "/")
        path += '/';
    path += name;
    return path;
}

bool IsChildPath(Node const& dir, std::string_view name, std::string_view path)
{
    size_t folder = dir.path == "/" ? 1 : dir.path.size() + 1;
    return path.size() == folder + name.size() && path.compare(folder, name.size(), name) == 0 &&
           path[folder - 1] == '/' && path.compare(0, dir.path.size(), dir.path) == 0;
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

OSErr ListingOf(Node& dir, struct stat const& dirSt, std::shared_ptr<Listing>& listing)
{
    if (!S_ISDIR(dirSt.st_mode))
        return dirNFErr;
    if (dir.listing) {
        Listing& cached = *dir.listing;
        bool fresh = !cached.racy && cached.dev == dirSt.st_dev && cached.ino == dirSt.st_ino &&
                     SameTime(cached.mtime, dirSt.st_mtim) && SameTime(cached.ctime, dirSt.st_ctim);
        if (fresh && cached.hasHiddenFile) {
            struct stat hs;
            std::string hiddenPath = ChildPath(dir, ".hidden");
            if (lstat(hiddenPath.c_str(), &hs) != 0 || hs.st_ino != cached.hiddenIno ||
                hs.st_size != cached.hiddenSize || !SameTime(hs.st_mtim, cached.hiddenMtime))
                fresh = false;
        }
        if (fresh) {
            cached.checked = CurrentStamp();
            listing = dir.listing;
            return noErr;
        }
        DropListing(dir);
    }
    OSErr err = ReadListing(dir.path.c_str(), listing);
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
        Node* node = FindNodeByID(UInt32(dirID));
        if (node != nullptr && !node->gone && !node->listing) {
            // Without a listing to compare, the folder is read at once: its own descriptor tells
            // whether it is still the node's item, so its path is walked once, not twice.
            std::shared_ptr<Listing> fresh;
            if (ReadListing(node->path.c_str(), fresh) == noErr && fresh->dev == node->dev &&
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
    return dir.listing.get();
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
    for (Node* dir : s.listedFolders)
        if (dir->listing && dir->path == dirPath)
            DropListing(*dir);
    s.enumeration = EnumerationState();
    NoteChange();
}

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

bool LookupRecentChildMacRoman(SInt32 dirID, unsigned char const* name, size_t length, Node*& child)
{
    std::string_view bytes(reinterpret_cast<char const*>(name), length);
    if (dirID <= SInt32(fsRtDirID) || length == 0)
        return false;
    Node* dir = FindNodeByID(UInt32(dirID));
    CheckStamp now = CurrentStamp();
    auto inThisTick = [&now](CheckStamp const& stamp) {
        return stamp.tick == now.tick && stamp.generation == now.generation;
    };
    if (dir == nullptr || dir->gone || !inThisTick(dir->checked))
        return false;
    if (!dir->listing)
        return false;
    Listing const& listing = *dir->listing;
    if (listing.racy || !inThisTick(listing.checked))
        return false;
    if (IsPlainMacRomanName(bytes)) {
        ListingEntry const* entry = FindEntry(listing, bytes);
        if (entry == nullptr)
            return false;
        child = NodeForEntry(*dir, listing, *entry);
        return true;
    }
    // Another Mac OS Roman name: the item whose shortened "#ID" form it is, when that node was
    // answered or checked in this tick, else the item of that name as it is spelled on disk.
    // Anything else is left to the lookup on the disk.
    UInt32 id;
    if (std::memchr(name, '#', length) != nullptr && ParseShortName(std::string(bytes), id)) {
        Node* node = FindNodeByID(id);
        if (node != nullptr && !node->gone && node->parentID == dir->id && inThisTick(node->checked) &&
            IsChildPath(*dir, NodeNameView(*node), node->path) && NodeShortName(*node) == bytes) {
            child = node;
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
    ListingEntry const* entry = FindEntry(listing, std::string_view(spelled, used));
    if (entry == nullptr)
        return false;
    child = NodeForEntry(*dir, listing, *entry);
    return true;
}

OSErr LookupChildMacRoman(Node& dir, struct stat const& dirSt, unsigned char const* name, size_t length,
                          Node*& child)
{
    std::string_view bytes(reinterpret_cast<char const*>(name), length);
    if (IsPlainMacRomanName(bytes) && !dir.listing && !(length > 2 && name[0] == '.' && name[1] == '_')) {
        // Without a listing of the folder, a plain name is spelled the same on disk and is
        // looked at directly: one look at the item, not a reading of the whole folder (an item
        // selected among thousands). Sidecar names need the listing to tell what they are.
        std::string path = ChildPath(dir, bytes);
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? OSErr(fnfErr) : OSErrFromErrno(errno);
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
        Node* node = FindNodeByID(id);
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
    Node* node = FindNodeByID(id);
    if (node == nullptr || node->gone || NodeShortName(*node) != macRoman)
        return false;
    name = NodeName(*node);
    return true;
}

void EntryFinderInfo(std::string_view dirPath, ListingEntry const& entry, UInt8 raw[32],
                     UInt64* resourceForkSize)
{
    std::memset(raw, 0, 32);
    if (resourceForkSize)
        *resourceForkSize = 0;
    if (entry.hasSidecar) {
        // "dir/._name", built in place.
        char path[PATH_MAX];
        size_t folder = dirPath == "/" ? 0 : dirPath.size();
        if (folder + 3 + entry.name.size() < sizeof path) {
            std::memcpy(path, dirPath.data(), folder);
            std::memcpy(path + folder, "/._", 3);
            std::memcpy(path + folder + 3, entry.name.data(), entry.name.size());
            path[folder + 3 + entry.name.size()] = 0;
            SidecarSummary sidecar;
            if (ReadSidecarSummary(path, sidecar)) {
                if (sidecar.hasFinderInfo)
                    std::memcpy(raw, sidecar.finderInfo, 32);
                if (resourceForkSize)
                    *resourceForkSize = sidecar.resourceForkLength;
            }
        }
    }
    ApplyDerivedFlags(raw, entry.name, entry.type == DT_LNK, entry.listedHidden);
}

void NodeFinderInfo(Node& node, struct stat const& st, UInt8 raw[32], UInt64* resourceForkSize)
{
    std::memset(raw, 0, 32);
    if (resourceForkSize)
        *resourceForkSize = 0;
    if (IsVolumeRoot(node) && node.path == "/")
        return;
    std::string name = NodeNameBytes(node);
    ListingEntry entry;
    entry.name = name;
    entry.type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    entry.hasSidecar = true;
    Node* parent = nullptr;
    struct stat parentSt;
    std::shared_ptr<Listing> listing;
    std::string const dirPath = host::ParentPath(node.path);
    if (ParentNodeOf(node, parent) == noErr && !parent->listing) {
        // No listing of the folder to read: the item's sidecar (if any) and the folder's
        // ".hidden" file are looked at directly, whatever the size of the folder.
        std::vector<std::string> hidden;
        struct stat hiddenSt;
        int dirFD = open(dirPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFD >= 0) {
            if (ReadHiddenNames(dirFD, hidden, hiddenSt))
                entry.listedHidden = IsListedHidden(hidden, entry.name);
            close(dirFD);
        }
    } else if (parent != nullptr && ValidateNode(*parent, parentSt) == noErr &&
               ListingOf(*parent, parentSt, listing) == noErr) {
        if (ListingEntry const* listed = FindEntry(*listing, entry.name)) {
            entry.hasSidecar = listed->hasSidecar;
            entry.listedHidden = listed->listedHidden;
        }
    }
    EntryFinderInfo(dirPath, entry, raw, resourceForkSize);
}

void FinderInfoToHost(UInt8 const raw[32], bool isFolder, UInt8 info[16], UInt8 extInfo[16])
{
    UInt64 words[4];
    std::memcpy(words, raw, 32);
    if ((words[0] | words[1] | words[2] | words[3]) == 0) {
        std::memset(info, 0, 16);
        std::memset(extInfo, 0, 16);
        return;
    }
    if (isFolder) {
        SwapFields(raw, info, kFolderInfoFields, true);
        SwapFields(raw + 16, extInfo, kExtFolderInfoFields, true);
    } else {
        SwapFields(raw, info, kFileInfoFields, true);
        SwapFields(raw + 16, extInfo, kExtFileInfoFields, true);
    }
}

void FinderInfoFromHost(UInt8 const info[16], UInt8 const extInfo[16], bool isFolder, UInt8 raw[32])
{
    if (isFolder) {
        SwapFields(info, raw, kFolderInfoFields, false);
        SwapFields(extInfo, raw + 16, kExtFolderInfoFields, false);
    } else {
        SwapFields(info, raw, kFileInfoFields, false);
        SwapFields(extInfo, raw + 16, kExtFileInfoFields, false);
    }
}

} // namespace platform::files
