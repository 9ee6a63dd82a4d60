#pragma once
// Where the host looks for contextual-menu plug-ins when it names no folder.
#include <string>
#include <vector>

namespace platform::cmm {

// In order: the user's Contextual Menu Items folder ($XDG_DATA_HOME/Contextual Menu Items),
// then "Contextual Menu Items" in each $XDG_DATA_DIRS entry (default /usr/local/share and
// /usr/share). Entries that are not absolute are ignored, as the base directory rules say; a
// folder named twice is searched once. Folders that do not exist are included.
std::vector<std::string> PlugInSearchFolders();

} // namespace platform::cmm
