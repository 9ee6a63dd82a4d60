// Plug-in bundles and plug-ins folders that could hurt the host or let someone else's code into
// it, beside the real Delvetree bundle: each costs one line on stderr, and the real plug-in still
// shows its menu. cmhost runs as an ordinary user, so that ownership and modes hold as they do
// for a person.
#include "tests/integration/CmhostTestSupport.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PropertyListFixtures.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class HostileBundleTest : public CmhostTest {
protected:
    void SetUp() override
    {
        temp.MakeDir("Top/sub");
    }

    // A copy of the real bundle under another name in the plug-ins folder.
    std::string CopyAs(std::string const& plugIns, std::string const& name) const
    {
        std::string const bundle = plugIns + "/" + name + ".plugin";
        fs::copy(DelvetreeBundle(), bundle, fs::copy_options::recursive);
        return bundle;
    }

    // cmhost menu on Top with these plug-ins, run as the ordinary user.
    ChildResult MenuAsOrdinaryUser(std::string const& plugIns, std::vector<std::string> options = {})
    {
        ChildResult result;
        RunAsOrdinaryUser([&] {
            std::vector<std::string> arguments{"menu"};
            arguments.insert(arguments.end(), options.begin(), options.end());
            if (!plugIns.empty())
                arguments.insert(arguments.end(), {"--plugins", plugIns});
            arguments.push_back(temp / "Top");
            ChildResult const child = Cmhost(arguments);
            // The piece runs in a child process: what it saw comes back as its expectations.
            EXPECT_EQ(child.exitStatus, 0) << child.err;
            std::ofstream(temp / "out") << child.out;
            std::ofstream(temp / "err") << child.err;
        });
        result.out = temp.ReadFile("out");
        result.err = temp.ReadFile("err");
        return result;
    }

    static std::vector<std::string> SortedLines(std::string const& text)
    {
        std::vector<std::string> lines;
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(HostileBundleTest, EachCostsOneLineAndTheRealPlugInStillWorks)
{
    std::string const plugIns = CopyDelvetreeTo("plugins");
    std::string const executable = "/Contents/MacOS/Delvetree";
    struct Hostile {
        char const* name;
        char const* reason;
    };
    std::vector<Hostile> hostile = {
        {"Fifo", "its executable is not a regular file"},
        {"Truncated", "its executable is truncated: an ELF segment lies past its end"},
        {"DeepBinaryPlist", "Contents/Info.plist is not a valid property list dictionary"},
        {"ExpandingPlist", "Contents/Info.plist is not a valid property list dictionary"},
        {"LooseBundle", "refused: others can write it"},
        {"LooseMacOS", "Contents/MacOS: refused: its group can write it"},
        {"LooseExecutable", "its executable: refused: others can write it"},
        {"FifoInfoPlist", "no Contents/Info.plist"},
    };
    std::string const fifo = CopyAs(plugIns, "Fifo");
    fs::remove(fifo + executable);
    ASSERT_EQ(mkfifo((fifo + executable).c_str(), 0755), 0);
    fs::resize_file(CopyAs(plugIns, "Truncated") + executable, 1 << 16);
    std::ofstream(CopyAs(plugIns, "DeepBinaryPlist") + "/Contents/Info.plist", std::ios::trunc)
        << NestedBinaryPlist(100000);
    std::ofstream(CopyAs(plugIns, "ExpandingPlist") + "/Contents/Info.plist", std::ios::trunc)
        << SharedReferencesBinaryPlist(8, 16);
    ASSERT_EQ(chmod(CopyAs(plugIns, "LooseBundle").c_str(), 0757), 0);
    ASSERT_EQ(chmod((CopyAs(plugIns, "LooseMacOS") + "/Contents/MacOS").c_str(), 0775), 0);
    ASSERT_EQ(chmod((CopyAs(plugIns, "LooseExecutable") + executable).c_str(), 0777), 0);
    std::string const fifoInfo = CopyAs(plugIns, "FifoInfoPlist");
    fs::remove(fifoInfo + "/Contents/Info.plist");
    ASSERT_EQ(mkfifo((fifoInfo + "/Contents/Info.plist").c_str(), 0644), 0);
    GiveTo(OrdinaryUser(), temp.Path());
    GiveTo(OtherUser(), CopyAs(plugIns, "OtherOwner"));
    hostile.push_back({"OtherOwner", nullptr});

    ChildResult const result = MenuAsOrdinaryUser(plugIns);
    EXPECT_EQ(result.out, Lines({MenuTitle() + " >", "  sub [100]"}));
    std::vector<std::string> expected;
    for (Hostile const& h : hostile) {
        std::string const reason =
            h.reason ? h.reason : "refused: it belongs to another user (uid " + std::to_string(OtherUser().uid) + ")";
        expected.push_back("cmhost: " + plugIns + "/" + h.name + ".plugin: " + reason);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(result.err), expected);
}

// A plug-ins folder that someone else can change loads nothing: one line, no menu. The user's
// own folder, private or not, loads.
TEST_F(HostileBundleTest, APlugInsFolderOthersCanChangeLoadsNothing)
{
    struct Case {
        char const* name;
        mode_t mode;
        bool otherOwner;
        char const* reason; // null when it loads
    } const cases[] = {
        {"private", 0700, false, nullptr},
        {"readable", 0755, false, nullptr},
        {"group-writable", 0775, false, "refused: its group can write it"},
        {"world-writable", 0777, false, "refused: others can write it"},
        {"sticky", 01777, false, "refused: others can write it"},
        {"another user's", 0755, true, "refused: it belongs to another user"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const plugIns = CopyDelvetreeTo(c.name);
        GiveTo(OrdinaryUser(), temp.Path());
        if (c.otherOwner)
            GiveTo(OtherUser(), plugIns);
        ASSERT_EQ(chmod(plugIns.c_str(), c.mode), 0);
        ChildResult const result = MenuAsOrdinaryUser(plugIns);
        if (c.reason == nullptr) {
            EXPECT_EQ(result.out, Lines({MenuTitle() + " >", "  sub [100]"}));
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.out, "");
            std::string const prefix = "cmhost: " + plugIns + ": " + c.reason;
            EXPECT_EQ(result.err.substr(0, prefix.size()), prefix) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }

    // The user's own Contextual Menu Items folder is held to the same rule.
    std::string const own = CopyDelvetreeTo(".xdg-data/Contextual Menu Items");
    GiveTo(OrdinaryUser(), temp.Path());
    ASSERT_EQ(chmod(own.c_str(), 0777), 0);
    ChildResult const result = MenuAsOrdinaryUser("");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "cmhost: " + own + ": refused: others can write it\n");
}

} // namespace
