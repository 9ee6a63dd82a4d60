// The real Dolphin with the plug-in from the build (found through QT_PLUGIN_PATH), on an X
// server and session bus of its own, all run as an ordinary user as on a desktop: its context
// menu of a folder holds the entry, whose submenus fill as they open, and the background's holds
// none; choosing an entry asks the file manager on the bus for the folder; the screen is kept
// for the README. The Installer's
// relaunch script asks the running Dolphin to quit over the session bus and starts it again as
// it was started.
#include "tests/desktop/DesktopSession.h"
#include "tests/desktop/StandInFileManager.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/RealPath.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/StallingMount.h"
#include "tests/support/TempDir.h"

#include <KAbstractFileItemActionPlugin>
#include <KFileItem>
#include <KFileItemListProperties>
#include <KPluginFactory>
#include <KPluginMetaData>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string FileURI(std::string const& path)
{
    return "file://" + path;
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// A window's place on the screen, from xdotool's shell form ("X=..." lines).
Geometry WindowGeometry(DesktopSession const& session, std::string const& window)
{
    Geometry geometry;
    std::istringstream lines(session.Xdotool({"getwindowgeometry", "--shell", window}).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        size_t const equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string const key = line.substr(0, equals);
        int const value = std::atoi(line.c_str() + equals + 1);
        if (key == "X")
            geometry.x = value;
        else if (key == "Y")
            geometry.y = value;
        else if (key == "WIDTH")
            geometry.width = value;
        else if (key == "HEIGHT")
            geometry.height = value;
    }
    return geometry;
}

std::vector<std::string> Words(std::string const& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

class DolphinWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (char const* program : {"Xvfb", "xdotool", "import", "dbus-daemon", "dolphin"}) {
            if (!OnPath(program))
                GTEST_SKIP() << program << " is not installed (scripts/bootstrap --test installs it)";
        }
        fs::create_directories(temp / "data/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin", temp / "data/Contextual Menu Items/Delvetree.plugin",
                 fs::copy_options::recursive);
        for (char const* folder : {"Projects/Alpha/Docs", "Projects/Alpha/Src/lib", "Projects/Archive", "Projects/beta"})
            temp.MakeDir(folder);
        // Dolphin's icons from the theme every desktop test has; Qt reads KDE's settings in a
        // KDE session.
        temp.WriteFile("config/kdeglobals", "[Icons]\nTheme=Adwaita\n");
        temp.MakeDir("home");
        temp.MakeDir("cache");
        temp.MakeDir("session");
        GiveTo(OrdinaryUser(), temp.Path());
        projects = RealPath(temp / "Projects");
    }

    std::map<std::string, std::string> DolphinEnvironment(DesktopSession const& session) const
    {
        std::map<std::string, std::string> environment = session.Environment();
        environment.insert({{"HOME", temp / "home"},
                            {"XDG_DATA_HOME", temp / "data"},
                            {"XDG_CONFIG_HOME", temp / "config"},
                            {"XDG_CACHE_HOME", temp / "cache"},
                            {"XDG_CURRENT_DESKTOP", "KDE"},
                            {"KDE_SESSION_VERSION", "5"},
                            {"QT_QPA_PLATFORM", "xcb"},
                            {"QT_PLUGIN_PATH", QT_PLUGIN_ROOT}});
        return environment;
    }

    // Starts Dolphin on the Projects folder; its window, once shown (empty when it is not).
    std::string StartDolphin(DesktopSession const& session, BackgroundProcess& dolphin) const
    {
        if (!dolphin.Start({"dolphin", projects}, DolphinEnvironment(session), temp / "dolphin.out",
                           temp / "dolphin.err") ||
            !session.WaitForWindows(dolphin.Pid(), 1, 30000))
            return std::string();
        std::vector<std::string> const windows =
            Words(session.Xdotool({"search", "--onlyvisible", "--pid", std::to_string(dolphin.Pid())}).value_or(""));
        return windows.empty() ? std::string() : windows[0];
    }

    // The process IDs of this user's Dolphins on this test's folder (other tests on the machine
    // may run Dolphins of their own as the same user).
    std::vector<std::string> Dolphins() const
    {
        std::vector<std::string> ours;
        for (std::string const& pid :
             Words(RunToEnd({"pgrep", "-x", "-u", std::to_string(getuid()), "dolphin"}).value_or(""))) {
            if (RunToEnd({"cat", "/proc/" + pid + "/cmdline"}).value_or("") == DolphinCommandLine())
                ours.push_back(pid);
        }
        return ours;
    }
    std::string DolphinCommandLine() const { return std::string("dolphin\0", 8) + projects + std::string(1, '\0'); }

    TempDir temp;
    std::string projects;
};

TEST_F(DolphinWindowTest, DolphinsContextMenuHoldsTheSubmenusAndOpensTheChosenFolder)
{
    RunAsOrdinaryUser([&] {
        DesktopSession session;
        std::string whyNot;
        ASSERT_TRUE(session.Start(temp / "session", whyNot)) << whyNot;
        StandInFileManager fileManager;
        ASSERT_TRUE(fileManager.Start(session.BusAddress()));
        BackgroundProcess dolphin;
        std::string const window = StartDolphin(session, dolphin);
        ASSERT_FALSE(window.empty()) << temp.ReadFile("dolphin.err");
        // Typing a name selects that item; the menu key opens its context menu at the pointer,
        // which is beside it. From the bottom of the menu: past Properties to the entry, into
        // it, and down to Src, whose submenu opens too.
        ASSERT_TRUE(session.Xdotool({"windowfocus", "--sync", window}));
        ASSERT_TRUE(session.Xdotool({"type", "--delay", "50", "Alpha"}));
        ASSERT_TRUE(session.Xdotool({"mousemove", "--window", window, "330", "195"}));
        size_t windows = 1;
        for (std::vector<std::string> keys : {std::vector<std::string>{"Menu"}, {"Up", "Up", "Right"}, {"Down", "Right"}}) {
            keys.insert(keys.begin(), "key");
            ASSERT_TRUE(session.Xdotool(keys));
            ASSERT_TRUE(session.WaitForWindows(dolphin.Pid(), ++windows)) << "after " << keys.back();
        }
        // The picture: the menus and the selected folder beside them.
        std::vector<std::string> const shown =
            Words(session.Xdotool({"search", "--onlyvisible", "--pid", std::to_string(dolphin.Pid())}).value_or(""));
        Geometry area{INT_MAX, INT_MAX, 0, 0};
        int right = 0, bottom = 0;
        for (std::string const& id : shown) {
            if (id == window)
                continue;
            Geometry const menu = WindowGeometry(session, id);
            area.x = std::min(area.x, menu.x);
            area.y = std::min(area.y, menu.y);
            right = std::max(right, menu.x + menu.width);
            bottom = std::max(bottom, menu.y + menu.height);
        }
        area.x = std::max(0, area.x - 100);
        area.y = std::max(0, area.y - 100);
        std::string const crop = std::to_string(right + 10 - area.x) + "x" + std::to_string(bottom + 10 - area.y) + "+" +
                                 std::to_string(area.x) + "+" + std::to_string(area.y);
        EXPECT_TRUE(RunToEnd({"import", "-window", "root", "-crop", crop, "+repage", temp / "dolphin-menu.png"},
                             session.Environment()));

        // Return chooses the selected entry, "Open “Src”".
        ASSERT_TRUE(session.Xdotool({"key", "Return"}));
        EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(projects + "/Alpha/Src")});
    });
    // Kept beside the other tests' screenshots, where scripts/screenshots takes the README's.
    fs::copy_file(temp / "dolphin-menu.png", ScreenshotFolder() + "/dolphin-menu.png",
                  fs::copy_options::overwrite_existing);
}

// The background of the folder's view is no selection: its context menu has no entry. From its
// bottom, past Properties, is Open Terminal Here, which opens no submenu.
TEST_F(DolphinWindowTest, TheBackgroundsContextMenuHasNoEntry)
{
    RunAsOrdinaryUser([&] {
        DesktopSession session;
        std::string whyNot;
        ASSERT_TRUE(session.Start(temp / "session", whyNot)) << whyNot;
        BackgroundProcess dolphin;
        std::string const window = StartDolphin(session, dolphin);
        ASSERT_FALSE(window.empty()) << temp.ReadFile("dolphin.err");
        // Below the folders, in the empty part of the view.
        ASSERT_TRUE(session.Xdotool({"mousemove", "--window", window, "450", "400", "click", "3"}));
        ASSERT_TRUE(session.WaitForWindows(dolphin.Pid(), 2));
        ASSERT_TRUE(session.Xdotool({"key", "Up", "Up", "Right"}));
        EXPECT_FALSE(session.WaitForWindows(dolphin.Pid(), 3, 1500));
    });
}

// Both ways the script has to ask: gdbus, and dbus-send where gdbus is missing (a PATH of its
// own with the tools the script uses, dbus-send but no gdbus).
TEST_F(DolphinWindowTest, TheRelaunchScriptAsksDolphinToQuitAndStartsItAgain)
{
    RunAsOrdinaryUser([&] {
        DesktopSession session;
        std::string whyNot;
        ASSERT_TRUE(session.Start(temp / "session", whyNot)) << whyNot;
        temp.MakeDir("without-gdbus");
        for (char const* tool : {"sh", "pgrep", "id", "mktemp", "cat", "rm", "sleep", "xargs", "setsid", "kill", "tr", "sed", "head",
                                 "dbus-send", "dolphin"}) {
            for (char const* folder : {"/usr/bin/", "/bin/"}) {
                if (access((std::string(folder) + tool).c_str(), X_OK) == 0) {
                    fs::create_symlink(std::string(folder) + tool, temp / ("without-gdbus/" + std::string(tool)));
                    break;
                }
            }
        }
        std::map<std::string, std::string> const environment = DolphinEnvironment(session);
        for (std::string const& path : {std::string(), temp / "without-gdbus"}) {
            SCOPED_TRACE(path.empty() ? "with gdbus" : "with dbus-send");
            // Under a shell that waits for it, as a session starts it.
            BackgroundProcess shell;
            ASSERT_TRUE(shell.Start({"sh", "-c", "dolphin \"$0\"; :", projects}, environment, temp / "dolphin.out",
                                    temp / "dolphin.err"));
            std::vector<std::string> before;
            for (int n = 0; n < 300 && before.empty(); ++n) {
                before = Dolphins();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ASSERT_EQ(before.size(), 1u);
            ASSERT_TRUE(session.WaitForWindows(std::atoi(before[0].c_str()), 1, 30000)) << temp.ReadFile("dolphin.err");

            std::map<std::string, std::string> script = environment;
            if (!path.empty())
                script["PATH"] = path;
            std::optional<std::string> out =
                RunToEnd({"/bin/sh", std::string(TEST_SOURCE_DIR) + "/installer/resources/relaunch.sh"}, script, 30000);
            EXPECT_EQ(out.value_or("(failed)"), "");
            bool const endedInTime = shell.Wait(0).has_value();
            EXPECT_TRUE(shell.Wait(10000).has_value()) << "the first Dolphin is still running";
            // The Dolphin the script started is this test's to end, whatever is found wrong.
            struct Ending {
                std::function<void()> end;
                ~Ending() { end(); }
            } ending{[&] {
                for (std::string const& pid : Dolphins())
                    kill(std::atoi(pid.c_str()), SIGTERM);
            }};
            std::vector<std::string> after;
            for (int n = 0; n < 300 && after.empty(); ++n) {
                after = Dolphins();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Started again with the same command line.
            ASSERT_EQ(after.size(), 1u) << (endedInTime ? "" : "the first Dolphin took longer than the script waits\n")
                                        << temp.ReadFile("dolphin.err");
            EXPECT_NE(after[0], before[0]);
            pid_t const again = std::atoi(after[0].c_str());
            // Started in a session of its own, detached from the script.
            EXPECT_EQ(getsid(again), again);
            kill(again, SIGTERM);
            for (int n = 0; n < 200 && kill(again, 0) == 0; ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_NE(kill(again, 0), 0) << "the second Dolphin did not end";
        }
    });
}

// A folder of the menu that never answers, on the tests' own FUSE mount: the entry fills once
// cmhost's budget has passed, with that folder as a plain entry, while cmhost itself is still
// held by the folder; Dolphin's thread meanwhile goes on. The plug-in is loaded the way Dolphin
// loads it, in an offscreen application of the piece's own.
TEST_F(DolphinWindowTest, AFolderThatDoesNotAnswerCostsTheMenuNoMoreThanCmhostsBudget)
{
    RunInPrivateMounts([&] {
        StallingMount mount(temp / "mnt", {"dir:Apple/Core", "dir:Zest", "dir:Lagging/Inner", "stuck:Lagging"});
        ASSERT_TRUE(mount.Ready());
        ScopedEnv budget("PLATFORM_READ_BUDGET", "1000");
        // The plug-in for root, who runs this piece (the fixture's copy is the ordinary user's).
        fs::create_directories(temp / "root-data/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin", temp / "root-data/Contextual Menu Items/Delvetree.plugin",
                 fs::copy_options::recursive);
        ScopedEnv data("XDG_DATA_HOME", temp / "root-data");
        ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
        int argc = 1;
        char name[] = "dolphin_window_tests";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        QCoreApplication::addLibraryPath(QStringLiteral(QT_PLUGIN_ROOT));
        KPluginMetaData found;
        for (KPluginMetaData const& data : KPluginMetaData::findPlugins(QStringLiteral("kf5/kfileitemaction"))) {
            if (data.pluginId() == QLatin1String("delvetree"))
                found = data;
        }
        std::unique_ptr<KAbstractFileItemActionPlugin> plugIn(
            KPluginFactory::instantiatePlugin<KAbstractFileItemActionPlugin>(found).plugin);
        ASSERT_TRUE(plugIn);
        QWidget window;
        KFileItemList selection;
        selection << KFileItem(QUrl::fromLocalFile(QString::fromStdString(temp / "mnt")), QStringLiteral("inode/directory"),
                               S_IFDIR);
        QList<QAction*> const actions = plugIn->actions(KFileItemListProperties(selection), &window);
        ASSERT_EQ(actions.size(), 1);
        QMenu* menu = actions[0]->menu();
        ASSERT_NE(menu, nullptr);
        Q_EMIT menu->aboutToShow();
        int ticks = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
        ticking.start(50);
        auto reading = [&] { return menu->actions().size() == 1 && !menu->actions()[0]->isEnabled(); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reading() || !actions[0]->isVisible(); }, 20000))
            << "the menu was not read";
        EXPECT_TRUE(actions[0]->isVisible());
        EXPECT_GT(ticks, 0);
        std::vector<std::string> titles;
        for (QAction const* action : menu->actions())
            titles.push_back(action->text().toStdString() + (action->menu() != nullptr ? " >" : ""));
        EXPECT_EQ(titles, (std::vector<std::string>{"Apple >", "Lagging", "Zest"}));
        // cmhost is still held by the folder; the mount's end lets it go.
        mount.End();
    });
}

} // namespace
