#pragma once
// Open Scripting Architecture: the generic scripting component.
//
// A compiled script ('scpt' data) is a script text whose first line may name its interpreter
// ("#!PROGRAM" or "#!PROGRAM ARGUMENT", split as the kernel splits it); without that line it is
// run by /bin/sh. OSALoadExecute writes the text to a private temporary file (mode 0700) and runs
// the interpreter on it as a child process, without a shell in between, and waits for it. A run
// that exits non-zero, is killed by a signal or cannot be started fails with errOSAScriptError.
#include "carbon/AppleEvents.h"
#include "carbon/Components.h"
#include "carbon/MacTypes.h"

typedef UInt32 OSAID;
typedef ComponentResult OSAError;

enum : OSAID { kOSANullScript = 0 };
enum : SInt32 { kOSAModeNull = 0 };
enum : OSType {
    kOSAComponentType = 0x6F736120,                    // 'osa '
    kOSAGenericScriptingComponentSubtype = 0x73637074, // 'scpt'
    typeOSAGenericStorage = 0x73637074                 // 'scpt'
};

PLATFORM_EXTERN_C_BEGIN

// Runs the compiled script in scriptData (descriptor type 'scpt'; others: errOSABadStorageType).
// contextID must be kOSANullScript or a script ID of this instance; the result is a script ID to
// dispose of with OSADispose.
PLATFORM_STATUS PLATFORM_API OSAError OSALoadExecute(ComponentInstance scriptingComponent, AEDesc const* scriptData,
                                                     OSAID contextID, SInt32 modeFlags, OSAID* resultingScriptValueID);
// errOSAInvalidID for an ID this instance did not hand out; kOSANullScript is accepted.
PLATFORM_STATUS PLATFORM_API OSAError OSADispose(ComponentInstance scriptingComponent, OSAID scriptID);

PLATFORM_EXTERN_C_END
