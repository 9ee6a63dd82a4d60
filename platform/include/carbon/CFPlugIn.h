#pragma once
// Core Foundation plug-ins. A plug-in is a bundle whose information dictionary names its
// factories and the plug-in types they make:
//   "CFPlugInFactories": factory UUID text -> name of the factory function in the executable
//   "CFPlugInTypes":     type UUID text    -> array of factory UUID texts
// A factory function is void* NAME(CFAllocatorRef allocator, CFUUIDRef typeUUID). Instances
// register with CFPlugInAddInstanceForFactory; the executable is unloaded once a plug-in has no
// instances and nothing else holds it (at the next plug-in or bundle call of the host, never
// from inside the plug-in's own code).
#include "carbon/CFArray.h"
#include "carbon/CFBase.h"
#include "carbon/CFBundle.h"
#include "carbon/CFString.h"
#include "carbon/CFURL.h"
#include "carbon/CFUUID.h"

typedef struct __CFBundle* CFPlugInRef;
typedef void* (*CFPlugInFactoryFunction)(CFAllocatorRef allocator, CFUUIDRef typeUUID);

PLATFORM_EXTERN_C_BEGIN

PLATFORM_API CFTypeID CFPlugInGetTypeID(void);
// The bundle at plugInURL, its factories registered; a folder that already has a live bundle
// object gives that object, retained.
PLATFORM_API CFPlugInRef CFPlugInCreate(CFAllocatorRef allocator, CFURLRef plugInURL);
PLATFORM_API CFBundleRef CFPlugInGetBundle(CFPlugInRef plugIn);

// New arrays (the caller releases them) of the factory UUIDs that make typeUUID: over all live
// plug-ins, or in one. Empty when there is none.
PLATFORM_API CFArrayRef CFPlugInFindFactoriesForPlugInType(CFUUIDRef typeUUID);
PLATFORM_API CFArrayRef CFPlugInFindFactoriesForPlugInTypeInPlugIn(CFUUIDRef typeUUID, CFPlugInRef plugIn);

// Loads the factory's plug-in and calls its factory function; null when the factory is unknown,
// does not make typeUUID, or the executable, the function or the instance is missing.
PLATFORM_API void* CFPlugInInstanceCreate(CFAllocatorRef allocator, CFUUIDRef factoryUUID, CFUUIDRef typeUUID);

// Called by a plug-in's instances when they are made and when they are freed.
PLATFORM_API void CFPlugInAddInstanceForFactory(CFUUIDRef factoryID);
PLATFORM_API void CFPlugInRemoveInstanceForFactory(CFUUIDRef factoryID);

PLATFORM_EXTERN_C_END
