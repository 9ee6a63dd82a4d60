#pragma once
// Where this cmhost is: the things that come with it (its texts bundle, the Installer) are found
// from here, in the build tree as installed.
#include <string>

// The path of cmhost's executable; empty when the system does not say.
std::string CmhostExecutable();
// The folder that holds it; empty when unknown.
std::string CmhostFolder();
