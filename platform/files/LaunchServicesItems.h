#pragma once
// What Launch Services needs to know about items on disk: their paths and what kind of
// application they are.
#include "carbon/CFBundle.h"
#include "carbon/Files.h"

#include <string>

namespace platform::files {

// The item's absolute path.
[[nodiscard]] OSStatus PathOfRef(FSRef const* ref, std::string& path);

// The bundle of a folder that has an information dictionary (the caller releases it), else null.
CFBundleRef CopyBundleWithInfo(std::string const& folder);

enum class ApplicationKind { kNone, kBundle, kDesktopEntry, kExecutable };
ApplicationKind KindOfApplication(std::string const& path);

} // namespace platform::files
