// The Installer as a user runs it from the build (scripts/run answers install, then continue):
// besides copying the plug-in it puts the menu into the file managers, so that each file
// manager's own binding, played by the host in tests/desktop/bindings, shows our entry on the
// next right-click of a folder.
#include "tests/desktop/DesktopTest.h"
#include "tests/support/ExtensionPython.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class InstallerSetUpTest : public DesktopTest {};

TEST_F(InstallerSetUpTest, AfterTheInstallerEveryFileManagerShowsTheEntry)
{
    ASSERT_EQ(ExtensionPythonProblem(), "");
    for (char const* folder : {"Projects/beta", "Projects/Alpha/Docs"})
        temp.MakeDir(folder);
    // No system-wide extensions: the user's own are what the file managers load.
    std::map<std::string, std::string> const environment =
        Environment({{"XDG_DATA_DIRS", temp / "no-data-dirs"}, {"PYTHONDONTWRITEBYTECODE", "1"}});
    std::map<std::string, std::string> answered = environment;
    answered["PLATFORM_ALERT_ANSWERS"] = "1,2";
    answered["PLATFORM_ALERT_LOG"] = temp / "alerts.jsonl";
    answered["PLATFORM_SYSTEM_VERSION"] = "1049";
    ASSERT_TRUE(RunToEnd({std::string(INSTALLER_APP) + "/Contents/MacOS/Installer"}, answered, 60000).has_value());
    std::string const alerts = temp.ReadFile("alerts.jsonl");
    EXPECT_NE(alerts.find("Nautilus, Nemo, Caja and Thunar from the next time"), std::string::npos) << alerts;

    std::string const menu = RunToEnd({CMHOST_PATH, "menu", temp / "Projects"}, environment).value_or("");
    std::string const title = menu.substr(0, menu.find(" >\n"));
    ASSERT_FALSE(title.empty()) << menu;
    std::string const data = temp / "home/.local/share";
    for (std::string const binding : {"nautilus", "nemo", "caja", "thunarx"}) {
        SCOPED_TRACE(binding);
        std::string const folder = data + "/" + binding + "-python/extensions";
        ASSERT_TRUE(fs::exists(folder + "/delvetree.py")) << "the binding is not installed (scripts/bootstrap --test)";
        std::optional<std::string> const shown =
            RunToEnd({ExtensionPython(), std::string(TEST_SOURCE_DIR) + "/tests/desktop/bindings/extension_host.py", binding,
                      folder, "menu", "files", temp / "Projects"},
                     environment, 30000);
        ASSERT_TRUE(shown.has_value());
        // Our submenu (with an icon where the file manager shows icons) and the folders in it.
        std::string const first = shown->substr(0, shown->find('\n'));
        EXPECT_EQ(first.find(title + " "), 0u) << *shown;
        EXPECT_EQ(first.substr(first.size() - 2), " >") << *shown;
        EXPECT_NE(shown->find("\n  Alpha "), std::string::npos) << *shown;
        EXPECT_NE(shown->find("\n  beta"), std::string::npos) << *shown;
    }
}

} // namespace
