#pragma once
// The user's XDG base folders, as the Folder Manager answers them.
#include <string>

namespace platform::files {

// $XDG_DATA_HOME when it is absolute, else ~/.local/share.
std::string DataHome();

} // namespace platform::files
