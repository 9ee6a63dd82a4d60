// The real Nemo on a display of its own, with the extensions that cmhost integrate installs in
// a temporary home: its context menu for a folder holds the plug-in's entries as native
// submenus, opened by keyboard, and choosing an entry opens its folder; the screen is kept for
// the README.
#include "tests/desktop/DesktopTest.h"
#include "tests/support/ExtensionPython.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class FileManagerMenuTest : public DesktopTest {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DESKTOP();
        // Nemo runs the extension in the Python its binding is built for, which has the GObject
        // bindings: without them it would show an action instead of the submenus.
        ASSERT_EQ(ExtensionPythonProblem("Nemo", "3.0"), "");
        fs::create_directories(temp / "home/.local/share/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin",
                 temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin", fs::copy_options::recursive);
        for (char const* folder : {"Projects/Alpha/Docs", "Projects/Alpha/Src/lib", "Projects/Archive", "Projects/beta"})
            temp.MakeDir(folder);
        ASSERT_TRUE(RunToEnd({CMHOST_PATH, "integrate"}, Environment()).has_value());
    }

    // Presses the keys and waits until the file manager shows at least that many windows (its
    // folder window, the context menu and each open submenu).
    void Keys(std::vector<std::string> keys, size_t windowsAfter)
    {
        keys.insert(keys.begin(), "key");
        ASSERT_TRUE(desktop->Xdotool(keys));
        ASSERT_TRUE(desktop->WaitForWindows(fileManager.Pid(), windowsAfter))
            << "after " << keys.back() << ": " << temp.ReadFile("file-manager.err");
    }

    // Whether a child of the file manager is cmhost.
    bool RunsCmhost() const
    {
        std::string const tasks = "/proc/" + std::to_string(fileManager.Pid()) + "/task";
        std::error_code error;
        for (auto const& task : fs::directory_iterator(tasks, error)) {
            std::ifstream listed(task.path() / "children");
            for (std::string pid; listed >> pid;) {
                std::ifstream comm("/proc/" + pid + "/comm");
                std::string name;
                if (std::getline(comm, name) && name == "cmhost")
                    return true;
            }
        }
        return false;
    }

    // Waits (at most 20 s) until the file manager runs no cmhost: the extension's read is done.
    void WaitForTheRead() const
    {
        for (int n = 0; n < 400 && RunsCmhost(); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Starts Nemo on Projects and selects Alpha. Nemo asks for the items as its menu opens; the
    // extension answers "Reading…" then and reads the folder's menu, which the menus opened
    // next hold: one menu is opened and closed, and the read waited for.
    void StartWithAlphaRead()
    {
        // Typing a name selects that item of the icon view; the context menu key opens its menu.
        std::string const id = StartFileManager(fileManager, {"nemo", "--no-desktop", RealPath("Projects")}, "Alpha");
        ASSERT_FALSE(id.empty()) << temp.ReadFile("file-manager.err");
        // The menu opens at the pointer: next to the item.
        ASSERT_TRUE(desktop->Xdotool({"mousemove", "--window", id, "250", "190"}));
        Keys({"Escape", "shift+F10"}, 2);
        ASSERT_TRUE(desktop->Xdotool({"key", "Escape"}));
        WaitForTheRead();
    }

    BackgroundProcess fileManager;
};

TEST_F(FileManagerMenuTest, NemoShowsTheSubmenusOfAFolder)
{
    ASSERT_NO_FATAL_FAILURE(StartWithAlphaRead());
    Keys({"shift+F10"}, 2);
    // From the bottom of the menu: past Properties to the plug-in's entry, into it, and down to
    // Src, whose submenu opens too.
    Keys({"Up", "Up", "Right"}, 3);
    Keys({"Down", "Right"}, 4);
    EXPECT_TRUE(desktop->Screenshot(Screenshot("nemo-menu.png")));
    ASSERT_TRUE(desktop->Xdotool({"key", "Escape", "Escape", "Escape"}));
}

// Choosing an entry two submenus down opens its folder. Nemo asks for the items again when an
// entry is chosen and runs it only if an item of that name is among them, while the extension
// names its top-level submenus anew at every call.
TEST_F(FileManagerMenuTest, NemoOpensTheFolderOfTheEntryChosen)
{
    ASSERT_NO_FATAL_FAILURE(StartWithAlphaRead());
    // Twice, so that the second menu's top-level names differ from the first one's.
    for (int menu = 0; menu < 2; ++menu) {
        Keys({"shift+F10"}, 2);
        ASSERT_TRUE(desktop->Xdotool({"key", "Escape"}));
    }
    Keys({"shift+F10"}, 2);
    // The plug-in's entry, Src's submenu, past "Open “Src”" and the divider to lib.
    Keys({"Up", "Up", "Right"}, 3);
    Keys({"Down", "Right"}, 4);
    ASSERT_TRUE(desktop->Xdotool({"key", "Down", "Return"}));
    // Nemo shows the folder in a window of its own, named after it.
    bool shown = false;
    for (int n = 0; n < 200 && !shown; ++n) {
        std::optional<std::string> named = desktop->Xdotool({"search", "--onlyvisible", "--name", "^lib"});
        shown = named && !named->empty();
        if (!shown)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(shown) << temp.ReadFile("file-manager.err");
}

} // namespace
