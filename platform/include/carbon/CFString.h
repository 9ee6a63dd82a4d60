/*
 * Declares the string type's interface: creation from bytes, characters, C strings or Pascal
 * strings, reading back in a chosen encoding, comparison, and in-place editing. Lengths and
 * indexes count UTF-16 units, not bytes or visible characters, so a character outside the Basic
 * Multilingual Plane takes two. Functions with Create in their name return a reference the caller
 * must release.
 */
#pragma once
// Core Foundation strings: immutable and mutable Unicode text stored as UTF-16.
#include "carbon/CFBase.h"

typedef UInt32 CFStringEncoding;
// kCFStringEncodingUnicode and kCFStringEncodingUTF16 share the value 0x0100, so a switch can't
// have a case for both.
enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,     // UTF-16, host byte order
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingInvalidId = 0xFFFFFFFFu
};

typedef CFOptionFlags CFStringCompareFlags;
// Each option is a separate bit, to be combined with OR: case-insensitive and numeric comparison
// together is 1 | 64 = 65.
enum : CFOptionFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64
};

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API CFTypeID CFStringGetTypeID(void);

// Creation. Text in an encoding that does not decode (invalid UTF-8, say) gives null.
PLATFORM_API CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, UInt8 const* bytes, CFIndex numBytes,
                                                 CFStringEncoding encoding, Boolean isExternalRepresentation);
PLATFORM_API CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, UniChar const* chars,
                                                      CFIndex numChars);
PLATFORM_API CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, char const* cStr,
                                                   CFStringEncoding encoding);
// A Pascal string holds its length in its first byte, so it needs no terminator and carries at
// most 255 bytes of text.
PLATFORM_API CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr,
                                                        CFStringEncoding encoding);
PLATFORM_API CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);
// A maxLength of 0 means no limit on the length.
PLATFORM_API CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
PLATFORM_API CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength,
                                                          CFStringRef theString);

// Reading.
PLATFORM_API CFIndex CFStringGetLength(CFStringRef theString);
PLATFORM_API UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);
// Copies range.length UTF-16 units without adding a terminator, so the buffer must have room for
// that many.
PLATFORM_API void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer);
// May give null when no direct pointer is available; callers then need CFStringGetCharacters with
// a buffer of their own.
PLATFORM_API UniChar const* CFStringGetCharactersPtr(CFStringRef theString);
// The result counts the characters converted, while usedBufLen receives the bytes produced; the
// two differ whenever a character takes more than one byte.
PLATFORM_API CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                                      UInt8 lossByte, Boolean isExternalRepresentation, UInt8* buffer,
                                      CFIndex maxBufLen, CFIndex* usedBufLen);
PLATFORM_API CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Mac OS Roman and ASCII results fail (false) instead of substituting for a missing character.
PLATFORM_API Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                                        CFStringEncoding encoding);
// bufferSize includes the length byte, so 255 bytes of text need a buffer of 256.
PLATFORM_API Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                             CFStringEncoding encoding);
PLATFORM_API CFStringEncoding CFStringGetSystemEncoding(void);

// Comparing. Non-literal comparison treats canonically equivalent texts as equal.
PLATFORM_API CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                                CFStringCompareFlags compareOptions);

// Editing a mutable string.
PLATFORM_API void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
PLATFORM_API void CFStringAppendCharacters(CFMutableStringRef theString, UniChar const* chars,
                                           CFIndex numChars);
PLATFORM_API void CFStringLowercase(CFMutableStringRef theString, void const* locale);
PLATFORM_API void CFStringUppercase(CFMutableStringRef theString, void const* locale);

PLATFORM_EXTERN_C_END
