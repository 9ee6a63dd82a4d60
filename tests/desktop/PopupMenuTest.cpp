// cmhost popup on a display: a menu at the pointer with the Delvetree plug-in's submenus, chosen
// by keyboard or mouse; the chosen folder is asked of the file manager on the session bus.
#include "tests/desktop/DesktopTest.h"
#include "tests/desktop/StandInFileManager.h"
#include "tests/support/NumberedFolders.h"
#include "tools/cmhost/MenuPresenter.h"

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class PopupMenuTest : public DesktopTest {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DESKTOP();
        ASSERT_TRUE(fileManager.Start(desktop->BusAddress()));
    }

    // The example tree: Projects holds beta, Alpha, .git, an invisible Temp and Archive (a link
    // to a folder outside); Alpha holds Docs and Src, Src holds lib, lib holds old.
    void MakeExampleTree()
    {
        for (char const* folder : {"Projects/beta", "Projects/.git", "Projects/Temp", "Projects/Alpha/Docs",
                                   "Projects/Alpha/Src/lib/old", "Elsewhere/Target"})
            temp.MakeDir(folder);
        temp.WriteFile("Projects/.hidden", "Temp\n");
        fs::create_directory_symlink(temp / "Elsewhere/Target", temp / "Projects/Archive");
    }

    void StartPopup(std::string const& folder, std::map<std::string, std::string> changes = {},
                    char const* pointerX = "60")
    {
        ASSERT_TRUE(desktop->Xdotool({"mousemove", pointerX, "40"}));
        ASSERT_TRUE(cmhost.Start({CMHOST_PATH, "popup", "--plugins", TEST_BUILD_DIR, temp / folder},
                                 Environment(changes), temp / "cmhost.out", temp / "cmhost.err"));
        // The window under the pointer that the menu is placed against, and the menu.
        ASSERT_TRUE(desktop->WaitForWindows(cmhost.Pid(), 2)) << temp.ReadFile("cmhost.err");
    }

    void Keys(std::vector<std::string> keys, size_t windowsAfter)
    {
        keys.insert(keys.begin(), "key");
        ASSERT_TRUE(desktop->Xdotool(keys));
        ASSERT_TRUE(desktop->WaitForWindows(cmhost.Pid(), windowsAfter));
    }

    int Finished()
    {
        std::optional<int> status = cmhost.Wait(15000);
        EXPECT_TRUE(status.has_value()) << "the menu is still open";
        return status.value_or(-1);
    }

    // The position and size of the most recently mapped window of cmhost.
    bool NewestWindow(int& x, int& y, int& width, int& height) const
    {
        std::optional<std::string> ids =
            desktop->Xdotool({"search", "--onlyvisible", "--pid", std::to_string(cmhost.Pid())});
        if (!ids)
            return false;
        std::istringstream lines(*ids);
        std::string id, last;
        while (lines >> id)
            last = id;
        std::optional<std::string> geometry = desktop->Xdotool({"getwindowgeometry", "--shell", last});
        if (!geometry)
            return false;
        std::map<std::string, int> values;
        std::istringstream shell(*geometry);
        std::string line;
        while (std::getline(shell, line)) {
            size_t const equals = line.find('=');
            if (equals != std::string::npos)
                values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
        x = values["X"];
        y = values["Y"];
        width = values["WIDTH"];
        height = values["HEIGHT"];
        return width > 0 && height > 0;
    }

    void ChooseDocsByKeyboard(char const* inward, std::string const& picture);

    StandInFileManager fileManager;
    BackgroundProcess cmhost;
};

// In the example tree's popup: into the plug-in's submenu, into Alpha (with the key that opens
// a submenu, inward), down past "Open" and the divider to Docs; its picture; Return opens it.
void PopupMenuTest::ChooseDocsByKeyboard(char const* inward, std::string const& picture)
{
    Keys({"Down", inward}, 3);
    Keys({inward}, 4);
    Keys({"Down"}, 4);
    EXPECT_TRUE(desktop->Screenshot(Screenshot(picture)));
    ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
    EXPECT_EQ(Finished(), 0) << temp.ReadFile("cmhost.err");
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(RealPath("Projects/Alpha/Docs"))});
}

TEST_F(PopupMenuTest, ChoosingAnEntryByKeyboardShowsItsFolder)
{
    MakeExampleTree();
    StartPopup("Projects");
    ChooseDocsByKeyboard("Right", "popup-menu.png");
    EXPECT_EQ(temp.ReadFile("cmhost.err"), "");
}

// In Hebrew the menu is laid out from right to left: each submenu opens to the left of its
// parent and is walked into with the Left key (in a left-to-right menu, Left opens nothing),
// even on a machine without the Hebrew locale.
TEST_F(PopupMenuTest, ARightToLeftLanguageMirrorsTheMenu)
{
    MakeExampleTree();
    StartPopup("Projects", {{"LANG", "he_IL.UTF-8"}}, "900");
    ChooseDocsByKeyboard("Left", "popup-menu-rtl.png");
}

TEST_F(PopupMenuTest, TheOpenEntryOfASubmenuShowsThatFolder)
{
    MakeExampleTree();
    StartPopup("Projects");
    Keys({"Down", "Right"}, 3);
    Keys({"Right"}, 4);
    ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
    EXPECT_EQ(Finished(), 0);
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(RealPath("Projects/Alpha"))});
}

TEST_F(PopupMenuTest, EscapeClosesTheMenuWithoutOpeningAnything)
{
    MakeExampleTree();
    StartPopup("Projects");
    Keys({"Down", "Right"}, 3);
    ASSERT_TRUE(desktop->Xdotool({"key", "Escape", "Escape"}));
    EXPECT_EQ(Finished(), 0);
    EXPECT_TRUE(fileManager.WaitForFolders(1, 300).empty());
}

TEST_F(PopupMenuTest, ChoosingAnEntryWithTheMouse)
{
    temp.MakeDir("Top/first");
    temp.MakeDir("Top/second");
    StartPopup("Top");
    // Pointing at the plug-in's entry opens its submenu; a click on its first entry chooses it.
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(NewestWindow(x, y, width, height));
    ASSERT_TRUE(desktop->Xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2)}));
    ASSERT_TRUE(desktop->WaitForWindows(cmhost.Pid(), 3));
    ASSERT_TRUE(NewestWindow(x, y, width, height));
    // Two entries in the submenu: the first is in its upper half.
    ASSERT_TRUE(desktop->Xdotool({"mousemove", std::to_string(x + width / 2), std::to_string(y + height / 4)}));
    ASSERT_TRUE(desktop->Xdotool({"click", "1"}));
    EXPECT_EQ(Finished(), 0);
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(RealPath("Top/first"))});
}

// A folder of 120 subfolders: its submenu shows a screenful, 50, and "More…" last, which shows
// the next 50 in a menu of their own; an entry there opens its folder.
TEST_F(PopupMenuTest, ASubmenuShowsAScreenfulAndTheRestThroughItsLastEntry)
{
    MakeNumberedFolders(temp, "Wide/w", 120);
    StartPopup("Wide");
    Keys({"Down", "Right"}, 3);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(NewestWindow(x, y, width, height));
    int const screenful = height;
    // Up from the first entry wraps to the last, "More…".
    Keys({"Up", "Return"}, 2);
    ASSERT_TRUE(NewestWindow(x, y, width, height));
    EXPECT_EQ(height, screenful);
    Keys({"Down"}, 2);
    ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
    EXPECT_EQ(Finished(), 0) << temp.ReadFile("cmhost.err");
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(RealPath("Wide/w051"))});
}

// Around a screenful: a submenu that fits shows every entry and no "More…", so that Up from
// the first wraps to its last folder; one entry more than fits is reached through "More…".
TEST_F(PopupMenuTest, TheLastEntryOfASubmenuAroundAScreenfulCanBeChosen)
{
    size_t const sizes[] = {kScreenfulOfItems - 1, kScreenfulOfItems, kScreenfulOfItems + 1};
    for (size_t row = 0; row < std::size(sizes); ++row) {
        size_t const count = sizes[row];
        std::string const folder = "Page" + std::to_string(count);
        MakeNumberedFolders(temp, folder + "/w", int(count));
        char name[16];
        StartPopup(folder);
        Keys({"Down", "Right"}, 3);
        Keys({"Up"}, 3);
        ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
        if (count > kScreenfulOfItems) {
            ASSERT_TRUE(desktop->WaitForWindows(cmhost.Pid(), 2)) << count << " folders: no \"More…\"";
            Keys({"Down"}, 2);
            ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
        }
        ASSERT_EQ(Finished(), 0) << count << " folders: " << temp.ReadFile("cmhost.err");
        std::snprintf(name, sizeof name, "/w%03zu", count);
        std::vector<std::string> const opened = fileManager.WaitForFolders(row + 1, 20000);
        ASSERT_EQ(opened.size(), row + 1) << count << " folders";
        EXPECT_EQ(opened.back(), FileURI(RealPath(folder + name))) << count << " folders";
    }
}

// cmhost popup on a submenu named by its titles, from an item on: what a file manager's
// "More…" entry shows.
TEST_F(PopupMenuTest, ShowsTheRestOfASubmenuNamedByItsTitles)
{
    MakeNumberedFolders(temp, "Wide/w", 120);
    std::optional<std::string> menu = RunToEnd({CMHOST_PATH, "menu", "--plugins", TEST_BUILD_DIR, temp / "Wide"},
                                               Environment());
    ASSERT_TRUE(menu.has_value());
    std::string const title = menu->substr(0, menu->find(" >"));
    ASSERT_TRUE(desktop->Xdotool({"mousemove", "60", "40"}));
    ASSERT_TRUE(cmhost.Start({CMHOST_PATH, "popup", "--plugins", TEST_BUILD_DIR, "--title", title, "--from", "100",
                              temp / "Wide"},
                             Environment(), temp / "cmhost.out", temp / "cmhost.err"));
    ASSERT_TRUE(desktop->WaitForWindows(cmhost.Pid(), 2)) << temp.ReadFile("cmhost.err");
    // w101 to w120: no "More…"; Up wraps to the last, w120.
    Keys({"Up"}, 2);
    ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
    EXPECT_EQ(Finished(), 0) << temp.ReadFile("cmhost.err");
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(RealPath("Wide/w120"))});
}

// An entry chosen in a file manager that is gone by then: the line cmhost writes (English, as
// its command-line messages are) is said in an alert too, in the user's language, since nobody
// reads the file manager's error output. The titles in the alert are isolated (U+2068, U+2069)
// from the text around them.
TEST_F(PopupMenuTest, AnEntryThatIsGoneIsSaidInAnAlert)
{
    MakeExampleTree();
    struct Case {
        char const* lang;
        char const* before;  // the message up to the first title
        char const* after;   // after the last
        char const* explanation;
    };
    Case const cases[] = {
        {"C.UTF-8", "\xE2\x80\x9C", "\xE2\x80\x9D is no longer in the menu.",
         "The folder may have been moved, renamed or deleted since the menu was shown."},
        {"de_DE.UTF-8", "\xE2\x80\x9E", "\xE2\x80\x9C ist nicht mehr im Men\xC3\xBC.",
         "Der Ordner wurde m\xC3\xB6glicherweise verschoben, umbenannt oder gel\xC3\xB6scht, seit das Men\xC3\xBC "
         "angezeigt wurde."},
        {"he_IL.UTF-8", "\xE2\x80\x9E", "\xE2\x80\x9D \xD7\x9B\xD7\x91\xD7\xA8 \xD7\x90\xD7\x99\xD7\xA0\xD7\x95 "
         "\xD7\x91\xD7\xAA\xD7\xA4\xD7\xA8\xD7\x99\xD7\x98.",
         nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lang);
        std::optional<std::string> menu = RunToEnd({CMHOST_PATH, "menu", "--plugins", TEST_BUILD_DIR, temp / "Projects"},
                                                   Environment({{"LANG", c.lang}}));
        ASSERT_TRUE(menu.has_value());
        std::string const title = menu->substr(0, menu->find(" >"));
        std::remove((temp / "alerts").c_str());
        ASSERT_TRUE(cmhost.Start({CMHOST_PATH, "choose", "--plugins", TEST_BUILD_DIR, "--title", title, "--title",
                                  "Gone", "104", temp / "Projects"},
                                 Environment({{"LANG", c.lang},
                                              {"PLATFORM_ALERT_ANSWERS", "1"},
                                              {"PLATFORM_ALERT_LOG", temp / "alerts"}}),
                                 temp / "cmhost.out", temp / "cmhost.err"));
        EXPECT_EQ(Finished(), 1);
        // (The toolkit may add a warning of its own for a locale this machine lacks.)
        std::string const line = "cmhost: \"" + title + " > Gone\" is no longer in the menu\n";
        EXPECT_EQ(temp.ReadFile("cmhost.err").substr(0, line.size()), line);
        std::string const message = std::string(c.before) + "\xE2\x81\xA8" + title + "\xE2\x81\xA9 > \xE2\x81\xA8" +
                                    "Gone\xE2\x81\xA9" + c.after;
        std::string const alerts = temp.ReadFile("alerts");
        EXPECT_NE(alerts.find("\"message\": \"" + message + "\""), std::string::npos) << alerts;
        if (c.explanation != nullptr) {
            EXPECT_NE(alerts.find(std::string("\"explanation\": \"") + c.explanation + "\""), std::string::npos)
                << alerts;
        } else {
            EXPECT_EQ(alerts.find("\"explanation\": null"), std::string::npos) << alerts;
        }
    }
    EXPECT_TRUE(fileManager.WaitForFolders(1, 300).empty());
}

// A file manager's action runs cmhost popup for a user without any plug-in: besides the line
// on stderr, an alert in the user's language says what to do.
TEST_F(PopupMenuTest, WithoutAPlugInThePopupSaysSoInAnAlert)
{
    MakeExampleTree();
    temp.MakeDir("no-plugins");
    struct Case {
        char const* lang;
        char const* message;
    };
    Case const cases[] = {
        {"C.UTF-8", "No contextual-menu plug-in is installed."},
        {"fr_FR.UTF-8", "Aucun module de menu contextuel n\xE2\x80\x99" "est install\xC3\xA9."},
        {"ja_JP.UTF-8", "\xE3\x82\xB3\xE3\x83\xB3\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88\xE3\x83\xA1"
                        "\xE3\x83\x8B\xE3\x83\xA5\xE3\x83\xBC\xE3\x81\xAE\xE3\x83\x97\xE3\x83\xA9\xE3\x82\xB0"
                        "\xE3\x82\xA4\xE3\x83\xB3\xE3\x81\x8C\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88"
                        "\xE3\x83\xBC\xE3\x83\xAB\xE3\x81\x95\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x84\xE3\x81\xBE"
                        "\xE3\x81\x9B\xE3\x82\x93\xE3\x80\x82"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lang);
        std::remove((temp / "alerts").c_str());
        ASSERT_TRUE(cmhost.Start({CMHOST_PATH, "popup", "--plugins", temp / "no-plugins", temp / "Projects"},
                                 Environment({{"LANG", c.lang},
                                              {"PLATFORM_ALERT_ANSWERS", "1"},
                                              {"PLATFORM_ALERT_LOG", temp / "alerts"}}),
                                 temp / "cmhost.out", temp / "cmhost.err"));
        EXPECT_EQ(Finished(), 1);
        EXPECT_NE(temp.ReadFile("cmhost.err").find("cmhost: no contextual-menu plug-in in "), std::string::npos);
        std::string const alerts = temp.ReadFile("alerts");
        EXPECT_NE(alerts.find(std::string("\"message\": \"") + c.message + "\""), std::string::npos) << alerts;
    }
}

} // namespace
