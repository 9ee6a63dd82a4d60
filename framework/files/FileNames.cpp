/*
 * Copies names between CString, HFSUniStr255 and CFString, and looks up an item's name from its
 * FSSpec. Both lookups first turn the FSSpec into an FSRef and ask the system, then fall back on
 * the Pascal name inside the FSSpec when a step fails.
 */
#include "framework/files/FileNames.h"

#include "framework/core/UErrors.h"

#include <carbon/Carbon.h>

#include <algorithm>

void CStringGetHFSUniStr255(CString const& name, HFSUniStr255& out)
{
    CFStringRef s = name.GetCFString();
    CFIndex length = std::min<CFIndex>(CFStringGetLength(s), 255);
    CFStringGetCharacters(s, CFRangeMake(0, length), out.unicode);
    out.length = static_cast<UInt16>(length);
}

CFStringRef CFStringCreateFromHFSUniStr255(HFSUniStr255 const& name)
{
    // The length field can hold more than the array's 255 units, so it is capped: a length of 300
    // reads 255.
    return CFStringCreateWithCharacters(kCFAllocatorDefault, name.unicode, std::min<CFIndex>(name.length, 255));
}

CString CStringCreateFromHFSUniStr255(HFSUniStr255 const& name)
{
    CFStringRef s = CFStringCreateFromHFSUniStr255(name);
    UErrors::ThrowIfNilObj(s);
    CString result;
    // The string is owned here, so it has to be released on the throwing path as well as the
    // normal one.
    try {
        result.Assign(s);
    } catch (...) {
        CFRelease(s);
        throw;
    }
    CFRelease(s);
    return result;
}

namespace {
CFStringRef SpecName(FSSpec const& spec)
{
    return CFStringCreateWithPascalString(kCFAllocatorDefault, spec.name, CFStringGetSystemEncoding());
}
} // namespace

CFStringRef FSpGetDisplayName(FSSpec const& spec)
{
    FSRef ref;
    CFStringRef name = nullptr;
    // An FSRef can be made only for an existing item, so an FSSpec for a file not yet created
    // takes the fallback.
    if (FSpMakeFSRef(&spec, &ref) == noErr && LSCopyDisplayNameForRef(&ref, &name) == noErr && name)
        return name;
    return SpecName(spec);
}

CFStringRef FSpGetNameAsCFString(FSSpec const& spec)
{
    FSRef ref;
    HFSUniStr255 unicodeName;
    if (FSpMakeFSRef(&spec, &ref) == noErr &&
        FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &unicodeName, nullptr, nullptr) == noErr) {
        if (CFStringRef name = CFStringCreateWithCharacters(kCFAllocatorDefault, unicodeName.unicode, unicodeName.length))
            return name;
    }
    return SpecName(spec);
}
