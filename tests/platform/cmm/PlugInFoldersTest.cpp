// The plug-in folders searched when the host names none: the user's first, then the system's
// from XDG_DATA_DIRS, relative entries ignored and each folder once.
#include "cmm/PlugInFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets or unsets a variable for the life of the object, restoring what was there.
class ScopedVariable {
public:
    ScopedVariable(char const* name, std::optional<std::string> const& value) : mName(name)
    {
        if (char const* old = std::getenv(name))
            mOld = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }

private:
    char const* mName;
    std::optional<std::string> mOld;
};

} // namespace

TEST(PlugInFolders, UserFolderThenEachDataDir)
{
    std::string const kName = "/Contextual Menu Items";
    struct Case {
        char const* what;
        std::optional<std::string> dataDirs;
        std::vector<std::string> system;
    } const cases[] = {
        {"unset: the default", std::nullopt, {"/usr/local/share" + kName, "/usr/share" + kName}},
        {"empty: the default", "", {"/usr/local/share" + kName, "/usr/share" + kName}},
        {"in order", "/opt/b:/opt/a", {"/opt/b" + kName, "/opt/a" + kName}},
        {"relative and empty entries ignored", "share::./x:/opt/a", {"/opt/a" + kName}},
        {"trailing slashes and repeats once", "/opt/a/:/opt/a://", {"/opt/a" + kName, kName}},
        {"the user's own folder again", "/home/u/data", {}},
    };
    ScopedVariable home("XDG_DATA_HOME", std::string("/home/u/data"));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedVariable dirs("XDG_DATA_DIRS", c.dataDirs);
        std::vector<std::string> expected{"/home/u/data" + kName};
        expected.insert(expected.end(), c.system.begin(), c.system.end());
        EXPECT_EQ(platform::cmm::PlugInSearchFolders(), expected);
    }
}
