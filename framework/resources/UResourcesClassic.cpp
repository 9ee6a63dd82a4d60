// Classic resources of the current resource file, copied out into plain memory.
#include "framework/resources/UResources.h"

#include <carbon/MacMemory.h>
#include <carbon/Resources.h>

#include <cstdlib>
#include <cstring>

namespace {

// Consumes the handle: the lock releases the resource on return, and the caller keeps only the
// copy.
void* CopyOut(char** handle, long& size)
{
    size = 0;
    if (handle == nullptr)
        return nullptr;
    StLockResource lock(handle);
    // Measured after the lock is made, because its constructor loads a resource that is not yet in
    // memory.
    long const length = long(GetHandleSize(handle));
    void* block = std::malloc(size_t(length));
    if (block != nullptr) {
        if (length > 0)
            std::memcpy(block, lock.Get(), size_t(length));
        // Set only once the block exists, so a failed allocation leaves size at 0.
        size = length;
    }
    return block;
}

} // namespace

void* UResources::GetResource(unsigned long type, CString const& name, long& size)
{
    size = 0;
    return CopyOut(Get1NamedResource(ResType(type), name.GetPString()), size);
}

void* UResources::GetResource(unsigned long type, short id, long& size)
{
    size = 0;
    return CopyOut(Get1Resource(ResType(type), id), size);
}

StLockResource::StLockResource(char** handle) : mHandle(handle), mPointer(nullptr), mState(0)
{
    ::LoadResource(mHandle);
    mState = HGetState(mHandle);
    // Locking high can move the block, so the pointer is taken afterwards; the state is saved
    // earlier so that it does not include this lock.
    HLockHi(mHandle);
    mPointer = mHandle ? *mHandle : nullptr;
}

StLockResource::~StLockResource()
{
    // The state goes back first, while the handle is still valid.
    HSetState(mHandle, mState);
    ReleaseResource(mHandle);
}
