// The copy tool, run the way the Installer runs it: found beside the platform library and
// started without a shell, its wait status telling success or failure.
#include "TempDir.h"

#include <carbon/ChildProcesses.h>
#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::string CopyTool()
{
    char path[1024];
    EXPECT_EQ(PlatformCopyToolPath(path, sizeof path), noErr);
    return path;
}

// Runs ditto -rsrcFork SRC DST; the tool's stderr goes to errorText.
SInt32 RunDitto(std::string const& source, std::string const& destination, std::string* errorText = nullptr)
{
    std::string const tool = CopyTool();
    char const* argv[] = {tool.c_str(), "-rsrcFork", source.c_str(), destination.c_str(), nullptr};
    char errorPath[] = "/tmp/ditto-stderr-XXXXXX";
    int errorFile = mkstemp(errorPath);
    int savedStderr = dup(STDERR_FILENO);
    dup2(errorFile, STDERR_FILENO);
    SInt32 status = PlatformSpawnAndWait(tool.c_str(), argv);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    if (errorText) {
        errorText->clear();
        char buffer[4096];
        ssize_t n;
        lseek(errorFile, 0, SEEK_SET);
        while ((n = read(errorFile, buffer, sizeof buffer)) > 0)
            errorText->append(buffer, size_t(n));
    }
    close(errorFile);
    unlink(errorPath);
    return status;
}

struct stat Stat(std::string const& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

void SetTimes(std::string const& path, time_t seconds, long nanoseconds)
{
    struct timespec times[2] = {{seconds - 100, 0}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

bool UserAttributesSupported(std::string const& folder)
{
    std::string const probe = folder + "/.xattr-probe";
    int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    close(fd);
    bool supported = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return supported;
}

class Ditto : public ::testing::Test {
protected:
    TempDir mDir;
};

TEST_F(Ditto, ToolSitsBesideThePlatformLibrary)
{
    std::string const tool = CopyTool();
    EXPECT_EQ(tool.substr(tool.rfind('/')), "/ditto");
    EXPECT_EQ(access(tool.c_str(), X_OK), 0) << tool;
    char small[4];
    EXPECT_EQ(PlatformCopyToolPath(small, sizeof small), errFSBadBuffer);
    EXPECT_EQ(PlatformCopyToolPath(nullptr, 10), paramErr);
}

TEST_F(Ditto, KeepsModesTimesLinksAndSidecars)
{
    mDir.WriteFile("src/Delvetree.plugin/Contents/Info.plist", "<plist/>");
    mDir.WriteFile("src/Delvetree.plugin/Contents/MacOS/Delvetree", "\x7f" "ELF");
    mDir.WriteFile("src/Delvetree.plugin/Contents/Resources/._strings.xml", "AppleDouble sidecar bytes");
    mDir.WriteFile("src/Delvetree.plugin/Contents/Resources/strings.xml", "<strings/>");
    mDir.WriteFile("src/private", "secret");
    mDir.MakeDir("src/empty");
    std::string const src = mDir / "src";
    ASSERT_EQ(chmod((src + "/Delvetree.plugin/Contents/MacOS/Delvetree").c_str(), 0755), 0);
    ASSERT_EQ(chmod((src + "/private").c_str(), 0600), 0);
    ASSERT_EQ(chmod((src + "/empty").c_str(), 0750), 0);
    ASSERT_EQ(symlink("Contents/MacOS/Delvetree", (src + "/Delvetree.plugin/link").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/target", (src + "/dangling").c_str()), 0);
    SetTimes(src + "/private", 1000000000, 123456789);
    SetTimes(src + "/Delvetree.plugin/link", 1100000000, 0);
    SetTimes(src + "/empty", 1200000000, 5);

    std::string const dst = mDir / "dst/made/here";
    ASSERT_EQ(RunDitto(src, dst), 0);

    // Times first: reading a file may change its access time.
    struct stat file = Stat(dst + "/private");
    EXPECT_EQ(file.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(file.st_mtim.tv_nsec, 123456789);
    EXPECT_EQ(file.st_atim.tv_sec, 1000000000 - 100);
    EXPECT_EQ(Stat(dst + "/empty").st_mtim.tv_sec, 1200000000);

    EXPECT_EQ(mDir.ReadFile("dst/made/here/Delvetree.plugin/Contents/Info.plist"), "<plist/>");
    EXPECT_EQ(mDir.ReadFile("dst/made/here/Delvetree.plugin/Contents/Resources/._strings.xml"),
              "AppleDouble sidecar bytes");
    EXPECT_EQ(mDir.ReadFile("dst/made/here/private"), "secret");
    EXPECT_EQ(Stat(dst + "/Delvetree.plugin/Contents/MacOS/Delvetree").st_mode & 07777, 0755u);
    EXPECT_EQ(Stat(dst + "/private").st_mode & 07777, 0600u);
    EXPECT_EQ(Stat(dst + "/empty").st_mode & 07777, 0750u);
    EXPECT_TRUE(S_ISDIR(Stat(dst + "/empty").st_mode));

    struct stat link = Stat(dst + "/Delvetree.plugin/link");
    ASSERT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(link.st_mtim.tv_sec, 1100000000);
    char target[256] = {};
    ASSERT_GT(readlink((dst + "/Delvetree.plugin/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "Contents/MacOS/Delvetree");
    EXPECT_TRUE(S_ISLNK(Stat(dst + "/dangling").st_mode));
}

TEST_F(Ditto, KeepsExtendedAttributes)
{
    mDir.WriteFile("src/file", "x");
    mDir.MakeDir("dst");
    if (!UserAttributesSupported(mDir.Path()))
        GTEST_SKIP() << "the temporary folder's file system has no user extended attributes";
    std::string const file = mDir / "src/file";
    ASSERT_EQ(setxattr(file.c_str(), "user.com.veldrin.test", "value\0binary", 12, 0), 0);
    ASSERT_EQ(setxattr((mDir / "src").c_str(), "user.folder", "f", 1, 0), 0);
    ASSERT_EQ(RunDitto(mDir / "src", mDir / "dst"), 0);
    char value[64];
    ssize_t n = getxattr((mDir / "dst/file").c_str(), "user.com.veldrin.test", value, sizeof value);
    ASSERT_EQ(n, 12);
    EXPECT_EQ(std::string(value, size_t(n)), std::string("value\0binary", 12));
    EXPECT_EQ(getxattr((mDir / "dst").c_str(), "user.folder", value, sizeof value), 1);
}

TEST_F(Ditto, PathsWithShellCharactersAreJustPaths)
{
    std::string const odd = "a b \"quoted\" $HOME `touch pwned` $(touch pwned2) ;|&";
    mDir.WriteFile("src " + odd + "/inner " + odd, "content");
    std::string const dst = mDir / ("dst " + odd);
    ASSERT_EQ(RunDitto(mDir / ("src " + odd), dst), 0);
    EXPECT_EQ(mDir.ReadFile("dst " + odd + "/inner " + odd), "content");
    EXPECT_NE(access((mDir / "pwned").c_str(), F_OK), 0);
    EXPECT_NE(access("pwned", F_OK), 0);
    EXPECT_NE(access("pwned2", F_OK), 0);
}

TEST_F(Ditto, CopiesIntoAnExistingFolderAndReplacesFiles)
{
    mDir.WriteFile("src/new", "new");
    mDir.WriteFile("src/both", "from source");
    mDir.WriteFile("dst/both", "old text that is longer");
    mDir.WriteFile("dst/kept", "kept");
    ASSERT_EQ(RunDitto(mDir / "src", mDir / "dst"), 0);
    EXPECT_EQ(mDir.ReadFile("dst/new"), "new");
    EXPECT_EQ(mDir.ReadFile("dst/both"), "from source");
    EXPECT_EQ(mDir.ReadFile("dst/kept"), "kept");

    // A single file goes into a destination folder under its own name.
    mDir.WriteFile("single.txt", "one");
    ASSERT_EQ(RunDitto(mDir / "single.txt", mDir / "dst"), 0);
    EXPECT_EQ(mDir.ReadFile("dst/single.txt"), "one");
}

TEST_F(Ditto, FailuresExitNonZeroWithOneLine)
{
    std::string error;
    SInt32 status = RunDitto(mDir / "missing", mDir / "dst", &error);
    EXPECT_EQ(status, 256);
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    // A destination below a file cannot be made.
    mDir.WriteFile("src/file", "x");
    mDir.WriteFile("blocker", "a file");
    status = RunDitto(mDir / "src", mDir / "blocker/dst", &error);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;

    // A folder in the way of a file.
    mDir.WriteFile("src2/item", "file");
    mDir.MakeDir("dst2/item");
    EXPECT_NE(RunDitto(mDir / "src2", mDir / "dst2", &error), 0);

    // Bad usage.
    std::string const tool = CopyTool();
    char const* argv[] = {tool.c_str(), "-rsrcFork", "only-one", nullptr};
    status = PlatformSpawnAndWait(tool.c_str(), argv);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

TEST_F(Ditto, DestinationInsideTheSourceIsNotCopiedIntoItself)
{
    mDir.WriteFile("src/file", "x");
    ASSERT_EQ(RunDitto(mDir / "src", mDir / "src/copy"), 0);
    EXPECT_EQ(mDir.ReadFile("src/copy/file"), "x");
    struct stat st;
    EXPECT_NE(lstat((mDir / "src/copy/copy").c_str(), &st), 0);
}

} // namespace
