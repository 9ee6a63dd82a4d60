#pragma once
// Property lists: XML or binary property-list bytes read into CF objects (dictionaries, arrays,
// strings, numbers, booleans, data and dates).
#include "carbon/CFBase.h"
#include "carbon/CFData.h"

typedef CFTypeRef CFPropertyListRef;
typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime;
typedef struct __CFDate const* CFDateRef;

typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum : CFOptionFlags {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2
};

PLATFORM_EXTERN_C_BEGIN

// Dates: seconds since 1 January 2001, 00:00 GMT.
PLATFORM_API CFTypeID CFDateGetTypeID(void);
PLATFORM_API CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
PLATFORM_API CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);

// Reads an XML or binary property list. Null when the bytes are no property list; errorString
// (may be null) then receives a new string saying why, which the caller releases. Containers
// are mutable with kCFPropertyListMutableContainers or ...AndLeaves (leaves stay immutable).
PLATFORM_API CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                               CFOptionFlags mutabilityOption,
                                                               CFStringRef* errorString);

PLATFORM_EXTERN_C_END
