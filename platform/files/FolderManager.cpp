// Folder Manager: the user's folders on the XDG base directories.
//
//   'cmnu'  $XDG_DATA_HOME/Contextual Menu Items   (XDG_DATA_HOME defaults to ~/.local/share)
//   'asup'  $XDG_DATA_HOME
//   'pref'  $XDG_CONFIG_HOME                       (defaults to ~/.config)
//   'desk'  XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Desktop
//   'temp', 'flnt'  "Temporary Items" in $XDG_RUNTIME_DIR, else /tmp/Temporary Items-UID
//
// Relative values of the XDG variables are ignored, as the base directory rules say. Every
// domain answers the user's folders. The temporary folder must be a real folder of this user
// that nobody else can write to; anything else at that place is refused.
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "files/BaseFolders.h"
#include "files/ErrnoTable.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string HomeFolder()
{
    char const* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    struct passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

std::string BaseFolder(char const* variable, char const* fallback)
{
    char const* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    return HomeFolder() + fallback;
}

// XDG_DESKTOP_DIR="$HOME/Desktop" or an absolute path, from the user-dirs configuration.
std::string DesktopFolder()
{
    std::ifstream config(BaseFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    std::string line;
    std::string const key = "XDG_DESKTOP_DIR=\"";
    while (std::getline(config, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value;
        for (size_t i = key.size(); i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size())
                ++i;
            value.push_back(line[i]);
        }
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            value = HomeFolder() + value.substr(5);
        // "$HOME/" alone means the home folder itself, which is no desktop folder.
        if (!value.empty() && value[0] == '/' && value != HomeFolder() && value != HomeFolder() + "/")
            return value;
    }
    return HomeFolder() + "/Desktop";
}

std::string TemporaryFolder()
{
    char const* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/Temporary Items";
    return "/tmp/Temporary Items-" + std::to_string(getuid());
}

[[nodiscard]] OSErr MakeFolders(std::string const& path, mode_t mode)
{
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
        return noErr;
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        OSErr err = MakeFolders(path.substr(0, slash), mode);
        if (err != noErr)
            return err;
    }
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return platform::files::OSErrFromErrno(errno);
    return noErr;
}

} // namespace

std::string platform::files::DataHome()
{
    return BaseFolder("XDG_DATA_HOME", "/.local/share");
}

OSErr FSFindFolder(SInt16, OSType folderType, Boolean createFolder, FSRef* foundRef)
{
    if (foundRef == nullptr)
        return paramErr;
    std::string path;
    bool temporary = false;
    switch (folderType) {
    case kContextualMenuItemsFolderType:
        path = platform::files::DataHome() + "/Contextual Menu Items";
        break;
    case kApplicationSupportFolderType:
        path = platform::files::DataHome();
        break;
    case kPreferencesFolderType:
        path = BaseFolder("XDG_CONFIG_HOME", "/.config");
        break;
    case kDesktopFolderType:
        path = DesktopFolder();
        break;
    case kTemporaryFolderType:
    case kChewableItemsFolderType:
        path = TemporaryFolder();
        temporary = true;
        break;
    default:
        return fnfErr;
    }
    if (createFolder) {
        // Folders made for the user are the user's alone, as the XDG base directories are.
        OSErr err = MakeFolders(path, 0700);
        if (err != noErr)
            return err;
    }
    // The folder itself, also when the configured place is a symbolic link to it (not for the
    // temporary folder, which must be a real folder).
    struct stat st;
    int found = temporary ? lstat(path.c_str(), &st) : stat(path.c_str(), &st);
    if (found != 0)
        return errno == ENOENT || errno == ENOTDIR ? OSErr(fnfErr) : platform::files::OSErrFromErrno(errno);
    if (temporary && (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 022) != 0))
        return afpAccessDenied;
    if (!S_ISDIR(st.st_mode))
        return dirNFErr;
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return platform::files::OSErrFromErrno(errno);
    return FSPathMakeRef(reinterpret_cast<UInt8 const*>(resolved), foundRef, nullptr);
}
