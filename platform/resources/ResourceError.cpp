// The Resource Manager's last error. Every Resource Manager call sets it; until a resource
// file is opened it stays 0.
#include "carbon/Resources.h"
#include "resources/ResourceState.h"

OSErr ResError(void)
{
    return platform::resources::State().error;
}
