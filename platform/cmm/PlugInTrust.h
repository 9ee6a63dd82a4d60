#pragma once
// Whether a plug-ins folder or a bundle in one may be loaded into the host. Code loaded from a
// place that someone else can change runs as the user: so the folder, the bundle and the parts
// of the bundle that decide what runs (Contents, Info.plist, MacOS, Resources, the executable)
// must belong to the user or to root, and neither group nor others may write them.
#include <sys/stat.h>

#include <string>

namespace platform::cmm {

// The reason an item with these attributes must not be trusted; empty when it may.
std::string UntrustedReason(struct stat const& attributes);

// The reason the item at path (links followed) must not be trusted; empty when it may, or when
// it does not exist (missing parts are reported where they are needed).
std::string UntrustedReason(std::string const& path);

// The reason for the first untrusted part of a bundle folder, whose own attributes the caller
// has looked at already, with the part named; empty when every part may be trusted. Each part
// is looked at once: info receives Contents/Info.plist's attributes (st_mode 0 when it is
// missing). The executable, whose name the bundle's Info.plist gives, is checked with
// UntrustedReason once it is known.
std::string UntrustedBundleReason(std::string const& bundlePath, struct stat const& bundle, struct stat& info);

} // namespace platform::cmm
