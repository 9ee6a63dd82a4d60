#pragma once
// Basic types of the platform interfaces. Widths are fixed: the system was designed on a
// 32-bit platform and its records and codes are exactly as wide as they were there.
#include <cstddef>
#include <cstdint>

#define PLATFORM_API __attribute__((visibility("default")))

// Marks an operation that answers with a status: every C++ caller reads it, or says beside the
// call why it may not (an unread result fails the build). C has no such attribute before C23 and
// GCC's warn_unused_result cannot be silenced by a cast, so C callers see a plain declaration.
#ifdef __cplusplus
#define PLATFORM_STATUS [[nodiscard]]
#else
#define PLATFORM_STATUS
#endif

#ifdef __cplusplus
#define PLATFORM_EXTERN_C_BEGIN extern "C" {
#define PLATFORM_EXTERN_C_END }
#else
#define PLATFORM_EXTERN_C_BEGIN
#define PLATFORM_EXTERN_C_END
#endif

typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;

typedef SInt16 OSErr;
typedef SInt32 OSStatus;
typedef UInt32 OSType;
typedef UInt32 FourCharCode;
typedef UInt32 ResType;
typedef unsigned char Boolean;
typedef UInt16 UniChar;
typedef UInt32 UniCharCount;
typedef UInt32 ByteCount;
typedef UInt32 ItemCount;
typedef UInt32 OptionBits;
typedef SInt16 ScriptCode;
typedef SInt16 LangCode;
typedef SInt16 RegionCode;

typedef char* Ptr;
typedef Ptr* Handle;
typedef long Size;
typedef SInt8 SignedByte;
typedef void* SRefCon;

typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char Str32[33];
typedef unsigned char Str27[28];
typedef unsigned char Str15[16];
typedef unsigned char* StringPtr;
typedef StringPtr* StringHandle;
typedef unsigned char const* ConstStringPtr;
typedef unsigned char const* ConstStr255Param;
typedef unsigned char const* ConstStr63Param;
typedef unsigned char const* ConstStr31Param;
typedef unsigned char const* ConstStr15Param;

typedef void* LogicalAddress;
typedef void const* ConstLogicalAddress;
typedef UInt8* TextPtr;
typedef UInt8 const* ConstTextPtr;

struct Point {
    SInt16 v;
    SInt16 h;
};
struct Rect {
    SInt16 top;
    SInt16 left;
    SInt16 bottom;
    SInt16 right;
};

struct NumVersion {
    // Stored most significant first, as in a 'vers' resource.
    UInt8 majorRev;
    UInt8 minorAndBugRev;
    UInt8 stage;
    UInt8 nonRelRev;
};

enum : OSErr { noErr = 0 };

#ifndef nil
#define nil nullptr
#endif
