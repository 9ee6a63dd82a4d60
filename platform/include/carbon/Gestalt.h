#pragma once
// Gestalt: answers about the running system, one selector at a time.
//
// 'sysv' answers the system version in binary-coded decimal: PLATFORM_SYSTEM_VERSION when it is
// set (one to four hexadecimal digits, "0x" allowed, for example 103F), else 0x1049. The
// variable is read at every query. The word "fail", or a value that is not such a number,
// makes the query fail with gestaltUnknownErr.
#include "carbon/MacTypes.h"

enum : OSType {
    gestaltSystemVersion = 0x73797376,  // 'sysv'
    gestaltFindFolderAttr = 0x666F6C64, // 'fold'
    gestaltMenuMgrAttr = 0x6D656E75     // 'menu'
};

enum : SInt32 {
    gestaltFindFolderPresent = 0,
    gestaltFolderDescSupport = 1,
    gestaltFolderMgrFollowsAliasesWhenResolving = 2,
    gestaltFolderMgrSupportsExtendedCalls = 3,
    gestaltFolderMgrSupportsDomains = 4,
    gestaltFolderMgrSupportsFSCalls = 5
};

enum : SInt32 {
    gestaltMenuMgrPresent = 0,
    gestaltMenuMgrAquaLayoutBit = 1,
    gestaltMenuMgrAquaLayoutMask = 1 << 1
};

PLATFORM_EXTERN_C_BEGIN

// gestaltUndefSelectorErr for a selector this system does not answer; paramErr for a null
// response.
PLATFORM_STATUS PLATFORM_API OSErr Gestalt(OSType selector, SInt32* response);

PLATFORM_EXTERN_C_END
