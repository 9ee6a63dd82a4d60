// Running a child process without a shell: the raw wait status comes back as the result.
#include <carbon/ChildProcesses.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <vector>

namespace {

TEST(ChildProcesses, WaitStatusIsReturnedRaw)
{
    struct Case {
        char const* what;
        std::vector<char const*> argv;
        SInt32 expected;
    };
    // A wait status holds the exit code in its second byte and a terminating signal in the low
    // bits, so exit 3 reads as 768 and signal 9 as plain 9.
    Case const cases[] = {
        {"success", {"/bin/sh", "-c", "exit 0", nullptr}, 0},
        {"exit status 1", {"/bin/sh", "-c", "exit 1", nullptr}, 256},
        {"exit status 3", {"/bin/sh", "-c", "exit 3", nullptr}, 3 << 8},
        {"killed by a signal", {"/bin/sh", "-c", "kill -9 $$", nullptr}, 9},
    };
    for (Case const& c : cases)
        EXPECT_EQ(PlatformSpawnAndWait(c.argv[0], c.argv.data()), c.expected) << c.what;
}

TEST(ChildProcesses, ArgumentsReachTheProgramUnchanged)
{
    // The argument after the script fills $0 and the next one $1. Quotes, $c and backticks would
    // be changed if another shell parsed the command on the way.
    char const* argv[] = {"/bin/sh", "-c", "test \"$1\" = 'a \"b\" $c `d`'", "sh", "a \"b\" $c `d`", nullptr};
    EXPECT_EQ(PlatformSpawnAndWait(argv[0], argv), 0);
}

TEST(ChildProcesses, ProgramThatCannotStart)
{
    char const* argv[] = {"/nonexistent/program", nullptr};
    EXPECT_EQ(PlatformSpawnAndWait(argv[0], argv), -1);
    // A missing path or argument list gives the same -1 as a program that cannot be executed.
    EXPECT_EQ(PlatformSpawnAndWait(nullptr, argv), -1);
    EXPECT_EQ(PlatformSpawnAndWait("/bin/true", nullptr), -1);
}

} // namespace
