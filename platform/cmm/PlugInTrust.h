#pragma once
// Whether a plug-ins folder or a bundle in one may be loaded into the host. Code loaded from a
// place that someone else can change runs as the user: so the folder, the bundle and the parts
// of the bundle that decide what runs (Contents, Info.plist, MacOS, Resources, the executable)
// must belong to the user or to root, and neither group nor others may write them.
#include <string>

namespace platform::cmm {

// The reason the item at path (links followed) must not be trusted; empty when it may, or when
// it does not exist (missing parts are reported where they are needed).
std::string UntrustedReason(std::string const& path);

// The reason for the first untrusted part of a bundle folder, with the part named; empty when
// every part may be trusted. The executable, whose name the bundle's Info.plist gives, is
// checked with UntrustedReason once it is known.
std::string UntrustedBundleReason(std::string const& bundlePath);

} // namespace platform::cmm
