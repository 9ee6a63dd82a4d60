#pragma once
// Core Foundation URLs. File URLs ("file:///path", also "file://localhost/path") carry a POSIX
// path; the path is percent-encoded in the URL text and decoded in every file-system view.
// A URL that ends in "/" names a directory. Other schemes are kept as text without a path.
#include "carbon/CFBase.h"
#include "carbon/CFString.h"

typedef struct __CFURL const* CFURLRef;
struct FSRef;

typedef CFIndex CFURLPathStyle;
enum : CFIndex {
    kCFURLPOSIXPathStyle = 0,
    kCFURLHFSPathStyle = 1,
    kCFURLWindowsPathStyle = 2
};

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API CFTypeID CFURLGetTypeID(void);

// URL text in an encoding (UTF-8, ASCII or Mac OS Roman). A relative reference is resolved
// against a file baseURL; without a base it has no path. Null when a percent escape is broken
// or a file path would hold a NUL byte.
PLATFORM_API CFURLRef CFURLCreateWithBytes(CFAllocatorRef allocator, UInt8 const* URLBytes, CFIndex length,
                                           CFStringEncoding encoding, CFURLRef baseURL);
PLATFORM_API CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL);
// POSIX style only; a relative path is taken relative to the current directory.
PLATFORM_API CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath,
                                                    CFURLPathStyle pathStyle, Boolean isDirectory);
// The path bytes up to bufLen or the first NUL, whichever comes first.
PLATFORM_API CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef allocator, UInt8 const* buffer,
                                                              CFIndex bufLen, Boolean isDirectory);
PLATFORM_API CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url,
                                                            CFStringRef pathComponent, Boolean isDirectory);
PLATFORM_API CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef allocator, CFURLRef url);
// URLs are always absolute here: the copy is the URL itself, retained.
PLATFORM_API CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL);
PLATFORM_API CFURLRef CFURLGetBaseURL(CFURLRef anURL);

// The URL text, owned by the URL.
PLATFORM_API CFStringRef CFURLGetString(CFURLRef anURL);
// The URL text's bytes; with a null buffer, their number; -1 when bufferLength is too small.
PLATFORM_API CFIndex CFURLGetBytes(CFURLRef url, UInt8* buffer, CFIndex bufferLength);
// The decoded path without a trailing "/" (except for "/" itself); null for URLs without a
// file path, for styles other than POSIX and for paths that are not valid UTF-8.
PLATFORM_API CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle);
// The path's bytes and a NUL; false when there is no path or it does not fit.
PLATFORM_API Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                                      CFIndex maxBufLen);
PLATFORM_API CFStringRef CFURLCopyScheme(CFURLRef anURL);
PLATFORM_API CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
PLATFORM_API CFStringRef CFURLCopyPathExtension(CFURLRef url);
PLATFORM_API Boolean CFURLHasDirectoryPath(CFURLRef anURL);

// File references: the item the URL's path names (false when it does not exist), and a file URL
// for an item (directories end in "/").
PLATFORM_API Boolean CFURLGetFSRef(CFURLRef url, struct FSRef* fsRef);
PLATFORM_API CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, struct FSRef const* fsRef);

PLATFORM_EXTERN_C_END
