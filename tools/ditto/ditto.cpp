// ditto -rsrcFork SRC DST: copies SRC into DST. A folder's contents are copied into DST (DST and
// missing parents are created 0700); a file is copied to DST, or into DST when that is a folder.
// Modes (less write permission for group and others, and the set-ID and sticky bits), access and
// modification times, symbolic links (as links), extended attributes and AppleDouble sidecars
// ("._" files, copied like any other) are kept. DST's own mode, owner, times and attributes are
// never changed.
//
// An update never leaves a half-written item where a reader could load it: each top-level item
// is copied whole under a staging name in DST (".ditto-partial-XXXXXX", a dot name that no
// plug-in host lists), every file synced, and then swapped into place in one step (an exchange
// of the two names, or two renames where the file system has no exchange); the old item goes
// after the swap. A kill, a full disk or an I/O error leaves the old item as it was; the next
// run removes the staging items a broken one left. New files are always new inodes, so a hard
// link to an old file elsewhere is never written through. Runs into one DST are serialized by
// a lock on DST.
//
// Any failure ends the copy with a one-line message on stderr and exit status 1; bad usage exits
// with 2. For tests only, DITTO_TEST_FAULT=fail:N or kill:N makes the Nth step that changes the
// disk (a write, a sync, a rename) fail with an I/O error or kill the tool.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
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

constexpr char kStagingPrefix[] = ".ditto-partial-";
// What an install may carry of a source item's mode.
constexpr mode_t kKeptModeBits = 0755;

// The item the copy writes into; never copied into itself.
dev_t gDestinationDevice = 0;
ino_t gDestinationInode = 0;

// The test-only fault: the step at which it strikes (0: none) and whether it kills.
unsigned long gFaultStep = 0;
bool gFaultKills = false;
unsigned long gSteps = 0;

void ReadFaultSetting()
{
    char const* setting = std::getenv("DITTO_TEST_FAULT");
    if (setting == nullptr)
        return;
    std::string const text = setting;
    size_t const colon = text.find(':');
    if (colon == std::string::npos)
        return;
    std::string const kind = text.substr(0, colon);
    if (kind != "fail" && kind != "kill")
        return;
    gFaultKills = kind == "kill";
    gFaultStep = std::strtoul(text.c_str() + colon + 1, nullptr, 10);
}

// Called before every step that changes the disk.
void Step(std::string const& path)
{
    if (gFaultStep == 0 || ++gSteps != gFaultStep)
        return;
    if (gFaultKills)
        raise(SIGKILL);
    Fail(path, EIO);
}

std::string Join(std::string const& folder, std::string const& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string StagingName()
{
    static char const kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string name = kStagingPrefix;
    for (int i = 0; i < 6; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

bool IsStagingName(std::string const& name)
{
    return name.compare(0, sizeof kStagingPrefix - 1, kStagingPrefix) == 0;
}

// Removes an item and, for a folder, everything in it; links are removed, never followed.
void RemoveTree(std::string const& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> FolderNames(std::string const& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        Fail(folder);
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
        Fail(folder, readError);
    std::sort(names.begin(), names.end());
    return names;
}

void Sync(int fd, std::string const& path)
{
    Step(path);
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        Fail(path);
}

void SyncFolder(std::string const& path)
{
    Fd folder(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        Fail(path);
    Sync(folder.fd, path);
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
        Step(to);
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

// Copies into a new file (never an existing one) and syncs it.
void CopyFile(std::string const& from, std::string const& to, struct stat const& st)
{
    Fd in(open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (in.fd < 0)
        Fail(from);
    struct stat opened;
    if (fstat(in.fd, &opened) != 0)
        Fail(from);
    if (!S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
        Fail(from, ESTALE);
    Step(to);
    Fd out(open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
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
            Step(to);
            ssize_t w = write(out.fd, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                Fail(to);
            done += w;
        }
    }
    if (fchmod(out.fd, st.st_mode & kKeptModeBits) != 0)
        Fail(to);
    Sync(out.fd, to);
    int const closed = close(out.fd);
    out.fd = -1;
    if (closed != 0)
        Fail(to);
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
    Step(to);
    if (symlink(std::string(target.data(), size_t(n)).c_str(), to.c_str()) != 0)
        Fail(to);
    CopyAttributes(from, to, true);
    CopyTimes(to, st);
}

void CopyItem(std::string const& from, std::string const& to, struct stat const& st);

struct Item {
    std::string name;
    std::string path;
    struct stat st;
};

// The items of a folder, by name, leaving out the destination: when it lies inside the source,
// it is not copied into itself.
std::vector<Item> ItemsToCopy(std::string const& folder)
{
    std::vector<Item> items;
    for (std::string const& name : FolderNames(folder)) {
        Item item{name, Join(folder, name), {}};
        if (lstat(item.path.c_str(), &item.st) != 0)
            Fail(item.path);
        if (item.st.st_dev != gDestinationDevice || item.st.st_ino != gDestinationInode)
            items.push_back(std::move(item));
    }
    return items;
}

// Copies a folder into a new folder; its own metadata is applied after its contents.
void CopyFolder(std::string const& from, std::string const& to, struct stat const& st)
{
    Step(to);
    if (mkdir(to.c_str(), 0700) != 0)
        Fail(to);
    for (Item const& item : ItemsToCopy(from))
        CopyItem(item.path, Join(to, item.name), item.st);
    SyncFolder(to);
    if (chmod(to.c_str(), st.st_mode & kKeptModeBits) != 0)
        Fail(to);
    CopyAttributes(from, to, false);
    CopyTimes(to, st);
}

void CopyItem(std::string const& from, std::string const& to, struct stat const& st)
{
    if (S_ISDIR(st.st_mode))
        CopyFolder(from, to, st);
    else if (S_ISREG(st.st_mode))
        CopyFile(from, to, st);
    else if (S_ISLNK(st.st_mode))
        CopyLink(from, to, st);
    else if (S_ISFIFO(st.st_mode)) {
        Step(to);
        if (mkfifo(to.c_str(), st.st_mode & kKeptModeBits) != 0)
            Fail(to);
        CopyTimes(to, st);
    } else {
        Fail(from, ENOTSUP);
    }
}

// Puts the staged item in place of NAME in FOLDER: one exchange when NAME exists (the old item
// then sits under the staging name), a plain rename when it does not. Where the file system
// cannot exchange, the old item first moves aside under a staging name of its own. Answers
// the staging name that now holds the old item, or empty.
std::string SwapIntoPlace(std::string const& folder, std::string const& staged, std::string const& name,
                          bool exists)
{
    std::string const stagedPath = Join(folder, staged);
    std::string const path = Join(folder, name);
    Step(path);
    if (!exists) {
        if (renameat2(AT_FDCWD, stagedPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return std::string();
        if (errno != EINVAL && errno != ENOSYS)
            Fail(path);
        struct stat st;
        if (lstat(path.c_str(), &st) == 0)
            Fail(path, EEXIST);
        if (rename(stagedPath.c_str(), path.c_str()) != 0)
            Fail(path);
        return std::string();
    }
    if (renameat2(AT_FDCWD, stagedPath.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0)
        return staged;
    if (errno != EINVAL && errno != ENOSYS)
        Fail(path);
    std::string const aside = Join(folder, StagingName());
    if (rename(path.c_str(), aside.c_str()) != 0)
        Fail(path);
    if (rename(stagedPath.c_str(), path.c_str()) != 0) {
        int const error = errno;
        rename(aside.c_str(), path.c_str());
        Fail(path, error);
    }
    return aside.substr(folder.size() + 1);
}

// Copies the item at FROM to NAME in FOLDER through a staging name, replacing what is there.
// A folder may only replace a folder, and a non-folder a non-folder.
void Install(std::string const& from, struct stat const& st, std::string const& folder, std::string const& name)
{
    std::string const path = Join(folder, name);
    struct stat existing;
    bool const exists = lstat(path.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        Fail(path);
    if (exists && S_ISDIR(existing.st_mode) != S_ISDIR(st.st_mode))
        Fail(path, S_ISDIR(existing.st_mode) ? EISDIR : ENOTDIR);
    std::string const staged = StagingName();
    std::string const stagedPath = Join(folder, staged);
    try {
        CopyItem(from, stagedPath, st);
        SyncFolder(folder);
        std::string const old = SwapIntoPlace(folder, staged, name, exists);
        SyncFolder(folder);
        if (!old.empty())
            RemoveTree(Join(folder, old));
    } catch (...) {
        RemoveTree(stagedPath);
        throw;
    }
}

// Creates a folder and its missing parents, private to the user.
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
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(path);
}

// Holds the lock on a destination folder for the life of the copy and clears what an
// interrupted copy left in it.
void LockFolder(Fd& lock, std::string const& folder)
{
    lock.fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd < 0)
        Fail(folder);
    if (flock(lock.fd, LOCK_EX) != 0)
        Fail(folder);
    for (std::string const& name : FolderNames(folder))
        if (IsStagingName(name))
            RemoveTree(Join(folder, name));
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
    ReadFaultSetting();
    std::string const& source = paths[0];
    std::string const& destination = paths[1];
    try {
        struct stat st;
        if (lstat(source.c_str(), &st) != 0)
            Fail(source);
        if (S_ISDIR(st.st_mode)) {
            MakeFolders(destination);
            struct stat target;
            if (stat(destination.c_str(), &target) != 0)
                Fail(destination);
            gDestinationDevice = target.st_dev;
            gDestinationInode = target.st_ino;
            Fd lock(-1);
            LockFolder(lock, destination);
            for (Item const& item : ItemsToCopy(source))
                Install(item.path, item.st, destination, item.name);
        } else {
            // A file goes to DST, or into DST under its own name when DST is a folder.
            std::string folder = destination;
            std::string name;
            struct stat existing;
            if (stat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
                size_t slash = source.find_last_of('/');
                name = slash == std::string::npos ? source : source.substr(slash + 1);
            } else {
                size_t slash = destination.find_last_of('/');
                folder = slash == std::string::npos ? "." : slash == 0 ? "/" : destination.substr(0, slash);
                name = destination.substr(slash == std::string::npos ? 0 : slash + 1);
                if (name.empty())
                    Fail(destination, EISDIR);
                MakeFolders(folder);
            }
            Fd lock(-1);
            LockFolder(lock, folder);
            Install(source, st, folder, name);
        }
    } catch (Failure const& failure) {
        std::fprintf(stderr, "ditto: %s: %s\n", failure.path.c_str(), std::strerror(failure.error));
        return 1;
    }
    return 0;
}
