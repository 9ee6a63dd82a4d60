// The Delvetree plug-in in the real host: the menus it adds for selections and what choosing
// an entry opens.
#include "tests/integration/CmhostTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Menu() and ChooseDryRun() load plug-ins from the build folder, so these tests see the bundle as
// built. Tests that alter or accompany the bundle make their own copy and call Cmhost() directly.
class DelvetreeMenuTest : public CmhostTest {
protected:
    // Projects: beta, Alpha, .git, an invisible Temp, Archive (a link to a folder outside the
    // tree), a file notes; Alpha holds Docs and Src, Src holds lib, lib holds old.
    void MakeExampleTree(bool invisibleBySidecar)
    {
        for (char const* folder : {"Projects/beta", "Projects/.git", "Projects/Temp", "Projects/Alpha/Docs",
                                   "Projects/Alpha/Src/lib/old", "Elsewhere/Target"})
            temp.MakeDir(folder);
        temp.WriteFile("Projects/notes", "notes\n");
        fs::create_directory_symlink(temp / "Elsewhere/Target", temp / "Projects/Archive");
        // Temp can be hidden in two ways, by a Finder flag in its sidecar or by its name in a
        // .hidden file in the parent. Both must lead to the same menu.
        if (invisibleBySidecar)
            WriteInvisibleSidecar("Projects/Temp");
        else
            temp.WriteFile("Projects/.hidden", "Temp\n");
    }

    // Command IDs start at 100 and follow the printed order, going into a submenu before the next
    // sibling. Submenu titles and dividers take no number. A folder with visible subfolders
    // becomes a submenu, whose first entry opens the folder itself: Alpha is a title, and its open
    // entry has 100. Archive leads to an empty folder and is therefore a plain entry. The file
    // notes, .git and Temp must not show.
    std::string ExampleMenu() const
    {
        return Lines({MenuTitle() + " >",
                      "  Alpha >",
                      "    " + OpenEntry("Alpha") + " [100]",
                      "    -",
                      "    Docs [101]",
                      "    Src >",
                      "      " + OpenEntry("Src") + " [102]",
                      "      -",
                      "      lib [103]",
                      "  Archive [104]",
                      "  beta [105]"});
    }

    // The paths are relative to the temporary folder, and options go in front of them. The order
    // of the paths is kept, which matters for selections that mix files and folders.
    ChildResult Menu(std::vector<std::string> paths, std::vector<std::string> options = {}) const
    {
        std::vector<std::string> arguments{"menu", "--plugins", BuildPlugInsFolder()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        for (std::string const& path : paths)
            arguments.push_back(temp / path);
        return Cmhost(arguments);
    }

    // With --dry-run cmhost prints "open PATH" for the chosen folder, which lets the tests check
    // the target without a file manager. The ID is passed as text so that values such as "-1" can
    // be tried.
    ChildResult ChooseDryRun(std::string const& id, std::string const& path) const
    {
        return Cmhost({"choose", "--dry-run", "--plugins", BuildPlugInsFolder(), id, temp / path});
    }
};

// The parameter is MakeExampleTree()'s switch: true hides Temp with a sidecar, false with a
// .hidden file.
class ExampleTreeTest : public DelvetreeMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExampleTreeTest, PrintsTheExampleMenu)
{
    MakeExampleTree(GetParam());
    ChildResult const result = Menu({"Projects"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, ExampleMenu());
}

// The lambda names the two runs after the way of hiding, so a failure shows BySidecar or
// ByHiddenFile in place of a bare index.
INSTANTIATE_TEST_SUITE_P(InvisibleTemp, ExampleTreeTest, ::testing::Values(false, true),
                         [](auto const& info) { return info.param ? "BySidecar" : "ByHiddenFile"; });

TEST_F(DelvetreeMenuTest, PrintsTheExampleMenuAsJSON)
{
    MakeExampleTree(false);
    // Leaves the object open after "command": so that the caller can add the number and the
    // closing brace, as in open("Alpha") + "100}".
    auto open = [](std::string const& name) { return "{\"title\": \"" + OpenEntry(name) + "\", \"command\": "; };
    // A divider has command 0, a number no entry gets, since entries count from 100.
    std::string const divider = "{\"title\": \"-\", \"command\": 0}";
    // The whole output is one line with a final newline. The plug-in's identifier stands only on
    // the outermost item and is not repeated in the submenus.
    std::string const expected =
        "{\"items\": [{\"title\": \"" + MenuTitle() + "\", \"submenu\": [" +
        "{\"title\": \"Alpha\", \"submenu\": [" + open("Alpha") + "100}, " + divider +
        ", {\"title\": \"Docs\", \"command\": 101}, {\"title\": \"Src\", \"submenu\": [" + open("Src") + "102}, " +
        divider + ", {\"title\": \"lib\", \"command\": 103}]}]}, {\"title\": \"Archive\", \"command\": 104}, " +
        "{\"title\": \"beta\", \"command\": 105}], \"plugin\": \"com.veldrin.delvetree\"}]}\n";
    ChildResult const result = Menu({"Projects"}, {"--json"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, expected);
}

TEST_F(DelvetreeMenuTest, ChoosingAnEntryOpensItsFolder)
{
    MakeExampleTree(false);
    // One case for each ID in ExampleMenu(). For 104 the printed path is the link's target,
    // Elsewhere/Target, and not Projects/Archive.
    struct Case {
        char const* id;
        char const* opened;
    } const cases[] = {
        {"100", "Projects/Alpha"},  {"101", "Projects/Alpha/Docs"}, {"102", "Projects/Alpha/Src"},
        {"103", "Projects/Alpha/Src/lib"}, {"104", "Elsewhere/Target"}, {"105", "Projects/beta"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        ChildResult const result = ChooseDryRun(c.id, "Projects");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        // The expected path goes through RealPath() because cmhost prints real paths, which differ
        // from temp's own if the temporary folder is reached through a link.
        EXPECT_EQ(result.out, "open " + RealPath(c.opened) + "\n");
    }
}

// ID 0, the dividers' ID, chooses nothing; an ID that no item carries opens nothing either and
// is a mistake: one line and status 1.
TEST_F(DelvetreeMenuTest, ChoosingNoEntryOpensNothing)
{
    MakeExampleTree(false);
    for (char const* id : {"0", "99", "106", "-1", "2147483647"}) {
        SCOPED_TRACE(id);
        ChildResult const result = ChooseDryRun(id, "Projects");
        bool const divider = std::string(id) == "0";
        EXPECT_EQ(result.exitStatus, divider ? 0 : 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, divider ? std::string()
                                      : "cmhost: no item of the menu for this selection has the command ID " +
                                            std::string(id) + "; \"cmhost menu PATH...\" lists the IDs\n");
    }
}

// An entry named by its titles opens the folder it showed, whatever numbers the menu built
// again gives; a name that leads nowhere is one line and status 1, opening nothing.
TEST_F(DelvetreeMenuTest, ChoosingAnEntryByItsTitlesOpensWhatItShowedAfterTheTreeChanged)
{
    MakeExampleTree(false);
    // Puts --title before each title, from the plug-in's top item down to the entry, and then adds
    // the ID and the folder as usual.
    auto choose = [&](std::vector<std::string> titles, char const* id) {
        std::vector<std::string> arguments{"choose", "--dry-run", "--plugins", BuildPlugInsFolder()};
        for (std::string const& title : titles)
            arguments.insert(arguments.end(), {"--title", title});
        arguments.insert(arguments.end(), {id, temp / "Projects"});
        return Cmhost(arguments);
    };
    std::vector<std::string> const docs{MenuTitle(), "Alpha", "Docs"};
    EXPECT_EQ(choose(docs, "101").out, "open " + RealPath("Projects/Alpha/Docs") + "\n");

    // Aaa now takes 101 and Docs moves to 102.
    temp.MakeDir("Projects/Alpha/Aaa");
    // Confirms that 101 now means another folder. If the numbers had not moved, the cases below
    // would pass even if the titles were ignored.
    ASSERT_NE(ChooseDryRun("101", "Projects").out.find("Alpha/Aaa"), std::string::npos);
    // After Aaa was added, 103 is Src's open entry, 104 is lib, 105 is Archive and 106 is beta.
    // The old numbers 103 for lib and 105 for beta are therefore wrong on purpose, and 7 is not in
    // the menu at all: the titles decide. "Gone" comes with 101, a valid number, to show that
    // cmhost does not fall back on it. "Docs" alone fails because the titles have to start at the
    // top item.
    struct Case {
        std::vector<std::string> titles;
        char const* id;
        char const* opened; // null: gone
    } const cases[] = {
        {docs, "101", "Projects/Alpha/Docs"},
        {docs, "7", "Projects/Alpha/Docs"},
        {{MenuTitle(), "Alpha", OpenEntry("Alpha")}, "100", "Projects/Alpha"},
        {{MenuTitle(), "Alpha", "Src", "lib"}, "103", "Projects/Alpha/Src/lib"},
        {{MenuTitle(), "beta"}, "105", "Projects/beta"},
        {{MenuTitle(), "Alpha", "Gone"}, "101", nullptr},
        {{MenuTitle(), "Alpha"}, "101", nullptr},      // a submenu is not an entry
        {{MenuTitle(), "Alpha", "-"}, "0", nullptr},   // nor a divider
        {{"Docs"}, "101", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(Lines(c.titles));
        ChildResult const result = choose(c.titles, c.id);
        if (c.opened != nullptr) {
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.out, "open " + RealPath(c.opened) + "\n");
        } else {
            // Unlike an unknown number, which ends silently with 0, titles that match no entry are
            // an error.
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find("is no longer in the menu"), std::string::npos) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
}

TEST_F(DelvetreeMenuTest, StopsAtTheThirdLevel)
{
    // The levels are one, two and three. Although three holds four, it is a plain entry with a
    // single ID, since nothing below the third level is shown.
    temp.MakeDir("Top/one/two/three/four/five");
    // Hiding applies below the top level too: this folder would otherwise stand beside two.
    temp.MakeDir("Top/one/.invisible-at-level-two");
    ChildResult const result = Menu({"Top"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, Lines({MenuTitle() + " >",
                                 "  one >",
                                 "    " + OpenEntry("one") + " [100]",
                                 "    -",
                                 "    two >",
                                 "      " + OpenEntry("two") + " [101]",
                                 "      -",
                                 "      three [102]"}));
}

// A link back up to the selected folder is an entry that opens it, not followed into again.
TEST_F(DelvetreeMenuTest, LeavesOutBrokenLinksAndLinkLoops)
{
    temp.MakeDir("Top/real");
    fs::create_directory_symlink(temp / "Top/nowhere", temp / "Top/broken");
    fs::create_symlink(temp / "Top/loop-b", temp / "Top/loop-a");
    fs::create_symlink(temp / "Top/loop-a", temp / "Top/loop-b");
    fs::create_directory_symlink(temp / "Top", temp / "Top/real/up");
    ChildResult const result = Menu({"Top"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, Lines({MenuTitle() + " >",
                                 "  real >",
                                 "    " + OpenEntry("real") + " [100]",
                                 "    -",
                                 "    up [101]"}));
    EXPECT_EQ(ChooseDryRun("101", "Top").out, "open " + RealPath("Top") + "\n");
}

// The open entry's text is the plug-in's resource: without it the key shows, and a text without
// "%s" is used as it is.
TEST_F(DelvetreeMenuTest, OpenEntryComesFromTheResourceFile)
{
    temp.MakeDir("Top/Folder/Inner");
    struct Case {
        char const* name;
        char const* replacement; // the dv_open_text element, or empty to remove it
        char const* shown;
    } const cases[] = {
        {"missing", "", "dv_open_text"},
        {"without %s", "<string name=\"dv_open_text\">Open this one</string>", "Open this one"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own copy, "plugins-none" or "plugins-plain", since CopyDelvetreeTo()
        // cannot write over an existing bundle.
        std::string const plugIns = CopyDelvetreeTo(std::string("plugins-") + (c.replacement[0] ? "plain" : "none"));
        std::string const strings = plugIns + "/Delvetree.plugin/Contents/Resources/delvetree_strings.xml";
        // plugIns is a full path, while temp's ReadFile() and WriteFile() take relative ones.
        // Cutting Path().size() + 1 characters removes the temporary folder and the slash after
        // it.
        std::string xml = temp.ReadFile(strings.substr(temp.Path().size() + 1));
        size_t const begin = xml.find("<string name=\"dv_open_text\"");
        ASSERT_NE(begin, std::string::npos);
        // The end lies behind the closing tag, so the replacement takes the place of the whole
        // element. An empty replacement removes the key from the file altogether.
        size_t const end = xml.find("</string>", begin) + std::string("</string>").size();
        xml.replace(begin, end - begin, c.replacement);
        temp.WriteFile(strings.substr(temp.Path().size() + 1), xml);

        ChildResult const result = Cmhost({"menu", "--plugins", plugIns, temp / "Top"});
        EXPECT_EQ(result.exitStatus, 0);
        // MenuTitle() still reads the built bundle, which is right here because only dv_open_text
        // was changed in the copy.
        EXPECT_EQ(result.out, Lines({MenuTitle() + " >", "  Folder >", std::string("    ") + c.shown + " [100]",
                                     "    -", "    Inner [101]"}));
    }
}

// A resource file whose first key is not valid Unicode, or a menu text with a lone surrogate
// reference and a byte that is not UTF-8: the menu is still there (the text with U+FFFD for
// each bad unit), and the debugger output names the problem.
TEST_F(DelvetreeMenuTest, BadBytesInTheResourceFilesKeepTheMenu)
{
    temp.MakeDir("Top/Inner");
    // In each case the first "from" in the file is replaced by "to". The literals are split after
    // \xFE and \xBD because the "f" of "folder" would otherwise be read as one more hex digit. The
    // zero byte needs the explicit length 19, 9 for the opening tag and 10 for the comment, or the
    // string would end at the zero. With the texts behind it unread, the menu shows the key
    // dv_menu_text as its title.
    struct Case {
        char const* name;
        char const* file;
        std::string from, to;
        std::string title, message;
    } const cases[] = {
        {"key", "fw_error_strings.xml", "<string name=", "<string name=\"\xFF\">x</string><string name=",
         MenuTitle(), "invalid token = '?'"},
        {"text", "delvetree_strings.xml", ">" + MenuTitle() + "<", ">Open &#xD800; Sub\xFE" "folder<",
         "Open \xEF\xBF\xBD Sub\xEF\xBF\xBD" "folder", "error = 'text must be valid Unicode'"},
        // A zero byte in a comment ends the file there, silently: the texts after it are not read.
        {"comment", "delvetree_strings.xml", "<strings>", std::string("<strings><!-- \0 -->", 19), "dv_menu_text",
         ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const plugIns = CopyDelvetreeTo(std::string("plugins-") + c.name);
        std::string const file = plugIns.substr(temp.Path().size() + 1) + "/Delvetree.plugin/Contents/Resources/" + c.file;
        std::string xml = temp.ReadFile(file);
        size_t const at = xml.find(c.from);
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, c.from.size(), c.to);
        temp.WriteFile(file, xml);
        long const line = 1 + static_cast<long>(std::count(xml.begin(), xml.begin() + at, '\n'));

        // A log of its own for each case keeps one case's messages out of the next.
        std::string const debugLog = temp / (std::string("debug-") + c.name + ".log");
        ChildResult const result =
            Cmhost({"menu", "--plugins", plugIns, temp / "Top"}, "", {{"PLATFORM_DEBUG_LOG", debugLog}});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, Lines({c.title + " >", "  Inner [100]"}));
        // The log file may not exist when nothing was reported, which is what the zero-byte case
        // expects, so a missing file counts as empty.
        std::string const logged = fs::exists(debugLog) ? temp.ReadFile(debugLog.substr(temp.Path().size() + 1)) : "";
        // The whole log is compared, so the problem must be reported once and nothing else may be
        // written.
        EXPECT_EQ(logged, c.message.empty() ? "" : Lines({"Delvetree: " + c.message + ", line " + std::to_string(line)}));
    }
}

TEST_F(DelvetreeMenuTest, EscapesControlCharactersInTitles)
{
    // The first name holds a bell and a terminal colour sequence, the second a newline. Printed
    // raw, the newline would split one entry over two lines of the menu.
    temp.MakeDir("Top/Bell\x07 and \x1b[31mred");
    temp.MakeDir("Top/Line\nbreak");
    ChildResult const text = Menu({"Top"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.out, Lines({MenuTitle() + " >", "  Bell\\x07 and \\x1B[31mred [100]", "  Line\\x0Abreak [101]"}));

    ChildResult const json = Menu({"Top"}, {"--json"});
    EXPECT_NE(json.out.find("\"Bell\\u0007 and \\u001b[31mred\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"Line\\u000abreak\""), std::string::npos) << json.out;
}

// A title is text: a name byte that is not UTF-8 shows as U+FFFD, in the text menu and in JSON,
// while the open line names the folder's own bytes, escaped.
TEST_F(DelvetreeMenuTest, NamesThatAreNotUTF8AreTitledWithTheReplacementCharacter)
{
    temp.MakeDir("Top/bad\xff" "name");
    ChildResult const text = Menu({"Top"});
    EXPECT_EQ(text.exitStatus, 0);
    // The one bad byte becomes one replacement character, and the rest of the name is kept.
    EXPECT_EQ(text.out, Lines({MenuTitle() + " >", "  bad\uFFFDname [100]"}));
    ChildResult const json = Menu({"Top"}, {"--json"});
    EXPECT_EQ(json.exitStatus, 0);
    EXPECT_NE(json.out.find("{\"title\": \"bad\uFFFDname\", \"command\": 100}"), std::string::npos) << json.out;
    ChildResult const chosen = ChooseDryRun("100", "Top");
    EXPECT_EQ(chosen.exitStatus, 0);
    // Only the parent goes through RealPath(). The last part is written out by hand because cmhost
    // prints the byte 0xFF as the four characters \xFF, which the folder's real path does not
    // contain.
    EXPECT_EQ(chosen.out, "open " + RealPath("Top") + "/bad\\xFFname\n");
}

// A folder named "-" is an entry with its own command ID, not a divider: in the text menu, in
// JSON, when chosen and in the numbered popup.
TEST_F(DelvetreeMenuTest, AFolderNamedDashIsAnEntry)
{
    // With a subfolder inside, "-" becomes a submenu. The output then has two lines that differ
    // only by the " >": the folder's title and the divider beneath its open entry.
    temp.MakeDir("Top/-/inner");
    temp.MakeDir("Top/plain");
    ChildResult const text = Menu({"Top"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.out, Lines({MenuTitle() + " >", "  - >", "    " + OpenEntry("-") + " [100]", "    -",
                               "    inner [101]", "  plain [102]"}));
    ChildResult const dash = Menu({"Top"}, {"--json"});
    EXPECT_NE(dash.out.find("{\"title\": \"-\", \"submenu\": "), std::string::npos) << dash.out;
    temp.MakeDir("Only/-");
    ChildResult const only = Menu({"Only"}, {"--json"});
    // Without subfolders the title is the same as a divider's, and only the command tells them
    // apart: 100 here, 0 for a divider.
    EXPECT_NE(only.out.find("[{\"title\": \"-\", \"command\": 100}]"), std::string::npos) << only.out;
    EXPECT_EQ(Menu({"Only"}).out, Lines({MenuTitle() + " >", "  - [100]"}));

    ChildResult const chosen = ChooseDryRun("100", "Only");
    EXPECT_EQ(chosen.out, "open " + RealPath("Only/-") + "\n");
    ChildResult const popup = Cmhost({"popup", "--plugins", BuildPlugInsFolder(), temp / "Only"}, "1\nq\n");
    EXPECT_EQ(popup.exitStatus, 0);
    EXPECT_NE(popup.out.find("   1 -\n"), std::string::npos) << popup.out;
}

TEST_F(DelvetreeMenuTest, ABrokenBundleBesideItIsOneLineOnStderr)
{
    temp.MakeDir("Top/sub");
    std::string const plugIns = CopyDelvetreeTo("plugins");
    // The text is no property list in any form, so this bundle fails before any code of it could
    // be loaded. It lies in the same folder as the working copy.
    temp.WriteFile("plugins/Broken.plugin/Contents/Info.plist", "{ not a property list");
    ChildResult const result = Cmhost({"menu", "--plugins", plugIns, temp / "Top"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, Lines({MenuTitle() + " >", "  sub [100]"}));
    // Compared as a whole, so the broken bundle gives this one line and Delvetree adds nothing of
    // its own. The status stays 0 because a usable plug-in is left.
    EXPECT_EQ(result.err, "cmhost: " + plugIns + "/Broken.plugin: Contents/Info.plist is not a valid property list "
                          "dictionary\n");
}

} // namespace

// Folders anyone can leave in a shared place: a thousand links to ".", three hundred absolute
// links to the folder itself, a hundred links to ".". Each link leads back to the folder the
// menu lists, so it is an entry that opens that folder and is not followed again (followed at
// every level, such a folder took minutes and gigabytes, and a hundred links made a menu of a
// million entries). Below, a link to the folder listed at the second level is plain as well.
TEST_F(DelvetreeMenuTest, LinksBackIntoTheMenuArePlainEntriesThatOpenTheirFolder)
{
    struct Case {
        char const* folder;
        int links;
        bool absolute;
    } const cases[] = {{"Dots", 1000, false}, {"Selves", 300, true}, {"Hundred", 100, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string const folder = c.folder;
        temp.MakeDir(folder + "/sub/deeper");
        fs::create_directory_symlink(".", temp / (folder + "/sub/here"));
        std::vector<std::string> expected{MenuTitle() + " >"};
        long id = 100;
        for (int i = 0; i < c.links; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "link %04d", i);
            fs::create_directory_symlink(c.absolute ? RealPath(folder) : std::string("."), temp / (folder + "/" + name));
            expected.push_back(std::string("  ") + name + " [" + std::to_string(id++) + "]");
        }
        long const sub = id;
        expected.insert(expected.end(), {"  sub >", "    " + OpenEntry("sub") + " [" + std::to_string(sub) + "]",
                                         "    -", "    deeper [" + std::to_string(sub + 1) + "]",
                                         "    here [" + std::to_string(sub + 2) + "]"});
        ChildResult const result = Menu({folder});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, Lines(expected));
        EXPECT_EQ(ChooseDryRun(std::to_string(100 + c.links / 2), folder).out, "open " + RealPath(folder) + "\n");
        EXPECT_EQ(ChooseDryRun(std::to_string(sub + 2), folder).out, "open " + RealPath(folder + "/sub") + "\n");
    }
}

// A folder's name is a title like any other, whatever it looks like: chosen by its titles, an
// entry named like an option of cmhost opens its folder.
TEST_F(DelvetreeMenuTest, EntriesNamedLikeOptionsAreChosenByTheirTitles)
{
    std::vector<std::vector<std::string>> const cases{
        {"-h"}, {"--help"}, {"--title"}, {"--"}, {"--version"}, {"--plugins"}, {"--title", "-h"}, {"--", "--help"},
    };
    for (auto const& names : cases) {
        std::string relative = "Top";
        for (std::string const& name : names)
            relative += "/" + name;
        temp.MakeDir(relative);
    }
    for (auto const& names : cases) {
        SCOPED_TRACE(Lines(names));
        std::vector<std::string> arguments{"choose", "--dry-run", "--plugins", BuildPlugInsFolder(), "--title",
                                           MenuTitle()};
        std::string relative = "Top";
        for (std::string const& name : names) {
            arguments.insert(arguments.end(), {"--title", name});
            relative += "/" + name;
        }
        if (names.size() == 1 && (names[0] == "--title" || names[0] == "--"))
            arguments.insert(arguments.end(), {"--title", OpenEntry(names[0])});
        arguments.insert(arguments.end(), {"100", temp / "Top"});
        ChildResult const result = Cmhost(arguments);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "open " + RealPath(relative) + "\n");
    }
    // Help is still asked for by an option of its own, after such a title too.
    ChildResult const help = Cmhost({"choose", "--title", "-h", "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind("usage: cmhost choose", 0), 0u) << help.out;
}
