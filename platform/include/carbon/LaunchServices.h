#pragma once
// Launch Services: what the desktop knows about items, and opening documents with applications.
//
// An application here is a bundle folder (Contents/Info.plist, its executable in Contents/MacOS),
// a desktop entry (a ".desktop" file) or an executable file. The desktop's default application
// for an item comes from its content type and the desktop's application registry (GIO, loaded
// when first needed).
#include "carbon/AppleEvents.h"
#include "carbon/CFString.h"
#include "carbon/CFURL.h"
#include "carbon/Files.h"

typedef OptionBits LSRequestedInfo;
enum : LSRequestedInfo {
    kLSRequestExtension = 0x00000001,
    kLSRequestTypeCreator = 0x00000002,
    kLSRequestBasicFlagsOnly = 0x00000004,
    kLSRequestAppTypeFlags = 0x00000008,
    kLSRequestAllFlags = 0x00000010,
    kLSRequestIconAndKind = 0x00000020,
    kLSRequestExtensionFlagsOnly = 0x00000040,
    kLSRequestAllInfo = 0xFFFFFFFF
};

typedef OptionBits LSItemInfoFlags;
enum : LSItemInfoFlags {
    kLSItemInfoIsPlainFile = 0x00000001,
    kLSItemInfoIsPackage = 0x00000002,
    kLSItemInfoIsApplication = 0x00000004,
    kLSItemInfoIsContainer = 0x00000008,
    kLSItemInfoIsAliasFile = 0x00000010,
    kLSItemInfoIsSymlink = 0x00000020,
    kLSItemInfoIsInvisible = 0x00000040,
    kLSItemInfoIsNativeApp = 0x00000080,
    kLSItemInfoExtensionIsHidden = 0x00100000
};

typedef OptionBits LSRolesMask;
enum : LSRolesMask {
    kLSRolesNone = 0x00000001,
    kLSRolesViewer = 0x00000002,
    kLSRolesEditor = 0x00000004,
    kLSRolesShell = 0x00000008,
    kLSRolesAll = 0xFFFFFFFF
};

typedef OptionBits LSLaunchFlags;
enum : LSLaunchFlags {
    kLSLaunchDefaults = 0x00000001,
    kLSLaunchAndPrint = 0x00000002,
    kLSLaunchDontAddToRecents = 0x00000100,
    kLSLaunchDontSwitch = 0x00000200,
    kLSLaunchNoParams = 0x00000800,
    kLSLaunchAsync = 0x00010000,
    kLSLaunchNewInstance = 0x00080000,
    kLSLaunchAndHide = 0x00100000
};

struct LSItemInfoRecord {
    LSItemInfoFlags flags;
    OSType filetype;
    OSType creator;
    // With kLSRequestExtension: the name's extension without the dot, or null; the caller
    // releases it.
    CFStringRef extension;
    CFStringRef iconFileName;
    UInt32 kindID;
};

struct LSLaunchFSRefSpec {
    FSRef const* appRef;
    ItemCount numDocs;
    FSRef const* itemRefs;
    AEDesc const* passThruParams;
    LSLaunchFlags launchFlags;
    void* asyncRefCon;
};

PLATFORM_EXTERN_C_BEGIN

// The name the user sees for an item: on this platform always its full real name (never the
// shortened FSSpec form). The caller releases the string.
PLATFORM_STATUS PLATFORM_API OSStatus LSCopyDisplayNameForRef(FSRef const* inRef, CFStringRef* outDisplayName);

// Flags; type and creator (a bundle's CFBundlePackageType and CFBundleSignature, else the Finder
// information, 0 for folders without it); the extension of the item's name (the text after the
// last dot, when the dot is neither the first nor the last character).
PLATFORM_STATUS PLATFORM_API OSStatus LSCopyItemInfoForRef(FSRef const* inItemRef, LSRequestedInfo inWhichInfo,
                                                           LSItemInfoRecord* outItemInfo);

// The desktop's default application for the item's content type (the desktop entry file).
// kLSApplicationNotFoundErr when there is none. The desktop has no roles: the mask is not used.
// outAppURL, when given, receives a new URL that the caller releases.
PLATFORM_STATUS PLATFORM_API OSStatus LSGetApplicationForItem(FSRef const* inItemRef, LSRolesMask inRoleMask,
                                                              FSRef* outAppRef, CFURLRef* outAppURL);

// Opens the documents with the application, or the application alone when there are none; with
// no application, each document with its default application. A bundle's executable or an
// executable file is started with the documents' paths as its arguments (no shell; the child is
// reaped when it ends); a desktop entry is launched through GIO with the documents as files.
// Returns once the application is started, not when it ends. outLaunchedRef (may be null)
// receives the application's reference.
PLATFORM_STATUS PLATFORM_API OSStatus LSOpenFromRefSpec(LSLaunchFSRefSpec const* inLaunchSpec, FSRef* outLaunchedRef);

PLATFORM_EXTERN_C_END
