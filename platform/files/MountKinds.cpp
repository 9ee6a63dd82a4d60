#include "files/MountKinds.h"

#include "host/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace platform::files {

namespace {

// Served by the kernel from local devices or memory: they answer or fail. FUSE types ("fuse",
// "fuse.NAME", "fuseblk") are never among them, whatever they serve; nor is "autofs".
constexpr std::string_view kLocalTypes[] = {
    "bcachefs", "binfmt_misc", "bpf",       "btrfs",   "cgroup",  "cgroup2",    "configfs", "cramfs",
    "debugfs",  "devpts",      "devtmpfs",  "efivarfs", "erofs",  "exfat",      "ext2",     "ext3",
    "ext4",     "f2fs",        "fusectl",   "hfs",     "hfsplus", "hugetlbfs",  "iso9660",  "jfs",
    "minix",    "mqueue",      "msdos",     "nilfs2",  "nsfs",    "ntfs",       "ntfs3",    "overlay",
    "proc",     "pstore",      "ramfs",     "reiserfs", "romfs",  "securityfs", "squashfs", "sysfs",
    "tmpfs",    "tracefs",     "udf",       "vfat",    "xfs",     "zfs",
};

struct Table {
    bool unreadable = true;
    int fd = -1;
    pid_t pid = 0;
    ino_t mountNamespace = 0;
    int64_t lastLook = -1; // the coarse clock's tick of the last look, in nanoseconds
    std::vector<std::string> stalling; // mount points of the mounts that may stall
    std::string unknown;               // the empty mount point, for a path that cannot be placed
};

// Made on first use and never destroyed.
Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

ino_t CurrentMountNamespace()
{
    struct stat st;
    return stat("/proc/self/ns/mnt", &st) == 0 ? st.st_ino : 0;
}

// Field `index` (0 first) of a line of fields separated by single spaces.
std::string_view Field(std::string_view line, size_t index)
{
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        size_t const space = line.find(' ', start);
        if (space == std::string_view::npos)
            return std::string_view();
        start = space + 1;
    }
    size_t const end = line.find(' ', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Reads the table from the open fd: the mount point of each mount whose type may stall.
bool ReadTable(int fd, std::vector<std::string>& stalling)
{
    std::string text;
    char buffer[16384];
    for (off_t offset = 0;;) {
        ssize_t const n = pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        text.append(buffer, size_t(n));
        offset += n;
    }
    stalling.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view const line(text.data() + start, end - start);
        start = end + 1;
        // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS"
        size_t const separator = line.find(" - ");
        if (separator == std::string_view::npos)
            continue;
        std::string_view const point = Field(line, 4);
        std::string_view const type = Field(line.substr(separator + 3), 0);
        if (point.empty() || point[0] != '/' || IsLocalFileSystemType(type))
            continue;
        stalling.push_back(DecodeMountPoint(point));
    }
    return true;
}

void Reload(Table& table)
{
    if (table.fd >= 0)
        close(table.fd);
    table.pid = getpid();
    table.mountNamespace = CurrentMountNamespace();
    table.fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    table.unreadable = table.fd < 0 || !ReadTable(table.fd, table.stalling);
}

// The table as it stands, looked at once per clock tick.
Table& CurrentTable()
{
    Table& table = TheTable();
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    int64_t const tick = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (__builtin_expect(tick == table.lastLook, 1))
        return table;
    table.lastLook = tick;
    if (table.fd < 0 || table.pid != getpid() || table.mountNamespace != CurrentMountNamespace()) {
        Reload(table);
        return table;
    }
    // A change of the mount table is a priority event on the open table.
    struct pollfd look = {table.fd, POLLPRI, 0};
    if (poll(&look, 1, 0) > 0 && (look.revents & (POLLPRI | POLLERR)) != 0)
        table.unreadable = !ReadTable(table.fd, table.stalling);
    return table;
}

} // namespace

bool IsLocalFileSystemType(std::string_view type)
{
    return std::find(std::begin(kLocalTypes), std::end(kLocalTypes), type) != std::end(kLocalTypes);
}

std::string DecodeMountPoint(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out += char((field[i + 1] - '0') << 6 | (field[i + 2] - '0') << 3 | (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::string const* MountThatMayStall(std::string_view path)
{
    Table& table = CurrentTable();
    if (table.unreadable)
        return &table.unknown;
    if (__builtin_expect(table.stalling.empty(), 1))
        return nullptr;
    if (path.empty() || path[0] != '/')
        return &table.unknown;
    std::string const* innermost = nullptr;
    for (std::string const& point : table.stalling)
        if (host::PathIsWithin(path, point) && (innermost == nullptr || point.size() > innermost->size()))
            innermost = &point;
    return innermost;
}

bool AnyMountMayStall()
{
    Table& table = CurrentTable();
    return table.unreadable || !table.stalling.empty();
}

} // namespace platform::files
