#pragma once
// Component Manager: only what opening the scripting component needs.
#include "carbon/MacTypes.h"

typedef struct ComponentInstanceRecord* ComponentInstance;
typedef SInt32 ComponentResult;

enum : OSStatus {
    badComponentInstance = SInt32(0x80008001),
    badComponentSelector = SInt32(0x80008002)
};

PLATFORM_EXTERN_C_BEGIN

// An instance of the default component of that type and subtype; null when there is none. The
// only component here is the generic scripting component ('osa ', 'scpt').
PLATFORM_API ComponentInstance OpenDefaultComponent(OSType componentType, OSType componentSubType);
// badComponentInstance for an instance that is not open.
PLATFORM_STATUS PLATFORM_API OSErr CloseComponent(ComponentInstance aComponentInstance);

PLATFORM_EXTERN_C_END
