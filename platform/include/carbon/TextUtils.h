#pragma once
// Text Utilities: literal text replacement in handles, and Roman string collation.
#include "MacTypes.h"

PLATFORM_EXTERN_C_BEGIN

// Replaces every occurrence of the Pascal string key in baseText by the bytes of
// substitutionText, left to right; inserted text is not searched again. Returns the number of
// replacements, or a negative error code.
PLATFORM_API SInt16 ReplaceText(Handle baseText, Handle substitutionText, Str15 key);

PLATFORM_EXTERN_C_END
