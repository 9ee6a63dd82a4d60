// The plug-in folders searched when the host names none: the user's first, then the system's
// from XDG_DATA_DIRS, relative entries ignored and each folder once.
#include "tests/support/ScopedEnv.h"
#include "cmm/PlugInFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(PlugInFolders, UserFolderThenEachDataDir)
{
    std::string const kName = "/Contextual Menu Items";
    struct Case {
        char const* what;
        // No value means that the variable is unset; an empty string means set but empty. Both
        // lead to the default folders.
        std::optional<std::string> dataDirs;
        // What follows the user's folder. Slashes at the end are cut before comparing, so
        // "/opt/a/" and "/opt/a" count once, while "//" shrinks to the root and gives just kName.
        std::vector<std::string> system;
    } const cases[] = {
        {"unset: the default", std::nullopt, {"/usr/local/share" + kName, "/usr/share" + kName}},
        {"empty: the default", "", {"/usr/local/share" + kName, "/usr/share" + kName}},
        {"in order", "/opt/b:/opt/a", {"/opt/b" + kName, "/opt/a" + kName}},
        {"relative and empty entries ignored", "share::./x:/opt/a", {"/opt/a" + kName}},
        {"trailing slashes and repeats once", "/opt/a/:/opt/a://", {"/opt/a" + kName, kName}},
        {"the user's own folder again", "/home/u/data", {}},
    };
    // Fixed for the whole table, so that the last row can name the same folder in XDG_DATA_DIRS
    // and get nothing added.
    ScopedEnv home("XDG_DATA_HOME", std::string("/home/u/data"));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv dirs("XDG_DATA_DIRS", c.dataDirs);
        std::vector<std::string> expected{"/home/u/data" + kName};
        expected.insert(expected.end(), c.system.begin(), c.system.end());
        EXPECT_EQ(platform::cmm::PlugInSearchFolders(), expected);
    }
}
