// The real Nautilus and Caja on a display of their own, with the extensions that cmhost integrate
// installs in a temporary home. Both ask for a folder's items when it is selected, not when the
// menu opens: a folder made or removed in the selected folder must still be in, or gone from,
// the menu of the next right-click, with the selection unchanged. A logging module beside the
// extension (tests/desktop/bindings/menu_log.py) records what each call handed over.
#include "tests/desktop/DesktopTest.h"
#include "tests/support/ExtensionPython.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct FileManager {
    char const* binding;
    char const* giNamespace;
    char const* version;
    std::vector<std::string> command;
};

std::ostream& operator<<(std::ostream& out, FileManager const& manager) { return out << manager.binding; }

class FreshMenuTest : public DesktopTest, public ::testing::WithParamInterface<FileManager> {
protected:
    void SetUp() override
    {
        if (!OnPath(GetParam().command[0]))
            GTEST_SKIP() << GetParam().command[0] << " is not installed (scripts/bootstrap --test installs it)";
        SKIP_WITHOUT_DESKTOP();
        ASSERT_EQ(ExtensionPythonProblem(GetParam().giNamespace, GetParam().version), "");
        fs::create_directories(temp / "home/.local/share/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin",
                 temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin", fs::copy_options::recursive);
        for (char const* folder : {"Projects/Alpha/Docs", "Projects/Alpha/Src/lib", "Projects/beta"})
            temp.MakeDir(folder);
        ASSERT_TRUE(RunToEnd({CMHOST_PATH, "integrate"}, Environment()).has_value());
        std::string const extensions = temp / ("home/.local/share/" + std::string(GetParam().binding) + "-python/extensions");
        ASSERT_TRUE(fs::exists(extensions + "/delvetree.py"));
        fs::copy_file(std::string(TEST_SOURCE_DIR) + "/tests/desktop/bindings/menu_log.py", extensions + "/menu_log.py");
    }

    // The labels the last call for the selection of that folder handed over; nothing before
    // such a call.
    std::optional<std::vector<std::string>> LastItems(std::string const& folder) const
    {
        std::istringstream lines(fs::exists(temp / "home/menu-log") ? temp.ReadFile("home/menu-log") : "");
        std::optional<std::vector<std::string>> last;
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream split(line);
            for (std::string field; std::getline(split, field, '\t');) {
                // Invisible marks keep Nautilus's submenu labels apart.
                for (size_t at; (at = field.find("\xE2\x80\x8B")) != std::string::npos;)
                    field.erase(at, 3);
                fields.push_back(field);
            }
            if (!fields.empty() && fields[0] == folder)
                last = std::vector<std::string>(fields.begin() + 1, fields.end());
            else if (!fields.empty())
                last.reset();
        }
        return last;
    }

    static bool Holds(std::vector<std::string> const& labels, std::string const& label)
    {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }

    // Waits (at most 20 s) until the last call for the folder handed over a menu that holds the
    // label, or does not.
    bool WaitForItems(std::string const& folder, std::string const& label, bool held) const
    {
        for (int n = 0; n < 400; ++n) {
            std::optional<std::vector<std::string>> const labels = LastItems(folder);
            if (labels && Holds(*labels, label) == held)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    BackgroundProcess fileManager;
};

TEST_P(FreshMenuTest, TheMenuOfASelectedFolderFollowsItsTree)
{
    std::vector<std::string> command = GetParam().command;
    command.push_back(RealPath("Projects"));
    // Typing a name selects that item; the first call answers "Reading…", and the file manager
    // asks again once the menu is read.
    ASSERT_FALSE(StartFileManager(fileManager, command, "Alpha").empty()) << temp.ReadFile("file-manager.err");
    std::string const alpha = RealPath("Projects/Alpha");
    ASSERT_TRUE(WaitForItems(alpha, "Docs", true)) << temp.ReadFile("file-manager.err");

    struct Change {
        char const* what;
        std::function<void()> make;
        char const* label;
        bool held;
    } const changes[] = {
        {"a folder made", [&] { temp.MakeDir("Projects/Alpha/Fresh"); }, "Fresh", true},
        {"a folder removed", [&] { fs::remove(temp / "Projects/Alpha/Docs"); }, "Docs", false},
    };
    for (Change const& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        ASSERT_TRUE(WaitForItems(alpha, change.label, change.held));
        // The right-click's menu is built from the items handed over last; it asks nothing
        // that would bring back the menu before the change.
        ASSERT_TRUE(desktop->Xdotool({"key", "shift+F10"}));
        ASSERT_TRUE(desktop->WaitForWindows(fileManager.Pid(), 2)) << temp.ReadFile("file-manager.err");
        ASSERT_TRUE(desktop->Xdotool({"key", "Escape"}));
        std::optional<std::vector<std::string>> const labels = LastItems(alpha);
        ASSERT_TRUE(labels);
        EXPECT_EQ(Holds(*labels, change.label), change.held);
    }
}

INSTANTIATE_TEST_SUITE_P(FileManagers, FreshMenuTest,
                         ::testing::Values(FileManager{"nautilus", "Nautilus", "4.0", {"nautilus", "--new-window"}},
                                           FileManager{"caja", "Caja", "2.0", {"caja", "--no-desktop", "--browser"}}),
                         [](::testing::TestParamInfo<FileManager> const& info) { return info.param.binding; });

} // namespace
