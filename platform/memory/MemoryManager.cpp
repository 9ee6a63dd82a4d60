// Memory Manager over malloc. A handle is the address of a master pointer inside a block
// record that also holds the size and the state byte; live handles and pointers are kept in
// tables so that a stale or foreign handle gives nilHandleErr instead of undefined behaviour.
// The tables and the memory error are process-wide state without a lock (docs/platform.md, "Threads").
//
// Small blocks live inside their record, so that making a handle of a few dozen bytes (a
// descriptor, a record of a menu item) is one allocation, and disposed records are kept on a
// short free list for the next handle: building a menu makes and disposes of thousands of
// them in turn. A block that outgrows its record moves to a block of its own.
#include "memory/HandleAccess.h"

#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace platform::memory::detail {

// Constant-initialized and without a destructor, unlike the other modules' state built on
// first use: it is there before any static constructor makes a handle and after the last
// static destructor disposes of one, and each call pays no first-use check.
MemoryState gMemory;
static_assert(std::is_trivially_destructible_v<MemoryState>, "the Memory Manager's state outlives static destructors");

} // namespace platform::memory::detail

namespace {

using platform::memory::detail::gMemory;
using platform::memory::detail::HandleBlock;
using platform::memory::detail::kInlineBytes;
using platform::memory::detail::MemoryState;

// Disposed records kept for reuse; beyond this many they go back to malloc.
constexpr unsigned kMaxFreeRecords = 256;

// The platform's thread only (docs/platform.md, "Threads").
MemoryState& State()
{
    return gMemory;
}

HandleBlock* Find(Handle h)
{
    HandleBlock** found = State().liveHandles.Find(h);
    return found != nullptr && (*found)->live ? *found : nullptr;
}

// Looks up a live handle; sets the memory error and returns null for anything else.
HandleBlock* Live(Handle h)
{
    HandleBlock* block = Find(h);
    if (block == nullptr)
        State().error = nilHandleErr;
    return block;
}

// A record for a new handle, with its entry in the table: one from the free list, or a new one.
HandleBlock* NewRecord()
{
    HandleBlock* block = State().freeRecords;
    if (block != nullptr) {
        ASAN_UNPOISON_MEMORY_REGION(block->bytes, sizeof block->bytes);
        State().freeRecords = block->nextFree;
        --State().freeRecordCount;
        return block;
    }
    block = new (std::nothrow) HandleBlock;
    if (block == nullptr)
        return nullptr;
    block->live = false;
    if (!State().liveHandles.Insert(&block->master, block)) {
        delete block;
        return nullptr;
    }
    return block;
}

// The record of a handle that is no more goes on the free list, its entry kept in the table,
// or away with its entry when the list is full.
void ReleaseRecord(HandleBlock* block)
{
    block->live = false;
    if (State().freeRecordCount >= kMaxFreeRecords) {
        State().liveHandles.Erase(&block->master);
        delete block;
        return;
    }
    block->nextFree = State().freeRecords;
    State().freeRecords = block;
    ++State().freeRecordCount;
    ASAN_POISON_MEMORY_REGION(block->bytes, sizeof block->bytes);
}

// DisposeHandle of a live block.
void Dispose(HandleBlock* block)
{
    if (!block->Inline())
        std::free(block->master);
    ReleaseRecord(block);
    State().error = noErr;
}

// SetHandleSize of a live block.
void Resize(HandleBlock* block, Size newSize)
{
    if (newSize < 0) {
        State().error = paramErr;
        return;
    }
    if (newSize <= block->size) {
        // Shrinking never moves the block.
        block->size = newSize;
        State().error = noErr;
        return;
    }
    if (block->state & kHandleLockedMask) {
        // A locked block cannot move, and growing it in place is not possible here.
        State().error = memLockedErr;
        return;
    }
    char* grown;
    if (!block->Inline()) {
        grown = static_cast<char*>(std::realloc(block->master, static_cast<size_t>(newSize)));
    } else if (newSize <= kInlineBytes) {
        grown = block->master;
    } else {
        grown = static_cast<char*>(std::malloc(static_cast<size_t>(newSize)));
        if (grown)
            std::memcpy(grown, block->master, static_cast<size_t>(block->size));
    }
    if (!grown) {
        State().error = memFullErr;
        return;
    }
    block->master = grown;
    block->size = newSize;
    State().error = noErr;
}

// Bytes are never allocated with size 0 so that an empty block still has a distinct address.
char* Allocate(Size size, bool clear)
{
    if (size < 0)
        return nullptr;
    size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
    return static_cast<char*>(clear ? std::calloc(1, bytes) : std::malloc(bytes));
}

Handle MakeHandle(Size byteCount, bool clear)
{
    if (byteCount < 0) {
        State().error = paramErr;
        return nullptr;
    }
    HandleBlock* block = NewRecord();
    if (block == nullptr) {
        State().error = memFullErr;
        return nullptr;
    }
    block->master = block->bytes;
    if (byteCount > kInlineBytes)
        block->master = Allocate(byteCount, clear);
    else if (clear)
        std::memset(block->bytes, 0, static_cast<size_t>(byteCount));
    if (block->master == nullptr) {
        block->master = block->bytes;
        ReleaseRecord(block);
        State().error = memFullErr;
        return nullptr;
    }
    block->size = byteCount;
    block->state = 0;
    block->live = true;
    State().error = noErr;
    return &block->master;
}

Ptr MakePtr(Size byteCount, bool clear)
{
    if (byteCount < 0) {
        State().error = paramErr;
        return nullptr;
    }
    char* bytes = Allocate(byteCount, clear);
    if (!bytes) {
        State().error = memFullErr;
        return nullptr;
    }
    if (!State().livePointers.Insert(bytes, byteCount)) {
        std::free(bytes);
        State().error = memFullErr;
        return nullptr;
    }
    State().error = noErr;
    return bytes;
}

} // namespace

OSErr MemError(void)
{
    return State().error;
}

Ptr NewPtr(Size byteCount)
{
    return MakePtr(byteCount, false);
}

Ptr NewPtrClear(Size byteCount)
{
    return MakePtr(byteCount, true);
}

void DisposePtr(Ptr p)
{
    if (p == nullptr) {
        State().error = noErr;
        return;
    }
    Size size = 0;
    if (!State().livePointers.Remove(p, size)) {
        State().error = memWZErr;
        return;
    }
    std::free(p);
    State().error = noErr;
}

Size GetPtrSize(Ptr p)
{
    Size* size = State().livePointers.Find(p);
    if (size == nullptr) {
        State().error = memWZErr;
        return 0;
    }
    State().error = noErr;
    return *size;
}

Handle NewHandle(Size byteCount)
{
    return MakeHandle(byteCount, false);
}

Handle NewHandleClear(Size byteCount)
{
    return MakeHandle(byteCount, true);
}

void DisposeHandle(Handle h)
{
    if (h == nullptr) {
        State().error = noErr;
        return;
    }
    if (HandleBlock* block = Find(h))
        Dispose(block);
    else
        State().error = nilHandleErr;
}

Size GetHandleSize(Handle h)
{
    HandleBlock* block = Live(h);
    if (!block)
        return 0;
    State().error = noErr;
    return block->size;
}

void SetHandleSize(Handle h, Size newSize)
{
    if (HandleBlock* block = Live(h))
        Resize(block, newSize);
}

SInt8 HGetState(Handle h)
{
    HandleBlock* block = Live(h);
    if (!block)
        return 0;
    State().error = noErr;
    return block->state;
}

void HSetState(Handle h, SInt8 flags)
{
    HandleBlock* block = Live(h);
    if (!block)
        return;
    block->state = static_cast<SInt8>(flags & (kHandleLockedMask | kHandlePurgeableMask | kHandleIsResourceMask));
    State().error = noErr;
}

namespace {
void ChangeState(Handle h, SInt8 set, SInt8 clear)
{
    HandleBlock* block = Live(h);
    if (!block)
        return;
    block->state = static_cast<SInt8>((block->state | set) & ~clear);
    State().error = noErr;
}
} // namespace

void HLock(Handle h)
{
    ChangeState(h, kHandleLockedMask, 0);
}

void HUnlock(Handle h)
{
    ChangeState(h, 0, kHandleLockedMask);
}

void HLockHi(Handle h)
{
    // There is no heap compaction here, so moving high is the same as locking.
    ChangeState(h, kHandleLockedMask, 0);
}

void HPurge(Handle h)
{
    ChangeState(h, kHandlePurgeableMask, 0);
}

void HNoPurge(Handle h)
{
    ChangeState(h, 0, kHandlePurgeableMask);
}

namespace platform::memory {

void SetHandleResourceFlag(Handle h, bool isResource)
{
    if (isResource)
        ChangeState(h, kHandleIsResourceMask, 0);
    else
        ChangeState(h, 0, kHandleIsResourceMask);
}

OSErr DisposeLiveHandle(Handle h)
{
    HandleBlock* block = Find(h);
    if (block == nullptr)
        return nilHandleErr;
    Dispose(block);
    return noErr;
}

OSErr ResizeHandle(Handle h, Size newSize)
{
    if (HandleBlock* block = Live(h))
        Resize(block, newSize);
    return State().error;
}

namespace {
OSErr CheckTake(HandleBlock const* receiver, HandleBlock const* giver)
{
    if (receiver == nullptr || giver == nullptr || receiver == giver)
        return nilHandleErr;
    SInt8 const held = SInt8(kHandleLockedMask | kHandleIsResourceMask);
    if (giver->Inline() || (receiver->state & held) || (giver->state & held))
        return memLockedErr;
    return noErr;
}
} // namespace

bool CanTakeBlock(Handle to, Handle from)
{
    return CheckTake(Find(to), Find(from)) == noErr;
}

OSErr TakeBlock(Handle to, Handle from)
{
    HandleBlock* receiver = Find(to);
    HandleBlock* giver = Find(from);
    if (OSErr err = CheckTake(receiver, giver))
        return err;
    if (!receiver->Inline())
        std::free(receiver->master);
    receiver->master = giver->master;
    receiver->size = giver->size;
    giver->master = giver->bytes;
    ReleaseRecord(giver);
    return noErr;
}

} // namespace platform::memory

OSErr PtrToHand(void const* srcPtr, Handle* dstHndl, long size)
{
    if (dstHndl == nullptr || size < 0 || (srcPtr == nullptr && size > 0)) {
        State().error = paramErr;
        return paramErr;
    }
    Handle h = NewHandle(size);
    if (!h) {
        *dstHndl = nullptr;
        return MemError();
    }
    if (size > 0)
        std::memcpy(*h, srcPtr, static_cast<size_t>(size));
    *dstHndl = h;
    return noErr;
}

OSErr HandToHand(Handle* theHndl)
{
    if (theHndl == nullptr || Find(*theHndl) == nullptr) {
        State().error = nilHandleErr;
        return nilHandleErr;
    }
    Handle source = *theHndl;
    Size size = GetHandleSize(source);
    Handle copy = nullptr;
    OSErr err = PtrToHand(*source, &copy, size);
    if (err == noErr)
        *theHndl = copy;
    return err;
}

OSErr PtrAndHand(void const* ptr1, Handle hand2, long size)
{
    if (size < 0 || (ptr1 == nullptr && size > 0)) {
        State().error = paramErr;
        return paramErr;
    }
    Size old = GetHandleSize(hand2);
    OSErr err = MemError();
    if (err != noErr)
        return err;
    SetHandleSize(hand2, old + size);
    err = MemError();
    if (err != noErr)
        return err;
    if (size > 0)
        std::memmove(*hand2 + old, ptr1, static_cast<size_t>(size));
    return noErr;
}

void BlockMove(void const* srcPtr, void* destPtr, Size byteCount)
{
    if (byteCount > 0)
        std::memmove(destPtr, srcPtr, static_cast<size_t>(byteCount));
}

void BlockMoveData(void const* srcPtr, void* destPtr, Size byteCount)
{
    BlockMove(srcPtr, destPtr, byteCount);
}
