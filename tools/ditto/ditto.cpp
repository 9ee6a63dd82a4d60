// ditto -rsrcFork SRC DST: copies SRC into DST. A folder's contents are copied into DST (DST and
// missing parents are created 0700); a file is copied to DST, or into DST when that is a folder.
// Modes (less write permission for group and others, and the set-ID and sticky bits), access and
// modification times, symbolic links (as links), extended attributes and AppleDouble sidecars
// ("._" files, copied like any other) are kept. DST's own mode, owner, times and attributes are
// never changed.
//
// Nothing is done by path below DST: every item is made, changed and removed relative to an
// open descriptor of its folder, without following links, and every folder the copy makes is
// opened and checked to be the one it made (a folder of ours, private and empty) before anything
// goes into it. DST may be a folder others can write: whatever they put in place of an item
// while the copy runs (a link to someone's private folder, another folder) is never written or
// changed, and a staging folder whose name they changed stops the copy, which says so.
//
// An update never leaves a half-written item where a reader could load it: each top-level item
// is copied whole into a private staging folder in DST (see platform/StagedItems.h), every file
// synced, and then moved from there into place in one step (an exchange of the two names; a
// file, or a folder that replaces nothing, by one rename). Where the file system has no
// exchange, a folder is replaced by two renames with a complete copy standing for it in between
// (the ready copy, then the old one), which the host's loader takes when the name itself is
// missing; the next run puts one back under the name before anything else. New files are always
// new inodes, so a hard link to an old file elsewhere is never written through. Runs into one
// DST are serialized by a lock on DST.
//
// Any failure ends the copy with a one-line message on stderr and exit status 1; bad usage exits
// with 2. For tests only: DITTO_TEST_FAULT=fail:N, kill:N or stop:N makes the Nth step that
// changes the disk (a write, a sync, a rename, a removal) fail with an I/O error, kill the tool,
// or stop it (SIGSTOP) until it is continued; DITTO_TEST_NO_EXCHANGE=1 makes it act as on a file
// system without the exchange of two names.
#include "platform/StagedItems.h"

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
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace staged = platform::staged;

struct Failure {
    std::string path;
    int error;
    std::string text; // when set, said in place of the error's text
};

[[noreturn]] void Fail(std::string const& path, int error = errno)
{
    throw Failure{path, error, std::string()};
}

// Something else stands where the copy made or left an item.
[[noreturn]] void FailReplaced(std::string const& path)
{
    throw Failure{path, 0, "replaced by someone else while it was copied; nothing was written through it"};
}

struct Fd {
    int fd;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(Fd const&) = delete;
    Fd& operator=(Fd const&) = delete;
};

// An open folder and its path, for messages only.
struct Folder {
    int fd;
    std::string path;
};

// What an install may carry of a source item's mode.
constexpr mode_t kKeptModeBits = 0755;

// The item the copy writes into; never copied into itself.
dev_t gDestinationDevice = 0;
ino_t gDestinationInode = 0;

// The test-only settings: the step at which the fault strikes (0: none) and what it does.
enum class FaultKind { fail, kill, stop };
unsigned long gFaultStep = 0;
FaultKind gFaultKind = FaultKind::fail;
unsigned long gSteps = 0;
bool gNoExchange = false;

void ReadTestSettings()
{
    if (char const* setting = std::getenv("DITTO_TEST_FAULT")) {
        std::string const text = setting;
        size_t const colon = text.find(':');
        std::string const kind = text.substr(0, colon);
        if (colon != std::string::npos && (kind == "fail" || kind == "kill" || kind == "stop")) {
            gFaultKind = kind == "fail" ? FaultKind::fail : kind == "kill" ? FaultKind::kill : FaultKind::stop;
            gFaultStep = std::strtoul(text.c_str() + colon + 1, nullptr, 10);
        }
    }
    char const* noExchange = std::getenv("DITTO_TEST_NO_EXCHANGE");
    gNoExchange = noExchange != nullptr && std::strcmp(noExchange, "1") == 0;
}

// Called before every step that changes the disk.
void Step(std::string const& path)
{
    if (gFaultStep == 0 || ++gSteps != gFaultStep)
        return;
    if (gFaultKind == FaultKind::kill)
        raise(SIGKILL);
    if (gFaultKind == FaultKind::stop) {
        raise(SIGSTOP);
        return;
    }
    Fail(path, EIO);
}

std::string Join(std::string const& folder, std::string const& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A path's folder and last name: "." for a bare name, "/" for a name at the root.
std::pair<std::string, std::string> SplitPath(std::string const& path)
{
    size_t const slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string Tag()
{
    static char const kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string tag;
    for (size_t i = 0; i < staged::kTagLength; ++i)
        tag += kLetters[random() % (sizeof kLetters - 1)];
    return tag;
}

std::string PartialName()
{
    return staged::kPartialPrefix + Tag();
}

bool SameItem(struct stat const& a, struct stat const& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The item NAME in FOLDER itself (a link is not followed); false when there is none.
bool LookAt(Folder const& folder, std::string const& name, struct stat& st)
{
    if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        Fail(Join(folder.path, name));
    return false;
}

// Opens the folder NAME in FOLDER, never through a link.
int OpenFolderAt(Folder const& folder, std::string const& name)
{
    return openat(folder.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::vector<std::string> FolderNames(Folder const& folder)
{
    int const fd = dup(folder.fd);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        Fail(folder.path);
    }
    rewinddir(dir);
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
        Fail(folder.path, readError);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes NAME in FOLDER and, for a folder, everything in it, as far as it can; links are
// removed, never followed, and a folder that is not the user's own is not gone into.
void RemoveTree(Folder const& folder, std::string const& name)
{
    struct stat st;
    if (fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(folder.fd, name.c_str(), 0);
        return;
    }
    if (st.st_uid == geteuid()) {
        Fd inner(OpenFolderAt(folder, name));
        struct stat opened;
        if (inner.fd >= 0 && fstat(inner.fd, &opened) == 0 && SameItem(opened, st)) {
            Folder const open{inner.fd, Join(folder.path, name)};
            try {
                for (std::string const& child : FolderNames(open))
                    RemoveTree(open, child);
            } catch (Failure const&) {
                // What cannot be listed stays; the folder's own removal below then fails too.
            }
        }
    }
    unlinkat(folder.fd, name.c_str(), AT_REMOVEDIR);
}

// Removes a staged item without a moment at which a half-removed one carries a ready or old
// name: it first becomes a partial item.
void Discard(Folder const& folder, std::string const& name)
{
    std::string const partial = PartialName();
    Step(Join(folder.path, name));
    if (renameat(folder.fd, name.c_str(), folder.fd, partial.c_str()) == 0)
        RemoveTree(folder, partial);
}

// Empties the staging folder STAGE through its descriptor and removes it when NAME in FOLDER
// is still that folder; whatever else stands at NAME is left alone.
void RemoveStage(Folder const& folder, std::string const& name, Folder const& stage)
{
    try {
        for (std::string const& child : FolderNames(stage))
            RemoveTree(stage, child);
    } catch (Failure const&) {
        return;
    }
    struct stat opened, now;
    if (fstat(stage.fd, &opened) == 0 && fstatat(folder.fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameItem(opened, now))
        unlinkat(folder.fd, name.c_str(), AT_REMOVEDIR);
}

void Sync(int fd, std::string const& path)
{
    Step(path);
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        Fail(path);
}

// A link's path through the descriptor of its folder, for the attribute calls that have no
// form relative to a folder; the folder is the one opened, whatever its path is now.
std::string ThroughFolder(Folder const& folder, std::string const& name)
{
    return "/proc/self/fd/" + std::to_string(folder.fd) + "/" + name;
}

// The extended attributes of an item: of the open item fd, or (fd < 0) of the link at path.
struct Attributes {
    int fd;
    std::string linkPath;

    ssize_t List(char* buffer, size_t size) const
    {
        return fd >= 0 ? flistxattr(fd, buffer, size) : llistxattr(linkPath.c_str(), buffer, size);
    }
    ssize_t Get(char const* name, void* value, size_t size) const
    {
        return fd >= 0 ? fgetxattr(fd, name, value, size) : lgetxattr(linkPath.c_str(), name, value, size);
    }
    int Set(char const* name, void const* value, size_t size) const
    {
        return fd >= 0 ? fsetxattr(fd, name, value, size, 0) : lsetxattr(linkPath.c_str(), name, value, size, 0);
    }
};

// Attribute names are NUL-separated in the list.
std::vector<std::string> AttributeNames(Attributes const& item, std::string const& path)
{
    std::vector<char> buffer;
    for (;;) {
        ssize_t size = item.List(nullptr, 0);
        if (size < 0) {
            // A link's attributes are reached through /proc; without it the link has none to copy.
            if (errno == ENOTSUP || (item.fd < 0 && errno == ENOENT))
                return {};
            Fail(path);
        }
        buffer.resize(size_t(size) + 1);
        size = item.List(buffer.data(), buffer.size());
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

void CopyAttributes(Attributes const& from, std::string const& fromPath, Attributes const& to,
                    std::string const& toPath, bool isLink)
{
    for (std::string const& name : AttributeNames(from, fromPath)) {
        std::vector<char> value;
        ssize_t size;
        for (;;) {
            size = from.Get(name.c_str(), nullptr, 0);
            if (size < 0)
                Fail(fromPath);
            value.resize(size_t(size) + 1);
            size = from.Get(name.c_str(), value.data(), value.size());
            if (size >= 0 || errno != ERANGE)
                break;
        }
        if (size < 0)
            Fail(fromPath);
        Step(toPath);
        if (to.Set(name.c_str(), value.data(), size_t(size)) == 0)
            continue;
        // A destination without extended attributes, a link (which takes no user attributes)
        // or a system namespace we may not write: the copy goes on without that attribute.
        bool const userName = name.compare(0, 5, "user.") == 0;
        if (errno == ENOTSUP || (errno == EPERM && (isLink || !userName)))
            continue;
        Fail(toPath);
    }
}

void SetTimes(int fd, std::string const& path, struct stat const& st)
{
    struct timespec const times[2] = {st.st_atim, st.st_mtim};
    if (futimens(fd, times) != 0)
        Fail(path);
}

// An item to copy: NAME in the source folder FROM, as it was looked at.
struct Source {
    Folder const& from;
    std::string name;
    struct stat st;

    std::string Path() const { return Join(from.path, name); }
};

// Opens the source item for reading, checked to be what was looked at.
int OpenSource(Source const& source, int flags)
{
    int fd = openat(source.from.fd, source.name.c_str(), flags | O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        Fail(source.Path());
    struct stat opened;
    if (fstat(fd, &opened) != 0) {
        int const error = errno;
        close(fd);
        Fail(source.Path(), error);
    }
    if (!SameItem(opened, source.st) || (opened.st_mode & S_IFMT) != (source.st.st_mode & S_IFMT)) {
        close(fd);
        Fail(source.Path(), ESTALE);
    }
    return fd;
}

// Copies into a new file (never an existing one: it is made here, so no link is followed) and
// syncs it; everything after its making is done on the descriptor it was made with.
void CopyFile(Source const& source, Folder const& to, std::string const& name)
{
    std::string const path = Join(to.path, name);
    Fd in(OpenSource(source, 0));
    Step(path);
    Fd out(openat(to.fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.fd < 0)
        Fail(path);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(source.Path());
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            Step(path);
            ssize_t w = write(out.fd, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                Fail(path);
            done += w;
        }
    }
    if (fchmod(out.fd, source.st.st_mode & kKeptModeBits) != 0)
        Fail(path);
    CopyAttributes({in.fd, {}}, source.Path(), {out.fd, {}}, path, false);
    Sync(out.fd, path);
    SetTimes(out.fd, path, source.st);
    int const closed = close(out.fd);
    out.fd = -1;
    if (closed != 0)
        Fail(path);
}

// Makes the link NAME in TO.
void CopyLink(Source const& source, Folder const& to, std::string const& name)
{
    std::string const path = Join(to.path, name);
    std::vector<char> target(size_t(source.st.st_size > 0 ? source.st.st_size : 255) + 1);
    ssize_t n;
    for (;;) {
        n = readlinkat(source.from.fd, source.name.c_str(), target.data(), target.size());
        if (n < 0)
            Fail(source.Path());
        if (size_t(n) < target.size())
            break;
        target.resize(target.size() * 2);
    }
    Step(path);
    if (symlinkat(std::string(target.data(), size_t(n)).c_str(), to.fd, name.c_str()) != 0)
        Fail(path);
    CopyAttributes({-1, ThroughFolder(source.from, source.name)}, source.Path(), {-1, ThroughFolder(to, name)}, path,
                   true);
    struct timespec const times[2] = {source.st.st_atim, source.st.st_mtim};
    if (utimensat(to.fd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        Fail(path);
}

void CopyItem(Source const& source, Folder const& to, std::string const& name);

// The items of a folder, by name, leaving out the destination: when it lies inside the source,
// it is not copied into itself.
std::vector<std::pair<std::string, struct stat>> ItemsToCopy(Folder const& folder)
{
    std::vector<std::pair<std::string, struct stat>> items;
    for (std::string const& name : FolderNames(folder)) {
        struct stat st;
        if (!LookAt(folder, name, st))
            Fail(Join(folder.path, name), ENOENT);
        if (st.st_dev != gDestinationDevice || st.st_ino != gDestinationInode)
            items.emplace_back(name, st);
    }
    return items;
}

// Makes the folder NAME in TO and opens it, checked to be the one it made: not a link, the
// same item that was made, the user's own, private as made and empty. Nobody else can then put
// anything into it.
int MakeFolder(Folder const& to, std::string const& name)
{
    std::string const path = Join(to.path, name);
    Step(path);
    if (mkdirat(to.fd, name.c_str(), 0700) != 0)
        Fail(path);
    struct stat made;
    if (!LookAt(to, name, made) || !S_ISDIR(made.st_mode))
        FailReplaced(path);
    int fd = OpenFolderAt(to, name);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT)
            FailReplaced(path);
        Fail(path);
    }
    struct stat opened;
    bool const ours = fstat(fd, &opened) == 0 && SameItem(opened, made) && opened.st_uid == geteuid() &&
                      (opened.st_mode & 07777) == 0700;
    bool empty = false;
    if (ours) {
        try {
            empty = FolderNames({fd, path}).empty();
        } catch (Failure const&) {
        }
    }
    if (!ours || !empty) {
        close(fd);
        FailReplaced(path);
    }
    return fd;
}

// Copies a folder into a new folder; its own metadata is applied after its contents.
void CopyFolder(Source const& source, Folder const& to, std::string const& name)
{
    std::string const path = Join(to.path, name);
    Fd in(OpenSource(source, O_DIRECTORY));
    Fd out(MakeFolder(to, name));
    Folder const from{in.fd, source.Path()};
    Folder const into{out.fd, path};
    for (auto const& [childName, childStat] : ItemsToCopy(from))
        CopyItem(Source{from, childName, childStat}, into, childName);
    Sync(out.fd, path);
    if (fchmod(out.fd, source.st.st_mode & kKeptModeBits) != 0)
        Fail(path);
    CopyAttributes({in.fd, {}}, source.Path(), {out.fd, {}}, path, false);
    SetTimes(out.fd, path, source.st);
}

void CopyItem(Source const& source, Folder const& to, std::string const& name)
{
    if (S_ISDIR(source.st.st_mode))
        return CopyFolder(source, to, name);
    if (S_ISREG(source.st.st_mode))
        return CopyFile(source, to, name);
    if (S_ISLNK(source.st.st_mode))
        return CopyLink(source, to, name);
    if (S_ISFIFO(source.st.st_mode)) {
        std::string const path = Join(to.path, name);
        Step(path);
        if (mkfifoat(to.fd, name.c_str(), 0600) != 0)
            Fail(path);
        // Opened without waiting for a writer, to set its mode and times on what was made.
        Fd fifo(openat(to.fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
        struct stat made;
        if (fifo.fd < 0 || fstat(fifo.fd, &made) != 0 || !S_ISFIFO(made.st_mode) || made.st_uid != geteuid())
            FailReplaced(path);
        if (fchmod(fifo.fd, source.st.st_mode & kKeptModeBits) != 0)
            Fail(path);
        SetTimes(fifo.fd, path, source.st);
        return;
    }
    Fail(source.Path(), ENOTSUP);
}

void Rename(Folder const& from, std::string const& fromName, Folder const& to, std::string const& toName)
{
    Step(Join(to.path, toName));
    if (renameat(from.fd, fromName.c_str(), to.fd, toName.c_str()) != 0)
        Fail(Join(to.path, toName));
}

// Whether the file system refused an exchange or a no-replace rename as unsupported.
bool Unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// Fails unless NAME in FOLDER is the staging folder open as STAGE: someone who changed the
// staging folder's name is at work in the destination.
void CheckStageAt(Folder const& folder, std::string const& name, Folder const& stage)
{
    struct stat opened, now;
    if (fstat(stage.fd, &opened) != 0)
        Fail(stage.path);
    if (!LookAt(folder, name, now) || !SameItem(now, opened))
        FailReplaced(stage.path);
}

// Renames the staging folder NAME in FOLDER, open as STAGE, to NEWNAME, and checks that what
// was renamed is that folder.
void RenameStage(Folder const& folder, std::string const& name, Folder const& stage, std::string const& newName)
{
    Rename(folder, name, folder, newName);
    CheckStageAt(folder, newName, stage);
}

// Replaces the folder NAME by the complete one staged as NAME in the private folder STAGE
// (named stageName in FOLDER) without an exchange. The staging folder becomes NAME's ready
// copy, NAME moves into a private folder of its own, its old copy, and the staged folder moves
// from the ready copy to NAME. At every moment NAME, or a complete copy standing for it, is
// there; on a failure NAME is put back as it was when that can be done. Both moves of an item
// of ours start in a private folder, so what lands under NAME is the copy's own.
void ReplaceInTwoRenames(Folder const& folder, std::string const& stageName, Folder const& stage,
                         std::string const& name)
{
    std::string const tag = Tag();
    std::string const ready = staged::kReadyPrefix + tag + "-" + name;
    std::string const old = staged::kOldPrefix + tag + "-" + name;
    RenameStage(folder, stageName, stage, ready);
    Fd aside(-1);
    try {
        Sync(folder.fd, folder.path);
        aside.fd = MakeFolder(folder, old);
    } catch (Failure const&) {
        Discard(folder, ready);
        throw;
    }
    Folder const oldCopy{aside.fd, Join(folder.path, old)};
    try {
        Rename(folder, name, oldCopy, name);
    } catch (Failure const&) {
        Discard(folder, old);
        Discard(folder, ready);
        throw;
    }
    try {
        Rename(stage, name, folder, name);
    } catch (Failure const&) {
        // Back as it was; when even that fails, the ready copy stands for the name.
        if (renameat(aside.fd, name.c_str(), folder.fd, name.c_str()) == 0) {
            Discard(folder, old);
            Discard(folder, ready);
        }
        throw;
    }
    Sync(folder.fd, folder.path);
    Discard(folder, old);
    Discard(folder, ready);
}

// Puts the item staged as NAME in the private folder STAGE (named stageName in FOLDER) in place
// of NAME in FOLDER: one rename when NAME does not exist or the item is no folder, else one
// exchange (the old item then sits in STAGE), else two renames.
void PutInPlace(Folder const& folder, std::string const& stageName, Folder const& stage, std::string const& name,
                bool exists, bool isFolder)
{
    std::string const path = Join(folder.path, name);
    Step(path);
    // The old item stays when the staging folder is not where it was made.
    CheckStageAt(folder, stageName, stage);
    if (!exists) {
        if (renameat2(stage.fd, name.c_str(), folder.fd, name.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (!Unsupported(errno))
            Fail(path);
        struct stat st;
        if (LookAt(folder, name, st))
            Fail(path, EEXIST);
        if (renameat(stage.fd, name.c_str(), folder.fd, name.c_str()) != 0)
            Fail(path);
        return;
    }
    if (!isFolder) {
        // A rename replaces a file in one step on every file system.
        if (renameat(stage.fd, name.c_str(), folder.fd, name.c_str()) != 0)
            Fail(path);
        return;
    }
    if (!gNoExchange && renameat2(stage.fd, name.c_str(), folder.fd, name.c_str(), RENAME_EXCHANGE) == 0)
        return;
    if (!gNoExchange && !Unsupported(errno))
        Fail(path);
    ReplaceInTwoRenames(folder, stageName, stage, name);
}

// Copies SOURCE to NAME in FOLDER, replacing what is there: whole, into a private staging
// folder in FOLDER, and from there into place. A folder may only replace a folder, and a
// non-folder a non-folder.
void Install(Source const& source, Folder const& folder, std::string const& name)
{
    std::string const path = Join(folder.path, name);
    struct stat existing;
    bool const exists = LookAt(folder, name, existing);
    bool const isFolder = S_ISDIR(source.st.st_mode);
    if (exists && S_ISDIR(existing.st_mode) != isFolder)
        Fail(path, S_ISDIR(existing.st_mode) ? EISDIR : ENOTDIR);
    std::string const stageName = PartialName();
    Fd stageFd(MakeFolder(folder, stageName));
    Folder const stage{stageFd.fd, Join(folder.path, stageName)};
    try {
        CopyItem(source, stage, name);
        Sync(stage.fd, stage.path);
        Sync(folder.fd, folder.path);
        PutInPlace(folder, stageName, stage, name, exists, isFolder);
        Sync(folder.fd, folder.path);
    } catch (...) {
        RemoveStage(folder, stageName, stage);
        throw;
    }
    RemoveStage(folder, stageName, stage);
}

// Opens the folder at PATH, creating it and its missing parents private to the user. The path
// itself is the caller's and is followed as given; each folder made here is made and opened
// relative to its parent and checked to be the one made.
int OpenOrMakeFolders(std::string const& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    if (errno != ENOENT)
        Fail(path);
    auto const [parentPath, name] = SplitPath(path);
    if (name.empty() || name == "." || name == "..")
        Fail(path, ENOENT);
    Fd parent(OpenOrMakeFolders(parentPath));
    Folder const folder{parent.fd, parentPath};
    Step(path);
    if (mkdirat(parent.fd, name.c_str(), 0700) != 0 && errno != EEXIST)
        Fail(path);
    fd = OpenFolderAt(folder, name);
    if (fd < 0) {
        if (errno == ELOOP)
            FailReplaced(path);
        Fail(path);
    }
    struct stat opened;
    if (fstat(fd, &opened) != 0 || opened.st_uid != geteuid()) {
        close(fd);
        FailReplaced(path);
    }
    return fd;
}

// Before a run changes anything: a name that a broken run left without its item gets back the
// complete copy that stood for it (the newer, ready one first), moved out of its private
// folder; then whatever else a broken run left is removed.
void RepairAndClear(Folder const& folder)
{
    std::vector<std::string> const names = FolderNames(folder);
    for (staged::Kind wanted : {staged::Kind::ready, staged::Kind::old}) {
        for (std::string const& name : names) {
            std::string standsFor;
            struct stat st;
            if (staged::KindOf(name, &standsFor) != wanted || LookAt(folder, standsFor, st))
                continue;
            Fd copy(OpenFolderAt(folder, name));
            struct stat opened;
            if (copy.fd < 0 || fstat(copy.fd, &opened) != 0 || opened.st_uid != geteuid() ||
                (opened.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !LookAt({copy.fd, name}, standsFor, st))
                continue;
            Rename({copy.fd, Join(folder.path, name)}, standsFor, folder, standsFor);
        }
    }
    for (std::string const& name : FolderNames(folder)) {
        staged::Kind const kind = staged::KindOf(name);
        if (kind == staged::Kind::partial) {
            Step(Join(folder.path, name));
            RemoveTree(folder, name);
        } else if (kind != staged::Kind::none) {
            Discard(folder, name);
        }
    }
}

// Holds the lock on a destination folder for the life of the copy and mends what an
// interrupted copy left in it.
void LockFolder(Folder const& folder)
{
    if (flock(folder.fd, LOCK_EX) != 0)
        Fail(folder.path);
    RepairAndClear(folder);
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
    ReadTestSettings();
    umask(077);
    std::string const& source = paths[0];
    std::string const& destination = paths[1];
    try {
        struct stat st;
        if (lstat(source.c_str(), &st) != 0)
            Fail(source);
        if (S_ISDIR(st.st_mode)) {
            Fd from(open(source.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat opened;
            if (from.fd < 0 || fstat(from.fd, &opened) != 0)
                Fail(source);
            if (!SameItem(opened, st))
                Fail(source, ESTALE);
            Fd into(OpenOrMakeFolders(destination));
            struct stat target;
            if (fstat(into.fd, &target) != 0)
                Fail(destination);
            gDestinationDevice = target.st_dev;
            gDestinationInode = target.st_ino;
            Folder const sourceFolder{from.fd, source};
            Folder const folder{into.fd, destination};
            LockFolder(folder);
            for (auto const& [name, itemStat] : ItemsToCopy(sourceFolder))
                Install(Source{sourceFolder, name, itemStat}, folder, name);
        } else {
            // A file goes to DST, or into DST under its own name when DST is a folder.
            auto const [sourceFolderPath, sourceName] = SplitPath(source);
            Fd from(open(sourceFolderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (from.fd < 0)
                Fail(sourceFolderPath);
            std::string folderPath = destination;
            std::string name;
            struct stat existing;
            if (stat(destination.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
                name = sourceName;
            } else {
                std::tie(folderPath, name) = SplitPath(destination);
                if (name.empty())
                    Fail(destination, EISDIR);
            }
            Fd into(OpenOrMakeFolders(folderPath));
            Folder const sourceFolder{from.fd, sourceFolderPath};
            Folder const folder{into.fd, folderPath};
            LockFolder(folder);
            Install(Source{sourceFolder, sourceName, st}, folder, name);
        }
    } catch (Failure const& failure) {
        std::fprintf(stderr, "ditto: %s: %s\n", failure.path.c_str(),
                     failure.text.empty() ? std::strerror(failure.error) : failure.text.c_str());
        return 1;
    }
    return 0;
}
