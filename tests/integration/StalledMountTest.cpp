// cmhost on folders that do not answer. The tests' own FUSE file system serves a small tree in
// which one folder never answers, or answers only well after cmhost's read budget, at each level
// of the menu, as the selected folder, and as the whole mount. cmhost must end with its whole
// output (the menu of a tree in which that folder has nothing in it), say on stderr which folder
// did not answer, and close its output without waiting for the read that is still running; the
// folder's plain entry still opens it.
#include "tests/integration/CmhostTestSupport.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/StallingMount.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The read budget of these runs, in milliseconds: a folder that answers does so far sooner,
// also on a loaded machine. A slow folder answers only well after it.
constexpr char kBudget[] = "1000";
constexpr char kSlowAnswer[] = "2500";

// The tree below the selection: three levels and a fourth, with folders after the one that
// stalls in every listing it is in, and folders that ".hidden" files and a sidecar hide.
std::vector<std::string> const kTree{"Apple/Core/Seed/Germ", "Apple/Core/Stone", "Apple/Peel", "Apple/Rind",
                                     "Banana", "Cherry/Pit", "Zest/Oil"};
// ".hidden" files, which hide folders at the first and the second level.
std::vector<std::pair<std::string, std::string>> const kHidden{{".hidden", "Banana\n"}, {"Apple/.hidden", "Rind\n"}};

struct Stall {
    char const* name;
    char const* folder; // the folder that stalls, below the mount's root ("." the root itself)
    char const* selected; // what is selected, below the mount's root
    bool asked;           // whether the menu asks anything of that folder (the third level is never listed)
    std::vector<std::string> entry; // the titles below the top item of the folder's entry; none when it has none
};

Stall const kStalls[] = {
    {"FirstLevel", "Lagging", ".", true, {"Lagging"}},
    {"SecondLevel", "Apple/Lagging", ".", true, {"Apple", "Lagging"}},
    {"ThirdLevel", "Apple/Core/Lagging", ".", false, {"Apple", "Core", "Lagging"}},
    {"Selected", "Lagging", "Lagging", true, {}},
    {"WholeMount", ".", ".", true, {}},
};

struct StalledMountCase {
    Stall stall;
    bool never; // never answers, else answers slowly
};

std::string Name(testing::TestParamInfo<StalledMountCase> const& info)
{
    return std::string(info.param.never ? "Stuck" : "Slow") + info.param.stall.name;
}

class StalledMountTest : public CmhostTest, public testing::WithParamInterface<StalledMountCase> {
protected:
    // The same tree on the local disk, with nothing in the folder that stalls: what the menu
    // must show. Made outside the mount, where everything answers.
    std::string ReferenceMenu(std::vector<std::string> const& options) const
    {
        Stall const& stall = GetParam().stall;
        std::string const root = "reference";
        temp.MakeDir(root);
        if (std::string(stall.folder) != ".") {
            for (std::string const& folder : kTree)
                temp.MakeDir(root + "/" + folder);
            for (auto const& [file, names] : kHidden)
                temp.WriteFile(root + "/" + file, names);
            WriteInvisibleSidecar(root + "/Cherry");
            temp.MakeDir(root + "/" + stall.folder);
        }
        std::vector<std::string> arguments{"menu", "--plugins", BuildPlugInsFolder()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(temp / (root + "/" + stall.selected));
        return Cmhost(arguments).out;
    }
};

TEST_P(StalledMountTest, EndsWithTheWholeMenuAndNamesTheFolder)
{
    Stall const& stall = GetParam().stall;
    bool const never = GetParam().never;
    // A sidecar that hides Cherry, as the file system's escaped text.
    WriteInvisibleSidecar("sidecar/Cherry");
    std::ifstream sidecarFile(temp / "sidecar/._Cherry", std::ios::binary);
    std::string sidecar;
    for (char byte; sidecarFile.get(byte);) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(uint8_t(byte)));
        sidecar += escaped;
    }
    std::string const referenceText = ReferenceMenu({});
    std::string const referenceJSON = ReferenceMenu({"--json"});
    ASSERT_NE(referenceJSON, "");
    RunInPrivateMounts([&] {
        std::vector<std::string> items;
        for (std::string const& folder : kTree)
            items.push_back("dir:" + folder);
        for (auto const& [file, names] : kHidden)
            items.push_back("file:" + file + "=" + names);
        items.push_back("file:._Cherry=" + sidecar);
        // What the stalling folder holds would make it a submenu, were it read.
        items.push_back(std::string("dir:") + stall.folder + "/Inner/Core");
        items.push_back(never ? std::string("stuck:") + stall.folder : std::string("slow:") + stall.folder + "=" + kSlowAnswer);
        StallingMount mount(temp / "mnt", items);
        ASSERT_TRUE(mount.Ready());
        // The mount's own path is not looked at here: it may be what never answers.
        std::string const mounted = RealPath(".") + "/mnt";
        std::string const stalled = std::string(stall.folder) == "." ? mounted : mounted + "/" + stall.folder;
        std::string const selected = std::string(stall.selected) == "." ? mounted : mounted + "/" + stall.selected;
        std::string const line = "cmhost: " + stalled + ": did not answer within " + kBudget + " ms\n";
        std::vector<pid_t> children;
        for (bool json : {false, true}) {
            SCOPED_TRACE(json ? "--json" : "text");
            std::vector<std::string> arguments{"menu", "--plugins", BuildPlugInsFolder()};
            if (json)
                arguments.push_back("--json");
            arguments.push_back(selected);
            pid_t child = 0;
            ChildResult const result = CmhostUntilOutputEnds(arguments, child, {{"PLATFORM_READ_BUDGET", kBudget}});
            children.push_back(child);
            EXPECT_EQ(result.out, json ? referenceJSON : referenceText);
            EXPECT_EQ(result.err, stall.asked ? line : std::string());
        }
        // The folder's plain entry still opens it.
        if (!stall.entry.empty()) {
            std::vector<std::string> arguments{"choose", "--dry-run", "--plugins", BuildPlugInsFolder(), "--title",
                                               MenuTitle()};
            for (std::string const& title : stall.entry)
                arguments.insert(arguments.end(), {"--title", title});
            arguments.insert(arguments.end(), {"100", selected});
            pid_t child = 0;
            ChildResult const chosen = CmhostUntilOutputEnds(arguments, child, {{"PLATFORM_READ_BUDGET", kBudget}});
            children.push_back(child);
            EXPECT_EQ(chosen.out, "open " + stalled + "\n");
            EXPECT_EQ(chosen.err, line);
        }
        // A slow folder answers in the end and cmhost ends by itself; a stuck one holds cmhost's
        // reading thread until the mount goes.
        if (never)
            mount.End();
        for (pid_t child : children)
            EXPECT_EQ(ReapChild(child), 0);
    });
}

std::vector<StalledMountCase> Cases()
{
    std::vector<StalledMountCase> cases;
    for (bool never : {true, false})
        for (Stall const& stall : kStalls)
            cases.push_back({stall, never});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledMountTest, testing::ValuesIn(Cases()), Name);

} // namespace
