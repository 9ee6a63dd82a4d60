#pragma once
// The folders of a test's own session: points HOME, the XDG base folders and XDG_RUNTIME_DIR of
// this process into FOLDER, making FOLDER/home and FOLDER/runtime (the latter private to this
// process's user), and leaves the user's session bus and display out of reach.
#include <string>

void UseSessionFolders(std::string const& folder);
