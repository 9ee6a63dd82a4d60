// Reads with a budget: what answers in time is answered, what does not is remembered and not
// asked again (with what lies below it, and a whole mount once three of its calls are left
// running), and the mount table's types and escaped mount points. The jobs that stall wait on a
// pipe that the test writes to at its end, so that no reading thread stays behind.
#include "files/MountKinds.h"
#include "files/ReadBudget.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace platform::files;

namespace {

// Jobs that wait until the gate opens: a read of a pipe with nothing in it yet.
class Gate {
public:
    Gate() { EXPECT_EQ(pipe2(mFds, O_CLOEXEC), 0); }
    ~Gate()
    {
        Open();
        close(mFds[0]);
        // The jobs left running end once the gate is open.
        while (CallsLeftRunning() > 0)
            std::this_thread::yield();
    }
    void Open()
    {
        if (mFds[1] >= 0) {
            close(mFds[1]);
            mFds[1] = -1;
        }
    }
    std::function<void()> Waiting() const
    {
        int const fd = mFds[0];
        return [fd] {
            char byte;
            static_cast<void>(read(fd, &byte, 1));
        };
    }

private:
    int mFds[2] = {-1, -1};
};

bool Remembered(std::string const& path)
{
    auto const& paths = UnansweredPaths();
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

TEST(ReadBudget, AJobThatAnswersInTimeGivesItsAnswer)
{
    auto answer = std::make_shared<int>(0);
    EXPECT_TRUE(RunWithinBudget("/budget-test/quick", "/budget-test", [answer] { *answer = 42; }));
    EXPECT_EQ(*answer, 42);
    EXPECT_FALSE(Remembered("/budget-test/quick"));
}

TEST(ReadBudget, WhatDidNotAnswerIsNotAskedAgainNorWhatLiesBelowIt)
{
    Gate gate;
    EXPECT_FALSE(RunWithinBudget("/budget-test/a/stuck", "/budget-test/a", gate.Waiting()));
    EXPECT_TRUE(Remembered("/budget-test/a/stuck"));
    struct Case {
        char const* path;
        bool asked;
    } const cases[] = {
        {"/budget-test/a/stuck", false},
        {"/budget-test/a/stuck/inner", false},
        {"/budget-test/a/stuck-not", true}, // a name that only begins the same
        {"/budget-test/a", true},           // the folder above it
        {"/budget-test/a/beside", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        auto ran = std::make_shared<std::atomic<bool>>(false);
        EXPECT_EQ(RunWithinBudget(c.path, "/budget-test/a", [ran] { *ran = true; }), c.asked);
        EXPECT_EQ(ran->load(), c.asked);
    }
}

TEST(ReadBudget, AMountWithThreeCallsLeftRunningIsNotAskedAgain)
{
    Gate gate;
    for (char const* path : {"/budget-test/m/one", "/budget-test/m/two", "/budget-test/m/three"})
        EXPECT_FALSE(RunWithinBudget(path, "/budget-test/m", gate.Waiting()));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(RunWithinBudget("/budget-test/m/four", "/budget-test/m", [ran] { *ran = true; }));
    EXPECT_FALSE(ran->load());
    EXPECT_TRUE(RunWithinBudget("/budget-test/other/one", "/budget-test/other", [ran] { *ran = true; }));
    EXPECT_TRUE(ran->load());
}

TEST(ReadBudget, CallsOnLocalFileSystemsRunDirectly)
{
    // The test's own folders lie on local disks or memory file systems.
    TempDir folder;
    EXPECT_EQ(MountThatMayStall(folder.Path()), nullptr);
    struct stat st;
    EXPECT_EQ(BudgetedLstat(folder.Path().c_str(), st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    std::string const link = folder / "link";
    ASSERT_EQ(symlink("target", link.c_str()), 0);
    std::string target;
    EXPECT_EQ(BudgetedReadlink(link.c_str(), target), 0);
    EXPECT_EQ(target, "target");
    EXPECT_EQ(BudgetedLstat((folder / "missing").c_str(), st), ENOENT);
}

TEST(MountKinds, LocalTypesAndTheOthers)
{
    for (char const* type : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "vfat", "proc"})
        EXPECT_TRUE(IsLocalFileSystemType(type)) << type;
    for (char const* type : {"nfs", "nfs4", "cifs", "smb3", "fuse", "fuse.sshfs", "fuseblk", "9p", "autofs", "ceph",
                             "virtiofs", ""})
        EXPECT_FALSE(IsLocalFileSystemType(type)) << type;
}

TEST(MountKinds, MountPointsAreDecoded)
{
    struct Case {
        char const* field;
        char const* point;
    } const cases[] = {
        {"/mnt/plain", "/mnt/plain"},
        {"/mnt/with\\040space", "/mnt/with space"},
        {"/mnt/tab\\011and\\012newline", "/mnt/tab\tand\nnewline"},
        {"/mnt/back\\134slash", "/mnt/back\\slash"},
        {"/mnt/short\\04", "/mnt/short\\04"}, // cut short: kept as it is
        {"/mnt/not\\999octal", "/mnt/not\\999octal"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(DecodeMountPoint(c.field), c.point) << c.field;
}

} // namespace
