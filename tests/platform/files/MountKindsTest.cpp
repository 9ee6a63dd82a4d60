// The mount table as it changes under a running process: a mount made or gone, a fork, a mount
// namespace of its own. Each step waits until the table shows what the step expects (it is looked
// at again once per short interval, so a change is seen a little later, never missed).
#include "files/MountKinds.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/StallingMount.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <sched.h>
#include <sys/mount.h>

using namespace platform::files;

namespace {

// The mount that may stall holding path, as it is once the table has caught up: "" for none.
// Gives up after a long while only so that a table that never catches up fails instead of
// hanging the suite.
std::string SeenMount(std::string const& path, std::string const& expected)
{
    std::string seen;
    for (auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);;) {
        std::string const* mount = MountThatMayStall(path);
        seen = mount == nullptr ? std::string() : *mount;
        if (seen == expected || std::chrono::steady_clock::now() > end)
            return seen;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(MountKinds, TheTableFollowsMountsForksAndNamespaces)
{
    TempDir temp;
    std::string const root = std::filesystem::canonical(temp.Path()).string();
    std::string const first = root + "/first", second = root + "/second";
    // Read by the parent before the child is made: the child reads its own.
    EXPECT_EQ(MountThatMayStall(first + "/inner"), nullptr);
    RunInPrivateMounts([&] {
        EXPECT_EQ(SeenMount(first + "/inner", ""), "");
        auto one = std::make_unique<StallingMount>(first, std::vector<std::string>{"dir:A"});
        ASSERT_TRUE(one->Ready());
        // A mount made in the same namespace: the open table says it changed.
        EXPECT_EQ(SeenMount(first + "/inner", first), first);
        EXPECT_EQ(SeenMount(root + "/firstly", ""), "") << "a name that only begins the same";

        // A namespace of its own, whose mounts the table opened before never shows.
        ASSERT_EQ(unshare(CLONE_NEWNS), 0);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        auto two = std::make_unique<StallingMount>(second, std::vector<std::string>{"dir:B"});
        ASSERT_TRUE(two->Ready());
        EXPECT_EQ(SeenMount(second + "/inner", second), second);
        EXPECT_EQ(SeenMount(first + "/inner", first), first) << "copied into the new namespace";

        // A mount gone.
        two->End();
        ASSERT_EQ(umount2(second.c_str(), MNT_DETACH), 0);
        EXPECT_EQ(SeenMount(second + "/inner", ""), "");
        EXPECT_EQ(SeenMount(first + "/inner", first), first);
        one->End();
    });
    // The parent's own table never saw the child's mounts.
    EXPECT_EQ(MountThatMayStall(first + "/inner"), nullptr);
}

} // namespace
