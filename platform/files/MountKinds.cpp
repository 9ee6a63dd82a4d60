#include "files/MountKinds.h"

#include "host/Paths.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <pthread.h>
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

// In byte order, for a binary search.
constexpr bool InOrder()
{
    for (size_t i = 1; i < std::size(kLocalTypes); ++i)
        if (!(kLocalTypes[i - 1] < kLocalTypes[i]))
            return false;
    return true;
}
static_assert(InOrder(), "kLocalTypes must stay sorted");

// How long a look at the table holds: within it, asking costs no call on the kernel. A mount
// made or gone is seen at the latest this long after it happened; a read that began before
// would have raced with it in any case.
constexpr int64_t kLookInterval = 10 * 1000000; // nanoseconds of the coarse monotonic clock

struct Table {
    bool loaded = false; // read in this process (a forked child reads its own)
    bool unreadable = true;
    int fd = -1;
    ino_t mountNamespace = 0;
    int64_t lastLook = 0;              // the coarse clock at the last look, in nanoseconds
    std::string text;                  // the table as last read, kept for its capacity
    std::vector<std::string> stalling; // mount points of the mounts that may stall
    std::string unknown;               // the empty mount point, for a path that cannot be placed
};

// Set in a forked child: the table's open file is shared with the parent, whose change events
// it must not take, and the child may go on to a namespace of its own.
std::atomic<bool> sForked{false};

// Made on first use and never destroyed.
Table& TheTable()
{
    static Table* table = [] {
        pthread_atfork(nullptr, nullptr, [] { sForked.store(true, std::memory_order_relaxed); });
        return new Table;
    }();
    return *table;
}

ino_t CurrentMountNamespace()
{
    struct stat st;
    return stat("/proc/self/ns/mnt", &st) == 0 ? st.st_ino : 0;
}

int64_t CoarseNow()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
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
bool ReadTable(int fd, std::string& text, std::vector<std::string>& stalling)
{
    text.clear();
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
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t const newline = rest.find('\n');
        std::string_view const line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        // "SOURCE POINT TYPE OPTIONS DUMP PASS", the first three escaped and never empty but for
        // an empty source.
        std::string_view const point = Field(line, 1);
        std::string_view const type = Field(line, 2);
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
    table.loaded = true;
    table.lastLook = CoarseNow();
    table.mountNamespace = CurrentMountNamespace();
    // The short table: the same mounts, types and escaped points as mountinfo, made faster.
    table.fd = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    table.unreadable = table.fd < 0 || !ReadTable(table.fd, table.text, table.stalling);
}

// The table as it stands: read on first use and in a forked child, looked at again once per
// interval (its change events, its namespace), and otherwise taken as it is.
Table& CurrentTable()
{
    Table& table = TheTable();
    if (__builtin_expect(!table.loaded || sForked.load(std::memory_order_relaxed), 0)) {
        sForked.store(false, std::memory_order_relaxed);
        Reload(table);
        return table;
    }
    int64_t const now = CoarseNow();
    if (__builtin_expect(now - table.lastLook < kLookInterval, 1))
        return table;
    table.lastLook = now;
    // A namespace of its own (unshare, setns) has a table of its own, which the open one is not.
    if (table.fd < 0 || table.mountNamespace != CurrentMountNamespace()) {
        Reload(table);
        return table;
    }
    // A change of the mount table is a priority event on the open table.
    struct pollfd look = {table.fd, POLLPRI, 0};
    if (poll(&look, 1, 0) > 0 && (look.revents & (POLLPRI | POLLERR)) != 0)
        table.unreadable = !ReadTable(table.fd, table.text, table.stalling);
    return table;
}

} // namespace

bool IsLocalFileSystemType(std::string_view type)
{
    return std::binary_search(std::begin(kLocalTypes), std::end(kLocalTypes), type);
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
