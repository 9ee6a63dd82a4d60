// The test programs' own home and session, and the pieces that run as an ordinary user or with
// private mounts: what every other test relies on to stay away from the user's files and to run
// permission and mount cases as root.
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PrivateSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Variable(char const* name)
{
    // The marker keeps an unset variable apart from one set to an empty value, which a plain empty
    // string would not.
    char const* value = std::getenv(name);
    return value != nullptr ? value : "(unset)";
}

// With position 0, rfind can match only at the very start, so the rest of the text is not
// searched.
bool StartsWith(std::string const& text, std::string const& prefix) { return text.rfind(prefix, 0) == 0; }

TEST(PrivateSession, HomeAndRuntimeFolderAreTemporaryFoldersOfTheProgram)
{
    std::string const home = Variable("HOME");
    EXPECT_EQ(home, PrivateHome());
    // The account's home comes from the user database, which ignores HOME, so it still names the
    // user's real folder. Both sides are made canonical so that a link leading to the same folder
    // cannot hide a match.
    if (passwd const* user = getpwuid(getuid())) {
        EXPECT_NE(fs::weakly_canonical(home), fs::weakly_canonical(user->pw_dir));
    }
    EXPECT_TRUE(StartsWith(home, fs::temp_directory_path().string())) << home;
    EXPECT_TRUE(fs::is_directory(home));
    for (char const* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        EXPECT_TRUE(StartsWith(Variable(name), home + "/")) << name << "=" << Variable(name);

    struct stat runtime;
    // An assertion rather than an expectation: if stat fails, the structure read below was not
    // filled in.
    ASSERT_EQ(stat(Variable("XDG_RUNTIME_DIR").c_str(), &runtime), 0) << Variable("XDG_RUNTIME_DIR");
    EXPECT_TRUE(S_ISDIR(runtime.st_mode));
    EXPECT_EQ(runtime.st_mode & 0777, 0700u);
    EXPECT_EQ(runtime.st_uid, geteuid());
}

TEST(PrivateSession, NoBusAndNoDisplayOfTheUsersCanBeReached)
{
    for (char const* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_STARTER_ADDRESS", "AT_SPI_BUS_ADDRESS"})
        EXPECT_EQ(Variable(name), "(unset)") << name;
    std::string const address = Variable("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(StartsWith(address, "unix:path=" + fs::temp_directory_path().string())) << address;
    // Cuts off "unix:path=", which is ten characters long, and leaves the bare socket path.
    std::string const socketPath = address.substr(10);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // The path must be strictly shorter than sun_path, since the copy below takes one byte more
    // for the terminating null.
    ASSERT_LT(socketPath.size(), sizeof where.sun_path);
    std::memcpy(where.sun_path, socketPath.c_str(), socketPath.size() + 1);
    int const fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    // ENOENT tells that nothing exists at the path at all; a socket file left without a listener
    // would give ECONNREFUSED.
    EXPECT_EQ(errno, ENOENT);
    close(fd);
}

TEST(OrdinaryUser, ThePieceRunsWithoutPrivilegeAndPermissionsHold)
{
    TempDir dir;
    dir.WriteFile("secret", "x");
    // Mode 0 shuts out the owner too, but not root, who may read the file regardless. The EACCES
    // expected in the piece therefore shows that root's privilege is really gone.
    chmod((dir / "secret").c_str(), 0);
    dir.MakeDir("given");
    // The piece later changes this folder's mode, which takes ownership and not just write access.
    GiveTo(OrdinaryUser(), dir / "given");
    RunAsOrdinaryUser([&] {
        EXPECT_NE(geteuid(), 0u);
        EXPECT_NE(getegid(), 0u);
        EXPECT_EQ(geteuid(), OrdinaryUser().uid);
        EXPECT_LT(open((dir / "secret").c_str(), O_RDONLY | O_CLOEXEC), 0);
        EXPECT_EQ(errno, EACCES);
        // A home of the user's own, which programs of the piece can write to.
        std::string const home = Variable("HOME");
        EXPECT_TRUE(std::ofstream(home + "/written").is_open()) << home;
        EXPECT_TRUE(StartsWith(Variable("XDG_CACHE_HOME"), home + "/"));
        struct stat runtime;
        ASSERT_EQ(stat(Variable("XDG_RUNTIME_DIR").c_str(), &runtime), 0);
        EXPECT_EQ(runtime.st_uid, geteuid());
        EXPECT_EQ(runtime.st_mode & 0777, 0700u);

        // What was given can be written, and then locked against this user too.
        std::ofstream(dir / "given/made") << "y";
        EXPECT_TRUE(fs::exists(dir / "given/made"));
        // Without the write bit even the owner cannot create an entry in the folder. The mode goes
        // back to 0700 once the refusal has been seen.
        chmod((dir / "given").c_str(), 0500);
        EXPECT_FALSE(std::ofstream(dir / "given/refused").is_open());
        chmod((dir / "given").c_str(), 0700);
    });
    RunAsUser(OtherUser(), [] { EXPECT_EQ(geteuid(), OtherUser().uid); });
    EXPECT_NE(OtherUser().uid, OrdinaryUser().uid);
}

// The failures that a piece records in the calling test, as their messages.
std::vector<std::string> FailuresOf(std::function<void()> const& run)
{
    testing::TestPartResultArray results;
    {
        // While this reporter lives, failures go into the results instead of failing the running
        // test. The inner block ends it before the messages are gathered, so the caller's own
        // checks report normally again.
        testing::ScopedFakeTestPartResultReporter reporter(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                           &results);
        run();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i)
        messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

bool Contains(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

TEST(OrdinaryUser, FailuresOfThePieceFailTheCallingTest)
{
    auto failures = FailuresOf([] { RunAsOrdinaryUser([] { ADD_FAILURE() << "seen in the child"; }); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(Contains(failures[0], "seen in the child")) << failures[0];

    failures = FailuresOf([] {
        RunAsOrdinaryUser([] {
            // A failed ASSERT returns from the lambda it stands in, so the next line never runs
            // and exactly one failure must arrive.
            ASSERT_EQ(1, 2) << "stopped early";
            ADD_FAILURE() << "not reached";
        });
    });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(Contains(failures[0], "stopped early")) << failures[0];

    failures = FailuresOf([] { RunAsOrdinaryUser([] { throw std::runtime_error("thrown"); }); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(Contains(failures[0], "thrown")) << failures[0];

    // What failed before the piece died is kept.
    failures = FailuresOf([] {
        RunAsOrdinaryUser([] {
            ADD_FAILURE() << "before the end";
            raise(SIGKILL);
        });
    });
    // Two failures in this order: the one recorded before the kill, then one for the death itself.
    // SIGKILL is signal 9, the number looked for below.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(Contains(failures[0], "before the end")) << failures[0];
    EXPECT_TRUE(Contains(failures[1], "signal 9")) << failures[1];

    // A piece sees its own failures; a piece inside a piece reports through both.
    failures = FailuresOf([] {
        RunInPrivateMounts([] {
            EXPECT_FALSE(PieceHasFailed());
            RunAsOrdinaryUser([] { ADD_FAILURE() << "inner"; });
            if (PieceHasFailed())
                ADD_FAILURE() << "the outer piece saw it";
        });
    });
    // The innermost failure must arrive once although it passes through two pieces; the second
    // entry is the one added by the outer piece after PieceHasFailed() turned true.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(Contains(failures[0], "inner")) << failures[0];
    EXPECT_TRUE(Contains(failures[1], "the outer piece saw it")) << failures[1];
}

TEST(OrdinaryUser, PrivateMountsStayInTheChild)
{
    TempDir dir;
    std::string const mountPoint = dir / "small";
    RunInPrivateMounts([&] {
        ASSERT_EQ(MountTmpfs(mountPoint, "size=64k"), "");
        std::ofstream(mountPoint + "/inside") << "x";
        EXPECT_TRUE(fs::exists(mountPoint + "/inside"));
        // A file larger than the file system does not fit.
        std::ofstream big(mountPoint + "/big");
        // 256 KiB is four times what the 64 KiB mount can hold.
        big << std::string(256 * 1024, 'b');
        // Flushing hands the buffered rest to the kernel, so a write error shows in the stream
        // state before it is checked.
        big.flush();
        EXPECT_FALSE(big.good());
        RunAsOrdinaryUser([&] { EXPECT_LT(open((mountPoint + "/new").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644), 0); });
    });
    // The test never makes this folder itself, so finding it shows that an ordinary change by the
    // child lasts. The file written on the mount is gone, because the mount existed only for the
    // child.
    EXPECT_TRUE(fs::is_directory(mountPoint));
    EXPECT_FALSE(fs::exists(mountPoint + "/inside"));
}

} // namespace
