#pragma once
// Where the running program lives: its executable, its main bundle, its name.
#include "carbon/Files.h"

#include <string>

namespace platform::events {

// The executable's absolute path (from /proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

// The main bundle's folder for an executable BUNDLE/Contents/MacOS/NAME (an absolute path;
// bundled is then true), else the folder that holds the executable. CFBundleGetMainBundle
// decides the same way.
std::string MainBundlePath(std::string const& executable, bool* bundled = nullptr);

// The name of a process running the executable at that absolute path: the bundle's folder name
// without ".app" (empty for a bundle that is the root folder), else the executable's name; in
// Mac OS Roman, characters it lacks replaced by "?".
std::string ProcessNameOf(std::string const& executable);

// ProcessNameOf the running executable.
std::string OwnProcessName();

// The FSSpec of the main bundle (bundled) or of the executable (not bundled).
[[nodiscard]] OSErr OwnApplicationSpec(FSSpec* spec);

} // namespace platform::events
