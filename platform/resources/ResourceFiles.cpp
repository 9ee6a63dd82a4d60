// Resource files: opening a fork as a resource file, the chain of open files and the current
// one, writing a changed file back, closing, and the application resource file.
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"
#include "carbon/Resources.h"
#include "memory/HandleAccess.h"
#include "resources/ResourceFork.h"
#include "resources/ResourceState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::resources {

namespace {

// A fork larger than this is not a resource fork anyone wrote: the format's offsets cannot
// address much more than the 16 MB data area and a 16 MB map.
constexpr SInt64 kMaxForkSize = SInt64(64) << 20;

// Counts up from the last number given out and wraps from SHRT_MAX to 1, skipping numbers still
// held by an open file. Because the count lives in the shared state, the number of a file just
// closed is not reused at once, so a stale number tends to give resFNotFound instead of reaching
// some other file.
SInt16 NewRefNum(ManagerState& state)
{
    SInt16& next = state.lastRefNum;
    for (int tries = 0; tries < SHRT_MAX; ++tries) {
        next = next >= SHRT_MAX ? 1 : SInt16(next + 1);
        bool used = false;
        for (auto const& file : state.chain)
            used = used || file->refNum == next;
        if (!used)
            return next;
    }
    // Reached only when SHRT_MAX numbers in a row were taken; OpenResourceFork turns the -1 into
    // tmfoErr.
    return -1;
}

// The size is checked before the buffer is allocated, so a damaged or huge fork cannot ask for
// unbounded memory. An empty fork is a success with no bytes; whether that is acceptable is for
// the caller to decide.
[[nodiscard]] OSErr ReadWholeFork(FSIORefNum fork, std::vector<uint8_t>& bytes)
{
    SInt64 size = 0;
    OSErr err = FSGetForkSize(fork, &size);
    if (err != noErr)
        return err;
    if (size < 0 || size > kMaxForkSize)
        return mapReadErr;
    bytes.assign(size_t(size), 0);
    if (size == 0)
        return noErr;
    ByteCount actual = 0;
    err = FSReadFork(fork, fsFromStart, 0, ByteCount(size), bytes.data(), &actual);
    if (err == eofErr || (err == noErr && actual != ByteCount(size)))
        return mapReadErr; // the fork shrank under us
    return err;
}

// The program is ending, so no caller is left to hear that changes could not be written: one
// line on stderr says which file lost them.
void FlushOpenFiles()
{
    for (auto& file : State().chain) {
        // WriteResourceFile answers wrPermErr for a read-only file, which would be reported here
        // as a loss although nothing was lost.
        if (!file->writable || !file->mapChanged)
            continue;
        OSErr const err = WriteResourceFile(*file);
        if (err == noErr)
            continue;
        char path[PATH_MAX];
        if (FSRefMakePath(&file->ref, reinterpret_cast<UInt8*>(path), sizeof path) != noErr)
            std::strcpy(path, "?");
        // Control characters become '?' so that a newline in a file name cannot split the message.
        // The cast to unsigned char keeps UTF-8 bytes: where char is signed, 0xC3 would be
        // negative and count as less than 0x20.
        for (char* c = path; *c; ++c)
            if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
                *c = '?';
        std::fprintf(stderr, "%s: the changes to the resource file \"%s\" could not be written (error %d)\n",
                     program_invocation_short_name, path, int(err));
    }
}

// Changes that were never written when the program ends are written then, as closing the files
// would have done.
void FlushAtExit()
{
    // The flag keeps the registration to one, however many writable files are opened; without it
    // FlushOpenFiles would run once per file.
    if (!State().flushAtExit) {
        State().flushAtExit = true;
        std::atexit(FlushOpenFiles);
    }
}

// The program's resource file: Contents/Resources/NAME.rsrc of the bundle whose
// Contents/MacOS/NAME is the running executable; empty when the program is not in a bundle.
std::string ApplicationResourceFilePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string exe(buffer, size_t(length));
    size_t slash = exe.rfind('/');
    if (slash == std::string::npos || slash + 1 == exe.size())
        return {};
    std::string const name = exe.substr(slash + 1);
    std::string const macOS = exe.substr(0, slash);
    std::string const suffix = "/Contents/MacOS";
    // With <= a path that is nothing but the suffix is refused too: some bundle directory has to
    // come before it.
    if (macOS.size() <= suffix.size() || macOS.compare(macOS.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    // Dropping only "/MacOS" keeps "/Contents": /opt/Foo.app/Contents/MacOS/Foo leads to
    // /opt/Foo.app/Contents/Resources/Foo.rsrc.
    std::string const contents = macOS.substr(0, macOS.size() - std::string("/MacOS").size());
    return contents + "/Resources/" + name + ".rsrc";
}

} // namespace

// Declared with its thread in ResourceState.h.
ManagerState& State()
{
    // Never destroyed: handles and files may still be used by other static destructors.
    static auto* state = new ManagerState;
    return *state;
}

// The public calls run this before they touch the chain, so the application's file goes in ahead
// of the files the program opens itself and is the last one a chain-wide lookup reaches.
void EnsureApplicationResourceFile()
{
    if (State().applicationFileTried)
        return;
    // Set before the file is opened, because preloading in OpenResourceFork goes through
    // Get1Resource, which calls this function again. Set afterwards, that inner call would start a
    // second attempt. It also means that a failed attempt is not repeated.
    State().applicationFileTried = true;
    std::string const path = ApplicationResourceFilePath();
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    FSRef ref;
    if (FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr) != noErr)
        return;
    // A program whose own resource file cannot be read runs without one.
    SInt16 refNum = -1;
    static_cast<void>(OpenResourceFork(&ref, std::u16string(), fsRdPerm, refNum));
}

// Opens the fork, copies its contents into a new ResourceFile at the end of the chain and makes
// that file current. The error is returned, not recorded; FSOpenResFile and FSOpenResourceFile
// pass it to SetResError, which also replaces whatever preloading left there. On failure refNum
// stays kResFileNotOpened and the chain and the current file are unchanged.
OSErr OpenResourceFork(FSRef const* ref, std::u16string const& forkName, SInt8 permission, SInt16& refNum)
{
    refNum = kResFileNotOpened;
    if (ref == nullptr)
        return paramErr;
    ManagerState& state = State();
    for (auto const& file : state.chain) {
        // A fork that is already open is not opened twice: its existing number is returned and it
        // becomes current. The requested permission plays no part here, so a file first opened for
        // reading stays read-only.
        if (file->forkName == forkName && FSCompareFSRefs(&file->ref, ref) == noErr) {
            refNum = file->refNum;
            state.current = refNum;
            return noErr;
        }
    }

    bool writable = permission != fsRdPerm;
    auto const* name = reinterpret_cast<UniChar const*>(forkName.data());
    FSIORefNum fork = 0;
    OSErr err = FSOpenFork(ref, UniCharCount(forkName.size()), name, writable ? fsRdWrPerm : fsRdPerm, &fork);
    // fsCurPerm takes whatever access is available: read and write first, then reading alone.
    // Other permissions that ask for writing fail here instead of falling back.
    if (err != noErr && permission == fsCurPerm) {
        writable = false;
        err = FSOpenFork(ref, UniCharCount(forkName.size()), name, fsRdPerm, &fork);
    }
    if (err != noErr)
        return err == errFSForkNotFound ? OSErr(eofErr) : err;

    std::vector<uint8_t> bytes;
    ForkContents contents;
    err = ReadWholeFork(fork, bytes);
    // An empty fork opened for writing skips the parser and leaves contents at its defaults, with
    // no types and no entries. Opened for reading it is parsed and gives eofErr.
    if (err == noErr && !(bytes.empty() && writable))
        err = ParseResourceFork(bytes.data(), bytes.size(), contents);
    // A number is taken only once the fork has been read and parsed, so a failed open uses none
    // up.
    SInt16 const newRefNum = err == noErr ? NewRefNum(state) : SInt16(-1);
    if (err == noErr && newRefNum < 0)
        err = tmfoErr;
    if (err != noErr) {
        // Nothing was read from the fork, so closing it has nothing to lose; the open's error is
        // the one to report.
        static_cast<void>(FSCloseFork(fork));
        return err;
    }

    auto file = std::make_unique<ResourceFile>();
    file->refNum = newRefNum;
    file->fork = fork;
    file->writable = writable;
    // Whether the map has changed is kept in the mapChanged field, not in this word. A bit left
    // over in the fork must not make a freshly opened file look changed.
    file->attributes = UInt16(contents.fileAttributes & ~mapChanged);
    file->ref = *ref;
    file->forkName = forkName;
    file->types = contents.types;
    // An empty fork opened for writing becomes a resource file when its map first changes.
    for (ForkEntry& entry : contents.entries) {
        auto resource = std::make_unique<Resource>();
        // The back pointer stays good when the file is moved into the chain below, since only the
        // owning pointer moves, not the ResourceFile.
        resource->file = file.get();
        resource->type = entry.type;
        resource->id = entry.id;
        resource->hasName = entry.hasName;
        resource->name = std::move(entry.name);
        // Nothing differs from the fork yet. A leftover resChanged would make ReleaseResource and
        // DetachResource refuse the handle.
        resource->attributes = UInt8(entry.attributes & ~resChanged);
        // The resource keeps its own copy, because the buffer with the whole fork is gone when
        // this function returns.
        resource->disk.assign(bytes.begin() + std::ptrdiff_t(entry.dataOffset),
                              bytes.begin() + std::ptrdiff_t(entry.dataOffset + entry.dataLength));
        file->resources.push_back(std::move(resource));
    }
    if (writable)
        FlushAtExit();

    ResourceFile* opened = file.get();
    state.chain.push_back(std::move(file));
    state.current = newRefNum;
    refNum = newRefNum;

    // This has to follow the change of current file, since Get1Resource looks only there. Its
    // result is ignored: a resource that cannot be preloaded does not fail the open, and a later
    // lookup tries again.
    if (state.resLoad) {
        for (auto& resource : opened->resources) {
            if (resource->attributes & resPreload)
                Get1Resource(resource->type, resource->id);
        }
    }
    return noErr;
}

// Rebuilds the whole fork from memory instead of patching it: changed handles are copied into the
// disk bytes, then everything is serialized and written from the start. mapChanged is cleared only
// after the flush succeeds, so after a failure the next update, close or exit tries again.
OSErr WriteResourceFile(ResourceFile& file)
{
    if (!file.writable)
        return wrPermErr;
    // The fork is left as it is and the call counts as a success; mapChanged stays set.
    if (file.attributes & mapReadOnly)
        return noErr;
    for (auto& resource : file.resources) {
        // For a resource that was never loaded, or not marked as changed, the disk bytes already
        // are the contents to write.
        if ((resource->attributes & resChanged) && resource->handle && resource->loaded) {
            Size size = GetHandleSize(resource->handle);
            resource->disk.assign(*resource->handle, *resource->handle + size);
        }
        // Dropping the flag before the write loses nothing: the new bytes are in disk by now, and
        // a retry serializes from there.
        resource->attributes = UInt8(resource->attributes & ~resChanged);
    }
    std::vector<ForkWriteEntry> entries;
    // Going by type keeps the order of file.types in the fork, as the serializer groups by first
    // appearance. Indexes given to Get1IndType then mean the same after reopening.
    for (ResType type : file.types) {
        for (auto const& resource : file.resources) {
            if (resource->type != type)
                continue;
            ForkWriteEntry entry;
            entry.type = resource->type;
            entry.id = resource->id;
            entry.hasName = resource->hasName;
            entry.name = resource->name;
            entry.attributes = resource->attributes;
            // Only a pointer is passed, so disk must not be changed until SerializeResourceFork is
            // done.
            entry.data = resource->disk.data();
            entry.dataLength = resource->disk.size();
            entries.push_back(std::move(entry));
        }
    }
    std::vector<uint8_t> bytes;
    OSErr err = SerializeResourceFork(entries, UInt16(file.attributes & ~mapChanged), bytes);
    if (err != noErr)
        return err;
    ByteCount actual = 0;
    err = FSWriteFork(file.fork, fsFromStart, 0, ByteCount(bytes.size()), bytes.data(), &actual);
    // The write alone does not shorten a fork: if 5000 bytes become 3000, the last 2000 would stay
    // behind the new map. Cutting after writing means that a failed write has not also cut the
    // fork.
    if (err == noErr)
        err = FSSetForkSize(file.fork, fsFromStart, SInt64(bytes.size()));
    if (err == noErr)
        err = FSFlushFork(file.fork);
    if (err == noErr)
        file.mapChanged = false;
    return err;
}

} // namespace platform::resources

using namespace platform::resources;

namespace {

ResourceFile* FindFile(SInt16 refNum)
{
    for (auto& file : State().chain) {
        if (file->refNum == refNum)
            return file.get();
    }
    return nullptr;
}

std::u16string ResourceForkName()
{
    HFSUniStr255 name;
    // It fails only without a record to fill.
    static_cast<void>(FSGetResourceForkName(&name));
    return std::u16string(reinterpret_cast<char16_t const*>(name.unicode), name.length);
}

// A null pointer and a zero length both give the empty name, so the string constructor is never
// handed null.
std::u16string ForkName(UniCharCount length, UniChar const* name)
{
    if (name == nullptr || length == 0)
        return {};
    return std::u16string(reinterpret_cast<char16_t const*>(name), length);
}

// Writes a map without resources, which lets the fork be opened for reading straight away; a fork
// of zero bytes would give eofErr. A fork that already has contents is refused with dupFNErr and
// not overwritten.
[[nodiscard]] OSErr WriteEmptyMap(FSRef const* ref, std::u16string const& forkName)
{
    FSIORefNum fork = 0;
    OSErr err = FSOpenFork(ref, UniCharCount(forkName.size()), reinterpret_cast<UniChar const*>(forkName.data()),
                           fsRdWrPerm, &fork);
    if (err != noErr)
        return err;
    SInt64 size = 0;
    err = FSGetForkSize(fork, &size);
    if (err == noErr && size != 0)
        err = dupFNErr; // the fork already holds something
    std::vector<uint8_t> bytes;
    if (err == noErr)
        err = SerializeResourceFork({}, 0, bytes);
    ByteCount actual = 0;
    if (err == noErr)
        err = FSWriteFork(fork, fsFromStart, 0, ByteCount(bytes.size()), bytes.data(), &actual);
    OSErr closeErr = FSCloseFork(fork);
    // The fork is closed even after a failure, and the earlier error wins over the one from
    // closing.
    return err != noErr ? err : closeErr;
}

} // namespace

ResFileRefNum FSOpenResFile(FSRef const* ref, SInt8 permission)
{
    EnsureApplicationResourceFile();
    SInt16 refNum = kResFileNotOpened;
    SetResError(OpenResourceFork(ref, ResourceForkName(), permission, refNum));
    return refNum;
}

OSErr FSOpenResourceFile(FSRef const* ref, UniCharCount forkNameLength, UniChar const* forkName, SInt8 permissions,
                         ResFileRefNum* refNum)
{
    EnsureApplicationResourceFile();
    SInt16 opened = kResFileNotOpened;
    OSErr err = SetResError(OpenResourceFork(ref, ForkName(forkNameLength, forkName), permissions, opened));
    if (refNum)
        *refNum = opened;
    return err;
}

OSErr FSCreateResourceFile(FSRef const* parentRef, UniCharCount nameLength, UniChar const* name,
                           FSCatalogInfoBitmap whichInfo, FSCatalogInfo const* catalogInfo,
                           UniCharCount forkNameLength, UniChar const* forkName, FSRef* newRef, FSSpec* newSpec)
{
    EnsureApplicationResourceFile();
    FSRef created;
    OSErr err = FSCreateFileUnicode(parentRef, nameLength, name, whichInfo, catalogInfo, &created, newSpec);
    if (err == noErr)
        err = WriteEmptyMap(&created, ForkName(forkNameLength, forkName));
    // The caller's FSRef is filled only when both the file and its empty map were made.
    if (err == noErr && newRef)
        *newRef = created;
    return SetResError(err);
}

void FSCreateResFile(FSRef const* parentRef, UniCharCount nameLength, UniChar const* name,
                     FSCatalogInfoBitmap whichInfo, FSCatalogInfo const* catalogInfo, FSRef* newRef, FSSpec* newSpec)
{
    std::u16string const fork = ResourceForkName();
    // The result is ResError too, which is where callers of this older call look.
    static_cast<void>(FSCreateResourceFile(parentRef, nameLength, name, whichInfo, catalogInfo,
                                           UniCharCount(fork.size()), reinterpret_cast<UniChar const*>(fork.data()),
                                           newRef, newSpec));
}

OSErr FSCreateResourceFork(FSRef const* ref, UniCharCount forkNameLength, UniChar const* forkName, UInt32)
{
    EnsureApplicationResourceFile();
    if (ref == nullptr)
        return SetResError(paramErr);
    return SetResError(WriteEmptyMap(ref, ForkName(forkNameLength, forkName)));
}

// Writes pending changes, disposes of the file's resource handles, closes the fork and takes the
// file off the chain. Handles obtained from this file are invalid afterwards, unless
// DetachResource released them from it first.
void CloseResFile(ResFileRefNum refNum)
{
    EnsureApplicationResourceFile();
    ManagerState& state = State();
    if (refNum == kSystemResFile) {
        SetResError(noErr);
        return;
    }
    size_t index = 0;
    while (index < state.chain.size() && state.chain[index]->refNum != refNum)
        ++index;
    if (index == state.chain.size()) {
        SetResError(resFNotFound);
        return;
    }
    ResourceFile& file = *state.chain[index];
    OSErr err = noErr;
    // The write comes before the handles are disposed of, because WriteResourceFile copies changed
    // data out of them.
    if (file.writable && file.mapChanged)
        err = WriteResourceFile(file);
    for (auto& resource : file.resources) {
        if (!resource->handle)
            continue;
        // The entry goes whether or not the handle is still alive; otherwise the table would point
        // to a Resource that is destroyed below.
        state.handles.erase(resource->handle);
        // A handle the program disposed of itself must not be disposed of again, and its address
        // may now belong to an ordinary block. Being alive and still carrying the resource flag is
        // what tells them apart.
        if (platform::memory::IsLiveHandle(resource->handle) && (HGetState(resource->handle) & kHandleIsResourceMask)) {
            platform::memory::SetHandleResourceFlag(resource->handle, false);
            DisposeHandle(resource->handle);
        }
    }
    OSErr closeErr = FSCloseFork(file.fork);
    // The file opened just before takes over: with 3, 5 and 8 open and 5 current, closing 5 makes
    // 3 current. Closing the oldest leaves kSystemResFile, and closing a file that is not current
    // changes nothing here.
    if (state.current == refNum)
        state.current = index > 0 ? state.chain[index - 1]->refNum : SInt16(kSystemResFile);
    // This destroys the ResourceFile, so the reference file must not be used after it.
    state.chain.erase(state.chain.begin() + std::ptrdiff_t(index));
    SetResError(err != noErr ? err : closeErr);
}

void UpdateResFile(ResFileRefNum refNum)
{
    EnsureApplicationResourceFile();
    if (refNum == kSystemResFile) {
        SetResError(noErr);
        return;
    }
    ResourceFile* file = FindFile(refNum);
    if (!file) {
        SetResError(resFNotFound);
        return;
    }
    // A file without changes, or one opened read-only, is a success with nothing written.
    SetResError(file->writable && file->mapChanged ? WriteResourceFile(*file) : OSErr(noErr));
}

ResFileAttributes GetResFileAttrs(ResFileRefNum refNum)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = FindFile(refNum);
    if (!file) {
        SetResError(refNum == kSystemResFile ? OSErr(noErr) : OSErr(resFNotFound));
        return 0;
    }
    SetResError(noErr);
    // The mapChanged bit is put together from the field here, as the stored word never holds it.
    return ResFileAttributes(file->attributes | (file->mapChanged ? mapChanged : 0));
}

void SetResFileAttrs(ResFileRefNum refNum, ResFileAttributes attrs)
{
    EnsureApplicationResourceFile();
    ResourceFile* file = FindFile(refNum);
    if (!file) {
        SetResError(refNum == kSystemResFile ? OSErr(noErr) : OSErr(resFNotFound));
        return;
    }
    // The bit is stripped and handled below. Passing attributes without it does not cancel changes
    // that are still to be written.
    file->attributes = UInt16(UInt8(attrs) & ~mapChanged);
    if ((attrs & mapChanged) && file->writable)
        file->mapChanged = true;
    SetResError(noErr);
}

ResFileRefNum CurResFile(void)
{
    EnsureApplicationResourceFile();
    SetResError(noErr);
    return State().current;
}

void UseResFile(ResFileRefNum refNum)
{
    EnsureApplicationResourceFile();
    // kSystemResFile is accepted although the chain has no such file; lookups then find nothing
    // until another file is made current.
    if (refNum != kSystemResFile && !FindFile(refNum)) {
        SetResError(resFNotFound);
        return;
    }
    State().current = refNum;
    SetResError(noErr);
}

void SetResLoad(Boolean load)
{
    EnsureApplicationResourceFile();
    // Read by HandleFor and by preloading. While it is off, lookups hand out empty handles, which
    // LoadResource can fill later.
    State().resLoad = load != 0;
    SetResError(noErr);
}
