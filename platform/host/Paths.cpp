#include "host/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::host {

std::string ParentPath(std::string_view path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string LastPathComponent(std::string_view path)
{
    if (path == "/")
        return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool PathIsWithin(std::string_view path, std::string_view folder)
{
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

int CanonicalPath(std::string const& path, std::string& out)
{
    if (path.empty())
        return ENOENT;
    std::string absolute = path;
    if (absolute[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr)
            return errno;
        absolute = std::string(cwd) + "/" + absolute;
    }
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    char resolved[PATH_MAX];
    if (absolute == "/") {
        out = "/";
        return 0;
    }
    std::string base = LastPathComponent(absolute);
    if (base == "." || base == "..") {
        if (realpath(absolute.c_str(), resolved) == nullptr)
            return errno;
        out = resolved;
        return 0;
    }
    if (realpath(ParentPath(absolute).c_str(), resolved) == nullptr)
        return errno;
    out = resolved;
    if (out != "/")
        out += "/";
    out += base;
    return 0;
}

bool IsFile(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ResolvedPath(std::string const& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace platform::host
