#pragma once
// File Manager, Alias Manager and Folder Manager.
//
// An FSRef names an existing catalog node of the process-wide catalog; an FSSpec names an item
// by volume, parent directory ID and a Str63 name in Mac OS Roman (long or unrepresentable names
// are shortened with "#" and the node ID in hexadecimal). Volumes have negative reference
// numbers; a volume's root folder has directory ID 2 and its parent 1.
#include "carbon/CFBase.h"
#include "carbon/MacTypes.h"
#include "carbon/TextEncodingConverter.h"

typedef SInt16 FSVolumeRefNum;
typedef SInt16 FSIORefNum;
typedef UInt32 FSCatalogInfoBitmap;

struct FSRef {
    UInt8 hidden[80];
};
typedef FSRef* FSRefPtr;

#pragma pack(push, 2)
struct FSSpec {
    SInt16 vRefNum;
    SInt32 parID;
    Str63 name;
};
#pragma pack(pop)
typedef FSSpec* FSSpecPtr;

struct HFSUniStr255 {
    UInt16 length;
    UniChar unicode[255];
};

// Finder information: 16 bytes of FileInfo or FolderInfo, then 16 of extended information.
struct FileInfo {
    OSType fileType;
    OSType fileCreator;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};
struct FolderInfo {
    Rect windowBounds;
    UInt16 finderFlags;
    Point location;
    UInt16 reservedField;
};
struct ExtendedFileInfo {
    SInt16 reserved1[4];
    UInt16 extendedFinderFlags;
    SInt16 reserved2;
    SInt32 putAwayFolderID;
};
struct ExtendedFolderInfo {
    Point scrollPosition;
    SInt32 reserved1;
    UInt16 extendedFinderFlags;
    SInt16 reserved2;
    SInt32 putAwayFolderID;
};
typedef FileInfo FInfo;
typedef FolderInfo DInfo;
typedef ExtendedFileInfo FXInfo;
typedef ExtendedFolderInfo DXInfo;

// Finder flags.
enum : UInt16 {
    kIsOnDesk = 0x0001,
    kColor = 0x000E,
    kIsShared = 0x0040,
    kHasNoINITs = 0x0080,
    kHasBeenInited = 0x0100,
    kHasCustomIcon = 0x0400,
    kIsStationery = 0x0800,
    kNameLocked = 0x1000,
    kHasBundle = 0x2000,
    kIsInvisible = 0x4000,
    kIsAlias = 0x8000
};

struct UTCDateTime {
    UInt16 highSeconds;
    UInt32 lowSeconds;
    UInt16 fraction;
};

struct FSCatalogInfo {
    UInt16 nodeFlags;
    FSVolumeRefNum volume;
    UInt32 parentDirID;
    UInt32 nodeID;
    UInt8 sharingFlags;
    UInt8 userPrivileges;
    UInt8 reserved1;
    UInt8 reserved2;
    UTCDateTime createDate;
    UTCDateTime contentModDate;
    UTCDateTime attributeModDate;
    UTCDateTime accessDate;
    UTCDateTime backupDate;
    UInt32 permissions[4];
    UInt8 finderInfo[16];
    UInt8 extFinderInfo[16];
    UInt64 dataLogicalSize;
    UInt64 dataPhysicalSize;
    UInt64 rsrcLogicalSize;
    UInt64 rsrcPhysicalSize;
    UInt32 valence;
    TextEncoding textEncodingHint;
};

enum : FSCatalogInfoBitmap {
    kFSCatInfoNone = 0x00000000,
    kFSCatInfoTextEncoding = 0x00000001,
    kFSCatInfoNodeFlags = 0x00000002,
    kFSCatInfoVolume = 0x00000004,
    kFSCatInfoParentDirID = 0x00000008,
    kFSCatInfoNodeID = 0x00000010,
    kFSCatInfoCreateDate = 0x00000020,
    kFSCatInfoContentMod = 0x00000040,
    kFSCatInfoAttrMod = 0x00000080,
    kFSCatInfoAccessDate = 0x00000100,
    kFSCatInfoBackupDate = 0x00000200,
    kFSCatInfoPermissions = 0x00000400,
    kFSCatInfoFinderInfo = 0x00000800,
    kFSCatInfoFinderXInfo = 0x00001000,
    kFSCatInfoValence = 0x00002000,
    kFSCatInfoDataSizes = 0x00004000,
    kFSCatInfoRsrcSizes = 0x00008000,
    kFSCatInfoSharingFlags = 0x00010000,
    kFSCatInfoUserPrivs = 0x00020000,
    kFSCatInfoUserAccess = 0x00080000,
    kFSCatInfoAllDates = 0x000003E0,
    kFSCatInfoGettableInfo = 0x0003FFFF,
    kFSCatInfoSettableInfo = 0x00001FE3
};

enum : UInt16 {
    kFSNodeLockedBit = 0,
    kFSNodeLockedMask = 0x0001,
    kFSNodeIsDirectoryBit = 4,
    kFSNodeIsDirectoryMask = 0x0010
};

enum : UInt32 {
    fsRtParID = 1,
    fsRtDirID = 2
};

// Fork permissions and positioning.
enum : SInt8 {
    fsCurPerm = 0x00,
    fsRdPerm = 0x01,
    fsWrPerm = 0x02,
    fsRdWrPerm = 0x03,
    fsRdWrShPerm = 0x04
};
enum : UInt16 {
    fsAtMark = 0,
    fsFromStart = 1,
    fsFromLEOF = 2,
    fsFromMark = 3
};

// Classic catalog parameter block, for lookups by name (index 0) and by position (from 1).
// Packed to 2 bytes as on the original platform, so that the file and folder forms of the
// union keep their shared fields (the Finder flags among them) at the same offsets.
#pragma pack(push, 2)
struct HFileInfo {
    void* qLink;
    SInt16 qType;
    SInt16 ioTrap;
    Ptr ioCmdAddr;
    void* ioCompletion;
    OSErr ioResult;
    StringPtr ioNamePtr;
    SInt16 ioVRefNum;
    SInt16 ioFRefNum;
    SInt8 ioFVersNum;
    SInt8 filler1;
    SInt16 ioFDirIndex;
    SInt8 ioFlAttrib;
    SInt8 ioACUser;
    FInfo ioFlFndrInfo;
    SInt32 ioDirID;
    UInt16 ioFlStBlk;
    SInt32 ioFlLgLen;
    SInt32 ioFlPyLen;
    UInt16 ioFlRStBlk;
    SInt32 ioFlRLgLen;
    SInt32 ioFlRPyLen;
    UInt32 ioFlCrDat;
    UInt32 ioFlMdDat;
    UInt32 ioFlBkDat;
    FXInfo ioFlXFndrInfo;
    SInt32 ioFlParID;
    SInt32 ioFlClpSiz;
};
struct DirInfo {
    void* qLink;
    SInt16 qType;
    SInt16 ioTrap;
    Ptr ioCmdAddr;
    void* ioCompletion;
    OSErr ioResult;
    StringPtr ioNamePtr;
    SInt16 ioVRefNum;
    SInt16 ioFRefNum;
    SInt8 ioFVersNum;
    SInt8 filler1;
    SInt16 ioFDirIndex;
    SInt8 ioFlAttrib;
    SInt8 ioACUser;
    DInfo ioDrUsrWds;
    SInt32 ioDrDirID;
    UInt16 ioDrNmFls;
    SInt16 filler3[9];
    UInt32 ioDrCrDat;
    UInt32 ioDrMdDat;
    UInt32 ioDrBkDat;
    DXInfo ioDrFndrInfo;
    SInt32 ioDrParID;
};
union CInfoPBRec {
    HFileInfo hFileInfo;
    DirInfo dirInfo;
};
#pragma pack(pop)
typedef CInfoPBRec* CInfoPBPtr;

enum : SInt8 {
    kioFlAttribLockedMask = 0x01,
    kioFlAttribDirMask = 0x10
};

// Aliases.
typedef struct AliasRecord* AliasPtr;
typedef AliasPtr* AliasHandle;
enum : unsigned long { kResolveAliasFileNoUI = 0x00000001 };

// Folder Manager.
enum : SInt16 {
    kOnSystemDisk = -32768,
    kOnAppropriateDisk = -32767,
    kSystemDomain = -32766,
    kLocalDomain = -32765,
    kNetworkDomain = -32764,
    kUserDomain = -32763
};
enum : Boolean {
    kDontCreateFolder = 0,
    kCreateFolder = 1
};
enum : OSType {
    kContextualMenuItemsFolderType = 0x636D6E75, // 'cmnu'
    kPreferencesFolderType = 0x70726566,         // 'pref'
    kDesktopFolderType = 0x6465736B,             // 'desk'
    kTemporaryFolderType = 0x74656D70,           // 'temp'
    kChewableItemsFolderType = 0x666C6E74,       // 'flnt'
    kApplicationSupportFolderType = 0x61737570   // 'asup'
};

PLATFORM_EXTERN_C_BEGIN

// Catalog.
PLATFORM_STATUS PLATFORM_API OSErr FSGetCatalogInfo(FSRef const* ref, FSCatalogInfoBitmap whichInfo,
                                                    FSCatalogInfo* catalogInfo, HFSUniStr255* outName, FSSpec* fsSpec,
                                                    FSRef* parentRef);
PLATFORM_STATUS PLATFORM_API OSErr FSSetCatalogInfo(FSRef const* ref, FSCatalogInfoBitmap whichInfo,
                                                    FSCatalogInfo const* catalogInfo);
PLATFORM_STATUS PLATFORM_API OSErr FSMakeFSRefUnicode(FSRef const* parentRef, UniCharCount nameLength,
                                                      UniChar const* name, TextEncoding textEncodingHint,
                                                      FSRef* newRef);
PLATFORM_STATUS PLATFORM_API OSErr FSCompareFSRefs(FSRef const* ref1, FSRef const* ref2);
PLATFORM_STATUS PLATFORM_API OSErr FSCreateFileUnicode(FSRef const* parentRef, UniCharCount nameLength,
                                                       UniChar const* name, FSCatalogInfoBitmap whichInfo,
                                                       FSCatalogInfo const* catalogInfo, FSRef* newRef,
                                                       FSSpec* newSpec);
PLATFORM_STATUS PLATFORM_API OSErr FSCreateDirectoryUnicode(FSRef const* parentRef, UniCharCount nameLength,
                                                            UniChar const* name, FSCatalogInfoBitmap whichInfo,
                                                            FSCatalogInfo const* catalogInfo, FSRef* newRef,
                                                            FSSpec* newSpec, UInt32* newDirID);
PLATFORM_STATUS PLATFORM_API OSErr FSDeleteObject(FSRef const* ref);
PLATFORM_STATUS PLATFORM_API OSErr FSRenameUnicode(FSRef const* ref, UniCharCount nameLength, UniChar const* name,
                                                   TextEncoding textEncodingHint, FSRef* newRef);
PLATFORM_STATUS PLATFORM_API OSStatus FSPathMakeRef(UInt8 const* path, FSRef* ref, Boolean* isDirectory);
PLATFORM_STATUS PLATFORM_API OSStatus FSRefMakePath(FSRef const* ref, UInt8* path, UInt32 maxPathSize);
PLATFORM_STATUS PLATFORM_API OSErr FSpMakeFSRef(FSSpec const* source, FSRef* newRef);
PLATFORM_STATUS PLATFORM_API OSErr FSMakeFSSpec(SInt16 vRefNum, SInt32 dirID, ConstStr255Param fileName, FSSpec* spec);
PLATFORM_STATUS PLATFORM_API OSErr PBGetCatInfoSync(CInfoPBPtr paramBlock);

// Forks. The data fork (empty name) is the file's content; the resource fork is the resource
// fork entry of the item's AppleDouble sidecar.
PLATFORM_STATUS PLATFORM_API OSErr FSGetDataForkName(HFSUniStr255* dataForkName);
PLATFORM_STATUS PLATFORM_API OSErr FSGetResourceForkName(HFSUniStr255* resourceForkName);
PLATFORM_STATUS PLATFORM_API OSErr FSOpenFork(FSRef const* ref, UniCharCount forkNameLength, UniChar const* forkName,
                                              SInt8 permissions, FSIORefNum* forkRefNum);
PLATFORM_STATUS PLATFORM_API OSErr FSCloseFork(FSIORefNum forkRefNum);
PLATFORM_STATUS PLATFORM_API OSErr FSReadFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                                              ByteCount requestCount, void* buffer, ByteCount* actualCount);
PLATFORM_STATUS PLATFORM_API OSErr FSWriteFork(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset,
                                               ByteCount requestCount, void const* buffer, ByteCount* actualCount);
PLATFORM_STATUS PLATFORM_API OSErr FSGetForkSize(FSIORefNum forkRefNum, SInt64* forkSize);
PLATFORM_STATUS PLATFORM_API OSErr FSSetForkSize(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
PLATFORM_STATUS PLATFORM_API OSErr FSGetForkPosition(FSIORefNum forkRefNum, SInt64* position);
PLATFORM_STATUS PLATFORM_API OSErr FSSetForkPosition(FSIORefNum forkRefNum, UInt16 positionMode, SInt64 positionOffset);
PLATFORM_STATUS PLATFORM_API OSErr FSFlushFork(FSIORefNum forkRefNum);

// Aliases: a symbolic link is an alias file. Resolution follows one level and never asks.
PLATFORM_STATUS PLATFORM_API OSErr FSResolveAliasFileWithMountFlags(FSRef* theRef, Boolean resolveAliasChains,
                                                                    Boolean* targetIsFolder, Boolean* wasAliased,
                                                                    unsigned long mountFlags);
PLATFORM_STATUS PLATFORM_API OSErr ResolveAliasFileWithMountFlagsNoUI(FSSpec* theSpec, Boolean resolveAliasChains,
                                                                      Boolean* targetIsFolder, Boolean* wasAliased,
                                                                      unsigned long mountFlags);
PLATFORM_STATUS PLATFORM_API OSErr FSIsAliasFile(FSRef const* fileRef, Boolean* aliasFileFlag, Boolean* folderFlag);
// An alias record ("alis") holding the target's path and identity.
PLATFORM_STATUS PLATFORM_API OSErr FSNewAlias(FSRef const* fromFile, FSRef const* target, AliasHandle* inAlias);
PLATFORM_STATUS PLATFORM_API OSErr FSResolveAliasWithMountFlags(FSRef const* fromFile, AliasHandle alias, FSRef* target,
                                                                Boolean* wasChanged, unsigned long mountFlags);

// Folder Manager: the user's folders on the XDG base directories, created when asked.
PLATFORM_STATUS PLATFORM_API OSErr FSFindFolder(SInt16 vRefNum, OSType folderType, Boolean createFolder,
                                                FSRef* foundRef);

// Platform extension: reads on file systems that may stop answering (network and FUSE file
// systems, automount points; told by the mount table's type) wait at most a budget each, in
// milliseconds (250, or PLATFORM_READ_BUDGET). A call that has not answered by then fails with
// volOffLinErr, and what it asked is not asked again in this process.
PLATFORM_API UInt32 PlatformReadBudget(void);
// The index-th path (0 first) that did not answer within the budget, in the order asked, as
// bytes on disk with a terminating zero, cut to fit size; answers the path's whole length, 0
// past the last.
PLATFORM_API size_t PlatformGetUnansweredPath(ItemCount index, char* path, size_t size);
// Whether a call that ran out of its budget is still running (on a thread stuck in the kernel
// until its file system answers): a process that ends now should leave without running its
// destructors or waiting on anything (_exit), having flushed and closed its output.
PLATFORM_API Boolean PlatformReadsLeftRunning(void);

PLATFORM_EXTERN_C_END
