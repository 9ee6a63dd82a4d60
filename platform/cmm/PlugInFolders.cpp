/*
 * Builds the ordered list of plug-in folders from the user's data folder, the running program's
 * prefix and two fixed prefixes.
 */
#include "cmm/PlugInFolders.h"

#include "files/BaseFolders.h"

#include <algorithm>
#include <climits>
#include <unistd.h>

namespace {

// The program's prefix: the folder two levels above the program ("/" above /bin/cmhost).
std::string PrefixOf(std::string const& programPath)
{
    std::string path = programPath;
    for (int level = 0; level < 2; ++level) {
        size_t const slash = path.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        path.erase(slash);
    }
    // Empty stands for the root: "/bin/cmhost" becomes "/bin", then "", and the caller's "/lib"
    // still makes an absolute path.
    return path;
}

} // namespace

std::vector<std::string> platform::cmm::PlugInSearchFolders(std::string const& programPath)
{
    static char const kFolderName[] = "/Contextual Menu Items";
    std::vector<std::string> folders{platform::files::DataHome() + kFolderName};
    std::vector<std::string> prefixes{"/usr/local", "/usr"};
    if (!programPath.empty() && programPath[0] == '/')
        prefixes.insert(prefixes.begin(), PrefixOf(programPath));
    for (std::string const& prefix : prefixes) {
        std::string folder = prefix + "/lib" + kFolderName;
        // The first mention keeps its place: for /usr/bin/cmhost, /usr comes before /usr/local and
        // its second mention is dropped.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<std::string> platform::cmm::PlugInSearchFolders()
{
    char program[PATH_MAX];
    ssize_t const length = readlink("/proc/self/exe", program, sizeof program - 1);
    // readlink writes no terminating null, so the length bounds the string; on failure the empty
    // path leaves out the program's own prefix.
    return PlugInSearchFolders(length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string());
}
