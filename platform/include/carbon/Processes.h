#pragma once
// Process Manager. The processes it lists are the ones this process serves: the process itself
// and the identities registered with PlatformRegisterProcess (for example cmhost standing in
// for the Finder). Apple events addressed to any of them are delivered to the handlers
// installed in this process.
#include "carbon/Files.h"
#include "carbon/MacTypes.h"

struct ProcessSerialNumber {
    UInt32 highLongOfPSN;
    UInt32 lowLongOfPSN;
};
typedef ProcessSerialNumber* ProcessSerialNumberPtr;

enum : UInt32 {
    kNoProcess = 0,
    kSystemProcess = 1,
    kCurrentProcess = 2
};

struct ProcessInfoRec {
    UInt32 processInfoLength;          // set by the caller to sizeof(ProcessInfoRec)
    StringPtr processName;             // caller's buffer of at least 32 bytes, or null
    ProcessSerialNumber processNumber;
    UInt32 processType;
    OSType processSignature;
    UInt32 processMode;
    Ptr processLocation;
    UInt32 processSize;
    UInt32 processFreeMem;
    ProcessSerialNumber processLauncher;
    UInt32 processLaunchDate;          // ticks (1/60 s) since this process started
    UInt32 processActiveTime;
    FSSpecPtr processAppSpec;          // caller's buffer, or null
};
typedef ProcessInfoRec* ProcessInfoRecPtr;

PLATFORM_EXTERN_C_BEGIN

PLATFORM_STATUS PLATFORM_API OSErr GetCurrentProcess(ProcessSerialNumber* PSN);
// Starting from {0, kNoProcess}, steps through the processes; procNotFound after the last.
PLATFORM_STATUS PLATFORM_API OSErr GetNextProcess(ProcessSerialNumber* PSN);
PLATFORM_STATUS PLATFORM_API OSErr GetProcessInformation(ProcessSerialNumber const* PSN, ProcessInfoRec* info);
// The folder of the main bundle (X.app for an executable X.app/Contents/MacOS/NAME), else the
// folder that holds the executable.
PLATFORM_STATUS PLATFORM_API OSStatus GetProcessBundleLocation(ProcessSerialNumber const* psn, FSRef* location);
PLATFORM_STATUS PLATFORM_API OSErr SameProcess(ProcessSerialNumber const* PSN1, ProcessSerialNumber const* PSN2,
                                               Boolean* result);

// Platform-internal: adds an identity served by this process (type, signature, a name of up to
// 31 bytes in Mac OS Roman) to the process list; its serial number is returned in psn.
PLATFORM_STATUS PLATFORM_API OSErr PlatformRegisterProcess(OSType processType, OSType signature, ConstStr255Param name,
                                                           ProcessSerialNumber* psn);
// Removes an identity added by PlatformRegisterProcess; the process itself cannot be removed.
PLATFORM_STATUS PLATFORM_API OSErr PlatformUnregisterProcess(ProcessSerialNumber const* psn);

PLATFORM_EXTERN_C_END
