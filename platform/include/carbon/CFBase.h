/*
 * Defines the integer, range, comparison and opaque reference types the other Core Foundation
 * headers build on, and declares the retain, release, type, equality and hash calls that work on
 * objects through the untyped CFTypeRef.
 */
#pragma once
// Core Foundation base: reference-counted platform objects.
#include "carbon/MacTypes.h"

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFHashCode;
typedef unsigned long CFOptionFlags;
typedef void const* CFTypeRef;
typedef struct __CFAllocator const* CFAllocatorRef;
typedef struct __CFString const* CFStringRef;
typedef struct __CFString* CFMutableStringRef;

// A half-open span: it starts at location and stops before location + length, so CFRangeMake(2, 3)
// covers indexes 2, 3 and 4.
struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

enum : CFIndex { kCFNotFound = -1 };

typedef CFIndex CFComparisonResult;
enum : CFIndex {
    kCFCompareLessThan = -1,
    kCFCompareEqualTo = 0,
    kCFCompareGreaterThan = 1
};

#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API CFTypeRef CFRetain(CFTypeRef cf);
PLATFORM_API void CFRelease(CFTypeRef cf);
PLATFORM_API CFIndex CFGetRetainCount(CFTypeRef cf);
PLATFORM_API CFTypeID CFGetTypeID(CFTypeRef cf);
PLATFORM_API Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
PLATFORM_API CFHashCode CFHash(CFTypeRef cf);

PLATFORM_EXTERN_C_END
