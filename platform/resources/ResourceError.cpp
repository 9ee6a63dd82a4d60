// The Resource Manager's last error. Every Resource Manager call sets it; until a resource
// file is opened it stays 0.
#include "carbon/Resources.h"
#include "resources/ResourceState.h"

namespace platform::resources {
OSErr gResError = noErr;
} // namespace platform::resources

OSErr ResError(void)
{
    return platform::resources::gResError;
}
