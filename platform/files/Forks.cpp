// Forks. The data fork is the file's content, read and written through a file descriptor.
// The resource fork is entry 2 of the item's AppleDouble sidecar: it is read into memory when
// opened and written back (creating the sidecar) on flush and close.
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "files/AppleDouble.h"
#include "files/CatalogListings.h"
#include "files/CatalogNodes.h"
#include "files/ErrnoTable.h"
#include "host/FileIO.h"
#include "host/Paths.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform::files;

namespace {

// FSOpenFork compares a fork name with this exactly, case included.
char16_t const kResourceForkName[] = u"RESOURCE_FORK";

// One open fork. A data fork uses fd and leaves bytes and dirty alone; a resource fork works on
// its own copy in bytes and keeps fd at -1. There is no destructor, so the descriptor has to be
// closed by hand.
struct Fork {
    bool resource = false;
    bool writable = false;
    int fd = -1;
    std::vector<UInt8> bytes; // the resource fork
    bool dirty = false;
    SInt64 position = 0;
    std::string itemPath;
};

struct ForkState {
    std::map<FSIORefNum, Fork> forks; // the open forks by reference number
    FSIORefNum nextRefNum = 1;        // handed out in turn, skipping those in use
};

// The platform's thread only (docs/platform.md, "Threads").
ForkState& State()
{
    // Allocated once and never deleted, so the table outlives static destruction; forks still open
    // at exit are not stored by it.
    static auto* state = new ForkState;
    return *state;
}

// The pointer stays good while other forks are opened or closed, since map entries do not move; it
// dies with its own entry.
Fork* FindFork(FSIORefNum refNum)
{
    auto found = State().forks.find(refNum);
    return found == State().forks.end() ? nullptr : &found->second;
}

// For a resource fork this counts changes not yet stored. A result of -1 comes only from fstat,
// with errno still set for the caller.
SInt64 SizeOf(Fork const& fork)
{
    if (fork.resource)
        return SInt64(fork.bytes.size());
    struct stat st;
    return fstat(fork.fd, &st) == 0 ? SInt64(st.st_size) : -1;
}

// The absolute position a mode and offset name, or posErr.
[[nodiscard]] OSErr Position(Fork const& fork, UInt16 mode, SInt64 offset, SInt64& out)
{
    SInt64 base;
    // Only the low two bits choose the base; higher bits of the mode are ignored. fsAtMark also
    // ignores the offset, and the default case counts from the mark.
    switch (mode & 0x03) {
    case fsAtMark:
        out = fork.position;
        return noErr;
    case fsFromStart:
        base = 0;
        break;
    case fsFromLEOF:
        base = SizeOf(fork);
        if (base < 0)
            return ioErr;
        break;
    default:
        base = fork.position;
        break;
    }
    // The second test is turned round so that the sum cannot overflow. With base 100, offset -100
    // gives 0 and -101 gives posErr. A position past the end passes here; each caller decides what
    // that means.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return posErr;
    out = base + offset;
    return noErr;
}

// Reads the sidecar again, replaces only its resource fork and writes the whole back. An unchanged
// fork returns early, so opening and closing alone creates no sidecar; fnfErr means starting from
// an empty one.
[[nodiscard]] OSErr StoreResourceFork(Fork& fork)
{
    if (!fork.dirty)
        return noErr;
    AppleDouble sidecar;
    std::string path = SidecarPath(fork.itemPath);
    // The other entries go back as they were: a sidecar that cannot be read whole is not replaced.
    if (OSErr err = ReadSidecar(path, sidecar); err != noErr && err != fnfErr)
        return err;
    // Copied, not moved: after a flush the fork stays open and goes on using its bytes.
    sidecar.resourceFork = fork.bytes;
    sidecar.hasResourceFork = true;
    if (OSErr err = WriteSidecar(path, sidecar, ForkOSErrFromErrno))
        return err;
    // Cleared only after a successful write, so a failed flush can be tried again.
    fork.dirty = false;
    // A cached listing records which items have a sidecar, and this write may just have created
    // one.
    InvalidateListing(platform::host::ParentPath(fork.itemPath));
    return noErr;
}

} // namespace

OSErr FSGetDataForkName(HFSUniStr255* dataForkName)
{
    if (dataForkName == nullptr)
        return paramErr;
    // The data fork's name is the empty one, which FSOpenFork recognises by length 0.
    dataForkName->length = 0;
    return noErr;
}

OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName)
{
    if (resourceForkName == nullptr)
        return paramErr;
    // The array holds 14 units with its terminator (28 bytes), so the length is 13; the terminator
    // is not copied.
    resourceForkName->length = UInt16(sizeof kResourceForkName / sizeof(char16_t) - 1);
    std::memcpy(resourceForkName->unicode, kResourceForkName, resourceForkName->length * sizeof(UniChar));
    return noErr;
}

OSErr FSOpenFork(FSRef const* ref, UniCharCount forkNameLength, UniChar const* forkName, SInt8 permissions,
                 FSIORefNum* forkRefNum)
{
    if (forkRefNum == nullptr || (forkNameLength > 0 && forkName == nullptr))
        return paramErr;
    Fork fork;
    if (forkNameLength == 0) {
        fork.resource = false;
    } else if (std::u16string(reinterpret_cast<char16_t const*>(forkName), forkNameLength) == kResourceForkName) {
        fork.resource = true;
    } else {
        return errFSForkNotFound;
    }
    {
        Node* node;
        struct stat st;
        OSErr err = NodeFromRef(ref, node, st);
        if (err != noErr)
            return err;
        if (S_ISDIR(st.st_mode))
            return notAFileErr;
        fork.itemPath = node->path.str();
    }
    // Everything but fsRdPerm asks for writing. Only fsCurPerm may fall back to reading when
    // writing is not possible; other permissions fail instead.
    bool wantsWrite = permissions != fsRdPerm;
    if (!fork.resource) {
        int fd = open(fork.itemPath.c_str(), (wantsWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0 && permissions == fsCurPerm && (errno == EACCES || errno == EROFS))
            fd = open(fork.itemPath.c_str(), O_RDONLY | O_CLOEXEC), wantsWrite = false;
        if (fd < 0)
            return ForkOSErrFromErrno(errno);
        fork.fd = fd;
    } else {
        std::string path = SidecarPath(fork.itemPath);
        // A sidecar that cannot be read whole reads as an empty fork and cannot be written. A
        // fork opened only for reading reads the fork alone, not the sidecar's other entries.
        OSErr readErr;
        // A writer reads all entries now because storing must put them back; damage thus shows at
        // opening, not at the first flush. fnfErr is no obstacle, as the sidecar is created when
        // stored.
        if (wantsWrite) {
            AppleDouble sidecar;
            readErr = ReadSidecar(path, sidecar);
            if (readErr == noErr)
                fork.bytes = std::move(sidecar.resourceFork);
        } else {
            readErr = ReadSidecarResourceFork(path, fork.bytes);
        }
        if (wantsWrite && readErr != noErr && readErr != fnfErr) {
            if (permissions != fsCurPerm)
                return readErr;
            wantsWrite = false;
        }
        if (wantsWrite) {
            std::string dir = platform::host::ParentPath(fork.itemPath);
            // An existing sidecar must itself be writable; a missing one needs a writable folder
            // to be created in.
            bool canWrite = access(path.c_str(), F_OK) == 0 ? access(path.c_str(), W_OK) == 0
                                                             : access(dir.c_str(), W_OK) == 0;
            if (!canWrite && permissions != fsCurPerm)
                return permErr;
            wantsWrite = canWrite;
        }
    }
    fork.writable = wantsWrite;
    // Tries each number from 1 to 0x7FFF at most once; 0 is never handed out. If next is 0x7FFF
    // and 1 is in use, this call gives 0x7FFF, and the following one skips 1 and gives 2.
    for (int tries = 0; tries < 0x7FFF; ++tries) {
        FSIORefNum& next = State().nextRefNum;
        FSIORefNum const candidate = next;
        next = next == 0x7FFF ? 1 : FSIORefNum(next + 1);
        if (State().forks.count(candidate) == 0) {
            State().forks.emplace(candidate, std::move(fork));
            *forkRefNum = candidate;
            return noErr;
        }
    }
    // No number was free, so the descriptor never passed to the table and is closed here.
    if (fork.fd >= 0)
        close(fork.fd);
    return tmfoErr;
}

OSErr FSCloseFork(FSIORefNum forkRefNum)
{
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    OSErr err = noErr;
    if (fork->resource)
        err = StoreResourceFork(*fork);
    else if (close(fork->fd) != 0)
        err = ForkOSErrFromErrno(errno);
    // The entry goes even after an error, which frees the number. A caller who wants to retry a
    // failed store calls FSFlushFork first, which keeps the fork open.
    State().forks.erase(forkRefNum);
    return err;
}

OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                 void* buffer, ByteCount* actualCount)
{
    if (actualCount)
        *actualCount = 0;
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    if (buffer == nullptr && requestCount > 0)
        return paramErr;
    SInt64 start;
    OSErr err = Position(*fork, positionMode, positionOffset, start);
    if (err != noErr)
        return err;
    ByteCount done = 0;
    if (fork->resource) {
        SInt64 size = SInt64(fork->bytes.size());
        if (start < size) {
            // With 10 bytes, a read of 5 from position 8 copies 2, moves the mark to 10 and ends
            // with eofErr. A start at or past the end copies nothing.
            done = ByteCount(std::min<SInt64>(requestCount, size - start));
            std::memcpy(buffer, fork->bytes.data() + start, done);
        }
    } else {
        size_t got = 0;
        if (int error = platform::host::ReadFullyAt(fork->fd, buffer, requestCount, off_t(start), got); error != 0)
            err = ForkOSErrFromErrno(error);
        done = ByteCount(got);
    }
    fork->position = start + done;
    if (actualCount)
        *actualCount = done;
    // An earlier read error is kept rather than replaced by eofErr. A request for 0 bytes succeeds
    // even at the end.
    if (err == noErr && done < requestCount)
        err = eofErr;
    return err;
}

OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset, ByteCount requestCount,
                  void const* buffer, ByteCount* actualCount)
{
    if (actualCount)
        *actualCount = 0;
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    if (!fork->writable)
        return wrPermErr;
    if (buffer == nullptr && requestCount > 0)
        return paramErr;
    SInt64 start;
    OSErr err = Position(*fork, positionMode, positionOffset, start);
    if (err != noErr)
        return err;
    ByteCount done = 0;
    if (fork->resource) {
        // Resource forks stop at 0x7FFFFFFF bytes. From 0x7FFFFFF0, 15 bytes still fit; 16 are
        // refused before anything changes.
        if (UInt64(start) + requestCount > 0x7FFFFFFFu)
            return dskFulErr;
        // Grows but never shrinks, and a gap is filled with zeros: writing 2 bytes at 6 into a
        // 4-byte fork makes it 8 long, with bytes 4 and 5 zero.
        if (fork->bytes.size() < size_t(start) + requestCount)
            fork->bytes.resize(size_t(start) + requestCount);
        std::memcpy(fork->bytes.data() + start, buffer, requestCount);
        // The change lives in memory until a flush or close stores it.
        fork->dirty = true;
        done = requestCount;
    } else {
        size_t written = 0;
        if (int error = platform::host::WriteFullyAt(fork->fd, buffer, requestCount, off_t(start), written); error != 0)
            err = ForkOSErrFromErrno(error);
        done = ByteCount(written);
    }
    fork->position = start + done;
    if (actualCount)
        *actualCount = done;
    return err;
}

OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize)
{
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    if (forkSize == nullptr)
        return paramErr;
    SInt64 size = SizeOf(*fork);
    // Only a data fork gets here, with errno left by fstat.
    if (size < 0)
        return ForkOSErrFromErrno(errno);
    *forkSize = size;
    return noErr;
}

OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset)
{
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    if (!fork->writable)
        return wrPermErr;
    SInt64 size;
    // The new size is named like a position: fsFromLEOF with -4 cuts 10 bytes to 6, and fsAtMark
    // ends the fork at the mark.
    OSErr err = Position(*fork, positionMode, positionOffset, size);
    if (err != noErr)
        return err;
    if (fork->resource) {
        if (size > 0x7FFFFFFF)
            return dskFulErr;
        fork->bytes.resize(size_t(size));
        fork->dirty = true;
    } else if (ftruncate(fork->fd, off_t(size)) != 0) {
        return ForkOSErrFromErrno(errno);
    }
    // Cutting the fork pulls the mark back to the new end; growing it leaves the mark where it is.
    if (fork->position > size)
        fork->position = size;
    return noErr;
}

OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position)
{
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    if (position == nullptr)
        return paramErr;
    *position = fork->position;
    return noErr;
}

OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset)
{
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    SInt64 position;
    OSErr err = Position(*fork, positionMode, positionOffset, position);
    if (err != noErr)
        return err;
    SInt64 size = SizeOf(*fork);
    // The end itself is allowed: with 10 bytes, 10 is accepted and 11 gives eofErr, leaving the
    // mark unmoved.
    if (position > size)
        return eofErr;
    fork->position = position;
    return noErr;
}

OSErr FSFlushFork(FSIORefNum forkRefNum)
{
    Fork* fork = FindFork(forkRefNum);
    if (fork == nullptr)
        return rfNumErr;
    if (fork->resource)
        return StoreResourceFork(*fork);
    // Data fork writes have already gone to the descriptor; this waits until the content, and the
    // size needed to read it back, reach the disk.
    return fdatasync(fork->fd) == 0 ? OSErr(noErr) : ForkOSErrFromErrno(errno);
}
