// Reading a folder: its entries with getdents64 into one block of names, sorted, with the
// AppleDouble sidecars sifted out and the folder's ".hidden" list applied.
//
// What is done only for speed: no directory stream (no further calls on the descriptor than the
// reads); the names gathered in one block that the entries view, so that no name is allocated
// on its own; each name's first eight bytes read in one load, which sorts most
// pairs alone and tells a short name's ASCII-ness and "#" without a pass over it; entries made
// once each, in their final order, with no second move; the last few folders read held open
// while the check of their path stands (this clock tick, no change made through this layer), so
// that a subfolder is opened relative to its folder, one path step instead of its whole path.
// Held folders are closed when the tick passes, on a change, and when a plug-in has built its
// menu, so that no folder stays open (and its volume busy) while a menu is shown.
//
// A folder on a file system that may stall (MountKinds.h) is read whole on a reading thread
// within the read budget (ReadBudget.h) instead, and never held open.
#include "carbon/MacErrors.h"
#include "files/CatalogListings.h"
#include "files/CatalogNames.h"
#include "files/CatalogState.h"
#include "files/ErrnoTable.h"
#include "files/HiddenList.h"
#include "files/MountKinds.h"
#include "files/ReadBudget.h"
#include "host/FileIO.h"
#include "text/Ascii.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace platform::files::detail {

// The names that the ".hidden" file of a folder lists; false when there is no such regular file.
bool ReadHiddenNames(int dirFD, std::vector<std::string>& hidden, struct stat& st, bool listedRegular)
{
    // Unless the folder's reading just showed a regular file of that name, the name is looked at
    // first, so that a FIFO or a device called so is never opened.
    if (!listedRegular && (fstatat(dirFD, ".hidden", &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))) {
        hidden.clear();
        return false;
    }
    int fd = openat(dirFD, ".hidden", O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    std::vector<char> bytes;
    bool const regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
        bytes.resize(std::min<size_t>(size_t(st.st_size), kMaxHiddenFileSize));
        size_t done = 0;
        // A read that fails keeps the names read before it.
        static_cast<void>(host::ReadFully(fd, bytes.data(), bytes.size(), done));
        bytes.resize(done);
    }
    close(fd);
    hidden = ParseHiddenList(bytes.data(), bytes.size());
    return regular;
}

namespace {

// The folders a menu walk goes down through (the selected folder and three levels below it) and
// the one being read, with room for a link's target beside them: more would be closed unused.
constexpr size_t kMaxHeldFolders = 6;

// Whether the held folder may be used now: held from this tick, or from an earlier one while its
// path still leads to it (then held on for this tick: one lstat a tick, rather than a walk of
// the whole path for each of the thousands of items it lists).
bool HeldNow(State::HeldFolder& held, CheckStamp now)
{
    if (held.opened.serial == now.serial)
        return true;
    struct stat st;
    if (BudgetedLstat(held.dir->path.c_str(), st) != 0 || st.st_dev != held.dev || st.st_ino != held.ino)
        return false;
    held.opened = now;
    return true;
}

// The descriptor of dir opened relative to its held parent, when the parent is held under the
// identity its node has (HeldNow) and dir's path lies directly in it; -1 otherwise.
int OpenInHeldParent(Node const& dir, CheckStamp now)
{
    if (dir.parentID == 0 || IsVolumeRoot(dir))
        return -1;
    for (State::HeldFolder& held : TheState().heldFolders) {
        Node const& parent = *held.dir;
        if (parent.id != dir.parentID || parent.gone || held.dev != parent.dev || held.ino != parent.ino)
            continue;
        std::string_view const name = std::string_view(dir.path).substr(dir.nameStart);
        if (!IsChildPath(parent, name, dir.path) || !HeldNow(held, now))
            return -1;
        // The name is the end of dir's path, so it ends where the path does.
        return openat(held.fd, dir.path.c_str() + dir.nameStart, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    return -1;
}

bool IsAncestor(Node const& folder, Node const& of)
{
    // Held folders are a few steps up at most (kMaxHeldFolders): a longer way up is not walked.
    UInt32 id = of.parentID;
    for (size_t up = 0; up < kMaxHeldFolders + 2 && id != 0; ++up) {
        if (id == folder.id && folder.vRefNum == of.vRefNum)
            return true;
        Node const* next = MadeNodeWithID(id);
        if (next == nullptr)
            return false;
        id = next->parentID;
    }
    return false;
}

// Keeps dir's descriptor (fd) open after its listing is read, in place of the held folders
// that are not dir's folders or that are from an earlier tick.
void HoldFolder(Node& dir, int fd, struct stat const& st, CheckStamp now)
{
    if (!CatalogCachesOn()) {
        close(fd);
        return;
    }
    auto& held = TheState().heldFolders;
    size_t kept = 0;
    for (State::HeldFolder& h : held) {
        if (h.opened.serial == now.serial && h.dir != &dir && IsAncestor(*h.dir, dir) && kept + 1 < kMaxHeldFolders)
            held[kept++] = h;
        else
            close(h.fd);
    }
    held.resize(kept);
    held.push_back(State::HeldFolder{&dir, fd, st.st_dev, st.st_ino, now});
}

using RawEntry = RawListingEntry;

// Takes a run of getdents64 records (count bytes, followed by eight readable bytes) into the
// gathered names and entries. An entry whose type the folder left unknown is looked at in dirFD
// (with -1 it stays unknown). True when a regular file ".hidden" is among them.
bool GatherRecords(char const* records, size_t count, int dirFD, size_t& namesUsed)
{
    std::string& gathered = TheState().gatheredNames;
    std::vector<RawEntry>& raw = TheState().gatheredEntries;
    // The names of a batch are shorter than its records, which are at least 24 bytes each.
    if (gathered.size() < namesUsed + count)
        gathered.resize(namesUsed + count);
    raw.reserve(raw.size() + count / 24);
    bool hasHidden = false;
    for (size_t offset = 0; offset < count;) {
        auto const* d = reinterpret_cast<struct dirent64 const*>(records + offset);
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
        bool ascii = length <= 8 ? (prefix & 0x8080808080808080ull) == 0 : text::IsASCII(std::string_view(name, length));
        // A short name's "#" is a zero byte of the first word after an exclusive or; the
        // zero padding never is one.
        UInt64 const hashes = prefix ^ 0x2323232323232323ull;
        bool hasHash = length <= 8 ? ((hashes - 0x0101010101010101ull) & ~hashes & 0x8080808080808080ull) != 0
                                   : std::memchr(name, '#', length) != nullptr;
        RawEntry entry{prefix, UInt32(namesUsed), UInt32(length), d->d_ino, d->d_type, false, false, ascii,
                       hasHash};
        std::memcpy(gathered.data() + namesUsed, name, length);
        namesUsed += length;
        if (entry.type == DT_UNKNOWN && dirFD >= 0) {
            struct stat es;
            if (fstatat(dirFD, name, &es, AT_SYMLINK_NOFOLLOW) == 0)
                entry.type = IFTODT(es.st_mode);
        }
        // Only a regular file is read as the hidden list or as a sidecar: a FIFO or a device
        // of that name is never opened.
        hasHidden = hasHidden || (length == 7 && entry.type == DT_REG && std::memcmp(name, ".hidden", 7) == 0);
        raw.push_back(entry);
    }
    return hasHidden;
}

[[maybe_unused]] bool ByName(ListingEntry const& a, ListingEntry const& b) { return a.name < b.name; }

// Makes the listing's entries from what was gathered: sorted, sidecars sifted out, in groups.
void MakeEntries(Listing& listing, size_t namesUsed)
{
    std::vector<RawEntry>& raw = TheState().gatheredEntries;
    std::string& names = listing.names;
    names.assign(TheState().gatheredNames.data(), namesUsed);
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
    listing.firstLink = UInt32(groupStart[1]);
    listing.firstOther = UInt32(groupStart[2]);
    auto& entries = listing.entries;
    entries.resize(raw.size() - sidecars);
    assert(groupStart[2] <= entries.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].isSidecar)
            continue;
        ListingEntry& entry = entries[groupStart[groupOf(raw[i])]++];
        entry.name = nameOf(raw[i]);
        entry.prefix = raw[i].prefix;
        assert(entry.prefix == NamePrefix(entry.name));
        entry.ino = raw[i].ino;
        entry.type = raw[i].type;
        entry.hasSidecar = raw[i].hasSidecar;
        entry.ascii = raw[i].ascii;
        entry.ownStr63 = IsOwnStr63(entry.name, entry.ascii, raw[i].hasHash);
    }
    // Each group is in the byte order of its names, which FindEntry's search relies on.
    assert(std::is_sorted(entries.begin(), entries.begin() + listing.firstLink, ByName) &&
           std::is_sorted(entries.begin() + listing.firstLink, entries.begin() + listing.firstOther, ByName) &&
           std::is_sorted(entries.begin() + listing.firstOther, entries.end(), ByName));
}

// Whether t lies before the timestamp tick that began at tick.
bool BeforeTick(struct timespec const& t, struct timespec const& tick)
{
    return tick.tv_sec > t.tv_sec || (tick.tv_sec == t.tv_sec && tick.tv_nsec > t.tv_nsec);
}

// The folder's times and identity as the listing keeps them. A change within the timestamp
// tick that began before the reading (before) would not move the times: such a listing is racy,
// and read again next time.
void TakeFolderStat(Listing& listing, struct stat const& st, struct timespec const& before)
{
    listing.dev = st.st_dev;
    listing.ino = st.st_ino;
    listing.mtime = st.st_mtim;
    listing.ctime = st.st_ctim;
    listing.racy = !BeforeTick(st.st_mtim, before) || !BeforeTick(st.st_ctim, before);
}

// Search permission for everyone needs no further look.
bool Searchable(char const* path, struct stat const& st)
{
    return (st.st_mode & 0111) == 0111 || faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0;
}

// The ".hidden" list applied to the listing; a file changed within the tick that began at
// `before` (its times would not move on a further change in that tick) makes the listing racy.
void ApplyHiddenNames(Listing& listing, bool hasFile, std::vector<std::string> const& hidden, struct stat const& st,
                      struct timespec const& before)
{
    listing.hasHiddenFile = hasFile;
    if (hasFile) {
        listing.hiddenMtime = st.st_mtim;
        listing.hiddenCtime = st.st_ctim;
        listing.hiddenSize = st.st_size;
        listing.hiddenIno = st.st_ino;
        listing.racy = listing.racy || !BeforeTick(st.st_mtim, before) || !BeforeTick(st.st_ctim, before);
    }
    for (auto& entry : listing.entries)
        entry.listedHidden = IsListedHidden(hidden, entry.name);
}

void ReadHiddenFile(int dirFD, Listing& listing, struct timespec const& before)
{
    std::vector<std::string> hidden;
    struct stat st;
    bool const hasFile = ReadHiddenNames(dirFD, hidden, st, true);
    ApplyHiddenNames(listing, hasFile, hidden, st, before);
}

// Everything a listing needs of a folder, read whole on a reading thread (ReadBudget.h), so
// that nothing further is asked of a file system that may stall: the folder's status, its
// records with the types it left unknown filled in, and its ".hidden" names. The folder is
// closed when the reading ends.
struct WholeFolder {
    int error = 0;
    struct stat st = {};
    bool searchable = true;
    std::vector<char> records; // batch after batch, then eight zero bytes
    bool hasHiddenFile = false;
    std::vector<std::string> hidden;
    struct stat hiddenSt = {};
};

void ReadWholeFolder(std::string const& path, WholeFolder& folder)
{
    int const fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        folder.error = errno;
        return;
    }
    if (fstat(fd, &folder.st) != 0) {
        folder.error = errno;
        close(fd);
        return;
    }
    folder.searchable = Searchable(path.c_str(), folder.st);
    bool hasHidden = false;
    alignas(8) char buffer[32768];
    for (;;) {
        long const count = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            folder.error = count < 0 ? errno : 0;
            break;
        }
        for (long offset = 0; offset < count;) {
            auto* d = reinterpret_cast<struct dirent64*>(buffer + offset);
            offset += d->d_reclen;
            struct stat es;
            if (d->d_type == DT_UNKNOWN && fstatat(fd, d->d_name, &es, AT_SYMLINK_NOFOLLOW) == 0)
                d->d_type = IFTODT(es.st_mode);
            hasHidden = hasHidden || (d->d_type == DT_REG && std::strcmp(d->d_name, ".hidden") == 0);
        }
        folder.records.insert(folder.records.end(), buffer, buffer + count);
    }
    if (hasHidden && folder.error == 0)
        folder.hasHiddenFile = ReadHiddenNames(fd, folder.hidden, folder.hiddenSt, true);
    close(fd);
    folder.records.resize(folder.records.size() + 8, 0);
}

// ReadListing for a folder on a file system that may stall: read whole on a reading thread
// within the budget, and not held open afterwards.
[[nodiscard]] OSErr ReadListingWithinBudget(Node& dir, std::string const& mount, std::shared_ptr<Listing>& out)
{
    struct timespec before;
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    WholeFolder folder;
    std::string path = dir.path.str();
    if (!AnswerWithinBudget(path, mount, folder, [path](WholeFolder& whole) { ReadWholeFolder(path, whole); }))
        return OSErrFromErrno(ETIMEDOUT);
    if (folder.error != 0)
        return OSErrFromErrno(folder.error);
    auto listing = std::make_shared<Listing>();
    TakeFolderStat(*listing, folder.st, before);
    listing->searchable = folder.searchable;
    TheState().gatheredEntries.clear();
    size_t namesUsed = 0;
    static_cast<void>(GatherRecords(folder.records.data(), folder.records.size() - 8, -1, namesUsed));
    MakeEntries(*listing, namesUsed);
    ApplyHiddenNames(*listing, folder.hasHiddenFile, folder.hidden, folder.hiddenSt, before);
    out = std::move(listing);
    return noErr;
}

} // namespace

namespace {

// The folder of dir opened for reading: relative to its held parent when that may be used now
// (HeldNow), else by its path (anything unusual about the relative open, such as a link in the
// folder's place, is left to the open by path). -1 with errno set.
int OpenFolder(Node const& dir, CheckStamp now)
{
    int const fd = OpenInHeldParent(dir, now);
    return fd >= 0 ? fd : open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Reads the entries of the folder open as fd into the listing with getdents64 (no directory
// stream, so no further calls on the descriptor than the reads): into one block of names,
// sorted and sifted there, then made into the listing's entries, each once; then the folder's
// ".hidden" list. The errno of a failed read, else 0.
int ReadEntries(int fd, Listing& listing, struct timespec const& before)
{
    // Batches of 32 KiB, as the kernel fills them (a few hundred names each); eight bytes
    // beyond the last record, zeroed, so that a name's first eight bytes can be read in one
    // load however short the name is.
    constexpr size_t kBatch = 32768;
    alignas(8) char buffer[kBatch + 8];
    size_t namesUsed = 0;
    TheState().gatheredEntries.clear();
    bool hasHidden = false;
    int readError = 0;
    for (;;) {
        long count = syscall(SYS_getdents64, fd, buffer, kBatch);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            readError = count < 0 ? errno : 0;
            break;
        }
        assert(size_t(count) <= kBatch);
        std::memset(buffer + count, 0, 8);
        hasHidden = GatherRecords(buffer, size_t(count), fd, namesUsed) || hasHidden;
    }
    MakeEntries(listing, namesUsed);
    if (hasHidden)
        ReadHiddenFile(fd, listing, before);
    return readError;
}

} // namespace

OSErr ReadListing(Node& dir, std::shared_ptr<Listing>& out)
{
    if (std::string const* mount = MountThatMayStall(dir.path))
        return ReadListingWithinBudget(dir, *mount, out);
    struct timespec before;
    clock_gettime(CLOCK_REALTIME_COARSE, &before);
    CheckStamp const now = CurrentStamp();
    int const fd = OpenFolder(dir, now);
    if (fd < 0)
        return errno == ENOTDIR ? OSErr(dirNFErr) : OSErrFromErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int const error = errno;
        close(fd);
        return OSErrFromErrno(error);
    }
    auto listing = std::make_shared<Listing>();
    TakeFolderStat(*listing, st, before);
    listing->searchable = Searchable(dir.path.c_str(), st);
    if (int const error = ReadEntries(fd, *listing, before); error != 0) {
        close(fd);
        return OSErrFromErrno(error);
    }
    HoldFolder(dir, fd, st, now);
    out = std::move(listing);
    return noErr;
}

} // namespace platform::files::detail

namespace platform::files {

int HeldFolderFD(Node const& dir)
{
    auto& held = detail::TheState().heldFolders;
    if (held.empty())
        return -1;
    CheckStamp const now = detail::CurrentStamp();
    for (detail::State::HeldFolder& folder : held)
        if (folder.dir == &dir && folder.dev == dir.dev && folder.ino == dir.ino && !dir.gone)
            return detail::HeldNow(folder, now) ? folder.fd : -1;
    return -1;
}

void ReleaseHeldFolders()
{
    auto& held = detail::TheState().heldFolders;
    for (detail::State::HeldFolder const& folder : held)
        close(folder.fd);
    held.clear();
}

} // namespace platform::files
