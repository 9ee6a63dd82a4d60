#pragma once
// The Memory Manager's handles as the platform's own code uses them: one table lookup gives the
// bytes and the size together, where the public calls would take one lookup each. The lookup
// is inline, since every descriptor call makes one or two.
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"
#include "memory/AddressTable.h"

namespace platform::memory {

namespace detail {

// Bytes a block may have inside its record: an empty descriptor list with room for a small
// record fits.
constexpr Size kInlineBytes = 128;

// A handle's block record, with the bytes of a small block inside it (MemoryManager.cpp).
struct HandleBlock {
    char* master; // must stay first: the handle is &master
    Size size;
    SInt8 state;
    bool live;             // false while the record waits on the free list
    HandleBlock* nextFree; // while on the free list
    alignas(16) char bytes[kInlineBytes];

    bool Inline() const { return master == bytes; }
};

struct MemoryState {
    OSErr error = noErr; // MemError: the last call's result
    // The handles' records, keyed by the handle (the address of the block's master pointer),
    // and the live pointers with their sizes. A record on the free list keeps its entry, marked
    // not live, so that disposing of a handle and making the next one changes no table.
    AddressTable<HandleBlock*> liveHandles;
    AddressTable<Size> livePointers;
    // Records of disposed blocks; their bytes are poisoned for AddressSanitizer while they
    // wait, so that reading through a stale master pointer is still caught.
    HandleBlock* freeRecords = nullptr;
    unsigned freeRecordCount = 0;
};

// The Memory Manager's state, of the platform's thread only (docs/platform.md, "Threads").
extern MemoryState gMemory;

} // namespace detail

struct HandleBytes {
    char* data = nullptr;
    Size size = 0;
};

// The bytes of a live handle; nilHandleErr for a null, stale or foreign handle. The memory
// error is left as it is. The bytes stay valid until the handle is resized or disposed of.
[[nodiscard]] inline OSErr LookUpHandle(Handle h, HandleBytes& bytes)
{
    detail::HandleBlock** found = detail::gMemory.liveHandles.Find(h);
    if (found == nullptr || !(*found)->live)
        return nilHandleErr;
    bytes.data = (*found)->master;
    bytes.size = (*found)->size;
    return noErr;
}

// Whether h is a live handle made by this Memory Manager; the memory error is left as it is.
inline bool IsLiveHandle(Handle h)
{
    detail::HandleBlock** found = detail::gMemory.liveHandles.Find(h);
    return found != nullptr && (*found)->live;
}

// Marks or unmarks a live handle as a resource handle (kHandleIsResourceMask): the Resource
// Manager's, which owns the handles it hands out.
void SetHandleResourceFlag(Handle h, bool isResource);

// DisposeHandle for a live handle; nilHandleErr, and the memory error left as it is, for
// anything else.
[[nodiscard]] OSErr DisposeLiveHandle(Handle h);

// SetHandleSize, answering its memory error.
[[nodiscard]] OSErr ResizeHandle(Handle h, Size newSize);

// Gives to the block that from holds, with its size, and disposes of from and of to's old
// block: the bytes change owner without a copy, and to stays the same handle. Only for blocks
// of their own (not inside their record) that are neither locked nor resources;
// memLockedErr, and nothing changed, otherwise; nilHandleErr when either is not a live handle.
[[nodiscard]] OSErr TakeBlock(Handle to, Handle from);
// Whether TakeBlock(to, from) would succeed.
[[nodiscard]] bool CanTakeBlock(Handle to, Handle from);

} // namespace platform::memory
