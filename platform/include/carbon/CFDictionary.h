#pragma once
// Core Foundation dictionaries: unordered key-value tables, immutable or mutable. The key
// callbacks hash and compare keys; kCFTypeDictionaryKeyCallBacks use CFHash and CFEqual.
#include "carbon/CFBase.h"

typedef struct __CFDictionary const* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;

typedef void const* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, void const* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, void const* value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(void const* value);
typedef Boolean (*CFDictionaryEqualCallBack)(void const* value1, void const* value2);
typedef CFHashCode (*CFDictionaryHashCallBack)(void const* value);

struct CFDictionaryKeyCallBacks {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
};

struct CFDictionaryValueCallBacks {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
};

typedef void (*CFDictionaryApplierFunction)(void const* key, void const* value, void* context);

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API extern CFDictionaryKeyCallBacks const kCFTypeDictionaryKeyCallBacks;
PLATFORM_API extern CFDictionaryKeyCallBacks const kCFCopyStringDictionaryKeyCallBacks;
PLATFORM_API extern CFDictionaryValueCallBacks const kCFTypeDictionaryValueCallBacks;

PLATFORM_API CFTypeID CFDictionaryGetTypeID(void);

// Null callbacks: keys and values are stored as they are, keys hashed and compared by address.
// A key given twice keeps its last value.
PLATFORM_API CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, void const** keys, void const** values,
                                                CFIndex numValues, CFDictionaryKeyCallBacks const* keyCallBacks,
                                                CFDictionaryValueCallBacks const* valueCallBacks);
PLATFORM_API CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict);
PLATFORM_API CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                              CFDictionaryKeyCallBacks const* keyCallBacks,
                                                              CFDictionaryValueCallBacks const* valueCallBacks);
PLATFORM_API CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                                  CFDictionaryRef theDict);

PLATFORM_API CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
PLATFORM_API Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, void const* key);
// Null when the key is missing (or its value is null).
PLATFORM_API void const* CFDictionaryGetValue(CFDictionaryRef theDict, void const* key);
PLATFORM_API Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, void const* key, void const** value);
// keys and values may each be null; otherwise each holds CFDictionaryGetCount entries.
PLATFORM_API void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, void const** keys, void const** values);
PLATFORM_API void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                                            void* context);

// Editing; ignored on an immutable dictionary.
PLATFORM_API void CFDictionarySetValue(CFMutableDictionaryRef theDict, void const* key, void const* value);
PLATFORM_API void CFDictionaryAddValue(CFMutableDictionaryRef theDict, void const* key, void const* value);
PLATFORM_API void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, void const* key);
PLATFORM_API void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict);

PLATFORM_EXTERN_C_END
