#include "carbon/LaunchServices.h"

#include "carbon/MacErrors.h"

OSStatus LSCopyDisplayNameForRef(FSRef const* inRef, CFStringRef* outDisplayName)
{
    if (outDisplayName == nullptr)
        return paramErr;
    *outDisplayName = nullptr;
    HFSUniStr255 name;
    OSErr err = FSGetCatalogInfo(inRef, kFSCatInfoNone, nullptr, &name, nullptr, nullptr);
    if (err != noErr)
        return err;
    *outDisplayName = CFStringCreateWithCharacters(kCFAllocatorDefault, name.unicode, name.length);
    return *outDisplayName ? OSStatus(noErr) : OSStatus(memFullErr);
}
