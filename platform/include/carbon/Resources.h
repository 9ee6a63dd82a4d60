#pragma once
// Resource Manager.
//
// Resource files in the classic resource-fork format, read from a file's resource fork (the
// resource fork entry of its AppleDouble sidecar) or from a data-fork resource file (a ".rsrc"
// file). Open files form a chain, newest on top; one of them is current. The Get1... calls look
// in the current file only, the others from the current file down to the oldest. Resource
// handles are Memory Manager handles flagged as resources (0x20): the Resource Manager owns them
// until DetachResource or RemoveResource gives them to the caller, and disposes of the rest when
// their file is closed. Reference number 0 stands for the (empty) system file under the chain.
//
// A program's own resource file, Contents/Resources/NAME.rsrc of the bundle whose
// Contents/MacOS/NAME is the running executable, is opened read-only as the application resource
// file by the first Resource Manager call of the process, and is then current.
//
// Every call sets the error that ResError returns. Not thread-safe: used from one thread.
#include "carbon/CFBundle.h"
#include "carbon/Files.h"
#include "carbon/MacTypes.h"

typedef SInt16 ResID;
typedef SInt16 ResAttributes;
typedef SInt16 ResFileAttributes;
typedef SInt16 ResourceCount;
typedef SInt16 ResourceIndex;
typedef SInt16 ResFileRefNum;

// Resource attributes. resChanged is kept in memory only; it is never written to a file.
enum : ResAttributes {
    resSysRef = 128,
    resSysHeap = 64,
    resPurgeable = 32,
    resLocked = 16,
    resProtected = 8,
    resPreload = 4,
    resChanged = 2
};

// Resource file attributes. mapChanged is kept in memory only.
enum : ResFileAttributes {
    mapReadOnly = 128,
    mapCompact = 64,
    mapChanged = 32
};

enum : ResFileRefNum { kResFileNotOpened = -1, kSystemResFile = 0 };

PLATFORM_EXTERN_C_BEGIN

// The last Resource Manager error; 0 when the last call succeeded.
PLATFORM_STATUS PLATFORM_API OSErr ResError(void);

// Opening and closing. FSOpenResFile opens the resource fork; FSOpenResourceFile opens the named
// fork (the data fork's empty name for a data-fork resource file). The opened file goes on top of
// the chain and becomes current; a file that is already open gives its reference number again.
// An empty or missing fork opened for writing starts an empty map, written when it first changes;
// opened read-only it fails with eofErr. A malformed map fails with mapReadErr.
PLATFORM_API ResFileRefNum FSOpenResFile(FSRef const* ref, SInt8 permission);
PLATFORM_STATUS PLATFORM_API OSErr FSOpenResourceFile(FSRef const* ref, UniCharCount forkNameLength,
                                                      UniChar const* forkName, SInt8 permissions,
                                                      ResFileRefNum* refNum);
// Creates a new file with an empty resource map in the named fork (FSCreateResFile: the resource
// fork).
PLATFORM_STATUS PLATFORM_API OSErr FSCreateResourceFile(FSRef const* parentRef, UniCharCount nameLength,
                                                        UniChar const* name, FSCatalogInfoBitmap whichInfo,
                                                        FSCatalogInfo const* catalogInfo, UniCharCount forkNameLength,
                                                        UniChar const* forkName, FSRef* newRef, FSSpec* newSpec);
PLATFORM_API void FSCreateResFile(FSRef const* parentRef, UniCharCount nameLength, UniChar const* name,
                                  FSCatalogInfoBitmap whichInfo, FSCatalogInfo const* catalogInfo, FSRef* newRef,
                                  FSSpec* newSpec);
// Writes an empty resource map into a fork of an existing file that has none yet.
PLATFORM_STATUS PLATFORM_API OSErr FSCreateResourceFork(FSRef const* ref, UniCharCount forkNameLength,
                                                        UniChar const* forkName, UInt32 flags);
// Writes the file if it changed, disposes of its resource handles and takes it out of the chain.
// When it was current, the next older file becomes current.
PLATFORM_API void CloseResFile(ResFileRefNum refNum);
PLATFORM_API void UpdateResFile(ResFileRefNum refNum);
PLATFORM_API ResFileAttributes GetResFileAttrs(ResFileRefNum refNum);
PLATFORM_API void SetResFileAttrs(ResFileRefNum refNum, ResFileAttributes attrs);

// The current file. UseResFile of a reference number that is not open fails with resFNotFound.
PLATFORM_API ResFileRefNum CurResFile(void);
PLATFORM_API void UseResFile(ResFileRefNum refNum);
// With loading off, the Get calls return handles whose data is not read yet (size 0) until
// LoadResource.
PLATFORM_API void SetResLoad(Boolean load);

// The current file only.
PLATFORM_API ResourceCount Count1Types(void);
PLATFORM_API void Get1IndType(ResType* theType, ResourceIndex index);
PLATFORM_API ResourceCount Count1Resources(ResType theType);
PLATFORM_API Handle Get1IndResource(ResType theType, ResourceIndex index);
PLATFORM_API Handle Get1Resource(ResType theType, ResID theID);
PLATFORM_API Handle Get1NamedResource(ResType theType, ConstStr255Param name);
PLATFORM_API ResID Unique1ID(ResType theType);

// The chain from the current file down.
PLATFORM_API ResourceCount CountTypes(void);
PLATFORM_API void GetIndType(ResType* theType, ResourceIndex index);
PLATFORM_API ResourceCount CountResources(ResType theType);
PLATFORM_API Handle GetIndResource(ResType theType, ResourceIndex index);
PLATFORM_API Handle GetResource(ResType theType, ResID theID);
PLATFORM_API Handle GetNamedResource(ResType theType, ConstStr255Param name);
PLATFORM_API ResID UniqueID(ResType theType);

// Resource handles.
PLATFORM_API void GetResInfo(Handle theResource, ResID* theID, ResType* theType, Str255 name);
PLATFORM_API void SetResInfo(Handle theResource, ResID theID, ConstStr255Param name);
PLATFORM_API ResAttributes GetResAttrs(Handle theResource);
PLATFORM_API void SetResAttrs(Handle theResource, ResAttributes attrs);
PLATFORM_API long GetResourceSizeOnDisk(Handle theResource);
PLATFORM_API long GetMaxResourceSize(Handle theResource);
PLATFORM_API ResFileRefNum HomeResFile(Handle theResource);
PLATFORM_API void LoadResource(Handle theResource);
// Disposes of the handle; a changed resource that is not written yet stays (resAttrErr).
PLATFORM_API void ReleaseResource(Handle theResource);
// The handle becomes the caller's; the resource stays in its file.
PLATFORM_API void DetachResource(Handle theResource);

// Changing the current file's resources (the file must be open for writing).
PLATFORM_API void AddResource(Handle theData, ResType theType, ResID theID, ConstStr255Param name);
PLATFORM_API void ChangedResource(Handle theResource);
PLATFORM_API void WriteResource(Handle theResource);
// The resource leaves its file; its handle becomes the caller's.
PLATFORM_API void RemoveResource(Handle theResource);

// A bundle's resource file: Contents/Resources/NAME.rsrc for the bundle's executable NAME, else
// the first ".rsrc" file of its Resources folder by name; opened read-only like FSOpenResFile
// (the file becomes current). -1 when the bundle has none.
PLATFORM_API ResFileRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle);
PLATFORM_API void CFBundleCloseBundleResourceMap(CFBundleRef bundle, ResFileRefNum refNum);

PLATFORM_EXTERN_C_END
