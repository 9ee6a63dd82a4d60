#pragma once
// Core Foundation UUIDs: 128-bit identifiers, written as "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX".
#include "carbon/CFBase.h"

typedef struct __CFUUID const* CFUUIDRef;

struct CFUUIDBytes {
    UInt8 byte0, byte1, byte2, byte3, byte4, byte5, byte6, byte7;
    UInt8 byte8, byte9, byte10, byte11, byte12, byte13, byte14, byte15;
};

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API CFTypeID CFUUIDGetTypeID(void);
// A new random (version 4) UUID.
PLATFORM_API CFUUIDRef CFUUIDCreate(CFAllocatorRef alloc);
PLATFORM_API CFUUIDRef CFUUIDCreateWithBytes(CFAllocatorRef alloc, UInt8 byte0, UInt8 byte1, UInt8 byte2,
                                             UInt8 byte3, UInt8 byte4, UInt8 byte5, UInt8 byte6, UInt8 byte7,
                                             UInt8 byte8, UInt8 byte9, UInt8 byte10, UInt8 byte11, UInt8 byte12,
                                             UInt8 byte13, UInt8 byte14, UInt8 byte15);
PLATFORM_API CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes bytes);
// Hexadecimal digits in either case; null unless the text has exactly the 8-4-4-4-12 form.
PLATFORM_API CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef alloc, CFStringRef uuidStr);
// Upper-case 8-4-4-4-12 text.
PLATFORM_API CFStringRef CFUUIDCreateString(CFAllocatorRef alloc, CFUUIDRef uuid);
// One object per byte value for the life of the process; the caller never releases it.
PLATFORM_API CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef alloc, UInt8 byte0, UInt8 byte1, UInt8 byte2,
                                                      UInt8 byte3, UInt8 byte4, UInt8 byte5, UInt8 byte6,
                                                      UInt8 byte7, UInt8 byte8, UInt8 byte9, UInt8 byte10,
                                                      UInt8 byte11, UInt8 byte12, UInt8 byte13, UInt8 byte14,
                                                      UInt8 byte15);
PLATFORM_API CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);

PLATFORM_EXTERN_C_END
