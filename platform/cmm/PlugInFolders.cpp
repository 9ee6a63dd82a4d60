/*
 * Builds the search list in order of precedence, splitting XDG_DATA_DIRS at colons and trimming
 * trailing slashes so that two spellings of a folder compare equal. With
 * "/opt/share/:rel:/opt/share" it adds one folder, "/opt/share/Contextual Menu Items".
 */
#include "cmm/PlugInFolders.h"

#include "files/BaseFolders.h"

#include <algorithm>
#include <cstdlib>

std::vector<std::string> platform::cmm::PlugInSearchFolders()
{
    static char const kFolderName[] = "/Contextual Menu Items";
    std::vector<std::string> folders{platform::files::DataHome() + kFolderName};
    char const* value = std::getenv("XDG_DATA_DIRS");
    std::string const dirs = value != nullptr && value[0] != '\0' ? value : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string entry = dirs.substr(start, end - start);
        while (entry.size() > 1 && entry.back() == '/')
            entry.pop_back();
        if (!entry.empty() && entry[0] == '/') {
            // The root entry becomes empty here, as the folder name brings its own slash.
            std::string folder = (entry == "/" ? std::string() : entry) + kFolderName;
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(std::move(folder));
        }
        start = end + 1;
    }
    return folders;
}
