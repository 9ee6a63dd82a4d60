#pragma once
// Core Foundation arrays: ordered lists of values, immutable or mutable. The callbacks decide
// how values are retained, released and compared; kCFTypeArrayCallBacks treats them as CF objects.
#include "carbon/CFBase.h"

typedef struct __CFArray const* CFArrayRef;
typedef struct __CFArray* CFMutableArrayRef;

typedef void const* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, void const* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, void const* value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(void const* value);
typedef Boolean (*CFArrayEqualCallBack)(void const* value1, void const* value2);

struct CFArrayCallBacks {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
};

typedef void (*CFArrayApplierFunction)(void const* value, void* context);

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API extern CFArrayCallBacks const kCFTypeArrayCallBacks;

PLATFORM_API CFTypeID CFArrayGetTypeID(void);

// Null callbacks: values are stored as they are, never retained, compared by address.
PLATFORM_API CFArrayRef CFArrayCreate(CFAllocatorRef allocator, void const** values, CFIndex numValues,
                                      CFArrayCallBacks const* callBacks);
PLATFORM_API CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray);
PLATFORM_API CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                    CFArrayCallBacks const* callBacks);
PLATFORM_API CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                        CFArrayRef theArray);

PLATFORM_API CFIndex CFArrayGetCount(CFArrayRef theArray);
// Null when idx is out of range.
PLATFORM_API void const* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);
PLATFORM_API Boolean CFArrayContainsValue(CFArrayRef theArray, CFRange range, void const* value);
PLATFORM_API CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef theArray, CFRange range, void const* value);
PLATFORM_API void CFArrayApplyFunction(CFArrayRef theArray, CFRange range, CFArrayApplierFunction applier,
                                       void* context);

// Editing; ignored on an immutable array, and on an index out of range.
PLATFORM_API void CFArrayAppendValue(CFMutableArrayRef theArray, void const* value);
PLATFORM_API void CFArrayInsertValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, void const* value);
PLATFORM_API void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, void const* value);
PLATFORM_API void CFArrayRemoveValueAtIndex(CFMutableArrayRef theArray, CFIndex idx);
PLATFORM_API void CFArrayRemoveAllValues(CFMutableArrayRef theArray);

PLATFORM_EXTERN_C_END
