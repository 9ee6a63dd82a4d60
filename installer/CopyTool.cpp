/*
 * Looks up the copy tool's path first and spawns nothing when that fails; otherwise waits for the
 * tool to end.
 */
#include "installer/CopyTool.h"

#include <carbon/ChildProcesses.h>

#include <climits>

long RunCopyTool(char const* source, char const* destination)
{
    char tool[PATH_MAX];
    if (PlatformCopyToolPath(tool, sizeof tool) != 0)
        return -1;
    char const* const arguments[] = {"ditto", "-rsrcFork", source, destination, nullptr};
    return PlatformSpawnAndWait(tool, arguments);
}
