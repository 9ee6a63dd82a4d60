// The Nautilus extension that cmhost integrate installs, loaded through Nautilus's own Python
// binding by the host in tests/desktop/bindings: the items it builds for a small tree are
// cmhost's menu, and an activated item has the file manager on the session bus (a stand-in on a
// private bus) show its folder.
#include "tests/desktop/DesktopTest.h"
#include "tests/desktop/StandInFileManager.h"
#include "tests/support/ExtensionPython.h"

#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class NautilusBindingTest : public DesktopTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ExtensionPythonProblem("Nautilus", "4.0"), "");
        fs::create_directories(temp / "home/.local/share/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin",
                 temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin", fs::copy_options::recursive);
        for (char const* folder : {"Projects/beta", "Projects/.git", "Projects/Alpha/Docs", "Projects/Alpha/Src/lib/old"})
            temp.MakeDir(folder);
        ASSERT_TRUE(RunToEnd({CMHOST_PATH, "integrate"}, Environment()).has_value());

        desktop = std::make_unique<DesktopSession>();
        std::string whyNot;
        ASSERT_TRUE(desktop->StartBus(temp.Path(), whyNot)) << whyNot;
        ASSERT_TRUE(fileManager.Start(desktop->BusAddress()));
    }

    // The host's output for these arguments after the binding and the extensions folder.
    std::string Host(std::vector<std::string> const& arguments) const
    {
        std::vector<std::string> command{ExtensionPython(),
                                         std::string(TEST_SOURCE_DIR) + "/tests/desktop/bindings/extension_host.py",
                                         "nautilus", temp / "home/.local/share/nautilus-python/extensions"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunToEnd(command, Environment({{"PYTHONDONTWRITEBYTECODE", "1"}}), 30000).value_or("(host failed)");
    }

    // cmhost's menu for the folder in the host's form: no command IDs, dividers as the
    // extension shows them.
    std::string CmhostMenu(std::string const& folder) const
    {
        std::string const text = RunToEnd({CMHOST_PATH, "menu", temp / folder}, Environment()).value_or("");
        std::istringstream lines(text);
        std::string form;
        for (std::string line; std::getline(lines, line);) {
            line = std::regex_replace(line, std::regex(" \\[[0-9]+\\]$"), "");
            if (line.find_first_not_of(' ') != std::string::npos && line.substr(line.find_first_not_of(' ')) == "-")
                line = line.substr(0, line.find('-')) + "\xE2\x80\x94 (insensitive)";
            form += line + "\n";
        }
        return form;
    }

    StandInFileManager fileManager;
};

// The entry is offered for a selected folder, not for the background of a folder's window.
TEST_F(NautilusBindingTest, ItsItemsForAFolderAreCmhostsMenu)
{
    std::string const expected = CmhostMenu("Projects");
    ASSERT_NE(expected.find("    Src >\n"), std::string::npos) << expected;
    EXPECT_EQ(Host({"menu", "files", temp / "Projects"}), expected);
    EXPECT_EQ(Host({"menu", "background", temp / "Projects"}), "");
}

TEST_F(NautilusBindingTest, AnActivatedItemHasTheFileManagerShowItsFolder)
{
    std::string const menu = CmhostMenu("Projects");
    std::string const title = menu.substr(0, menu.find(" >\n"));
    struct Case {
        char const* kind;
        std::vector<std::string> titles;
        char const* opens;
    } const cases[] = {
        {"files", {title, "Alpha", "Src", "lib"}, "Projects/Alpha/Src/lib"},
        {"files", {title, "beta"}, "Projects/beta"},
    };
    size_t asked = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.opens);
        std::vector<std::string> arguments{"activate", c.kind, temp / "Projects"};
        arguments.insert(arguments.end(), c.titles.begin(), c.titles.end());
        // What the item started (cmhost choose) ended well.
        EXPECT_EQ(Host(arguments), "0\n");
        std::vector<std::string> const folders = fileManager.WaitForFolders(++asked, 20000);
        ASSERT_EQ(folders.size(), asked);
        EXPECT_EQ(folders.back(), FileURI(RealPath(c.opens)));
    }
}

} // namespace
