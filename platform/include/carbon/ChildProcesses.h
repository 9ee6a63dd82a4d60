#pragma once
// Child processes of this layer's own: running a program without a shell in between, and the
// copy tool (ditto) that sits beside the platform library.
#include "carbon/MacTypes.h"

PLATFORM_EXTERN_C_BEGIN

// Runs the program at path with the given arguments (argv[0] first, null-terminated; each one
// reaches the program unchanged, no shell interprets it), with this process's environment and
// standard files, and waits for it. Returns the raw wait status (0 when it exited with 0; an exit
// status of 1 gives 256), or -1 when it could not be started.
PLATFORM_API SInt32 PlatformSpawnAndWait(char const* path, char const* const* argv);

// The path of the copy tool: "ditto" in the folder that holds the platform library. Fails with
// paramErr for a missing buffer and errFSBadBuffer when the path does not fit (NUL included).
PLATFORM_STATUS PLATFORM_API OSStatus PlatformCopyToolPath(char* buffer, size_t size);

PLATFORM_EXTERN_C_END
