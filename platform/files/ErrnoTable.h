#pragma once
// The one mapping from errno values to the platform's File Manager codes. Every part of the
// platform layer that turns a failed POSIX call into a code uses it.
#include "carbon/MacTypes.h"

namespace platform::files {

// The code for a failed catalog operation (lookup, create, rename, delete, listing).
OSErr OSErrFromErrno(int error);

// The code for a failed fork operation: as above, except that a refused permission is the
// fork permission error (permErr) rather than the access-denied code.
OSErr ForkOSErrFromErrno(int error);

} // namespace platform::files
