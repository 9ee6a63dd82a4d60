// ditto -rsrcFork SRC DST: copies SRC into DST. A folder's contents are copied into DST
// recursively (DST and missing parents are created); a file is copied to DST, or into DST when
// that is a folder. Modes, access and modification times, symbolic links (as links), extended
// attributes and AppleDouble sidecars ("._" files, copied like any other) are kept. Any failure
// ends the copy with a one-line message on stderr and exit status 1; bad usage exits with 2.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Failure {
    std::string path;
    int error;
};

[[noreturn]] void Fail(std::string const& path, int error = errno)
{
    throw Failure{path, error};
}

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;
};

// The item the copy writes into; never copied into itself.
dev_t gDestinationDevice = 0;
ino_t gDestinationInode = 0;

std::string Join(std::string const& folder, std::string const& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Attribute names are NUL-separated in the list.
std::vector<std::string> AttributeNames(std::string const& path)
{
    std::vector<char> buffer;
    for (;;) {
        ssize_t size = llistxattr(path.c_str(), nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP)
                return {};
            Fail(path);
        }
        buffer.resize(size_t(size) + 1);
        size = llistxattr(path.c_str(), buffer.data(), buffer.size());
        if (size >= 0) {
            buffer.resize(size_t(size));
            break;
        }
        if (errno != ERANGE)
            Fail(path);
    }
    std::vector<std::string> names;
    for (size_t at = 0; at < buffer.size();) {
        std::string name(buffer.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

void CopyAttributes(std::string const& from, std::string const& to, bool isLink)
{
    for (std::string const& name : AttributeNames(from)) {
        std::vector<char> value;
        ssize_t size;
        for (;;) {
            size = lgetxattr(from.c_str(), name.c_str(), nullptr, 0);
            if (size < 0)
                Fail(from);
            value.resize(size_t(size) + 1);
            size = lgetxattr(from.c_str(), name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;
        }
        if (size < 0)
            Fail(from);
        if (lsetxattr(to.c_str(), name.c_str(), value.data(), size_t(size), 0) == 0)
            continue;
        // A destination without extended attributes, a link (which takes no user attributes)
        // or a system namespace we may not write: the copy goes on without that attribute.
        bool const userName = name.compare(0, 5, "user.") == 0;
        if (errno == ENOTSUP || (errno == EPERM && (isLink || !userName)))
            continue;
        Fail(to);
    }
}

void CopyTimes(std::string const& to, struct stat const& st)
{
    struct timespec const times[2] = {st.st_atim, st.st_mtim};
    if (utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        Fail(to);
}

// Removes a non-folder item in the way of a new one.
void ClearWay(std::string const& to)
{
    struct stat st;
    if (lstat(to.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return;
        Fail(to);
    }
    if (S_ISDIR(st.st_mode))
        Fail(to, EISDIR);
    if (unlink(to.c_str()) != 0)
        Fail(to);
}

void CopyFile(std::string const& from, std::string const& to, struct stat const& st)
{
    Fd in(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.fd < 0)
        Fail(from);
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
        ClearWay(to);
    Fd out(open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.fd < 0)
        Fail(to);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(from);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out.fd, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                Fail(to);
            done += w;
        }
    }
    if (fchmod(out.fd, st.st_mode & 07777) != 0)
        Fail(to);
    if (close(out.fd) != 0) {
        out.fd = -1;
        Fail(to);
    }
    out.fd = -1;
    CopyAttributes(from, to, false);
    CopyTimes(to, st);
}

void CopyLink(std::string const& from, std::string const& to, struct stat const& st)
{
    std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n;
    for (;;) {
        n = readlink(from.c_str(), target.data(), target.size());
        if (n < 0)
            Fail(from);
        if (size_t(n) < target.size())
            break;
        target.resize(target.size() * 2);
    }
    ClearWay(to);
    if (symlink(std::string(target.data(), size_t(n)).c_str(), to.c_str()) != 0)
        Fail(to);
    CopyAttributes(from, to, true);
    CopyTimes(to, st);
}

void CopyItem(std::string const& from, std::string const& to);

void CopyFolder(std::string const& from, std::string const& to, struct stat const& st)
{
    struct stat existing;
    if (lstat(to.c_str(), &existing) == 0) {
        if (!S_ISDIR(existing.st_mode))
            Fail(to, ENOTDIR);
    } else if (errno != ENOENT || mkdir(to.c_str(), 0700) != 0) {
        Fail(to);
    }
    DIR* dir = opendir(from.c_str());
    if (!dir)
        Fail(from);
    std::vector<std::string> names;
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    int const readError = errno;
    closedir(dir);
    if (readError != 0)
        Fail(from, readError);
    for (std::string const& name : names)
        CopyItem(Join(from, name), Join(to, name));
    if (chmod(to.c_str(), st.st_mode & 07777) != 0)
        Fail(to);
    CopyAttributes(from, to, false);
    CopyTimes(to, st);
}

void CopyItem(std::string const& from, std::string const& to)
{
    struct stat st;
    if (lstat(from.c_str(), &st) != 0)
        Fail(from);
    if (st.st_dev == gDestinationDevice && st.st_ino == gDestinationInode)
        return; // the destination inside the source: not copied into itself
    if (S_ISDIR(st.st_mode))
        CopyFolder(from, to, st);
    else if (S_ISREG(st.st_mode))
        CopyFile(from, to, st);
    else if (S_ISLNK(st.st_mode))
        CopyLink(from, to, st);
    else if (S_ISFIFO(st.st_mode)) {
        ClearWay(to);
        if (mkfifo(to.c_str(), st.st_mode & 07777) != 0)
            Fail(to);
        CopyTimes(to, st);
    } else {
        Fail(from, ENOTSUP);
    }
}

// Creates a folder and its missing parents.
void MakeFolders(std::string const& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            Fail(path, ENOTDIR);
        return;
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        MakeFolders(path.substr(0, slash));
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        Fail(path);
}

int Usage()
{
    std::fprintf(stderr, "usage: ditto [-rsrcFork] SRC DST\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "-rsrcFork" || arg == "-rsrc" || arg == "--rsrc")
            continue; // resource forks are AppleDouble sidecars, always copied
        if (!arg.empty() && arg[0] == '-' && paths.empty())
            return Usage();
        paths.push_back(arg);
    }
    if (paths.size() != 2 || paths[0].empty() || paths[1].empty())
        return Usage();
    std::string const& source = paths[0];
    std::string destination = paths[1];
    try {
        struct stat st;
        if (lstat(source.c_str(), &st) != 0)
            Fail(source);
        if (S_ISDIR(st.st_mode)) {
            size_t slash = destination.find_last_of('/');
            if (slash != std::string::npos && slash > 0)
                MakeFolders(destination.substr(0, slash));
            struct stat existing;
            if (lstat(destination.c_str(), &existing) != 0) {
                if (errno != ENOENT || mkdir(destination.c_str(), 0700) != 0)
                    Fail(destination);
            }
        } else {
            struct stat existing;
            if (stat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
                size_t slash = source.find_last_of('/');
                destination = Join(destination, slash == std::string::npos ? source : source.substr(slash + 1));
            }
        }
        struct stat target;
        if (lstat(destination.c_str(), &target) == 0) {
            gDestinationDevice = target.st_dev;
            gDestinationInode = target.st_ino;
        }
        CopyItem(source, destination);
    } catch (Failure const& failure) {
        std::fprintf(stderr, "ditto: %s: %s\n", failure.path.c_str(), std::strerror(failure.error));
        return 1;
    }
    return 0;
}
