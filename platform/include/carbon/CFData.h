#pragma once
// Core Foundation data: an immutable or mutable block of bytes.
#include "carbon/CFBase.h"

typedef struct __CFData const* CFDataRef;
typedef struct __CFData* CFMutableDataRef;

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API CFTypeID CFDataGetTypeID(void);
// A copy of the bytes; null when length is negative or bytes is null with a length above 0.
PLATFORM_API CFDataRef CFDataCreate(CFAllocatorRef allocator, UInt8 const* bytes, CFIndex length);
PLATFORM_API CFDataRef CFDataCreateCopy(CFAllocatorRef allocator, CFDataRef theData);
PLATFORM_API CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
PLATFORM_API CFIndex CFDataGetLength(CFDataRef theData);
// Null for empty data.
PLATFORM_API UInt8 const* CFDataGetBytePtr(CFDataRef theData);
PLATFORM_API UInt8* CFDataGetMutableBytePtr(CFMutableDataRef theData);
PLATFORM_API void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer);
PLATFORM_API void CFDataAppendBytes(CFMutableDataRef theData, UInt8 const* bytes, CFIndex length);
PLATFORM_API void CFDataSetLength(CFMutableDataRef theData, CFIndex length);

PLATFORM_EXTERN_C_END
