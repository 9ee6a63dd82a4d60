// Each way of installing Delvetree, installed and removed again in a temporary prefix and home:
// afterwards both trees are as they were, and the routes work together (a prefix install into
// the user's own ~/.local, then cmhost integrate and cmhost uninstall).
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every item below root with its kind and mode, one a line, in name order.
std::string Tree(fs::path const& root)
{
    std::map<std::string, std::string> items;
    if (fs::exists(root)) {
        for (auto const& entry : fs::recursive_directory_iterator(root)) {
            struct stat info {};
            lstat(entry.path().c_str(), &info);
            char mode[16];
            std::snprintf(mode, sizeof mode, " %o", unsigned(info.st_mode));
            items[fs::relative(entry.path(), root).string()] = mode;
        }
    }
    std::string text;
    for (auto const& [path, mode] : items)
        text += path + mode + "\n";
    return text;
}

class InstallRoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A home as a user has it: some of the folders the routes write into exist already.
        temp.MakeDir("home/.local/share/man");
        temp.MakeDir("home/.config");
        temp.WriteFile("home/.config/keep", "the user's own\n");
        temp.MakeDir("Tree/Alpha");
        temp.MakeDir("Tree/beta");
    }

    // A user of this home, with the file managers' bindings as this machine has them or, with
    // noBindings, none (their actions instead).
    std::map<std::string, std::string> User(bool noBindings) const
    {
        std::map<std::string, std::string> environment{
            {"HOME", temp / "home"},
            {"XDG_DATA_HOME", temp / "home/.local/share"},
            {"XDG_CONFIG_HOME", temp / "home/.config"},
            {"XDG_DATA_DIRS", temp / "no-data-dirs"},
            {"XDG_CONFIG_DIRS", temp / "no-config-dirs"},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
        };
        if (noBindings)
            environment["CMHOST_BINDING_DIRS"] = temp / "no-bindings";
        return environment;
    }

    ChildResult Install(std::string const& prefix) const
    {
        return RunChild({CMAKE_PATH, "--install", TEST_BUILD_DIR, "--prefix", prefix, "--strip"});
    }

    // Runs a program of the prefix for the user; expects it to succeed.
    ChildResult Succeeds(std::vector<std::string> const& command, bool noBindings) const
    {
        ChildResult const result = RunChild(command, "", User(noBindings));
        EXPECT_EQ(result.exitStatus, 0) << command[0] << "\n" << result.out << result.err;
        return result;
    }

    TempDir temp;
};

// A prefix with a space in it, the user's entries the actions of file managers without
// bindings; cmhost integrate, the Installer of the prefix and each removal.
TEST_F(InstallRoutesTest, APrefixInstallAndTheInstallerAreUndoneExactly)
{
    temp.MakeDir("my apps");
    std::string const prefix = temp / "my apps";
    std::string const homeBefore = Tree(temp / "home");
    std::string const prefixBefore = Tree(prefix);

    ChildResult const installed = Install(prefix);
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    std::string const cmhost = prefix + "/bin/cmhost";
    // Installed stripped, with its completion and its removal.
    ChildResult const kind = RunChild({"/usr/bin/file", "-b", cmhost});
    EXPECT_NE(kind.out.find(", stripped"), std::string::npos) << kind.out;
    EXPECT_TRUE(fs::exists(prefix + "/share/bash-completion/completions/cmhost"));
    EXPECT_TRUE(fs::exists(prefix + "/share/doc/delvetree/copyright"));

    // The prefix's own plug-in, found by its cmhost.
    ChildResult const menu = Succeeds({cmhost, "menu", temp / "Tree"}, true);
    EXPECT_NE(menu.out.find("  beta ["), std::string::npos) << menu.out;

    Succeeds({cmhost, "integrate"}, true);
    EXPECT_TRUE(fs::exists(temp / "home/.local/share/nemo/actions/delvetree.nemo_action"));
    // The Installer of the prefix: the plug-in for this user, and the entries again.
    std::map<std::string, std::string> answered = User(true);
    answered["PLATFORM_ALERT_ANSWERS"] = "1,2";
    answered["PLATFORM_SYSTEM_VERSION"] = "1049";
    ChildResult const installer =
        RunChild({prefix + "/lib/delvetree/Installer.app/Contents/MacOS/Installer"}, "", answered);
    EXPECT_EQ(installer.exitStatus, 0) << installer.err;
    EXPECT_TRUE(fs::exists(temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin/Contents/Info.plist"));
    EXPECT_NE(installer.out.find("unchanged " + (temp / "home/.local/share/nemo/actions/delvetree.nemo_action")),
              std::string::npos)
        << installer.out;

    // Removed: the user's plug-in, the user's entries, then the prefix install.
    Succeeds({cmhost, "uninstall"}, true);
    Succeeds({cmhost, "integrate", "--remove"}, true);
    EXPECT_EQ(Tree(temp / "home"), homeBefore);
    ChildResult const removed = Succeeds({prefix + "/lib/delvetree/uninstall"}, true);
    EXPECT_EQ(removed.out, "removed Delvetree from " + prefix + "\n");
    EXPECT_EQ(Tree(prefix), prefixBefore);
}

// The README's per-user install: the prefix is the user's ~/.local, whose share folder is the
// user's data folder, so the install's extensions lie where cmhost integrate writes its own.
// integrate leaves them to the install, uninstall leaves them too, and the install's removal
// takes them.
TEST_F(InstallRoutesTest, APrefixInstallIntoTheUsersOwnFolderWorksWithIntegrate)
{
    std::string const prefix = temp / "home/.local";
    std::string const homeBefore = Tree(temp / "home");
    ChildResult const installed = Install(prefix);
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
    std::string const cmhost = prefix + "/bin/cmhost";
    std::string const extension = temp / "home/.local/share/nautilus-python/extensions/delvetree.py";
    ASSERT_TRUE(fs::exists(extension));

    ChildResult const integrated = Succeeds({cmhost, "integrate"}, false);
    EXPECT_NE(integrated.out.find("already installed " + extension + "\n"), std::string::npos) << integrated.out;
    EXPECT_EQ(integrated.err, "");
    Succeeds({cmhost, "uninstall"}, false);
    EXPECT_TRUE(fs::exists(extension));
    Succeeds({cmhost, "integrate", "--remove"}, false);
    EXPECT_TRUE(fs::exists(extension));

    Succeeds({prefix + "/lib/delvetree/uninstall"}, false);
    EXPECT_EQ(Tree(temp / "home"), homeBefore);
}

// Installing twice and removing once leaves nothing; a prefix that cannot be recorded is
// refused; the removal without its record removes nothing and says so.
TEST_F(InstallRoutesTest, AReinstallIsRemovedWholeAndAMissingRecordRemovesNothing)
{
    temp.MakeDir("p");
    std::string const prefix = temp / "p";
    std::string const before = Tree(prefix);
    ASSERT_EQ(Install(prefix).exitStatus, 0);
    ASSERT_EQ(Install(prefix).exitStatus, 0);
    Succeeds({prefix + "/lib/delvetree/uninstall"}, true);
    EXPECT_EQ(Tree(prefix), before);

    // A prefix whose name the record cannot hold is refused before anything is written.
    std::string const broken = temp / "line\nbreak";
    ChildResult const refusedPrefix = Install(broken);
    EXPECT_NE(refusedPrefix.exitStatus, 0);
    EXPECT_NE(refusedPrefix.err.find("cannot install into a prefix whose name holds a line break"),
              std::string::npos)
        << refusedPrefix.err;
    EXPECT_FALSE(fs::exists(broken));

    ASSERT_EQ(Install(prefix).exitStatus, 0);
    fs::remove(prefix + "/lib/delvetree/installed-files");
    std::string const installed = Tree(prefix);
    ChildResult const refused = RunChild({prefix + "/lib/delvetree/uninstall"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err, "uninstall: " + prefix +
                               "/lib/delvetree/installed-files is missing, so what was installed is not known; "
                               "nothing was removed\n");
    EXPECT_EQ(Tree(prefix), installed);
}

} // namespace
