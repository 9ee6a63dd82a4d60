// The system-facing helpers the managers share: paths, byte order, Mac dates, whole reads and
// writes, the library's own folder.
#include "host/ByteOrder.h"
#include "host/FileIO.h"
#include "host/LibraryFolder.h"
#include "host/MacDates.h"
#include "host/Paths.h"

#include "tests/support/RealPath.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>

using namespace platform::host;

// The split falls at the last slash and trailing slashes are not dropped: "/a/b/" gives the parent
// "/a/b" and an empty last name. A bare name gets "/" as its parent, and the root is both its own
// parent and its own name.
TEST(HostPaths, ParentAndLastComponent)
{
    struct Case {
        char const* path;
        char const* parent;
        char const* last;
    };
    Case const cases[] = {
        {"/", "/", "/"},          {"/a", "/", "a"},   {"/a/b", "/a", "b"},
        {"/a/b.txt", "/a", "b.txt"}, {"name", "/", "name"}, {"/a/b/", "/a/b", ""},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(ParentPath(c.path), c.parent) << c.path;
        EXPECT_EQ(LastPathComponent(c.path), c.last) << c.path;
    }
}

// A match of leading text is not enough: "/mnt/shared" starts with "/mnt/share", but the next
// character is no slash, so it lies outside. The root is the special case, since it already ends
// in the slash that would be looked for.
TEST(HostPaths, WithinAFolder)
{
    struct Case {
        char const* path;
        char const* folder;
        bool within;
    } const cases[] = {
        {"/mnt/share", "/mnt/share", true},     {"/mnt/share/a/b", "/mnt/share", true},
        {"/mnt/shared", "/mnt/share", false},   {"/mnt", "/mnt/share", false},
        {"/anything", "/", true},               {"/", "/", true},
    };
    for (Case const& c : cases)
        EXPECT_EQ(PathIsWithin(c.path, c.folder), c.within) << c.path << " in " << c.folder;
}

TEST(HostPaths, CanonicalPathResolvesFoldersResolvedPathTheLastPartToo)
{
    TempDir dir;
    dir.MakeDir("real/inner");
    dir.WriteFile("file", "x");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    // The temporary folder may itself be reached through a link, so the expected paths are built
    // from its real path.
    std::string const top = RealPath(dir.Path());

    std::string out;
    ASSERT_EQ(CanonicalPath(dir / "link/inner", out), 0);
    EXPECT_EQ(out, top + "/real/inner");
    ASSERT_EQ(CanonicalPath(dir / "link", out), 0);
    EXPECT_EQ(out, top + "/link"); // the link itself, not its target
    // Slashes at the end are ignored here, so "inner" is still the last name.
    ASSERT_EQ(CanonicalPath(dir / "link/inner//", out), 0);
    EXPECT_EQ(out, top + "/real/inner");
    // A last part of ".." is resolved and not kept as a name: link/inner is real/inner, and its
    // parent is real.
    ASSERT_EQ(CanonicalPath(dir / "link/inner/..", out), 0);
    EXPECT_EQ(out, top + "/real");
    ASSERT_EQ(CanonicalPath("/", out), 0);
    EXPECT_EQ(out, "/");

    // The three failures differ: an empty path and a missing folder give ENOENT, while a regular
    // file used as a folder on the way gives ENOTDIR.
    EXPECT_EQ(CanonicalPath("", out), ENOENT);
    EXPECT_EQ(CanonicalPath(dir / "missing/name", out), ENOENT);
    EXPECT_EQ(CanonicalPath(dir / "file/inner/name", out), ENOTDIR);

    EXPECT_EQ(ResolvedPath(dir / "link"), top + "/real");
    EXPECT_EQ(ResolvedPath(dir / "link/inner/"), top + "/real/inner");
    // ResolvedPath has no error result, so an empty string is its only sign of failure.
    EXPECT_EQ(ResolvedPath(dir / "missing"), "");

    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((dir / "link").c_str()), 0);
    // The current folder belongs to the whole process. The result is kept and the old folder
    // restored before it is asserted, because a failed ASSERT returns at once and would leave
    // later tests running in this folder.
    int const error = CanonicalPath("inner", out);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(out, top + "/real/inner");
}

// The resolved path is realpath's, item by item, for every kind of item and every failure: a
// FIFO is not opened (nothing blocks), a folder named like the kernel's mark of a deleted item
// is still itself, and a failure is realpath's errno.
TEST(HostPaths, ResolvedAndCanonicalPathsAreRealpaths)
{
    TempDir dir;
    dir.MakeDir("real/inner");
    dir.MakeDir("gone (deleted)");
    dir.WriteFile("file", "x");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("real/inner", (dir / "link").c_str()), 0);
    // Two links in a row: link2 leads to link, which leads to real/inner. So "link2/.." must give
    // real; cutting the text at ".." would give the temporary folder instead.
    ASSERT_EQ(symlink("link", (dir / "link2").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    // A link to itself never ends, so realpath gives up with ELOOP.
    ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
    for (std::string const relative : {"real", "real/inner/..", "link", "link2/..", "file", "fifo", "gone (deleted)",
                                       "dangling", "loop", "missing", "file/x", "link/../../real", "."}) {
        std::string const path = dir / relative;
        char resolved[PATH_MAX];
        // errno has a meaning only after a failure, and later calls may change it, so it is saved
        // straight after realpath.
        errno = 0;
        bool const found = realpath(path.c_str(), resolved) != nullptr;
        int const realpathError = errno;
        EXPECT_EQ(ResolvedPath(path), found ? std::string(resolved) : std::string()) << relative;
        // A name in it: the folders resolved as realpath resolves them, the name kept.
        std::string out;
        // The last name is not looked up. For "file" and "fifo" the part before "/name" resolves
        // though it is no folder, so the expected answer is still 0.
        EXPECT_EQ(CanonicalPath(path + "/name", out), found ? 0 : realpathError) << relative;
        // After a failure out is compared with itself, which leaves its content open; only the
        // error code counts then.
        EXPECT_EQ(out, found ? std::string(resolved) + "/name" : out) << relative;
    }
    // The kernel's link gives the full path of the running program. readlink adds no zero at the
    // end, so the string takes its length from the result.
    EXPECT_EQ(ResolvedPath("/proc/self/exe"), [] {
        char exe[PATH_MAX];
        return std::string(exe, size_t(readlink("/proc/self/exe", exe, sizeof exe)));
    }());
}

// What counts is the item at the end of the link. A FIFO exists and a broken link has an entry in
// the folder, yet both give false.
TEST(HostPaths, IsFileFollowsLinksToARegularFile)
{
    TempDir dir;
    dir.WriteFile("file", "x");
    dir.MakeDir("folder");
    ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "to file").c_str()), 0);
    ASSERT_EQ(symlink((dir / "folder").c_str(), (dir / "to folder").c_str()), 0);
    ASSERT_EQ(symlink((dir / "missing").c_str(), (dir / "broken").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        char const* name;
        bool file;
    } const cases[] = {{"file", true},   {"to file", true}, {"folder", false}, {"to folder", false},
                       {"broken", false}, {"fifo", false},   {"missing", false}};
    for (Case const& c : cases)
        EXPECT_EQ(IsFile(dir / c.name), c.file) << c.name;
}

TEST(HostByteOrder, FieldsAreBigEndian)
{
    // The last byte has its top bit set: read as a signed value, it would spread ones over the
    // higher bytes of the 64-bit result.
    uint8_t const bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(GetBig16(bytes), 0x0102u);
    EXPECT_EQ(GetBig24(bytes), 0x010203u);
    EXPECT_EQ(GetBig32(bytes), 0x01020304u);
    EXPECT_EQ(GetBig64(bytes), 0x0102030405060788ull);

    uint8_t out[8] = {};
    PutBig64(out, 0x0102030405060788ull);
    EXPECT_EQ(std::memcmp(out, bytes, 8), 0);
    // The two writes meet at byte 4 without a gap. Only six bytes are compared, since the last two
    // still hold the end of the 64-bit value.
    PutBig32(out, 0xA1B2C3D4u);
    PutBig16(out + 4, 0xE5F6u);
    uint8_t const expected[6] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6};
    EXPECT_EQ(std::memcmp(out, expected, 6), 0);

    std::vector<uint8_t> appended = {0xFF};
    AppendBig32(appended, 0x01020304u);
    EXPECT_EQ(appended, (std::vector<uint8_t>{0xFF, 0x01, 0x02, 0x03, 0x04}));
}

TEST(HostMacDates, CountFrom1904)
{
    // Half a second is 0x8000 because the fraction counts 65536ths: 0.5 * 65536 = 32768. The
    // seconds from 1904 to 1970 still fit in the low 32 bits, so highSeconds is 0.
    struct timespec const posixEpoch = {0, 500000000};
    UTCDateTime date = UTCDateFromTimespec(posixEpoch);
    EXPECT_EQ(date.highSeconds, 0);
    EXPECT_EQ(date.lowSeconds, UInt32(kMacEpochOffset));
    EXPECT_EQ(date.fraction, 0x8000);
    EXPECT_EQ(ClassicDateFromTimespec(posixEpoch), UInt32(kMacEpochOffset));
    struct timespec back = TimespecFromUTCDate(date);
    EXPECT_EQ(back.tv_sec, 0);
    EXPECT_EQ(back.tv_nsec, 500000000);

    struct timespec const macEpoch = {time_t(-kMacEpochOffset), 0};
    date = UTCDateFromTimespec(macEpoch);
    EXPECT_EQ(date.highSeconds, 0);
    EXPECT_EQ(date.lowSeconds, 0u);
    EXPECT_EQ(ClassicDateFromTimespec(macEpoch), 0u);

    // Before 1904 there is no such date; past 2040 the classic count holds at its largest.
    struct timespec const before = {time_t(-kMacEpochOffset - 1), 0};
    date = UTCDateFromTimespec(before);
    // The three fields joined by OR are zero only if each one is. A count that wrapped below zero
    // would show 0xFFFFFFFF in the seconds.
    EXPECT_EQ(date.highSeconds | date.lowSeconds | date.fraction, 0u);
    EXPECT_EQ(ClassicDateFromTimespec(before), 0u);
    struct timespec const late = {time_t(5000000000), 0};
    EXPECT_EQ(ClassicDateFromTimespec(late), UINT32_MAX);
    date = UTCDateFromTimespec(late);
    // 66 years with 17 leap days are 2082844800 seconds, so the sum is 7082844800. That is past 32
    // bits: highSeconds is 1 and lowSeconds 2787877504, where the classic date can only stay at
    // its maximum.
    EXPECT_EQ(UInt64(date.highSeconds) << 32 | date.lowSeconds, UInt64(5000000000 + kMacEpochOffset));
}

namespace {
// A handler is given only the signal's number, so the count has to be global. It is atomic because
// the handler may interrupt any code.
std::atomic<int> gSignals{0};
void CountSignal(int) { ++gSignals; }
} // namespace

// A read interrupted by a signal goes on; a pipe's bytes arriving in pieces are read whole.
TEST(HostFileIO, ReadFullyGoesOnThroughSignalsAndPieces)
{
    struct sigaction action = {};
    action.sa_handler = CountSignal; // no SA_RESTART: the blocked read fails with EINTR
    struct sigaction old;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The signal is sent to this very thread. Sent to the process, it could be taken by the writer
    // and leave the read undisturbed.
    pthread_t reader = pthread_self();
    // The planned order: a signal at about 30 ms while no byte is there, three bytes at 60 ms,
    // then at 90 ms a second signal, four bytes and the end of the pipe.
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(write(fds[1], "abc", 3), 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        pthread_kill(reader, SIGUSR1);
        EXPECT_EQ(write(fds[1], "defg", 4), 4);
        // The buffer has room for 16 bytes and only 7 come, so the read ends only when the writing
        // end is closed.
        close(fds[1]);
    });
    char buffer[16] = {};
    size_t done = 0;
    int const error = ReadFully(fds[0], buffer, sizeof buffer, done);
    // The writer must be finished before the old handler returns: SIGUSR1's default action ends
    // the process.
    writer.join();
    close(fds[0]);
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(std::string(buffer, done), "abcdefg"); // the end of the file ends the read
    // Signals of one number that are pending together merge into one, so two are not demanded.
    EXPECT_GE(gSignals.load(), 1);
}

TEST(HostFileIO, ReadsAndWritesAtAnOffsetAndReportsFailures)
{
    TempDir dir;
    int fd = open((dir / "f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    size_t done = 0;
    ASSERT_EQ(WriteFully(fd, "0123456789", 10, done), 0);
    EXPECT_EQ(done, 10u);
    // The size comes before the offset: two bytes at offset 4 turn the content into "0123xy6789".
    ASSERT_EQ(WriteFullyAt(fd, "xy", 2, 4, done), 0);
    char buffer[8] = {};
    // Eight bytes are asked for from offset 3 but only seven are left. The end of the file is no
    // error: the result is 0 and done tells the shorter length.
    ASSERT_EQ(ReadFullyAt(fd, buffer, 8, 3, done), 0);
    EXPECT_EQ(std::string(buffer, done), "3xy6789");
    // A refused call sets done back to 0, so the 7 of the read before does not linger.
    EXPECT_EQ(ReadFullyAt(fd, buffer, 8, -1, done), EINVAL);
    EXPECT_EQ(done, 0u);
    // Closed on purpose: nothing is opened afterwards, so the number stays invalid and both calls
    // must report EBADF.
    close(fd);
    EXPECT_EQ(ReadFully(fd, buffer, 8, done), EBADF);
    EXPECT_EQ(WriteFully(fd, "a", 1, done), EBADF);
}

// The tests hold the platform's objects themselves, so its folder is the test program's.
TEST(HostLibraryFolder, IsTheFolderOfTheLoadedObject)
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder;
    ASSERT_TRUE(LibraryFolder(folder));
    // The program's path from the kernel has its links resolved, so the library's folder is
    // resolved too before they are compared.
    EXPECT_EQ(RealPath(folder), ParentPath(std::string(exe, size_t(n))));
}
