// Opening a folder the way the desktop expects, in order: the file manager on the session bus,
// the default application for folders, xdg-open. And the toolkit stays unloaded for programs
// that show nothing.
#include "tests/desktop/DesktopTest.h"
#include "tests/desktop/StandInFileManager.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class FolderWindowTest : public DesktopTest {
protected:
    void SetUp() override
    {
        temp.MakeDir("My Folder \xC3\xA9");
        temp.MakeDir("home/.local/share/applications");
        temp.MakeDir("home/.config");
        temp.MakeDir("bin");
        temp.MakeDir("no-data-dirs");
    }

    // A recording program: appends its arguments, one a line, to the named file in one write.
    std::string Recorder(std::string const& name) const
    {
        std::string const path = temp / ("bin/" + name);
        temp.WriteFile("bin/" + name,
                       "#!/bin/sh\nif [ $# -gt 0 ]; then printf '%s\\n' \"$@\"; fi >> \"" + (temp / name) + ".log\"\n");
        chmod(path.c_str(), 0755);
        return path;
    }

    // The default application for folders, known only in the test's own data folders.
    void InstallDefaultApplication() const
    {
        temp.WriteFile("home/.local/share/applications/folder-recorder.desktop",
                       "[Desktop Entry]\nType=Application\nName=Folder Recorder\nExec=" + Recorder("handler") +
                           " %u\nMimeType=inode/directory;\n");
        temp.WriteFile("home/.config/mimeapps.list", "[Default Applications]\ninode/directory=folder-recorder.desktop\n");
    }

    // Runs the probe's show; environment without the system's applications.
    std::string Show(std::map<std::string, std::string> changes = {}) const
    {
        changes.emplace("XDG_DATA_DIRS", temp / "no-data-dirs");
        changes.emplace("PATH", (temp / "bin") + ":/usr/bin:/bin");
        return RunToEnd({DESKTOP_PROBE_PATH, "show", RealPath("My Folder \xC3\xA9")}, Environment(changes))
            .value_or("probe failed");
    }

    // The lines a recorder wrote, once it has written any within the time.
    std::string Recorded(std::string const& name) const
    {
        std::string const log = temp / (name + ".log");
        // The shell makes the log before its one write into it: an empty log is not written yet.
        std::error_code error;
        for (int n = 0; n < 200 && (!fs::exists(log) || fs::file_size(log, error) == 0); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return fs::exists(log) ? temp.ReadFile(name + ".log") : std::string();
    }
};

TEST_F(FolderWindowTest, TheFileManagerOnTheSessionBusComesFirst)
{
    SKIP_WITHOUT_DESKTOP();
    StandInFileManager fileManager;
    ASSERT_TRUE(fileManager.Start(desktop->BusAddress()));
    InstallDefaultApplication();
    Recorder("xdg-open");
    EXPECT_EQ(Show(), "route 1\n");
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(RealPath("My Folder \xC3\xA9"))});
    EXPECT_FALSE(fs::exists(temp / "handler.log"));
    EXPECT_FALSE(fs::exists(temp / "xdg-open.log"));
}

TEST_F(FolderWindowTest, WithoutAFileManagerTheDefaultApplicationOpensIt)
{
    // A session bus on which no file manager owns the name.
    SKIP_WITHOUT_DESKTOP();
    InstallDefaultApplication();
    Recorder("xdg-open");
    EXPECT_EQ(Show(), "route 2\n");
    // GIO hands a local folder to the application as its path.
    EXPECT_EQ(Recorded("handler"), RealPath("My Folder \xC3\xA9") + "\n");
    EXPECT_FALSE(fs::exists(temp / "xdg-open.log"));
}

// Without a display the default application is not started: it could show no window, and it
// would fail only after its start had been reported. The last way, xdg-open, reports its own.
TEST_F(FolderWindowTest, WithoutADisplayNoDefaultApplicationIsStarted)
{
    SKIP_WITHOUT_DESKTOP();
    InstallDefaultApplication();
    Recorder("xdg-open");
    EXPECT_EQ(Show({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}), "route 3\n");
    EXPECT_EQ(Recorded("xdg-open"), RealPath("My Folder \xC3\xA9") + "\n");
    EXPECT_FALSE(fs::exists(temp / "handler.log"));
}

TEST_F(FolderWindowTest, ADefaultApplicationThatCannotBeStartedLeavesItToTheNextWay)
{
    // The default application is started over D-Bus, and the session bus cannot start it.
    SKIP_WITHOUT_DESKTOP();
    temp.WriteFile("home/.local/share/applications/org.example.FolderHandler.desktop",
                   "[Desktop Entry]\nType=Application\nName=Folder Handler\nDBusActivatable=true\nExec=" +
                       Recorder("handler") + " %u\nMimeType=inode/directory;\n");
    temp.WriteFile("home/.config/mimeapps.list",
                   "[Default Applications]\ninode/directory=org.example.FolderHandler.desktop\n");
    Recorder("xdg-open");
    EXPECT_EQ(Show(), "route 3\n");
    EXPECT_EQ(Recorded("xdg-open"), RealPath("My Folder \xC3\xA9") + "\n");
    EXPECT_FALSE(fs::exists(temp / "handler.log"));
}

TEST_F(FolderWindowTest, LaunchServicesWaitsForAnApplicationStartedOverDBus)
{
    // Opening a document with a desktop entry that the session bus cannot start fails, where a
    // launch that did not wait for the bus's answer would report success.
    SKIP_WITHOUT_DESKTOP();
    std::string const entry = temp / "home/.local/share/applications/org.example.Viewer.desktop";
    temp.WriteFile("home/.local/share/applications/org.example.Viewer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Viewer\nDBusActivatable=true\nExec=" +
                       Recorder("viewer") + " %F\n");
    temp.WriteFile("doc.txt", "x");
    std::map<std::string, std::string> changes{{"XDG_DATA_DIRS", temp / "no-data-dirs"}};
    EXPECT_EQ(RunToEnd({DESKTOP_PROBE_PATH, "open", entry, temp / "doc.txt"}, Environment(changes)),
              std::optional<std::string>("error -10810\n"));
    EXPECT_FALSE(fs::exists(temp / "viewer.log"));

    // The same entry started by running its command opens the document.
    temp.WriteFile("home/.local/share/applications/viewer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + (temp / "bin/viewer") + " %F\n");
    EXPECT_EQ(RunToEnd({DESKTOP_PROBE_PATH, "open", temp / "home/.local/share/applications/viewer.desktop",
                        temp / "doc.txt"},
                       Environment(changes)),
              std::optional<std::string>("opened\n"));
    EXPECT_EQ(Recorded("viewer"), RealPath("doc.txt") + "\n");
}

TEST_F(FolderWindowTest, XdgOpenIsTheLastWay)
{
    // No session bus at all and no default application.
    Recorder("xdg-open");
    EXPECT_EQ(Show(), "route 3\n");
    EXPECT_EQ(Recorded("xdg-open"), RealPath("My Folder \xC3\xA9") + "\n");
}

TEST_F(FolderWindowTest, WhenNothingCanOpenItThatIsAnError)
{
    temp.WriteFile("bin/xdg-open", "#!/bin/sh\nexit 3\n");
    chmod((temp / "bin/xdg-open").c_str(), 0755);
    EXPECT_EQ(Show(), "error -10814\n");
}

// LD_DEBUG=files makes the dynamic loader report every object it loads on stderr.
class ToolkitLoadingTest : public DesktopTest {
protected:
    std::string LoadedObjects(std::vector<std::string> const& arguments, std::map<std::string, std::string> changes)
    {
        changes["LD_DEBUG"] = "files";
        BackgroundProcess process;
        EXPECT_TRUE(process.Start(arguments, Environment(changes), temp / "out", temp / "loaded"));
        EXPECT_EQ(process.Wait(20000).value_or(-1), 0);
        return temp.ReadFile("loaded");
    }
};

TEST_F(ToolkitLoadingTest, CmhostMenuNeverLoadsTheToolkitEvenOnADisplay)
{
    SKIP_WITHOUT_DESKTOP();
    temp.MakeDir("Top/Alpha");
    std::string const loaded =
        LoadedObjects({CMHOST_PATH, "menu", "--json", "--plugins", TEST_BUILD_DIR, temp / "Top"}, {});
    EXPECT_EQ(loaded.find("libplatform-gtk.so"), std::string::npos);
    EXPECT_EQ(loaded.find("libgtk-3.so"), std::string::npos);
    // The same display is enough for the module once a program asks for the desktop.
    std::string const asked = LoadedObjects({DESKTOP_PROBE_PATH, "available"}, {});
    EXPECT_NE(asked.find("libplatform-gtk.so"), std::string::npos);
    EXPECT_NE(asked.find("libgtk-3.so"), std::string::npos);
    EXPECT_EQ(temp.ReadFile("out"), "yes\n");
}

} // namespace
