// The host with the Delvetree plug-in, and the Installer, under valgrind's memcheck: every
// invalid read or write, use of uninitialised memory and definite or indirect leak is an error,
// and an error fails the run (its exit status is then 99).
#include "tests/integration/CmhostTestSupport.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> const kMemcheck = {
    VALGRIND_PATH, "--quiet", "--error-exitcode=99", "--leak-check=full", "--show-leak-kinds=definite,indirect",
    "--errors-for-leak-kinds=definite,indirect", "--child-silent-after-fork=yes"};

ChildResult UnderMemcheck(std::vector<std::string> const& command, std::map<std::string, std::string> const& environment)
{
    std::vector<std::string> arguments = kMemcheck;
    arguments.insert(arguments.end(), command.begin(), command.end());
    return RunChild(arguments, std::string(), environment);
}

class MemcheckTest : public CmhostTest {
protected:
    std::map<std::string, std::string> Environment() const
    {
        return {{"HOME", temp.Path()},
                {"XDG_DATA_HOME", temp / ".xdg-data"},
                {"XDG_CONFIG_HOME", temp / ".xdg-config"},
                {"XDG_RUNTIME_DIR", temp / ".xdg-runtime"}};
    }

    void ExpectClean(ChildResult const& result, std::string const& what, int status = 0) const
    {
        EXPECT_EQ(result.exitStatus, status) << what << "\n" << result.err;
        EXPECT_EQ(result.err.find("=="), std::string::npos) << what << "\n" << result.err;
    }
};

// The menu of a tree with the cases the plug-in skips or follows, in both forms, choosing an
// entry, and a broken bundle beside the plug-in.
TEST_F(MemcheckTest, HostWithThePlugIn)
{
    for (char const* folder : {"Projects/beta", "Projects/.git", "Projects/Temp", "Projects/Alpha/Docs",
                               "Projects/Alpha/Src/lib/old", "Projects/bad\xFF" "name", "Elsewhere/Target"})
        temp.MakeDir(folder);
    temp.WriteFile("Projects/notes", "notes\n");
    temp.WriteFile("Projects/.hidden", "Temp\n");
    temp.WriteFile("Projects/._beta", "not a sidecar");
    WriteInvisibleSidecar("Projects/Alpha/Docs");
    fs::create_directory_symlink(temp / "Elsewhere/Target", temp / "Projects/Archive");
    fs::create_directory_symlink(temp / "Projects/nowhere", temp / "Projects/broken");
    std::string const plugIns = CopyDelvetreeTo("plugins");
    temp.WriteFile("plugins/Broken.plugin/Contents/Info.plist", "{ not a property list");

    std::string const projects = temp / "Projects";
    struct Run {
        char const* what;
        std::vector<std::string> arguments;
    } const runs[] = {
        {"menu", {"menu", "--plugins", plugIns, projects}},
        {"menu --json", {"menu", "--json", "--plugins", plugIns, projects}},
        {"choose", {"choose", "--dry-run", "--plugins", plugIns, "101", projects}},
        {"two folders", {"menu", "--plugins", plugIns, projects, temp / "Elsewhere"}},
    };
    for (Run const& run : runs) {
        std::vector<std::string> command{CMHOST_PATH};
        command.insert(command.end(), run.arguments.begin(), run.arguments.end());
        ExpectClean(UnderMemcheck(command, Environment()), run.what);
    }
}

// An installation that succeeds, and one whose copy fails and ends in the error alert.
TEST_F(MemcheckTest, Installer)
{
    fs::copy(INSTALLER_APP, temp / "Installer.app", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::string const installer = temp / "Installer.app/Contents/MacOS/Installer";
    auto environment = Environment();
    environment["PLATFORM_ALERT_LOG"] = temp / "alerts.jsonl";
    environment["PLATFORM_SYSTEM_VERSION"] = "1049";

    environment["PLATFORM_ALERT_ANSWERS"] = "1,2";
    ExpectClean(UnderMemcheck({installer}, environment), "installation");
    EXPECT_TRUE(fs::exists(temp / ".xdg-data/Contextual Menu Items/Delvetree.plugin/Contents/Info.plist"));

    fs::remove_all(temp / ".xdg-data/Contextual Menu Items/Delvetree.plugin");
    temp.WriteFile(".xdg-data/Contextual Menu Items/Delvetree.plugin", "in the way");
    ExpectClean(UnderMemcheck({installer}, environment), "failed copy", 1);
    std::string const alerts = temp.ReadFile("alerts.jsonl");
    EXPECT_NE(alerts.find("(Error 256)"), std::string::npos) << alerts;
}

} // namespace
