/*
 * Reduces the platform's folder check to yes or no; any result but noErr is a no.
 */
#include "installer/PlugInsFolder.h"

#include <carbon/ContextualMenuPlugins.h>
#include <carbon/MacErrors.h>

bool HostLoadsPlugInsFrom(char const* folder)
{
    return PlatformCMCheckPlugInFolder(folder, nullptr, 0) == noErr;
}
