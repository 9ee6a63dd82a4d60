// The copy tool, run the way the Installer runs it: found beside the platform library and
// started without a shell, its wait status telling success or failure.
#include "platform/StagedItems.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/RealPath.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <carbon/ChildProcesses.h>
#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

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
    // The arguments go to the tool as separate strings, ended by a null pointer, so no quoting is
    // needed for odd characters in a path.
    char const* argv[] = {tool.c_str(), "-rsrcFork", source.c_str(), destination.c_str(), nullptr};
    char errorPath[] = "/tmp/ditto-stderr-XXXXXX";
    // A file rather than a pipe: the tool can write any amount while this process only waits,
    // whereas a full pipe that nobody reads would block both.
    int errorFile = mkstemp(errorPath);
    int savedStderr = dup(STDERR_FILENO);
    // The child inherits descriptor 2, so stderr is redirected just around the spawn. It is put
    // back before anything else is done, so that later test messages reach the real stderr.
    dup2(errorFile, STDERR_FILENO);
    SInt32 status = PlatformSpawnAndWait(tool.c_str(), argv);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    if (errorText) {
        errorText->clear();
        char buffer[4096];
        ssize_t n;
        // The duplicated descriptors share one file offset, which the tool's output has moved to
        // the end. Without the rewind the read would return nothing.
        lseek(errorFile, 0, SEEK_SET);
        while ((n = read(errorFile, buffer, sizeof buffer)) > 0)
            errorText->append(buffer, size_t(n));
    }
    close(errorFile);
    unlink(errorPath);
    return status;
}

// Uses lstat, so a link is described itself and not its target. When the call fails, the test
// records a failure and gets a zeroed structure.
struct stat Stat(std::string const& path)
{
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

void SetTimes(std::string const& path, time_t seconds, long nanoseconds)
{
    // The first entry is the access time, the second the modification time. They lie 100 seconds
    // apart so that a copy which mixes them up or sets both alike is noticed. AT_SYMLINK_NOFOLLOW
    // sets a link's own times.
    struct timespec times[2] = {{seconds - 100, 0}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Finds out by trying: whether user attributes work depends on the file system that holds the
// folder, so the probe file is made in that same folder and removed again.
bool UserAttributesSupported(std::string const& folder)
{
    std::string const probe = folder + "/.xattr-probe";
    int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    close(fd);
    bool supported = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    unlink(probe.c_str());
    return supported;
}

// Each test gets its own fixture object and with it a fresh folder, so no test sees files of
// another.
class Ditto : public ::testing::Test {
protected:
    TempDir mDir;
};

TEST_F(Ditto, ToolSitsBesideThePlatformLibrary)
{
    std::string const tool = CopyTool();
    EXPECT_EQ(tool.substr(tool.rfind('/')), "/ditto");
    EXPECT_EQ(access(tool.c_str(), X_OK), 0) << tool;
    // Four bytes cannot hold even "/ditto", whatever folder comes before it.
    char small[4];
    EXPECT_EQ(PlatformCopyToolPath(small, sizeof small), errFSBadBuffer);
    EXPECT_EQ(PlatformCopyToolPath(nullptr, 10), paramErr);
}

TEST_F(Ditto, KeepsModesTimesLinksAndSidecars)
{
    mDir.WriteFile("src/Delvetree.plugin/Contents/Info.plist", "<plist/>");
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the E
    // and then the F would not stay separate characters.
    mDir.WriteFile("src/Delvetree.plugin/Contents/MacOS/Delvetree", "\x7f" "ELF");
    mDir.WriteFile("src/Delvetree.plugin/Contents/Resources/._strings.xml", "AppleDouble sidecar bytes");
    mDir.WriteFile("src/Delvetree.plugin/Contents/Resources/strings.xml", "<strings/>");
    mDir.WriteFile("src/private", "secret");
    mDir.MakeDir("src/empty");
    std::string const src = mDir / "src";
    // Modes are set explicitly because those given at creation depend on the umask of the process.
    ASSERT_EQ(chmod((src + "/Delvetree.plugin/Contents/MacOS/Delvetree").c_str(), 0755), 0);
    ASSERT_EQ(chmod((src + "/private").c_str(), 0600), 0);
    ASSERT_EQ(chmod((src + "/empty").c_str(), 0750), 0);
    ASSERT_EQ(symlink("Contents/MacOS/Delvetree", (src + "/Delvetree.plugin/link").c_str()), 0);
    // The target does not exist, so a copy that followed the link instead of recreating it would
    // have nothing to read.
    ASSERT_EQ(symlink("/nonexistent/target", (src + "/dangling").c_str()), 0);
    // Times come after all writing, since changing a file or adding an entry to a folder would set
    // its modification time anew.
    SetTimes(src + "/private", 1000000000, 123456789);
    SetTimes(src + "/Delvetree.plugin/link", 1100000000, 0);
    SetTimes(src + "/empty", 1200000000, 5);

    std::string const dst = mDir / "dst/made/here";
    ASSERT_EQ(RunDitto(src, dst), 0);

    // Times first: reading a file may change its access time.
    struct stat file = Stat(dst + "/private");
    EXPECT_EQ(file.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(file.st_mtim.tv_nsec, 123456789);
    // SetTimes put the access time 100 seconds before the modification time, and the copy must
    // carry that one over too.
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
    // readlink adds no terminating null. The zeroed buffer and the size less one make sure that a
    // null follows the target.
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
    // The length is passed by hand because the value holds a null byte: 5 for "value", 1 for the
    // null and 6 for "binary" make 12. A copy that treated it as a C string would stop after 5.
    ASSERT_EQ(setxattr(file.c_str(), "user.com.veldrin.test", "value\0binary", 12, 0), 0);
    ASSERT_EQ(setxattr((mDir / "src").c_str(), "user.folder", "f", 1, 0), 0);
    ASSERT_EQ(RunDitto(mDir / "src", mDir / "dst"), 0);
    char value[64];
    ssize_t n = getxattr((mDir / "dst/file").c_str(), "user.com.veldrin.test", value, sizeof value);
    ASSERT_EQ(n, 12);
    EXPECT_EQ(std::string(value, size_t(n)), std::string("value\0binary", 12));
    // The destination folder keeps its own attributes; the source folder's stay behind.
    EXPECT_LT(getxattr((mDir / "dst").c_str(), "user.folder", value, sizeof value), 0);
    mDir.MakeDir("src/inner");
    ASSERT_EQ(setxattr((mDir / "src/inner").c_str(), "user.folder", "f", 1, 0), 0);
    // The destination now exists with content, and only the new inner folder is to bring its
    // attribute along. The top folder is handled differently from the folders below it.
    ASSERT_EQ(RunDitto(mDir / "src", mDir / "dst"), 0);
    EXPECT_EQ(getxattr((mDir / "dst/inner").c_str(), "user.folder", value, sizeof value), 1);
}

TEST_F(Ditto, PathsWithShellCharactersAreJustPaths)
{
    // Holds spaces, quotes, a variable, both forms of command substitution and command separators.
    // If a shell read it, the touch commands would leave files behind.
    std::string const odd = "a b \"quoted\" $HOME `touch pwned` $(touch pwned2) ;|&";
    mDir.WriteFile("src " + odd + "/inner " + odd, "content");
    std::string const dst = mDir / ("dst " + odd);
    ASSERT_EQ(RunDitto(mDir / ("src " + odd), dst), 0);
    EXPECT_EQ(mDir.ReadFile("dst " + odd + "/inner " + odd), "content");
    EXPECT_NE(access((mDir / "pwned").c_str(), F_OK), 0);
    // A relative touch would land in the working directory of the process, so that is checked as
    // well as the test's folder.
    EXPECT_NE(access("pwned", F_OK), 0);
    EXPECT_NE(access("pwned2", F_OK), 0);
}

TEST_F(Ditto, CopiesIntoAnExistingFolderAndReplacesFiles)
{
    mDir.WriteFile("src/new", "new");
    mDir.WriteFile("src/both", "from source");
    // Longer than its replacement, so a copy that wrote over it without cutting it short would
    // leave a visible tail.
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
    // This is a wait status and not an exit code: exit code 1 sits in the second byte, and 1 * 256
    // = 256.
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
    // Spawned directly because RunDitto always passes two paths. Exit code 2 sets wrong usage
    // apart from a failed copy, which exits with 1.
    status = PlatformSpawnAndWait(tool.c_str(), argv);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

TEST_F(Ditto, DestinationInsideTheSourceIsNotCopiedIntoItself)
{
    mDir.WriteFile("src/file", "x");
    // The destination becomes part of the tree being copied. A tool that descended into it would
    // find its own output and make src/copy/copy, which the last check rules out.
    ASSERT_EQ(RunDitto(mDir / "src", mDir / "src/copy"), 0);
    EXPECT_EQ(mDir.ReadFile("src/copy/file"), "x");
    struct stat st;
    EXPECT_NE(lstat((mDir / "src/copy/copy").c_str(), &st), 0);
}

} // namespace

namespace {

namespace fs = std::filesystem;

// Every item under a folder, by relative path: a file's content, a folder as "/", a link as
// "-> target".
std::map<std::string, std::string> Tree(std::string const& root)
{
    // A sorted map makes two trees comparable with ==, whatever order the folders are read in. An
    // error ends the walk quietly, so a missing root gives an empty map.
    std::map<std::string, std::string> items;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        std::string const relative = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            items[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            items[relative] = "/";
        else {
            std::string content;
            // A file that cannot be opened is listed with empty content and is not reported as an
            // error.
            FILE* f = std::fopen(it->path().c_str(), "rb");
            for (int c; f && (c = std::fgetc(f)) != EOF;)
                content += char(c);
            if (f)
                std::fclose(f);
            items[relative] = content;
        }
    }
    return items;
}

bool IsBundleName(std::string const& name)
{
    return name.size() > 7 && name[0] != '.' && name.compare(name.size() - 7, 7, ".plugin") == 0;
}

// What a plug-in host would load from a plug-ins folder: for each name ending in ".plugin", the
// item under that name, or while the name is missing, the copy standing for it (its ready copy,
// else its old one), as a path relative to the folder.
std::map<std::string, std::string> Loadable(std::string const& folder)
{
    std::map<std::string, std::string> ready, old, loadable;
    for (auto const& entry : fs::directory_iterator(folder)) {
        std::string const name = entry.path().filename().string();
        std::string standsFor;
        platform::staged::Kind const kind = platform::staged::KindOf(name, &standsFor);
        if (IsBundleName(name))
            loadable[name] = name;
        else if (kind == platform::staged::Kind::ready && IsBundleName(standsFor))
            ready[standsFor] = name + "/" + standsFor;
        else if (kind == platform::staged::Kind::old && IsBundleName(standsFor))
            old[standsFor] = name + "/" + standsFor;
    }
    for (auto const* copies : {&ready, &old})
        for (auto const& [name, path] : *copies)
            loadable.emplace(name, path);
    return loadable;
}

// The names a host would load a bundle for, whether from the name itself or a copy standing for it.
std::vector<std::string> LoadableNames(std::string const& folder)
{
    std::vector<std::string> names;
    for (auto const& [name, path] : Loadable(folder))
        names.push_back(name);
    return names;
}

// Lists the top level only, hidden names included, so a leftover work file shows up here even when
// LoadableNames would pass over it.
std::vector<std::string> NamesIn(std::string const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An installed plug-in of version VERSION and the install folder of the next one.
void MakeBundle(TempDir const& dir, std::string const& folder, std::string const& version)
{
    std::string const bundle = folder + "/Delvetree.plugin/Contents/";
    dir.WriteFile(bundle + "Info.plist", "<plist>" + version + "</plist>");
    // The version stands after 200000 equal bytes, so an executable cut short matches neither the
    // old nor the new content.
    dir.WriteFile(bundle + "MacOS/Delvetree", std::string(200000, 'x') + version);
    dir.WriteFile(bundle + "Resources/strings.xml", "<strings>" + version + "</strings>");
    dir.WriteFile(bundle + "Resources/._strings.xml", "sidecar " + version);
    dir.WriteFile(folder + "/ReadMe", "read me " + version);
}

// Runs the same test once per parameter; the string is the kind of fault that goes into
// DITTO_TEST_FAULT ahead of the step number.
class DittoFault : public Ditto, public ::testing::WithParamInterface<char const*> {};

// Whatever step fails or is killed, the installed bundle is either the old one or the new one,
// whole, and nothing half-made carries a name a host loads; the next run finishes the update.
// Where the file system cannot exchange names, what a host loads while the name is missing is
// the copy standing for it, as whole.
TEST_P(DittoFault, AnUpdateInterruptedAtAnyStepKeepsAWholeInstall)
{
    std::string const param = GetParam();
    std::string const kind = param.substr(0, param.find(','));
    ScopedEnv noExchange("DITTO_TEST_NO_EXCHANGE", param.find("no exchange") != std::string::npos ? "1" : "0");
    MakeBundle(mDir, "dst", "1");
    MakeBundle(mDir, "src", "2");
    mDir.WriteFile("elsewhere/linked", "not part of the install");
    // The old executable has a second name elsewhere, which the update must never write through.
    ASSERT_EQ(unlink((mDir / "dst/Delvetree.plugin/Contents/MacOS/Delvetree").c_str()), 0);
    ASSERT_EQ(link((mDir / "elsewhere/linked").c_str(), (mDir / "dst/Delvetree.plugin/Contents/MacOS/Delvetree").c_str()),
              0);
    auto const oldTree = Tree(mDir / "dst");
    auto const newTree = Tree(mDir / "src");
    ASSERT_NE(oldTree, newTree);

    int step = 1;
    for (;; ++step) {
        ASSERT_LT(step, 500) << "the copy never got to the end";
        SInt32 status;
        std::string error;
        {
            ScopedEnv fault("DITTO_TEST_FAULT", kind + ":" + std::to_string(step));
            status = RunDitto(mDir / "src", mDir / "dst", &error);
        }
        if (status == 0)
            break;
        if (kind == "kill")
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        else
            EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
        ASSERT_EQ(LoadableNames(mDir / "dst"), std::vector<std::string>{"Delvetree.plugin"}) << "step " << step;
        std::map<std::string, std::string> now = Tree(mDir / ("dst/" + Loadable(mDir / "dst")["Delvetree.plugin"]));
        std::map<std::string, std::string> oldBundle, newBundle;
        for (auto const& [path, content] : oldTree)
            if (path.compare(0, 17, "Delvetree.plugin/") == 0)
                oldBundle[path.substr(17)] = content;
        for (auto const& [path, content] : newTree)
            if (path.compare(0, 17, "Delvetree.plugin/") == 0)
                newBundle[path.substr(17)] = content;
        EXPECT_TRUE(now == oldBundle || now == newBundle) << "step " << step;
        EXPECT_EQ(mDir.ReadFile("elsewhere/linked"), "not part of the install") << "step " << step;
    }
    EXPECT_GT(step, 20) << "the fault setting reached too few steps";
    // The run that got through cleared what the broken ones left.
    EXPECT_EQ(Tree(mDir / "dst"), newTree);
    EXPECT_EQ(mDir.ReadFile("elsewhere/linked"), "not part of the install");
}

INSTANTIATE_TEST_SUITE_P(Fault, DittoFault,
                         ::testing::Values("fail", "kill", "fail, no exchange", "kill, no exchange"));

std::string Strace()
{
    std::string const path = STRACE_PATH;
    EXPECT_EQ(access(path.c_str(), X_OK), 0)
        << "no strace at \"" << path << "\" (scripts/bootstrap --test installs it)";
    return path;
}

// The environment changes for the copy tool run under strace: LeakSanitizer cannot work under
// ptrace, so a sanitizer build's traced tool leaves the leak check to the other tests.
std::map<std::string, std::string> TracedEnvironment()
{
    char const* options = std::getenv("ASAN_OPTIONS");
    return {{"ASAN_OPTIONS", std::string(options != nullptr ? options : "") + ":detect_leaks=0"}};
}

// A system call as strace -y -s 4096 shows it: its name, its arguments in order (a descriptor
// as the path strace shows for it, a string as written), the text of its flags and its result
// with, for a descriptor, that descriptor's path.
struct TracedCall {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<bool> isDescriptor;
    std::string text;
    long result = -1;
    std::string resultPath;
};

// Reads strace's log (strace -f: each line starts with the process ID); lines that are not
// finished calls (signals, exits) are left out.
std::vector<TracedCall> ReadTrace(std::string const& log)
{
    std::vector<TracedCall> calls;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find_first_not_of("0123456789");
        at = line.find_first_not_of(' ', at);
        size_t const open = line.find('(', at);
        size_t const equals = line.rfind(") = ");
        if (at == std::string::npos || open == std::string::npos || equals == std::string::npos || equals < open)
            continue;
        TracedCall call;
        call.name = line.substr(at, open - at);
        call.text = line.substr(open + 1, equals - open - 1);
        std::string const result = line.substr(equals + 4);
        call.result = std::strtol(result.c_str(), nullptr, 10);
        size_t const lt = result.find('<');
        if (lt != std::string::npos && result.rfind('>') > lt)
            call.resultPath = result.substr(lt + 1, result.rfind('>') - lt - 1);
        // Arguments: "strings" and descriptors shown as N<path>.
        std::string const& args = call.text;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i] == '"') {
                std::string value;
                for (++i; i < args.size() && args[i] != '"'; ++i)
                    value += args[i] == '\\' && i + 1 < args.size() ? args[++i] : args[i];
                call.arguments.push_back(value);
                call.isDescriptor.push_back(false);
            } else if (args[i] == '<') {
                size_t const end = args.find(">,", i);
                size_t const close = end != std::string::npos ? end : args.rfind('>');
                call.arguments.push_back(args.substr(i + 1, close - i - 1));
                call.isDescriptor.push_back(true);
                i = close;
            }
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

// The path that a rename of any kind gives its item; empty for another call or a failed one.
std::string RenameTarget(TracedCall const& call)
{
    if (call.result != 0)
        return std::string();
    std::string folder, name;
    if (call.name == "rename" && call.arguments.size() >= 2) {
        name = call.arguments[1];
        char cwd[PATH_MAX];
        folder = getcwd(cwd, sizeof cwd) ? cwd : "";
    } else if ((call.name == "renameat" || call.name == "renameat2") && call.arguments.size() >= 4 &&
               call.isDescriptor[2]) {
        folder = call.arguments[2];
        name = call.arguments[3];
    } else {
        return std::string();
    }
    return !name.empty() && name[0] == '/' ? name : folder + "/" + name;
}

bool IsSync(TracedCall const& call)
{
    return (call.name == "fsync" || call.name == "fdatasync") && call.result == 0 && !call.arguments.empty();
}

// Nothing copied is published before it is on the disk: every file written in the destination
// is synced (through a descriptor of its own) before any call that next puts an item under its
// own name there, and the destination folder is synced between the last of those files and
// that call, so that the staged item's entry is there before the swap. Seen under strace,
// whatever the calls the copy makes them with.
TEST_F(Ditto, EveryStagedFileAndTheDestinationAreSyncedBeforeTheSwap)
{
    std::string const strace = Strace();
    for (bool const update : {true, false}) {
        SCOPED_TRACE(update ? "an update" : "a first install");
        std::string const folder = update ? "update" : "first";
        if (update)
            MakeBundle(mDir, folder + "/dst", "1");
        MakeBundle(mDir, folder + "/src", "2");
        mDir.MakeDir(folder + "/dst");
        std::string const dst = RealPath(mDir / (folder + "/dst"));
        std::string const log = mDir / (folder + "/trace");
        ChildResult const run = RunChild({strace, "-f", "-qq", "-y", "-s", "4096", "-o", log, "-e", "signal=none", "-e",
                                          "trace=open,openat,openat2,creat,fsync,fdatasync,rename,renameat,renameat2",
                                          CopyTool(), "-rsrcFork", mDir / (folder + "/src"), dst},
                                         std::string(), TracedEnvironment());
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        ASSERT_EQ(Tree(dst), Tree(mDir / (folder + "/src")));

        std::vector<TracedCall> const calls = ReadTrace(log);
        std::vector<std::string> const items = {"Delvetree.plugin", "ReadMe"};
        std::map<std::string, size_t> published; // item: the calls that put it in place
        std::map<size_t, std::string> written;   // call: the file it opened for writing
        for (size_t i = 0; i < calls.size(); ++i) {
            TracedCall const& call = calls[i];
            std::string const target = RenameTarget(call);
            for (std::string const& item : items)
                if (!target.empty() && target == dst + "/" + item)
                    ++published[item];
            bool const opensToWrite =
                call.name == "creat" || call.text.find("O_WRONLY") != std::string::npos ||
                call.text.find("O_RDWR") != std::string::npos || call.text.find("O_CREAT") != std::string::npos;
            if (call.name.compare(0, 4, "open") == 0 || call.name == "creat") {
                if (opensToWrite && call.result >= 0 && call.text.find("O_DIRECTORY") == std::string::npos &&
                    call.resultPath.compare(0, dst.size() + 1, dst + "/") == 0)
                    written[i] = call.resultPath;
            }
        }
        for (std::string const& item : items)
            EXPECT_GE(published[item], 1u) << item << " was never put in place";
        // Info.plist, the executable, strings.xml, its sidecar and ReadMe.
        EXPECT_GE(written.size(), 5u);

        auto isPublishing = [&](TracedCall const& call) {
            std::string const target = RenameTarget(call);
            return std::any_of(items.begin(), items.end(),
                               [&](std::string const& item) { return target == dst + "/" + item; });
        };
        for (auto const& [opened, path] : written) {
            size_t next = opened + 1;
            while (next < calls.size() && !isPublishing(calls[next]))
                ++next;
            bool synced = false;
            for (size_t i = opened + 1; i < next; ++i)
                synced = synced || (IsSync(calls[i]) && calls[i].arguments[0] == path);
            EXPECT_TRUE(synced) << path << " is not synced before it is put in place";
        }
        size_t lastFileSync = 0;
        bool folderSynced = false;
        for (size_t i = 0; i < calls.size(); ++i) {
            TracedCall const& call = calls[i];
            if (IsSync(call) && call.arguments[0] == dst)
                folderSynced = true;
            if (IsSync(call) && std::any_of(written.begin(), written.end(), [&](auto const& file) {
                    return file.second == call.arguments[0];
                })) {
                lastFileSync = i;
                folderSynced = false;
            }
            if (isPublishing(call)) {
                EXPECT_TRUE(folderSynced) << dst << " is not synced between call " << lastFileSync << " and " << i
                                          << " (" << RenameTarget(call) << ")";
            }
        }
    }
}

// The process's state letter from /proc (R, S, T, t, Z...); 0 when it is gone.
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t const paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : 0;
}

// Whether pid waits for a lock that another process holds.
bool WaitsForALock(pid_t pid)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string word;
        bool waiting = false;
        while (words >> word) {
            waiting = waiting || word == "->";
            if (waiting && word == std::to_string(pid))
                return true;
        }
    }
    return false;
}

pid_t Start(std::vector<std::string> arguments, std::string const& errorPath,
            std::map<std::string, std::string> const& environment = {})
{
    std::vector<std::string> entries = MergedEnvironment(environment);
    std::vector<char*> envp = Pointers(entries);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = Pointers(arguments);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Two updates into one folder: the second waits for the first, which strace stops at its
// first sync (the copy under way, its lock held), and both get through, the second's install
// last. The waits are bounded so that a fault ends the test rather than hangs it.
TEST_F(Ditto, ASecondRunIntoTheSameFolderWaitsForTheFirst)
{
    std::string const strace = Strace();
    MakeBundle(mDir, "dst", "1");
    MakeBundle(mDir, "first", "2");
    MakeBundle(mDir, "second", "3");
    std::string const log = mDir / "trace";
    pid_t const tracer = Start({strace, "-f", "-qq", "-o", log, "-e", "trace=fsync,fdatasync", "-e",
                                "inject=fsync,fdatasync:signal=SIGSTOP:when=1", CopyTool(), "-rsrcFork",
                                mDir / "first", mDir / "dst"},
                               mDir / "first.err", TracedEnvironment());
    ASSERT_GT(tracer, 0);
    pid_t second = -1;
    int tracerStatus = -1, secondStatus = -1;
    bool secondEndedFirst = false;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); };
    // The stopped copy: its process ID from the log's line of the stop.
    auto stopped = [&](size_t& stops) {
        std::ifstream in(log);
        std::string line;
        pid_t pid = -1;
        stops = 0;
        while (std::getline(in, line))
            if (line.find("--- stopped by SIGSTOP ---") != std::string::npos) {
                ++stops;
                pid = pid_t(std::strtol(line.c_str(), nullptr, 10));
            }
        return pid;
    };
    size_t stops = 0, continued = 0;
    pid_t copy = -1;
    while (copy <= 0 && std::chrono::steady_clock::now() < deadline && waitpid(tracer, &tracerStatus, WNOHANG) == 0) {
        copy = stopped(stops);
        if (copy <= 0)
            pause();
    }
    EXPECT_GT(copy, 0) << "the first copy never stopped at a sync";
    if (copy > 0) {
        second = Start({CopyTool(), "-rsrcFork", mDir / "second", mDir / "dst"}, mDir / "second.err");
        EXPECT_GT(second, 0);
        // Waiting on a lock, or still under way after a while (a wait of another kind).
        auto const lockDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (second > 0 && !WaitsForALock(second) && std::chrono::steady_clock::now() < lockDeadline) {
            if (waitpid(second, &secondStatus, WNOHANG) == second) {
                secondEndedFirst = true;
                break;
            }
            pause();
        }
        EXPECT_FALSE(secondEndedFirst) << "the second run ended while the first was stopped";
        EXPECT_TRUE(ProcessState(copy) == 't' || ProcessState(copy) == 'T') << "the first copy went on";
    }
    // The first goes on (again at each further stop) to its end.
    while (std::chrono::steady_clock::now() < deadline && waitpid(tracer, &tracerStatus, WNOHANG) == 0) {
        pid_t const pid = stopped(stops);
        if (pid > 0 && continued < stops) {
            kill(pid, SIGCONT);
            ++continued;
        }
        pause();
    }
    if (second > 0 && !secondEndedFirst) {
        while (std::chrono::steady_clock::now() < deadline && waitpid(second, &secondStatus, WNOHANG) == 0)
            pause();
    }
    // Whatever is left after a fault goes.
    for (pid_t pid : {copy, tracer, second})
        if (pid > 0 && ProcessState(pid) != 0 && ProcessState(pid) != 'Z') {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    EXPECT_TRUE(WIFEXITED(tracerStatus) && WEXITSTATUS(tracerStatus) == 0)
        << tracerStatus << " " << mDir.ReadFile("first.err");
    EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0)
        << secondStatus << " " << mDir.ReadFile("second.err");
    EXPECT_EQ(Tree(mDir / "dst"), Tree(mDir / "second"));
}

TEST_F(Ditto, AFullDiskLeavesTheOldInstall)
{
    RunInPrivateMounts([this] {
        std::string const small = mDir / "small";
        // 512 KiB has room for the old install with its executable of about 200 KB, but not for
        // the new executable of 1 MiB (1 << 20 bytes), so the copy runs out of space midway.
        ASSERT_EQ(MountTmpfs(small, "size=512k"), "");
        MakeBundle(mDir, "small/dst", "1");
        MakeBundle(mDir, "src", "2");
        mDir.WriteFile("src/Delvetree.plugin/Contents/MacOS/Delvetree", std::string(1 << 20, 'y'));
        auto const oldTree = Tree(small + "/dst");
        std::string error;
        SInt32 status = RunDitto(mDir / "src", small + "/dst", &error);
        EXPECT_EQ(status, 256);
        // The message must carry the system's own text for a full disk, so the user learns the
        // cause and not just that the copy failed.
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_EQ(Tree(small + "/dst"), oldTree);
        EXPECT_EQ(NamesIn(small + "/dst"), (std::vector<std::string>{"Delvetree.plugin", "ReadMe"}));

        // With a small executable the new bundle fits beside the old one, so the same destination
        // can be updated after the failure.
        mDir.WriteFile("src/Delvetree.plugin/Contents/MacOS/Delvetree", "small again");
        EXPECT_EQ(RunDitto(mDir / "src", small + "/dst"), 0);
        EXPECT_EQ(Tree(small + "/dst"), Tree(mDir / "src"));
    });
}

// The destination folder is the user's: its mode and times stay as they are, whatever the
// source folder's are, and nothing copied into it is writable by group or others.
TEST_F(Ditto, TheDestinationFolderStaysTheUsersOwn)
{
    mDir.WriteFile("src/Delvetree.plugin/Contents/MacOS/Delvetree", "elf");
    mDir.WriteFile("src/loose", "x");
    mDir.MakeDir("dst");
    std::string const src = mDir / "src";
    ASSERT_EQ(chmod((mDir / "dst").c_str(), 0700), 0);
    // The empty path stands for the source folder itself. Only the loose file gets the set-user
    // and set-group bits (06777); the others get 0777, so all of them start out writable by
    // everyone.
    for (char const* path : {"", "/loose", "/Delvetree.plugin", "/Delvetree.plugin/Contents/MacOS/Delvetree"})
        ASSERT_EQ(chmod((src + path).c_str(), path[0] && std::string(path) == "/loose" ? 06777 : 0777), 0);
    // Set last, since the writes above would have changed the folder times. The two differ, so a
    // time taken from the source can be recognised.
    SetTimes(src, 1000000000, 0);
    SetTimes(mDir / "dst", 1500000000, 0);
    // The tool runs as this user below and needs to read the source and write the destination, so
    // the whole folder changes hands.
    GiveTo(OrdinaryUser(), mDir.Path());
    RunAsOrdinaryUser([this, src] {
        ASSERT_EQ(RunDitto(src, mDir / "dst"), 0);
        struct stat dst = Stat(mDir / "dst");
        EXPECT_EQ(dst.st_mode & 07777, 0700u);
        // Checked only against the source's time: adding entries to the folder changes its
        // modification time anyway, so the value set earlier cannot be expected.
        EXPECT_NE(dst.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(dst.st_uid, OrdinaryUser().uid);
        // From 06777 the copy loses the set-user and set-group bits and the write bits of group
        // and others, which leaves 0755.
        EXPECT_EQ(Stat(mDir / "dst/loose").st_mode & 07777, 0755u);
        EXPECT_EQ(Stat(mDir / "dst/Delvetree.plugin").st_mode & 07777, 0755u);
        EXPECT_EQ(Stat(mDir / "dst/Delvetree.plugin/Contents/MacOS/Delvetree").st_mode & 07777, 0755u);

        // A missing destination and its missing parents are made private to the user.
        ASSERT_EQ(RunDitto(src, mDir / "new/parent/dst"), 0);
        // The source folder has mode 0777, so 0700 here shows that a newly made destination does
        // not take over the source's mode.
        EXPECT_EQ(Stat(mDir / "new/parent/dst").st_mode & 07777, 0700u);
        EXPECT_EQ(Stat(mDir / "new/parent").st_mode & 07777, 0700u);
    });
}

} // namespace

namespace {

// Runs the copy tool with DITTO_TEST_FAULT=stop:STEP and, while it is stopped there, lets
// SWAP act on the destination before it goes on. Answers its wait status; its stderr goes to
// errorText.
int RunDittoStoppedAt(unsigned step, std::string const& source, std::string const& destination,
                      std::function<void()> const& swap, std::string& errorText)
{
    std::string const tool = CopyTool();
    ScopedEnv stop("DITTO_TEST_FAULT", "stop:" + std::to_string(step));
    TempDir errorDir;
    std::string const errorPath = errorDir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char const* argv[] = {tool.c_str(), "-rsrcFork", source.c_str(), destination.c_str(), nullptr};
    pid_t pid = -1;
    int const spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status)) {
        swap();
        kill(pid, SIGCONT);
    }
    errorText = errorDir.ReadFile("stderr");
    return status;
}

// A one-byte message between two pieces running as different users (each in its own process):
// the pipe is made before both, so that both inherit it.
struct Channel {
    int fds[2] = {-1, -1};
    Channel() { EXPECT_EQ(pipe(fds), 0); }
    ~Channel()
    {
        close(fds[0]);
        close(fds[1]);
    }
    void Send(char c) const { EXPECT_EQ(write(fds[1], &c, 1), 1); }
    char Receive() const
    {
        char c = 0;
        return read(fds[0], &c, 1) == 1 ? c : 0;
    }
};

// The destination folder is one that another user can write. At every step of the copy in turn
// the copy stops, and the other user puts something in place of each item the copy is staging:
// a link to the running user's private folder, or a folder of the other user's that anyone may
// write; with an exchange of names and without. Nothing is ever written through it or into it:
// the private folder keeps its mode and contents, the other user's folders stay empty, no item
// of the other user's takes an installed item's place, and the copy either did not meet the
// swap or fails saying that its item was replaced.
class DittoSwap : public Ditto, public ::testing::WithParamInterface<char const*> {};

TEST_P(DittoSwap, AStagedItemSwappedByAnotherUserIsNeverWrittenThrough)
{
    std::string const param = GetParam();
    bool const swapsInALink = param.rfind("link", 0) == 0;
    // Where the file system cannot exchange, the copy's ready and old copies are swapped too.
    ScopedEnv noExchange("DITTO_TEST_NO_EXCHANGE", param.find("no exchange") != std::string::npos ? "1" : "0");
    MakeBundle(mDir, "src", "2");
    mDir.WriteFile("private/secret", "mine");
    mDir.MakeDir("shared");
    std::string const victim = mDir / "private";
    std::string const shared = mDir / "shared";
    GiveTo(OrdinaryUser(), mDir.Path());
    ASSERT_EQ(chmod(mDir.Path().c_str(), 0711), 0);
    ASSERT_EQ(chmod(victim.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);

    // The other user, until told to stop: on each request, the swap ('s') or clearing what is
    // left of its own ('c'), then an answer.
    Channel requests, answers;
    // It runs beside the piece below, so it is started from a child of its own, which reports
    // through its exit status what the other user's piece recorded (no thread: a fork beside a
    // running thread may inherit a lock held).
    std::fflush(nullptr);
    pid_t const attacker = fork();
    ASSERT_GE(attacker, 0);
    if (attacker == 0) {
        RunAsUser(OtherUser(), [&] {
            for (char request; (request = requests.Receive()) == 's' || request == 'c';) {
                if (request == 'c') {
                    for (auto const& entry : fs::directory_iterator(shared))
                        fs::remove_all(entry.path());
                    answers.Send('a');
                    continue;
                }
                for (auto const& entry : fs::directory_iterator(shared)) {
                    std::string const name = entry.path().filename().string();
                    if (name.rfind(".ditto-", 0) != 0)
                        continue;
                    EXPECT_EQ(rename(entry.path().c_str(), (shared + "/taken" + name).c_str()), 0) << name;
                    if (swapsInALink) {
                        EXPECT_EQ(symlink(victim.c_str(), entry.path().c_str()), 0) << name;
                    } else {
                        EXPECT_EQ(mkdir(entry.path().c_str(), 0777), 0) << name;
                        EXPECT_EQ(chmod(entry.path().c_str(), 0777), 0) << name;
                    }
                }
                answers.Send('a');
            }
        });
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    RunAsOrdinaryUser([&] {
        auto const victimTree = Tree(victim);
        bool stopped = false;
        auto swap = [&] {
            stopped = true;
            requests.Send('s');
            EXPECT_EQ(answers.Receive(), 'a');
        };
        int refused = 0;
        for (unsigned step = 1;; ++step) {
            ASSERT_LT(step, 500u) << "the copy never got to the end";
            std::string error;
            stopped = false;
            int const status = RunDittoStoppedAt(step, mDir / "src", shared, swap, error);
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(Stat(victim).st_mode & 07777, 0700u) << "step " << step;
            EXPECT_EQ(Tree(victim), victimTree) << "step " << step;
            // Whatever the other user put there holds nothing, and nothing of the other user's
            // took the place of an installed item.
            for (auto const& entry : fs::directory_iterator(shared)) {
                std::string const name = entry.path().filename().string();
                bool const others = Stat(entry.path()).st_uid != geteuid() && !fs::is_symlink(entry.path());
                if (others) {
                    EXPECT_TRUE(fs::is_empty(entry.path())) << "step " << step << ": " << name;
                }
                if (name == "Delvetree.plugin" || name == "ReadMe") {
                    EXPECT_FALSE(others || fs::is_symlink(entry.path())) << "step " << step << ": " << name;
                }
            }
            if (!stopped) {
                // Past the last step: the copy ran through untouched.
                EXPECT_EQ(WEXITSTATUS(status), 0) << error;
                break;
            }
            if (WEXITSTATUS(status) != 0) {
                EXPECT_EQ(WEXITSTATUS(status), 1) << error;
                EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
                if (error.find("replaced by someone else") != std::string::npos)
                    ++refused;
            }
            // What is the running user's goes; the other user's folders are cleared by their owner.
            for (auto const& entry : fs::directory_iterator(shared))
                if (fs::symlink_status(entry.path()).type() != fs::file_type::directory ||
                    Stat(entry.path()).st_uid == geteuid())
                    fs::remove_all(entry.path());
            requests.Send('c');
            EXPECT_EQ(answers.Receive(), 'a');
        }
        EXPECT_GT(refused, 0) << "no step met a swapped item";
    });
    requests.Send('q');
    int status = 0;
    ASSERT_EQ(waitpid(attacker, &status, 0), attacker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's piece failed: " << status;
}

INSTANTIATE_TEST_SUITE_P(Swap, DittoSwap,
                         ::testing::Values("link", "folder", "link, no exchange", "folder, no exchange"));

} // namespace
