// Memory Manager over malloc. A handle is the address of a master pointer inside a block
// record that also holds the size and the state byte; live handles and pointers are kept in
// tables so that a stale or foreign handle gives nilHandleErr instead of undefined behaviour.
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace {

struct HandleBlock {
    char* master; // must stay first: the handle is &master
    Size size;
    SInt8 state;
};

std::mutex gMutex;
OSErr gMemError = noErr;

std::unordered_set<HandleBlock*>& LiveHandles()
{
    static auto* handles = new std::unordered_set<HandleBlock*>;
    return *handles;
}

std::unordered_map<void*, Size>& LivePointers()
{
    static auto* pointers = new std::unordered_map<void*, Size>;
    return *pointers;
}

HandleBlock* BlockOf(Handle h)
{
    return reinterpret_cast<HandleBlock*>(h);
}

// Looks up a live handle; sets the memory error and returns null for anything else.
HandleBlock* Live(Handle h)
{
    if (h == nullptr || LiveHandles().count(BlockOf(h)) == 0) {
        gMemError = nilHandleErr;
        return nullptr;
    }
    return BlockOf(h);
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
    std::lock_guard<std::mutex> lock(gMutex);
    if (byteCount < 0) {
        gMemError = paramErr;
        return nullptr;
    }
    char* bytes = Allocate(byteCount, clear);
    auto* block = bytes ? new (std::nothrow) HandleBlock{bytes, byteCount, 0} : nullptr;
    if (!block) {
        std::free(bytes);
        gMemError = memFullErr;
        return nullptr;
    }
    LiveHandles().insert(block);
    gMemError = noErr;
    return &block->master;
}

Ptr MakePtr(Size byteCount, bool clear)
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (byteCount < 0) {
        gMemError = paramErr;
        return nullptr;
    }
    char* bytes = Allocate(byteCount, clear);
    if (!bytes) {
        gMemError = memFullErr;
        return nullptr;
    }
    LivePointers()[bytes] = byteCount;
    gMemError = noErr;
    return bytes;
}

} // namespace

OSErr MemError(void)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return gMemError;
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
    std::lock_guard<std::mutex> lock(gMutex);
    if (p == nullptr) {
        gMemError = noErr;
        return;
    }
    auto it = LivePointers().find(p);
    if (it == LivePointers().end()) {
        gMemError = memWZErr;
        return;
    }
    LivePointers().erase(it);
    std::free(p);
    gMemError = noErr;
}

Size GetPtrSize(Ptr p)
{
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = LivePointers().find(p);
    if (it == LivePointers().end()) {
        gMemError = memWZErr;
        return 0;
    }
    gMemError = noErr;
    return it->second;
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
    std::lock_guard<std::mutex> lock(gMutex);
    if (h == nullptr) {
        gMemError = noErr;
        return;
    }
    HandleBlock* block = Live(h);
    if (!block)
        return;
    LiveHandles().erase(block);
    std::free(block->master);
    delete block;
    gMemError = noErr;
}

Size GetHandleSize(Handle h)
{
    std::lock_guard<std::mutex> lock(gMutex);
    HandleBlock* block = Live(h);
    if (!block)
        return 0;
    gMemError = noErr;
    return block->size;
}

void SetHandleSize(Handle h, Size newSize)
{
    std::lock_guard<std::mutex> lock(gMutex);
    HandleBlock* block = Live(h);
    if (!block)
        return;
    if (newSize < 0) {
        gMemError = paramErr;
        return;
    }
    if (newSize <= block->size) {
        // Shrinking never moves the block.
        block->size = newSize;
        gMemError = noErr;
        return;
    }
    if (block->state & kHandleLockedMask) {
        // A locked block cannot move, and growing it in place is not possible here.
        gMemError = memLockedErr;
        return;
    }
    char* grown = static_cast<char*>(std::realloc(block->master, static_cast<size_t>(newSize)));
    if (!grown) {
        gMemError = memFullErr;
        return;
    }
    block->master = grown;
    block->size = newSize;
    gMemError = noErr;
}

SInt8 HGetState(Handle h)
{
    std::lock_guard<std::mutex> lock(gMutex);
    HandleBlock* block = Live(h);
    if (!block)
        return 0;
    gMemError = noErr;
    return block->state;
}

void HSetState(Handle h, SInt8 flags)
{
    std::lock_guard<std::mutex> lock(gMutex);
    HandleBlock* block = Live(h);
    if (!block)
        return;
    block->state = static_cast<SInt8>(flags & (kHandleLockedMask | kHandlePurgeableMask | kHandleIsResourceMask));
    gMemError = noErr;
}

namespace {
void ChangeState(Handle h, SInt8 set, SInt8 clear)
{
    std::lock_guard<std::mutex> lock(gMutex);
    HandleBlock* block = Live(h);
    if (!block)
        return;
    block->state = static_cast<SInt8>((block->state | set) & ~clear);
    gMemError = noErr;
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

void PlatformSetHandleResourceFlag(Handle h, Boolean isResource)
{
    if (isResource)
        ChangeState(h, kHandleIsResourceMask, 0);
    else
        ChangeState(h, 0, kHandleIsResourceMask);
}

Boolean PlatformIsValidHandle(Handle h)
{
    std::lock_guard<std::mutex> lock(gMutex);
    return h != nullptr && LiveHandles().count(BlockOf(h)) != 0;
}

OSErr PtrToHand(void const* srcPtr, Handle* dstHndl, long size)
{
    if (dstHndl == nullptr || size < 0 || (srcPtr == nullptr && size > 0)) {
        std::lock_guard<std::mutex> lock(gMutex);
        gMemError = paramErr;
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
    if (theHndl == nullptr || !PlatformIsValidHandle(*theHndl)) {
        std::lock_guard<std::mutex> lock(gMutex);
        gMemError = nilHandleErr;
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
        std::lock_guard<std::mutex> lock(gMutex);
        gMemError = paramErr;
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
