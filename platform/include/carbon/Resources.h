#pragma once
// Resource Manager.
#include "MacTypes.h"

PLATFORM_EXTERN_C_BEGIN

// The last Resource Manager error; 0 when the last call succeeded.
PLATFORM_API OSErr ResError(void);

PLATFORM_EXTERN_C_END
