#pragma once
// Where the running program lives: its executable, its main bundle, its name.
#include "carbon/Files.h"

#include <string>

namespace platform::events {

// The executable's absolute path (from /proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

// The main bundle's folder for an executable BUNDLE/Contents/MacOS/NAME (bundled is then true),
// else the folder that holds the executable. CFBundleGetMainBundle decides the same way.
std::string MainBundlePath(std::string const& executable, bool* bundled = nullptr);

// The process's name: the bundle's folder name without ".app", else the executable's name; in
// Mac OS Roman, characters it lacks replaced by "?".
std::string OwnProcessName();

// The FSSpec of the main bundle (bundled) or of the executable (not bundled).
[[nodiscard]] OSErr OwnApplicationSpec(FSSpec* spec);

} // namespace platform::events
