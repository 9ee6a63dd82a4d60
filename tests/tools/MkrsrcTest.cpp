// The build-time resource file writer, and the relaunch script it stores for the Installer.
#include "tests/support/TempDir.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The four bytes are the ASCII codes of the letters in order: 0x73 0x63 0x70 0x74 spell s, c, p,
// t. The type is given to the tool as "scpt" and looked up here as this number.
constexpr ResType kScript = 0x73637074; // 'scpt'
constexpr ResType kText = 0x54455854;   // 'TEXT'

// args[0] is the program, passed on as argv[0] too. The result is a wait status, not an exit code:
// 0 means a clean exit, any other value has to be read with WIFEXITED and WEXITSTATUS.
SInt32 RunProgram(std::vector<std::string> const& args)
{
    std::vector<char const*> argv;
    // The pointers borrow the strings of args, which outlive the call; a copied loop variable
    // would leave them dangling.
    for (auto const& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return PlatformSpawnAndWait(argv[0], argv.data());
}

std::string ReadWhole(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ResourceBytes(ResType type, ResID id)
{
    Handle h = Get1Resource(type, id);
    if (!h)
        return "<none>";
    // The length comes from the handle, so zero bytes inside a resource are kept.
    return std::string(*h, size_t(GetHandleSize(h)));
}

TEST(Mkrsrc, WritesTheGivenResources)
{
    TempDir dir;
    dir.WriteFile("script.sh", "#!/bin/sh\nexit 0\n");
    // The count 12 is 6 + 1 + 5; without it the string would end at the zero byte.
    dir.WriteFile("text", std::string("binary\0bytes", 12));
    std::string const output = dir / "out dir/App.rsrc";
    dir.MakeDir("out dir");
    ASSERT_EQ(RunProgram({MKRSRC_PATH, output, "scpt", "1000", dir / "script.sh", "TEXT", "-5", dir / "text"}), 0);

    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(output.c_str()), &ref, nullptr), noErr);
    // Opening the file makes it the current one, which Count1Types and ResourceBytes below rely
    // on.
    ResFileRefNum refNum = -1;
    ASSERT_EQ(FSOpenResourceFile(&ref, 0, nullptr, fsRdPerm, &refNum), noErr);
    EXPECT_EQ(Count1Types(), 2);
    EXPECT_EQ(ResourceBytes(kScript, 1000), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(ResourceBytes(kText, -5), std::string("binary\0bytes", 12));
    CloseResFile(refNum);
    EXPECT_NE(access((output + ".tmp").c_str(), F_OK), 0);
}

TEST(Mkrsrc, BadUsageAndMissingSourcesWriteNothing)
{
    TempDir dir;
    std::string const output = dir / "App.rsrc";
    struct Case {
        char const* what;
        std::vector<std::string> args;
        int exitStatus;
    };
    // Status 2 stands for arguments that can't be used, 1 for a source or resource that fails
    // later. 40000 is out of range because a ResID is a signed 16-bit number, at most 32767.
    Case const cases[] = {
        {"no resources", {MKRSRC_PATH, output}, 2},
        {"incomplete triple", {MKRSRC_PATH, output, "scpt", "1000"}, 2},
        {"type not four characters", {MKRSRC_PATH, output, "scp", "1000", "/dev/null"}, 2},
        {"ID out of range", {MKRSRC_PATH, output, "scpt", "40000", "/dev/null"}, 2},
        {"ID not a number", {MKRSRC_PATH, output, "scpt", "12x", "/dev/null"}, 2},
        {"missing source", {MKRSRC_PATH, output, "scpt", "1000", dir / "missing"}, 1},
        {"duplicate resource", {MKRSRC_PATH, output, "scpt", "1", "/dev/null", "scpt", "1", "/dev/null"}, 1},
    };
    for (Case const& c : cases) {
        SInt32 status = RunProgram(c.args);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitStatus) << c.what << ": " << status;
        EXPECT_NE(access(output.c_str(), F_OK), 0) << c.what;
        EXPECT_NE(access((output + ".tmp").c_str(), F_OK), 0) << c.what;
    }
}

// The relaunch script, run with stand-ins for pgrep and the file managers on its PATH, in a
// session of display :96.
class RelaunchScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir.MakeDir("bin");
        // A process of this session that stands for each running file manager; the stand-ins'
        // quit requests leave it running, so the script waits for it and then leaves it be.
        mRunning = fork();
        // The child's whole environment is this one variable, the same display that RunScript
        // gives the script.
        if (mRunning == 0) {
            char const* const environment[] = {"DISPLAY=:96", nullptr};
            execle("/bin/sleep", "sleep", "120", nullptr, environment);
            // Reached only if the exec fails; _exit keeps the child from running on as a second
            // copy of the test program.
            _exit(127);
        }
        // pgrep -x -u UID NAME answers that process for the names listed in the "running" file.
        Tool("pgrep", "grep -qx \"$4\" '" + mDir / "running" + "' && echo " + std::to_string(mRunning));
        for (char const* manager : {"nautilus", "nemo", "caja", "thunar"})
            Tool(manager, "echo \"$(basename \"$0\") $*\" >> '" + mDir / "calls" + "'");
        mDir.WriteFile("running", "");
    }

    void TearDown() override
    {
        // The check matters: kill with -1, the value before SetUp or after a failed fork, would
        // signal every process it may reach.
        if (mRunning > 0) {
            kill(mRunning, SIGKILL);
            waitpid(mRunning, nullptr, 0);
        }
    }

    void Tool(std::string const& name, std::string const& body)
    {
        std::string const path = mDir / ("bin/" + name);
        mDir.WriteFile("bin/" + name, "#!/bin/sh\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }

    // Runs the script as the scripting component runs it: /bin/sh from its interpreter line.
    SInt32 RunScript()
    {
        std::string const path = "PATH=" + mDir / "bin" + ":/usr/bin:/bin";
        return RunProgram({"/usr/bin/env", path, "DISPLAY=:96", "/bin/sh", RELAUNCH_SCRIPT});
    }

    std::string Calls() { return access((mDir / "calls").c_str(), F_OK) == 0 ? mDir.ReadFile("calls") : ""; }

    TempDir mDir;
    pid_t mRunning = -1;
};

TEST_F(RelaunchScript, StartsWithAnInterpreterLine)
{
    EXPECT_EQ(ReadWhole(RELAUNCH_SCRIPT).compare(0, 10, "#!/bin/sh\n"), 0);
}

TEST_F(RelaunchScript, DoesNothingWhenNoFileManagerRuns)
{
    EXPECT_EQ(RunScript(), 0);
    EXPECT_EQ(Calls(), "");
}

TEST_F(RelaunchScript, AsksTheRunningFileManagersToQuit)
{
    mDir.WriteFile("running", "nautilus\nthunar\n");
    EXPECT_EQ(RunScript(), 0);
    EXPECT_EQ(Calls(), "nautilus -q\nthunar -q\n");
}

TEST_F(RelaunchScript, NeverFailsWhenAFileManagerDoes)
{
    mDir.WriteFile("running", "nemo\n");
    Tool("nemo", "echo \"nemo $*\" >> '" + mDir / "calls" + "'; exit 7");
    EXPECT_EQ(RunScript(), 0);
    EXPECT_EQ(Calls(), "nemo -q\n");
}

} // namespace
