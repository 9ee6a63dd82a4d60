#pragma once
// Memory Manager: nonrelocatable blocks (pointers) and relocatable blocks (handles).
// A handle points at a master pointer that points at the block's bytes; its state byte holds
// the locked, purgeable and resource flags.
#include "carbon/MacTypes.h"

enum : SInt8 {
    kHandleIsResourceBit = 5,
    kHandlePurgeableBit = 6,
    kHandleLockedBit = 7
};
enum : SInt8 {
    kHandleIsResourceMask = 0x20,
    kHandlePurgeableMask = 0x40,
    kHandleLockedMask = (SInt8)0x80
};

PLATFORM_EXTERN_C_BEGIN

PLATFORM_STATUS PLATFORM_API OSErr MemError(void);

PLATFORM_API Ptr NewPtr(Size byteCount);
PLATFORM_API Ptr NewPtrClear(Size byteCount);
PLATFORM_API void DisposePtr(Ptr p);
PLATFORM_API Size GetPtrSize(Ptr p);

PLATFORM_API Handle NewHandle(Size byteCount);
PLATFORM_API Handle NewHandleClear(Size byteCount);
PLATFORM_API void DisposeHandle(Handle h);
PLATFORM_API Size GetHandleSize(Handle h);
PLATFORM_API void SetHandleSize(Handle h, Size newSize);
PLATFORM_API SInt8 HGetState(Handle h);
PLATFORM_API void HSetState(Handle h, SInt8 flags);
PLATFORM_API void HLock(Handle h);
PLATFORM_API void HUnlock(Handle h);
PLATFORM_API void HLockHi(Handle h);
PLATFORM_API void HPurge(Handle h);
PLATFORM_API void HNoPurge(Handle h);
PLATFORM_STATUS PLATFORM_API OSErr PtrToHand(void const* srcPtr, Handle* dstHndl, long size);
PLATFORM_STATUS PLATFORM_API OSErr HandToHand(Handle* theHndl);
PLATFORM_STATUS PLATFORM_API OSErr PtrAndHand(void const* ptr1, Handle hand2, long size);
PLATFORM_API void BlockMove(void const* srcPtr, void* destPtr, Size byteCount);
PLATFORM_API void BlockMoveData(void const* srcPtr, void* destPtr, Size byteCount);

PLATFORM_EXTERN_C_END
