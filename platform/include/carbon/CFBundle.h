#pragma once
// Core Foundation bundles. A bundle is a folder holding Contents/Info.plist (its information
// dictionary), Contents/MacOS (its executable) and Contents/Resources. The bundles of a process
// (its main bundle and those it creates) are registered, so that one folder is one bundle object
// and a bundle can be found by its identifier while it lives.
//
// The main bundle: when the program's executable is X/Contents/MacOS/NAME, the bundle X; else a
// bundle without information dictionary whose folder, resources folder included, is the folder
// that holds the executable.
#include "carbon/CFArray.h"
#include "carbon/CFBase.h"
#include "carbon/CFDictionary.h"
#include "carbon/CFString.h"
#include "carbon/CFURL.h"

typedef struct __CFBundle* CFBundleRef;

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API extern CFStringRef const kCFBundleInfoDictionaryVersionKey;
PLATFORM_API extern CFStringRef const kCFBundleExecutableKey;
PLATFORM_API extern CFStringRef const kCFBundleIdentifierKey;
PLATFORM_API extern CFStringRef const kCFBundleVersionKey;
PLATFORM_API extern CFStringRef const kCFBundleNameKey;
PLATFORM_API extern CFStringRef const kCFBundleDevelopmentRegionKey;

PLATFORM_API CFTypeID CFBundleGetTypeID(void);

// The main bundle, alive as long as the process; never released by its users.
PLATFORM_API CFBundleRef CFBundleGetMainBundle(void);
// The bundle for an existing folder; null for anything else. A folder that already has a live
// bundle object gives that object, retained.
PLATFORM_API CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// The first live bundle of this process with that identifier (not retained), or null.
PLATFORM_API CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID);

PLATFORM_API CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
// Null when the bundle has no Contents/Info.plist or it is not a dictionary.
PLATFORM_API CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
PLATFORM_API CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key);
// CFBundleVersion ("1.2.3", "2.0b5", "10.0d3", "1.0a1", "1.0f2") as a packed version: major
// revision in binary-coded decimal (0-99), minor and bug-fix revisions (0-9) in the high and low
// four bits of the second byte, the stage (0x20 d, 0x40 a, 0x60 b, 0x80 final) and the
// non-release revision (0-255). 0 when the bundle has no version of that form.
PLATFORM_API UInt32 CFBundleGetVersionNumber(CFBundleRef bundle);

PLATFORM_API CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
PLATFORM_API CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle);
// The file or folder resourceName[.resourceType] (in subfolder subDirName when given), looked
// for first in the LANG.lproj folders of the resources folder that the user's languages name
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as gettext reads them), then in the one of the bundle's
// development region, then in the resources folder itself; null when none holds it.
PLATFORM_API CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName,
                                              CFStringRef resourceType, CFStringRef subDirName);
// The same resource in LANG.lproj of the resources folder only, LANG being localizationName;
// null when that folder does not hold it.
PLATFORM_API CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName,
                                                             CFStringRef resourceType, CFStringRef subDirName,
                                                             CFStringRef localizationName);
// The names of the bundle's LANG.lproj folders ("de", "pt_BR"), sorted; an empty array when it
// has none, null only for a null bundle.
PLATFORM_API CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle);
// The localizations of locArray that the user's languages ask for, most preferred first; an
// English entry ends the user's list. Empty when the user asks for none of them.
PLATFORM_API CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray);
// CFBundleDevelopmentRegion of the information dictionary: the language of the texts in the
// resources folder itself; null when the bundle names none.
PLATFORM_API CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle);
// Contents/MacOS/ followed by the CFBundleExecutable name (a plain file name); null when the
// key is missing or malformed or the file does not exist.
PLATFORM_API CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);

// The executable is a shared object, loaded with its symbols kept local.
PLATFORM_API Boolean CFBundleLoadExecutable(CFBundleRef bundle);
PLATFORM_API Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
// Ignored while plug-in instances of the bundle exist.
PLATFORM_API void CFBundleUnloadExecutable(CFBundleRef bundle);
// Loads the executable when needed; null when it cannot be loaded or lacks the symbol.
PLATFORM_API void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);
PLATFORM_API void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName);

PLATFORM_EXTERN_C_END
