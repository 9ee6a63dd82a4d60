#include "host/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace platform::host {

namespace {

// What realpath answers for path (every link resolved, the last part's too), told by the kernel
// through a descriptor of the item: one walk of the path rather than one per part of it. O_PATH
// opens nothing (no FIFO blocks, no device acts) and fails as the walk itself would. 0 with out
// filled, or realpath's errno; realpath itself where the kernel's name cannot be read (no /proc)
// or may be no path (an item deleted since, one outside the process's root).
int RealPath(char const* path, std::string& out)
{
    int const fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return errno;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char resolved[PATH_MAX];
    ssize_t const length = readlink(link, resolved, sizeof resolved);
    close(fd);
    static constexpr char kDeleted[] = " (deleted)";
    size_t const deletedLength = sizeof kDeleted - 1;
    bool const usable = length > 0 && size_t(length) < sizeof resolved && resolved[0] == '/' &&
                        !(size_t(length) >= deletedLength &&
                          std::string_view(resolved + length - deletedLength, deletedLength) == kDeleted);
    if (usable) {
        out.assign(resolved, size_t(length));
        return 0;
    }
    if (realpath(path, resolved) == nullptr)
        return errno;
    out = resolved;
    return 0;
}

} // namespace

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
    if (absolute == "/") {
        out = "/";
        return 0;
    }
    std::string base = LastPathComponent(absolute);
    if (base == "." || base == "..")
        return RealPath(absolute.c_str(), out);
    if (int const err = RealPath(ParentPath(absolute).c_str(), out))
        return err;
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
    std::string resolved;
    return RealPath(path.c_str(), resolved) == 0 ? resolved : std::string();
}

} // namespace platform::host
