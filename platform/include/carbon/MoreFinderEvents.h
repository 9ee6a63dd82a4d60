#pragma once
// Asking the Finder to do things for us through Apple events.
#include "carbon/Files.h"
#include "carbon/MacTypes.h"

PLATFORM_EXTERN_C_BEGIN

// Sends the running Finder (the process with type "FNDR" and creator "MACS") an open-documents
// event for the item, without waiting for a reply. Returns the first failing code; procNotFound
// when no Finder is running.
PLATFORM_STATUS PLATFORM_API OSErr MoreFEOpenFile(FSSpec const* fileSpec);

PLATFORM_EXTERN_C_END
