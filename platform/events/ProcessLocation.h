#pragma once
// Where the running program lives: its executable, its main bundle, its name.
#include "carbon/Files.h"

#include <string>

namespace platform::events {

// The executable's absolute path (from /proc/self/exe); empty when it cannot be read.
std::string ExecutablePath();

// The main bundle's folder for an executable BUNDLE.app/Contents/MacOS/NAME, else the folder
// that holds the executable.
std::string MainBundlePath(std::string const& executable);

// The process's name: the bundle's name without ".app", else the executable's file name; in
// Mac OS Roman, characters it lacks replaced by "?".
std::string OwnProcessName();

// The FSSpec of the main bundle (bundled) or of the executable (not bundled).
OSErr OwnApplicationSpec(FSSpec* spec);

} // namespace platform::events
