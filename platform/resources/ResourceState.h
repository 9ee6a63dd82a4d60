#pragma once
// Process-wide state of the Resource Manager shared by its parts.
#include "carbon/MacTypes.h"

namespace platform::resources {
extern OSErr gResError;
} // namespace platform::resources
