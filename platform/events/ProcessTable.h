#pragma once
// The Process Manager's list of processes served by this process, as the Apple Event Manager
// sees it: which event targets can be reached.
#include "carbon/Processes.h"
#include "events/DescriptorData.h"

namespace platform::events {

// noErr when an event addressed this way is delivered here; procNotFound for a process, an
// application signature or a process ID that is not served here, errAEUnknownAddressType for
// an address form this layer does not deliver to, paramErr for malformed address data.
[[nodiscard]] OSErr CheckEventTarget(DescType addressType, ByteSpan address);

// The process's own serial number (not the kCurrentProcess shorthand).
ProcessSerialNumber OwnProcessSerialNumber();

} // namespace platform::events
