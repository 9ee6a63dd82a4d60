#pragma once
// Launch Services: what the desktop knows about items.
#include "CFString.h"
#include "Files.h"

PLATFORM_EXTERN_C_BEGIN

// The name the user sees for an item: on this platform always its full real name (never the
// shortened FSSpec form). The caller releases the string.
PLATFORM_API OSStatus LSCopyDisplayNameForRef(FSRef const* inRef, CFStringRef* outDisplayName);

PLATFORM_EXTERN_C_END
