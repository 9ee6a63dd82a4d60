#pragma once
// Core Foundation numbers and booleans.
#include "carbon/CFBase.h"

typedef struct __CFNumber const* CFNumberRef;
typedef struct __CFBoolean const* CFBooleanRef;

typedef CFIndex CFNumberType;
enum : CFIndex {
    kCFNumberSInt8Type = 1,
    kCFNumberSInt16Type = 2,
    kCFNumberSInt32Type = 3,
    kCFNumberSInt64Type = 4,
    kCFNumberFloat32Type = 5,
    kCFNumberFloat64Type = 6,
    kCFNumberCharType = 7,
    kCFNumberShortType = 8,
    kCFNumberIntType = 9,
    kCFNumberLongType = 10,
    kCFNumberLongLongType = 11,
    kCFNumberFloatType = 12,
    kCFNumberDoubleType = 13,
    kCFNumberCFIndexType = 14,
    kCFNumberMaxType = 14
};

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API extern CFBooleanRef const kCFBooleanTrue;
PLATFORM_API extern CFBooleanRef const kCFBooleanFalse;

PLATFORM_API CFTypeID CFBooleanGetTypeID(void);
PLATFORM_API Boolean CFBooleanGetValue(CFBooleanRef boolean);

PLATFORM_API CFTypeID CFNumberGetTypeID(void);
// Null for an unknown type or a null value pointer.
PLATFORM_API CFNumberRef CFNumberCreate(CFAllocatorRef allocator, CFNumberType theType, void const* valuePtr);
PLATFORM_API CFNumberType CFNumberGetType(CFNumberRef number);
PLATFORM_API CFIndex CFNumberGetByteSize(CFNumberRef number);
PLATFORM_API Boolean CFNumberIsFloatType(CFNumberRef number);
// Stores the value converted to theType; false when the conversion loses range or fraction
// (the stored value is then the nearest the type holds).
PLATFORM_API Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
PLATFORM_API CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef otherNumber, void* context);

PLATFORM_EXTERN_C_END
