#pragma once
// Where this library was loaded from, for the programs and modules installed beside it.
#include <string>

namespace platform::host {

// The folder of the loaded platform library ("." when the loader gave a bare name); false when
// the loader cannot tell.
[[nodiscard]] bool LibraryFolder(std::string& folder);

} // namespace platform::host
