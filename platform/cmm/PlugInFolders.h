#pragma once
// Where the host looks for contextual-menu plug-ins when it names no folder.
#include <string>
#include <vector>

namespace platform::cmm {

// In order: the user's Contextual Menu Items folder ($XDG_DATA_HOME/Contextual Menu Items), then
// the system's, which hold machine code and so live under a library folder: "lib/Contextual Menu
// Items" of the running program's own prefix (the folder above the one holding the program, as
// /usr/bin/cmhost has /usr), then of /usr/local and of /usr. A folder named twice is searched
// once. Folders that do not exist are included.
std::vector<std::string> PlugInSearchFolders();

// The same for a program at programPath (an absolute path), for tests.
std::vector<std::string> PlugInSearchFolders(std::string const& programPath);

} // namespace platform::cmm
