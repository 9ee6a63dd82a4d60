#pragma once
// Puts the installed plug-in's menu into the user's file managers: runs "cmhost integrate" of
// the cmhost that belongs to this Installer, no shell in between, and waits for it.
//
// The Installer's cmhost is looked for in a fixed set of places relative to its own bundle,
// never through PATH: BUNDLE/../bin/cmhost (the build folder, Installer.app beside bin/) and
// BUNDLE/../../../bin/cmhost (an install, PREFIX/lib/delvetree/Installer.app). A candidate counts
// only when it is a regular executable file that belongs to the user or root and that neither
// group nor others can write.
#include <string>

enum class FileManagerSetUp {
    kDone,      // cmhost integrate succeeded
    kNoHost,    // no cmhost of this Installer was found
    kFailed     // cmhost integrate failed (it said why on stderr)
};

// bundlePath: the Installer's bundle folder, as an absolute path.
FileManagerSetUp SetUpFileManagers(std::string const& bundlePath);

