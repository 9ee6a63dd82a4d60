#pragma once
// The debugger-message service. Each message is one line of UTF-8 ending in LF, appended to the
// file named by PLATFORM_DEBUG_LOG when that is set (and the file can be opened), otherwise
// sent to the system log. Control characters inside the text are written as \r, \n, \t or
// \xHH, so that a message never spans lines.
#include "carbon/MacTypes.h"

PLATFORM_EXTERN_C_BEGIN

// The text: a Pascal string in Mac OS Roman. A null string writes nothing.
PLATFORM_API void DebugStr(ConstStr255Param debuggerMsg);

PLATFORM_EXTERN_C_END
