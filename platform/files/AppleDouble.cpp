#include "files/AppleDouble.h"

#include "carbon/MacErrors.h"
#include "files/ErrnoTable.h"
#include "host/ByteOrder.h"
#include "host/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {

namespace {

constexpr uint32_t kMagic = 0x00051607;
constexpr uint32_t kVersion = 0x00020000;
constexpr uint32_t kResourceForkID = 2;
constexpr uint32_t kFinderInfoID = 9;
// Magic 4, version 4, filler 16 and entry count 2 make 26; the count therefore sits at offset 24.
constexpr size_t kHeaderSize = 26;
constexpr size_t kEntrySize = 12;
// Entry offsets and lengths are 32-bit: no well-formed sidecar is larger.
constexpr uint64_t kMaxSidecarSize = UINT32_MAX;


} // namespace

OSErr ParseAppleDouble(uint8_t const* bytes, size_t count, AppleDouble& out)
{
    out = AppleDouble();
    if (bytes == nullptr || count < kHeaderSize)
        return ioErr;
    if (host::GetBig32(bytes) != kMagic || host::GetBig32(bytes + 4) != kVersion)
        return ioErr;
    size_t entries = size_t(host::GetBig16(bytes + 24));
    if (entries > (count - kHeaderSize) / kEntrySize)
        return ioErr;
    AppleDouble parsed;
    for (size_t i = 0; i < entries; ++i) {
        uint8_t const* e = bytes + kHeaderSize + i * kEntrySize;
        uint32_t id = host::GetBig32(e);
        size_t offset = host::GetBig32(e + 4);
        size_t length = host::GetBig32(e + 8);
        if (offset > count || length > count - offset)
            return ioErr;
        uint8_t const* data = bytes + offset;
        if (id == kFinderInfoID) {
            if (length < sizeof parsed.finderInfo || parsed.hasFinderInfo)
                return ioErr;
            std::memcpy(parsed.finderInfo, data, sizeof parsed.finderInfo);
            parsed.hasFinderInfo = true;
            // Mac OS X stores extended attributes after the Finder information; keep them.
            if (length > sizeof parsed.finderInfo)
                parsed.others.push_back({kFinderInfoID, std::vector<uint8_t>(data + 32, data + length)});
        } else if (id == kResourceForkID) {
            if (parsed.hasResourceFork)
                return ioErr;
            parsed.resourceFork.assign(data, data + length);
            parsed.hasResourceFork = true;
        } else {
            parsed.others.push_back({id, std::vector<uint8_t>(data, data + length)});
        }
    }
    out = std::move(parsed);
    return noErr;
}

// Entries 9 and 2 are written even when hasFinderInfo or hasResourceFork is false, so parsing the
// result sets both flags, with zeroed Finder information or an empty fork where nothing was set.
std::vector<uint8_t> SerializeAppleDouble(AppleDouble const& sidecar)
{
    // Entry 9 carries the Finder information and whatever followed it; entry 2 goes last so
    // that the resource fork can grow without moving anything else.
    std::vector<uint8_t> finderData(sidecar.finderInfo, sidecar.finderInfo + 32);
    std::vector<AppleDouble::OtherEntry const*> others;
    for (auto const& other : sidecar.others) {
        if (other.id == kFinderInfoID)
            finderData.insert(finderData.end(), other.data.begin(), other.data.end());
        else
            others.push_back(&other);
    }
    // Borrows its bytes from sidecar or finderData, so finderData must not grow once the plan is
    // made: a reallocation would leave the pointer dangling.
    struct Planned {
        uint32_t id;
        uint8_t const* data;
        size_t length;
    };
    std::vector<Planned> plan;
    plan.push_back({kFinderInfoID, finderData.data(), finderData.size()});
    for (auto const* other : others)
        plan.push_back({other->id, other->data.data(), other->data.size()});
    plan.push_back({kResourceForkID, sidecar.resourceFork.data(), sidecar.resourceFork.size()});

    std::vector<uint8_t> out;
    host::AppendBig32(out, kMagic);
    host::AppendBig32(out, kVersion);
    static char const filler[17] = "Mac OS X        ";
    out.insert(out.end(), filler, filler + 16);
    out.push_back(uint8_t(plan.size() >> 8));
    out.push_back(uint8_t(plan.size()));
    // Data starts right after the table. With two entries that is 26 + 24 = 50, so 32 bytes of
    // Finder information put the resource fork at 82.
    uint32_t offset = uint32_t(kHeaderSize + plan.size() * kEntrySize);
    for (auto const& p : plan) {
        host::AppendBig32(out, p.id);
        host::AppendBig32(out, offset);
        host::AppendBig32(out, uint32_t(p.length));
        offset += uint32_t(p.length);
    }
    // The order must match the table's, since each offset was the running sum of the lengths
    // before it.
    for (auto const& p : plan)
        out.insert(out.end(), p.data, p.data + p.length);
    return out;
}

std::string SidecarPath(std::string const& itemPath)
{
    // For "dir/a" the slash is at 3, giving "dir/" + "._" + "a"; a bare name just gets the prefix.
    size_t slash = itemPath.rfind('/');
    if (slash == std::string::npos)
        return "._" + itemPath;
    return itemPath.substr(0, slash + 1) + "._" + itemPath.substr(slash + 1);
}

namespace {

// Opens a regular file for reading without opening anything else that has its name: the name
// is looked at first (unless listedRegular: the caller's reading of the folder just showed a
// regular file of that name), and what was opened is checked to be a regular file (and what
// was looked at) before it is read. -1 with errno set (ENOENT when there is none, EINVAL for
// an item that is no regular file). path is taken relative to the folder atFD (AT_FDCWD: as it
// stands). The open never blocks (a FIFO put in the file's place since is opened, not read).
int OpenRegularFile(int atFD, char const* path, struct stat& st, bool listedRegular = false)
{
    struct stat named;
    if (!listedRegular) {
        if (fstatat(atFD, path, &named, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        if (!S_ISREG(named.st_mode)) {
            errno = EINVAL;
            return -1;
        }
    }
    int fd = openat(atFD, path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (!listedRegular && (st.st_ino != named.st_ino || st.st_dev != named.st_dev))) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Why OpenRegularFile failed: fnfErr when there is nothing, notAFileErr when it is no regular
// file, else the failed call's error.
OSErr OpenError(int error)
{
    return error == EINVAL ? OSErr(notAFileErr) : OSErrFromErrno(error);
}

} // namespace

OSErr ReadSidecar(std::string const& path, AppleDouble& out)
{
    out = AppleDouble();
    struct stat st;
    int fd = OpenRegularFile(AT_FDCWD, path.c_str(), st);
    if (fd < 0)
        return OpenError(errno);
    OSErr err = noErr;
    std::vector<uint8_t> bytes;
    if (uint64_t(st.st_size) > kMaxSidecarSize) {
        err = ioErr;
    } else {
        try {
            bytes.resize(size_t(st.st_size));
        } catch (std::bad_alloc const&) {
            err = memFullErr;
        }
    }
    size_t done = 0;
    if (err == noErr) {
        if (int error = host::ReadFully(fd, bytes.data(), bytes.size(), done); error != 0)
            err = OSErrFromErrno(error);
        else if (done < bytes.size())
            err = ioErr; // shorter than it was a moment ago
    }
    // Longer than it was: changed while read.
    uint8_t probe;
    if (err == noErr && read(fd, &probe, 1) != 0)
        err = ioErr;
    close(fd);
    if (err == noErr)
        err = ParseAppleDouble(bytes.data(), bytes.size(), out);
    return err;
}

namespace {

// Where a sidecar's entries lie, from its header and entry table: the table must lie within the
// bytes given (eofErr when they end before it), every entry within the whole size.
struct EntryLayout {
    bool hasFinderInfo = false;
    uint64_t finderInfoOffset = 0;
    bool hasResourceFork = false;
    uint64_t resourceForkOffset = 0;
    uint64_t resourceForkLength = 0;
};

[[nodiscard]] OSErr ReadEntryTable(uint8_t const* bytes, size_t available, uint64_t total, EntryLayout& out)
{
    out = EntryLayout();
    if (available < kHeaderSize)
        return total < kHeaderSize ? ioErr : eofErr;
    if (host::GetBig32(bytes) != kMagic || host::GetBig32(bytes + 4) != kVersion)
        return ioErr;
    uint64_t entries = uint64_t(host::GetBig16(bytes + 24));
    if (entries > (total - kHeaderSize) / kEntrySize)
        return ioErr;
    if (entries > (available - kHeaderSize) / kEntrySize)
        return eofErr;
    EntryLayout layout;
    for (size_t i = 0; i < entries; ++i) {
        uint8_t const* e = bytes + kHeaderSize + i * kEntrySize;
        uint32_t id = host::GetBig32(e);
        uint64_t offset = host::GetBig32(e + 4);
        uint64_t length = host::GetBig32(e + 8);
        if (offset > total || length > total - offset)
            return ioErr;
        if (id == kFinderInfoID) {
            if (length < sizeof SidecarSummary::finderInfo || layout.hasFinderInfo)
                return ioErr;
            layout.hasFinderInfo = true;
            layout.finderInfoOffset = offset;
        } else if (id == kResourceForkID) {
            if (layout.hasResourceFork)
                return ioErr;
            layout.hasResourceFork = true;
            layout.resourceForkOffset = offset;
            layout.resourceForkLength = length;
        }
    }
    out = layout;
    return noErr;
}

} // namespace

OSErr SummarizeAppleDouble(uint8_t const* bytes, size_t available, uint64_t total, SidecarSummary& out)
{
    out = SidecarSummary();
    if (bytes == nullptr || available > total)
        return ioErr;
    EntryLayout layout;
    if (OSErr err = ReadEntryTable(bytes, available, total, layout))
        return err;
    SidecarSummary summary;
    summary.resourceForkLength = layout.resourceForkLength;
    if (layout.hasFinderInfo) {
        if (layout.finderInfoOffset + sizeof summary.finderInfo > available)
            return eofErr;
        summary.hasFinderInfo = true;
        std::memcpy(summary.finderInfo, bytes + layout.finderInfoOffset, sizeof summary.finderInfo);
    }
    out = summary;
    return noErr;
}

namespace {

// Reads count bytes at offset, all of them: a sidecar that ends sooner changed since its size
// was taken.
[[nodiscard]] OSErr ReadExactlyAt(int fd, uint8_t* buffer, size_t count, uint64_t offset)
{
    size_t done = 0;
    if (int error = host::ReadFullyAt(fd, buffer, count, off_t(offset), done); error != 0)
        return OSErrFromErrno(error);
    return done == count ? OSErr(noErr) : OSErr(ioErr);
}

// The layout of the open sidecar fd of size total from its header and entry table, read where
// they lie: the first 4,096 bytes (also handed back in first, firstCount of them), and a table
// of up to 65,535 entries (786,446 bytes with the header) when it is longer.
[[nodiscard]] OSErr ReadLayout(int fd, uint64_t total, uint8_t (&first)[4096], size_t& firstCount, EntryLayout& layout)
{
    firstCount = size_t(std::min<uint64_t>(total, sizeof first));
    if (OSErr err = ReadExactlyAt(fd, first, firstCount, 0))
        return err;
    OSErr err = ReadEntryTable(first, firstCount, total, layout);
    if (err == eofErr && firstCount >= kHeaderSize) {
        std::vector<uint8_t> table(kHeaderSize + size_t(host::GetBig16(first + 24)) * kEntrySize);
        if (OSErr tableErr = ReadExactlyAt(fd, table.data(), table.size(), 0))
            return tableErr;
        err = ReadEntryTable(table.data(), table.size(), total, layout);
    }
    return err == eofErr ? OSErr(ioErr) : err;
}

// The summary from the open sidecar fd of size total: its layout, then the Finder information
// wherever it lies.
[[nodiscard]] OSErr SummarizeOpenSidecar(int fd, uint64_t total, SidecarSummary& out)
{
    // The header, the entry table and the Finder information sit at the start of the sidecars
    // this system and Mac OS X write: the first read answers for them.
    uint8_t first[4096];
    size_t firstCount = 0;
    EntryLayout layout;
    if (OSErr err = ReadLayout(fd, total, first, firstCount, layout))
        return err;
    SidecarSummary summary;
    summary.resourceForkLength = layout.resourceForkLength;
    if (layout.hasFinderInfo) {
        if (layout.finderInfoOffset + sizeof summary.finderInfo <= firstCount)
            std::memcpy(summary.finderInfo, first + layout.finderInfoOffset, sizeof summary.finderInfo);
        else if (OSErr err = ReadExactlyAt(fd, summary.finderInfo, sizeof summary.finderInfo, layout.finderInfoOffset))
            return err;
        summary.hasFinderInfo = true;
    }
    out = summary;
    return noErr;
}

OSErr ReadSummary(int dirFD, char const* name, bool listedRegular, SidecarSummary& out)
{
    out = SidecarSummary();
    struct stat st;
    int fd = OpenRegularFile(dirFD, name, st, listedRegular);
    if (fd < 0)
        return OpenError(errno);
    OSErr err = uint64_t(st.st_size) > kMaxSidecarSize ? OSErr(ioErr) : SummarizeOpenSidecar(fd, uint64_t(st.st_size), out);
    close(fd);
    if (err != noErr)
        out = SidecarSummary();
    return err;
}

} // namespace

OSErr ReadSidecarResourceFork(std::string const& path, std::vector<uint8_t>& fork)
{
    fork.clear();
    struct stat st;
    int fd = OpenRegularFile(AT_FDCWD, path.c_str(), st);
    if (fd < 0)
        return OpenError(errno);
    uint64_t const total = uint64_t(st.st_size);
    uint8_t first[4096];
    size_t firstCount = 0;
    EntryLayout layout;
    OSErr err = total > kMaxSidecarSize ? OSErr(ioErr) : ReadLayout(fd, total, first, firstCount, layout);
    if (err == noErr && layout.hasResourceFork) {
        try {
            fork.resize(size_t(layout.resourceForkLength));
            err = ReadExactlyAt(fd, fork.data(), fork.size(), layout.resourceForkOffset);
        } catch (std::bad_alloc const&) {
            err = memFullErr;
        }
    }
    close(fd);
    if (err != noErr)
        fork.clear();
    return err;
}

OSErr ReadSidecarSummary(char const* path, SidecarSummary& out)
{
    return ReadSummary(AT_FDCWD, path, false, out);
}

OSErr ReadListedSidecarSummary(int dirFD, char const* name, SidecarSummary& out)
{
    return ReadSummary(dirFD, name, true, out);
}

OSErr WriteSidecar(std::string const& path, AppleDouble const& sidecar, OSErr (*fromErrno)(int))
{
    std::vector<uint8_t> bytes = SerializeAppleDouble(sidecar);
    std::string temporary = path + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fromErrno(errno);
    size_t done = 0;
    int error = host::WriteFully(fd, bytes.data(), bytes.size(), done);
    if (error == 0 && fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        // A volume without Unix permissions refuses the mode; what was written stands.
        static_cast<void>(fchmodat(AT_FDCWD, temporary.c_str(), 0644, 0));
        if (rename(temporary.c_str(), path.c_str()) != 0)
            error = errno;
    }
    if (error != 0)
        unlink(temporary.c_str());
    return error != 0 ? fromErrno(error) : OSErr(noErr);
}

} // namespace platform::files
