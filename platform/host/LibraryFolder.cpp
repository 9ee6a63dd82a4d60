/*
 * Asks the dynamic loader which file holds this function's own code, then cuts the file name off
 * that path at its last slash.
 */
#include "host/LibraryFolder.h"

#include <dlfcn.h>

namespace platform::host {

bool LibraryFolder(std::string& folder)
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr)
        return false;
    std::string library = info.dli_fname;
    size_t slash = library.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : library.substr(0, slash);
    return true;
}

} // namespace platform::host
