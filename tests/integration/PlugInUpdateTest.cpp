// Updating an installed Delvetree.plugin with the copy tool where the file system cannot exchange
// two names: the folder is replaced by two renames, and whatever step fails or is killed, and
// whatever repair run fails after it, the host still loads a complete bundle. Uninstalling
// removes every copy that stands for the bundle.
#include "tests/integration/CmhostTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class PlugInUpdateTest : public CmhostTest {
protected:
    void SetUp() override
    {
        temp.MakeDir("Top/Sub");
        CopyDelvetreeTo("src");
        temp.WriteFile("src/Delvetree.plugin/Contents/Resources/version", "2");
        Reinstall();
    }

    // The user's plug-ins folder, as cmhost finds it, holding version 1.
    std::string PlugIns() const { return temp / ".xdg-data/Contextual Menu Items"; }
    void Reinstall() const
    {
        fs::remove_all(PlugIns());
        fs::create_directories(PlugIns());
        fs::copy(DelvetreeBundle(), PlugIns() + "/Delvetree.plugin", fs::copy_options::recursive);
        temp.WriteFile(".xdg-data/Contextual Menu Items/Delvetree.plugin/Contents/Resources/version", "1");
    }

    // The copy tool as the Installer runs it, as if the file system had no exchange, with a
    // fault ("fail:N", "kill:N") or none.
    ChildResult Update(std::string const& fault) const
    {
        std::map<std::string, std::string> environment{{"DITTO_TEST_NO_EXCHANGE", "1"}};
        if (!fault.empty())
            environment["DITTO_TEST_FAULT"] = fault;
        return RunChild({DITTO_PATH, "-rsrcFork", temp / "src", PlugIns()}, std::string(), environment);
    }

    // Whether cmhost, loading the plug-ins folder, shows Delvetree's entry for a folder.
    bool MenuShowsDelvetree() const
    {
        ChildResult const result = Cmhost({"menu", "--plugins", PlugIns(), temp / "Top"});
        return result.exitStatus == 0 && result.out.find(MenuTitle()) != std::string::npos &&
               result.err.empty();
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(PlugIns()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PlugInUpdateTest, EveryFailedOrKilledStepAndAFailedRepairLeaveABundleThatLoads)
{
    for (std::string const kind : {"fail", "kill"}) {
        SCOPED_TRACE(kind);
        Reinstall();
        bool sawTheNameMissing = false;
        int step = 1;
        for (;; ++step) {
            ASSERT_LT(step, 500) << "the update never got to the end";
            ChildResult const update = Update(kind + ":" + std::to_string(step));
            if (update.exitStatus == 0)
                break;
            EXPECT_EQ(update.exitStatus, kind == "kill" ? -1 : 1) << "step " << step;
            sawTheNameMissing = sawTheNameMissing || !fs::exists(PlugIns() + "/Delvetree.plugin");
            EXPECT_TRUE(MenuShowsDelvetree()) << "step " << step;
            // A repair that fails at its first step changes nothing that loads.
            EXPECT_EQ(Update("fail:1").exitStatus, 1) << "step " << step;
            EXPECT_TRUE(MenuShowsDelvetree()) << "step " << step << ", after a failed repair";
        }
        EXPECT_GT(step, 10) << "the fault setting reached too few steps";
        // A failed rename puts the old bundle back under its name; only a kill leaves the gap.
        if (kind == "kill") {
            EXPECT_TRUE(sawTheNameMissing) << "no step fell between the two renames";
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"Delvetree.plugin"});
        EXPECT_EQ(temp.ReadFile(".xdg-data/Contextual Menu Items/Delvetree.plugin/Contents/Resources/version"), "2");
        EXPECT_TRUE(MenuShowsDelvetree());
    }
}

// Caught between the two renames, the bundle's name is missing and two complete copies stand
// for it; uninstalling takes them all, and nothing loads afterwards.
TEST_F(PlugInUpdateTest, UninstallRemovesTheCopiesStandingForTheBundle)
{
    for (int step = 1; fs::exists(PlugIns() + "/Delvetree.plugin"); ++step) {
        ASSERT_LT(step, 500) << "no step fell between the two renames";
        Reinstall();
        ASSERT_NE(Update("kill:" + std::to_string(step)).exitStatus, 0);
    }
    ASSERT_EQ(Names().size(), 2u);
    ASSERT_TRUE(MenuShowsDelvetree());
    ChildResult const uninstall = Cmhost({"uninstall"});
    EXPECT_EQ(uninstall.exitStatus, 0) << uninstall.err;
    EXPECT_NE(uninstall.out.find("removed " + PlugIns() + "/Delvetree.plugin"), std::string::npos) << uninstall.out;
    EXPECT_EQ(Names(), std::vector<std::string>{});
    EXPECT_FALSE(MenuShowsDelvetree());
}

} // namespace
