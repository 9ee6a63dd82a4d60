/*
 * Ties Memory Manager handles to scopes: constructors allocate, adopt or lock, and destructors
 * dispose or restore the saved state.
 */
#include "framework/system/StLockHandle.h"
#include "framework/system/StTempHandle.h"
#include "framework/core/UErrors.h"

#include <carbon/MacMemory.h>

#include <cstring>

char** CreateHandle(void const* data, long size)
{
    Handle h = NewHandle(size);
    UErrors::ThrowIfNilMem(h);
    // With size 0 data is not read and may be null.
    if (size > 0)
        std::memcpy(*h, data, static_cast<size_t>(size));
    return h;
}

StTempHandle::StTempHandle(long size, unsigned char clear) : mHandle(clear ? NewHandleClear(size) : NewHandle(size))
{
    UErrors::ThrowIfNilMem(mHandle);
}

StTempHandle::~StTempHandle()
{
    if (mHandle && !(HGetState(mHandle) & kHandleIsResourceMask))
        DisposeHandle(mHandle);
}

char** StTempHandle::Detach()
{
    char** handle = mHandle;
    mHandle = nullptr;
    return handle;
}

StLockHandle::StLockHandle(char** handle) : mHandle(handle), mPointer(nullptr), mState(HGetState(handle))
{
    HLockHi(mHandle);
    // The pointer is read only after HLockHi, which may move the block before locking it.
    mPointer = mHandle ? *mHandle : nullptr;
}

StLockHandle::~StLockHandle()
{
    HSetState(mHandle, mState);
}
