/*
 * Locates the running deliverable's bundle, the folder around it and the user's standard folders.
 * The build setting FW_PLUGIN picks between two versions of the first two: a plug-in looks itself
 * up by identifier, while a program asks about its own process. Failures are thrown, except that
 * GetProcessBundle may return null and GetUserDomain falls back to the system disk.
 */
#include "framework/files/UMacFiles.h"

#include "framework/core/UErrors.h"
#include "framework/system/UGlobals.h"

#include <carbon/Carbon.h>

namespace {
constexpr OSType kFolderAttributesSelector = 0x666F6C64; // 'fold'
constexpr int kHasDomainsBit = 4;
constexpr int kHasExtendedCallsBit = 3;

void ThrowParentOf(FSRef const& item, FSRef& parent)
{
    UErrors::ThrowIfError(FSGetCatalogInfo(&item, kFSCatInfoNone, nullptr, nullptr, nullptr, &parent));
}
} // namespace

#if FW_PLUGIN

CFBundleRef UMacFiles::GetProcessBundle()
{
    CString identifier = UGlobals::GetProductIdentifier();
    return CFBundleGetBundleWithIdentifier(identifier.GetCFString());
}

void UMacFiles::GetProcessFolder(FSRef& folder)
{
    CFBundleRef bundle = GetProcessBundle();
    UErrors::ThrowIfNilObj(bundle);
    CFURLRef url = CFBundleCopyBundleURL(bundle);
    UErrors::ThrowIfNilMem(url);
    FSRef bundleRef;
    bool const resolved = CFURLGetFSRef(url, &bundleRef);
    // Released before the result is tested, so the throw below does not leak the URL.
    CFRelease(url);
    if (!resolved)
        UErrors::ThrowError(fnfErr);
    ThrowParentOf(bundleRef, folder);
}

#else

CFBundleRef UMacFiles::GetProcessBundle()
{
    return CFBundleGetMainBundle();
}

void UMacFiles::GetProcessFolder(FSRef& folder)
{
    ProcessSerialNumber process;
    UErrors::ThrowIfError(GetCurrentProcess(&process));
    FSRef bundleRef;
    UErrors::ThrowIfError(GetProcessBundleLocation(&process, &bundleRef));
    ThrowParentOf(bundleRef, folder);
}

#endif

short UMacFiles::GetUserDomain()
{
    SInt32 attributes = 0;
    if (Gestalt(kFolderAttributesSelector, &attributes) != noErr)
        return kOnSystemDisk;
    // The more capable answer is tested first: attributes of 0x18 have bits 4 and 3 set and give
    // kUserDomain, while 0x08 gives kOnAppropriateDisk.
    if (attributes & (1 << kHasDomainsBit))
        return kUserDomain;
    if (attributes & (1 << kHasExtendedCallsBit))
        return kOnAppropriateDisk;
    return kOnSystemDisk;
}

void UMacFiles::FindUserFolder(unsigned long folderType, FSRef& folder)
{
    UErrors::ThrowIfError(FSFindFolder(GetUserDomain(), static_cast<OSType>(folderType), kCreateFolder, &folder));
}
