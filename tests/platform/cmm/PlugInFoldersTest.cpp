// The plug-in folders searched when the host names none: the user's first, then "lib/Contextual
// Menu Items" of the program's own prefix, of /usr/local and of /usr, each folder once.
#include "tests/support/ScopedEnv.h"
#include "cmm/PlugInFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(PlugInFolders, UserFolderThenTheProgramsPrefixThenTheSystems)
{
    std::string const kName = "/lib/Contextual Menu Items";
    struct Case {
        char const* what;
        std::string program;
        std::vector<std::string> system;
    } const cases[] = {
        {"a prefix of its own first", "/opt/dt/bin/cmhost", {"/opt/dt" + kName, "/usr/local" + kName, "/usr" + kName}},
        {"a prefix with spaces", "/home/u/my apps/bin/cmhost",
         {"/home/u/my apps" + kName, "/usr/local" + kName, "/usr" + kName}},
        {"/usr once", "/usr/bin/cmhost", {"/usr" + kName, "/usr/local" + kName}},
        {"/usr/local once", "/usr/local/bin/cmhost", {"/usr/local" + kName, "/usr" + kName}},
        {"the root file system's own", "/bin/cmhost", {kName, "/usr/local" + kName, "/usr" + kName}},
        {"no path known: the system's only", "", {"/usr/local" + kName, "/usr" + kName}},
    };
    ScopedEnv home("XDG_DATA_HOME", std::string("/home/u/data"));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected{"/home/u/data/Contextual Menu Items"};
        expected.insert(expected.end(), c.system.begin(), c.system.end());
        EXPECT_EQ(platform::cmm::PlugInSearchFolders(c.program), expected);
    }
    // The running program's own prefix comes first among the system's.
    std::vector<std::string> const own = platform::cmm::PlugInSearchFolders();
    ASSERT_GE(own.size(), 3u);
    EXPECT_EQ(own[1], std::string(TEST_BUILD_DIR) + kName);
}
