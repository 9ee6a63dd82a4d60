// The Installer's relaunch script with stand-in file managers: each one running is asked to
// quit and started again with its own arguments, detached and as the same user; one not
// running is not started.
#include "tests/desktop/DesktopTest.h"
#include "tests/support/OrdinaryUser.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A file manager that logs how it was started and quits when it is run with -q, keeping the
// name it was started by as its process name. Like a real one asked over its session's bus, -q
// reaches only the instance on the same display.
constexpr char kStandIn[] = R"sh(#!/bin/sh
dir=$(dirname "$0")
name=$(basename "$0")
if [ "$1" = "-q" ]; then
    echo "$name quit" >> "$dir/log"
    [ -f "$dir/$name$DISPLAY.pid" ] && kill "$(cat "$dir/$name$DISPLAY.pid")"
    exit 0
fi
words=
for word in "$@"; do words="$words[$word]"; done
echo "$name started $words uid=$(id -u) session=$(cut -d' ' -f6 /proc/$$/stat) pid=$$ display=$DISPLAY" >> "$dir/log"
echo $$ > "$dir/$name$DISPLAY.pid"
trap 'kill $child 2>/dev/null; exit 0' TERM
sleep 60 & child=$!
wait $child
)sh";

std::vector<std::string> LogLines(std::string const& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool WaitForLines(std::string const& path, size_t count)
{
    for (int n = 0; n < 200; ++n) {
        if (LogLines(path).size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

// The value of "key=" in a log line.
std::string Field(std::string const& line, std::string const& key)
{
    size_t const at = line.find(" " + key + "=");
    if (at == std::string::npos)
        return std::string();
    size_t const start = at + key.size() + 2;
    return line.substr(start, line.find(' ', start) - start);
}

class RelaunchScriptTest : public DesktopTest {
protected:
    // Only the stand-ins and the tools the script uses are on its PATH, so no real file
    // manager can be reached.
    void MakeStandIns()
    {
        temp.MakeDir("bin");
        for (char const* manager : {"nautilus", "nemo", "caja", "thunar"}) {
            temp.WriteFile(std::string("bin/") + manager, kStandIn);
            chmod((temp / ("bin/" + std::string(manager))).c_str(), 0755);
        }
        for (char const* tool : {"sh", "pgrep", "id", "mktemp", "cat", "rm", "sleep", "xargs", "setsid", "dirname",
                                 "basename", "cut", "kill", "tr", "sed", "head"}) {
            for (char const* folder : {"/usr/bin/", "/bin/"}) {
                if (access((std::string(folder) + tool).c_str(), X_OK) == 0) {
                    fs::create_symlink(std::string(folder) + tool, temp / ("bin/" + std::string(tool)));
                    break;
                }
            }
        }
        GiveTo(OrdinaryUser(), temp.Path());
    }
};

TEST_F(RelaunchScriptTest, StartsAgainEveryFileManagerItAskedToQuit)
{
    MakeStandIns();
    std::string const log = temp / "bin/log";
    RunAsOrdinaryUser([&] {
        std::map<std::string, std::string> const environment =
            Environment({{"PATH", temp / "bin"}, {"DISPLAY", ":96"}});
        // Each runs under a shell that waits for it, as a session starts them.
        BackgroundProcess nautilus, thunar;
        ASSERT_TRUE(nautilus.Start({"sh", "-c", "nautilus --gapplication-service 'two words'; :"}, environment,
                                   "/dev/null", "/dev/null"));
        ASSERT_TRUE(thunar.Start({"sh", "-c", "thunar --daemon; :"}, environment, "/dev/null", "/dev/null"));
        ASSERT_TRUE(WaitForLines(log, 2));

        std::optional<std::string> out =
            RunToEnd({"sh", std::string(TEST_SOURCE_DIR) + "/installer/resources/relaunch.sh"}, environment, 20000);
        EXPECT_EQ(out.value_or("(failed)"), "");
        EXPECT_TRUE(WaitForLines(log, 6));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<std::string> const lines = LogLines(log);

        std::vector<std::string> started, quit;
        for (std::string const& line : lines)
            (line.find(" started ") != std::string::npos ? started : quit).push_back(line);
        EXPECT_EQ(quit, (std::vector<std::string>{"nautilus quit", "thunar quit"}));
        ASSERT_EQ(started.size(), 4u);
        std::string const uid = std::to_string(getuid());
        for (std::string const& manager : {std::string("nautilus"), std::string("thunar")}) {
            SCOPED_TRACE(manager);
            std::vector<std::string> runs;
            for (std::string const& line : started) {
                if (line.compare(0, manager.size() + 1, manager + " ") == 0)
                    runs.push_back(line);
            }
            ASSERT_EQ(runs.size(), 2u);
            std::string const words = manager == "nautilus" ? "[--gapplication-service][two words]" : "[--daemon]";
            for (std::string const& run : runs) {
                EXPECT_NE(run.find(" started " + words + " "), std::string::npos) << run;
                EXPECT_EQ(Field(run, "uid"), uid);
            }
            // The new one leads a session of its own, apart from the one it was first started in.
            EXPECT_EQ(Field(runs[1], "session"), Field(runs[1], "pid"));
            EXPECT_NE(Field(runs[1], "session"), Field(runs[0], "session"));
            kill(std::atoi(Field(runs[1], "pid").c_str()), SIGTERM);
        }
        nautilus.Wait(5000);
        thunar.Wait(5000);
    });
}

// With the user logged in twice, the script restarts the file manager of its own session and
// neither waits for nor touches the other session's.
TEST_F(RelaunchScriptTest, RestartsOnlyTheFileManagerOfItsOwnSession)
{
    MakeStandIns();
    std::string const log = temp / "bin/log";
    RunAsOrdinaryUser([&] {
        std::map<std::string, std::string> const environment =
            Environment({{"PATH", temp / "bin"}, {"DISPLAY", ":96"}});
        std::map<std::string, std::string> other = environment;
        other["DISPLAY"] = ":97";
        other["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + (temp / "other-bus");
        BackgroundProcess ours, theirs;
        ASSERT_TRUE(theirs.Start({"sh", "-c", "nautilus --other; :"}, other, "/dev/null", "/dev/null"));
        ASSERT_TRUE(WaitForLines(log, 1));
        ASSERT_TRUE(ours.Start({"sh", "-c", "nautilus --ours; :"}, environment, "/dev/null", "/dev/null"));
        ASSERT_TRUE(WaitForLines(log, 2));
        std::string const theirPid = Field(LogLines(log)[0], "pid");

        std::optional<std::string> out =
            RunToEnd({"sh", std::string(TEST_SOURCE_DIR) + "/installer/resources/relaunch.sh"}, environment, 20000);
        EXPECT_EQ(out.value_or("(failed)"), "");
        EXPECT_TRUE(WaitForLines(log, 4));
        std::vector<std::string> const lines = LogLines(log);
        ASSERT_EQ(lines.size(), 4u) << lines.back();
        EXPECT_EQ(lines[2], "nautilus quit");
        EXPECT_NE(lines[3].find("nautilus started [--ours] "), std::string::npos) << lines[3];
        // The other session's is the one it was, still running.
        EXPECT_EQ(kill(std::atoi(theirPid.c_str()), 0), 0);
        kill(std::atoi(Field(lines[3], "pid").c_str()), SIGTERM);
        kill(std::atoi(theirPid.c_str()), SIGTERM);
        ours.Wait(5000);
        theirs.Wait(5000);
    });
}

} // namespace
