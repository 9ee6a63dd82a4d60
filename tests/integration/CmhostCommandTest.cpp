// cmhost itself: its command line, its reports about plug-ins that cannot be used, how it reads
// and prints item records, the Finder's part it plays, and the terminal popup.
#include "tests/integration/CmhostTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each UUID goes with one factory function of the fixture: this one with FixtureFactory, which
// builds a working menu, the next with NullFactory, which returns no instance.
std::string const kFixtureUUID = "D51E7A10-3C2B-4E11-9F00-000000000001";
std::string const kNullUUID = "D51E7A10-3C2B-4E11-9F00-000000000002";
// The text expected for the NoInterface bundle spells this UUID out again as a literal, so a
// change here has to be made there too.
std::string const kNoInterfaceUUID = "D51E7A10-3C2B-4E11-9F00-000000000003";

class CmhostCommandTest : public CmhostTest {};

// Status 2 is kept for a command line that cannot be understood; a well-formed request that fails
// exits with 1, as the tests after this one show. Standard output must stay empty, so a caller
// never takes the usage text for a menu.
TEST_F(CmhostCommandTest, BadUsageExitsWithTwo)
{
    temp.MakeDir("Top");
    std::string const top = temp / "Top";
    // Top exists, so a case can fail only through its arguments. They cover no command, an unknown
    // one, an option the command does not take, --plugins with no value or an empty one, a missing
    // path, and bad IDs: "12x" has a digit prefix that must not be accepted as 12, and 4294967296
    // is 2^32, one more than 32 unsigned bits hold.
    std::vector<std::vector<std::string>> const cases = {
        {},
        {"frobnicate", top},
        {"menu"},
        {"menu", "--dry-run", top},
        {"menu", "--plugins"},
        {"menu", "--plugins", "", top},
        {"choose", top},
        {"choose", "12x", top},
        {"choose", "4294967296", top},
        {"choose", "100"},
        {"popup", "--json", top},
        {"popup"},
    };
    for (auto const& arguments : cases) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        ChildResult const result = Cmhost(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("usage: cmhost"), std::string::npos) << result.err;
    }
}

TEST_F(CmhostCommandTest, MissingPathExitsWithOne)
{
    // Both the first path and the plug-ins folder exist, which leaves the second path as the one
    // thing that can fail.
    temp.MakeDir("Top/sub");
    temp.MakeDir("plugins");
    std::string const missing = temp / "no such folder";
    for (std::string const command : {"menu", "popup", "choose"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments{command, "--plugins", temp / "plugins"};
        // The command ID is the first word after the options, ahead of the paths, so it has to be
        // pushed before them.
        if (command == "choose")
            arguments.push_back("100");
        arguments.push_back(temp / "Top");
        // The missing path comes last on purpose: together with the empty output below, this shows
        // that nothing is printed for the good path first.
        arguments.push_back(missing);
        ChildResult const result = Cmhost(arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        // A find that returns 0 means "starts with"; the wording after the path is left open.
        // Counting newlines then pins the report to a single line.
        EXPECT_EQ(result.err.find("cmhost: " + missing + ": "), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST_F(CmhostCommandTest, MissingPlugInsFolderExitsWithOne)
{
    temp.MakeDir("Top/sub");
    ChildResult const result = Cmhost({"menu", "--plugins", temp / "nowhere", temp / "Top"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "cmhost: " + (temp / "nowhere") + ": no such folder\n");
}

// Every bundle that cannot be used is one line on stderr; the usable plug-in still works.
TEST_F(CmhostCommandTest, ReportsUnusablePlugInsAndGoesOn)
{
    temp.MakeDir("Top/sub");
    std::string const plugIns = temp / "plugins";
    // The one good bundle. It must add no line to stderr, and its first item must still open the
    // output.
    WriteFixtureBundle("plugins", "Working", kFixtureUUID, "FixtureFactory");
    temp.MakeDir("plugins/NoInfo.plugin/Contents/MacOS");
    temp.WriteFile("plugins/BadInfo.plugin/Contents/Info.plist", "<plist><dict><key>unfinished");
    temp.WriteFile("plugins/NotAFolder.plugin", "x");
    WriteFixtureBundle("plugins", "NoExecutable", "D51E7A10-3C2B-4E11-9F00-000000000005", "FixtureFactory");
    // The bundle is written whole and then loses its executable, so the Info.plist still names a
    // file that is no longer there.
    fs::remove(temp / "plugins/NoExecutable.plugin/Contents/MacOS/Fixture");
    WriteFixtureBundle("plugins", "NoFunction", "D51E7A10-3C2B-4E11-9F00-000000000004", "NoSuchFactory");
    WriteFixtureBundle("plugins", "NullInstance", kNullUUID, "NullFactory");
    WriteFixtureBundle("plugins", "NoInterface", kNoInterfaceUUID, "NoInterfaceFactory");
    // This copies the NullInstance bundle's Info.plist, so it must come after that bundle is
    // written. The plist is therefore valid, and only the 19 bytes of text in place of the
    // executable are at fault, fewer than an ELF header takes.
    temp.WriteFile("plugins/NotAnExecutable.plugin/Contents/Info.plist",
                   temp.ReadFile("plugins/NullInstance.plugin/Contents/Info.plist"));
    temp.WriteFile("plugins/NotAnExecutable.plugin/Contents/MacOS/Fixture", "not a shared object");
    // Without the .plugin ending this is not a candidate at all, so it gets no line in the list
    // below.
    temp.WriteFile("plugins/README", "not a plug-in");

    ChildResult const result = Cmhost({"menu", "--plugins", plugIns, temp / "Top"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out.find("Café [1]\n"), 0u) << result.out;
    // The rows are in byte order of the bundle names, not in the order the bundles were created,
    // because row i is compared with line i of stderr. A new broken bundle needs its row at its
    // sorted place: NoInfo before NoInterface, NotAFolder before NotAnExecutable.
    struct Expected {
        char const* bundle;
        char const* reason;
    } const expected[] = {
        {"BadInfo", "Contents/Info.plist is not a valid property list dictionary"},
        {"NoExecutable", "its executable (CFBundleExecutable in Contents/MacOS) is missing"},
        {"NoFunction", "factory function NoSuchFactory is not in its executable"},
        {"NoInfo", "no Contents/Info.plist"},
        {"NoInterface", "factory " "D51E7A10-3C2B-4E11-9F00-000000000003" " made an instance without the "
                        "contextual-menu interface"},
        {"NotAFolder", "not a bundle folder"},
        {"NotAnExecutable", "its executable is too short for an ELF object"},
        {"NullInstance", "factory function NullFactory returned no instance"},
    };
    // Each line is the bundle and the reason; the loader's own words may follow the reason.
    std::vector<std::string> lines;
    // Splits at each newline and drops anything after the last one: "a\nb\n" gives "a" and "b",
    // then the search from index 4 finds nothing and the loop ends.
    for (size_t start = 0, end; (end = result.err.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(result.err.substr(start, end - start));
    // This has to be an ASSERT: with more lines than rows, the loop below would read past the end
    // of expected.
    ASSERT_EQ(lines.size(), std::size(expected)) << result.err;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string const prefix = "cmhost: " + plugIns + "/" + expected[i].bundle + ".plugin: " + expected[i].reason;
        EXPECT_EQ(lines[i].substr(0, prefix.size()), prefix);
        if (std::string(expected[i].reason).back() != ' ') {
            EXPECT_EQ(lines[i], prefix);
        }
    }
}

TEST_F(CmhostCommandTest, ReadsEveryTitleFormAndEscapesForTheTerminal)
{
    temp.MakeDir("Top");
    WriteFixtureBundle("plugins", "Fixture", kFixtureUUID, "FixtureFactory");
    ChildResult const text = Cmhost({"menu", "--plugins", temp / "plugins", temp / "Top"});
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.err, "");
    // An ID stands in brackets, " >" marks a submenu and its items are indented by two spaces; a
    // divider is a bare "-" with no ID. EF BF BD is U+FFFD, the replacement character, in UTF-8.
    // The x after it is not a hex digit, so it ends the escape; a letter from a to f there would
    // be read as part of it.
    EXPECT_EQ(text.out, Lines({"Café [1]", "Bell\\x07 and \\x1B[31mred [2]", "-", "Parent [3] >", "  Child [4]",
                               "Half\xEF\xBF\xBDx [5]"}));

    ChildResult const json = Cmhost({"menu", "--json", "--plugins", temp / "plugins", temp / "Top"});
    EXPECT_EQ(json.exitStatus, 0);
    // The closing brace is part of this piece, so it ends each top-level item. The child in the
    // submenu has no plugin member and closes its own brace.
    std::string const plugin = ", \"plugin\": \"test.fixture.Fixture\"}";
    // The whole output is compared, so member order and spacing count as well. The divider has
    // command 0 here although the text form shows no ID for it, and attributes appears for the
    // parent alone.
    EXPECT_EQ(json.out, "{\"items\": [{\"title\": \"Café\", \"command\": 1" + plugin +
                            ", {\"title\": \"Bell\\u0007 and \\u001b[31mred\", \"command\": 2" + plugin +
                            ", {\"title\": \"-\", \"command\": 0" + plugin +
                            ", {\"title\": \"Parent\", \"command\": 3, \"attributes\": 4, \"submenu\": "
                            "[{\"title\": \"Child\", \"command\": 4}]" + plugin +
                            ", {\"title\": \"Half\xEF\xBF\xBDx\", \"command\": 5" + plugin + "]}\n");
}

// Plug-ins from several bundles: each item carries its own bundle's identifier, and a chosen
// command goes to the plug-in that added it.
TEST_F(CmhostCommandTest, CommandsGoToThePlugInThatAddedThem)
{
    temp.MakeDir("Top/sub");
    // Delvetree is copied into the temporary folder so that the fixture bundle can be put beside
    // it and both load from one --plugins folder.
    std::string const plugIns = CopyDelvetreeTo("plugins");
    WriteFixtureBundle("plugins", "Fixture", kFixtureUUID, "FixtureFactory");

    ChildResult const json = Cmhost({"menu", "--json", "--plugins", plugIns, temp / "Top"});
    EXPECT_NE(json.out.find("\"plugin\": \"com.veldrin.delvetree\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"plugin\": \"test.fixture.Fixture\""), std::string::npos) << json.out;

    // ID 100 belongs to Delvetree and opens the subfolder; 3 and 4 belong to the fixture, which
    // opens the selected folder itself. The opened path thus tells which plug-in got the command.
    // ID 4 sits inside a submenu and 3 is the submenu's parent, so both levels are covered.
    struct Case {
        char const* id;
        std::string opened;
    } const cases[] = {{"100", RealPath("Top/sub")}, {"4", RealPath("Top")}, {"3", RealPath("Top")}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        ChildResult const result = Cmhost({"choose", "--dry-run", "--plugins", plugIns, c.id, temp / "Top"});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "open " + c.opened + "\n");
    }
}

// The popup on a terminal, driven through its standard input; what it opens goes to xdg-open,
// here a stand-in that records its arguments.
class PopupTest : public CmhostTest {
protected:
    // Alpha has a subfolder and so becomes a submenu; beta has none and is a plain command. The
    // tests' numbered answers depend on this tree.
    void SetUp() override
    {
        temp.MakeDir("Top/Alpha/Inner");
        temp.MakeDir("Top/beta");
        temp.MakeDir("bin");
        // The script appends one argument per line, so a second call or an extra argument would
        // show up in the file instead of overwriting the first.
        temp.WriteFile("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" +
                                           (temp / "opened") + "\"\n");
        // Without the execute bit the search through PATH would pass over the script.
        chmod((temp / "bin/xdg-open").c_str(), 0755);
    }

    // Runs the popup with the given text as its answers, one per line. The temporary bin folder is
    // first in PATH, so its xdg-open is found before an installed one.
    ChildResult Popup(std::string const& input) const
    {
        return Cmhost({"popup", "--plugins", BuildPlugInsFolder(), temp / "Top"}, input,
                      {{"PATH", (temp / "bin") + ":/usr/bin:/bin"}});
    }

    // No file means that nothing was opened, which reads as an empty string, so the cases that
    // quit can be compared like the others.
    std::string Opened() const { return fs::exists(temp / "opened") ? temp.ReadFile("opened") : std::string(); }
};

// The first 1 enters the plug-in's submenu, where 1 is Alpha and 2 is beta. Inside Alpha, 1 opens
// Alpha itself and 2 is Inner. So "1 1 0 2" goes into Alpha, back up one level, and opens beta.
// Answers that are not on the menu are passed over without an error, and both end of input and 0
// at the top leave with status 0.
TEST_F(PopupTest, ChoosingWalksSubmenusAndOpensWithTheDesktop)
{
    struct Case {
        char const* name;
        char const* input;
        std::string opened;
    } const cases[] = {
        {"the open entry of a submenu", "1\n1\n1\n", RealPath("Top/Alpha") + "\n"},
        {"a command in a submenu", "1\n1\n2\n", RealPath("Top/Alpha/Inner") + "\n"},
        {"back up, then another", "1\n1\n0\n2\n", RealPath("Top/beta") + "\n"},
        {"quit", "1\nq\n", ""},
        {"0 at the top", "0\n", ""},
        {"end of input", "1\n1\n", ""},
        {"nonsense first", "7\nx\n-1\n1\n2\n", RealPath("Top/beta") + "\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(temp / "opened");
        ChildResult const result = Popup(c.input);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(Opened(), c.opened);
    }
}

TEST_F(PopupTest, ShowsNumberedItemsWithoutNumberingDividers)
{
    ChildResult const result = Popup("1\n1\nq\n");
    EXPECT_NE(result.out.find("   1 " + MenuTitle() + " >\n"), std::string::npos) << result.out;
    // The divider takes a row but no number, so Inner is 2 although it is the third row. Its "-"
    // lines up with the titles, after the column of numbers.
    EXPECT_NE(result.out.find("   1 " + OpenEntry("Alpha") + "\n     -\n   2 Inner\n"), std::string::npos)
        << result.out;
}

TEST_F(PopupTest, AFailingOpenIsReported)
{
    temp.WriteFile("bin/xdg-open", "#!/bin/sh\nexit 3\n");
    ChildResult const result = Popup("1\n2\n");
    EXPECT_EQ(result.exitStatus, 1);
    // The whole message is compared, including the hint about the display, so the test relies on
    // cmhost being run without one.
    EXPECT_EQ(result.err, "cmhost: " + RealPath("Top/beta") +
                              ": no file manager, default application or xdg-open could open it (error -10814); "
                              "there is no display: run it on the desktop, or use choose --dry-run to print the "
                              "folder\n");
}

// Output that cannot be written is a failure with a line, for each command that prints: no
// caller may take a cut menu for a whole one.
TEST_F(CmhostCommandTest, OutputThatCannotBeWrittenFails)
{
    temp.MakeDir("Top/Alpha");
    std::string const plugIns = BuildPlugInsFolder();
    for (std::vector<std::string> const& arguments :
         {std::vector<std::string>{"menu", "--plugins", plugIns, temp / "Top"},
          std::vector<std::string>{"menu", "--json", "--plugins", plugIns, temp / "Top"},
          std::vector<std::string>{"choose", "--dry-run", "--plugins", plugIns, "100", temp / "Top"},
          std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        // A shell is needed for the redirection, and exec puts cmhost in its place. The single
        // quotes keep a path with spaces in one word, which holds as long as no word contains a
        // single quote itself.
        std::string command = "exec '" + cmhost + "'";
        for (std::string const& word : arguments)
            command += " '" + word + "'";
        // On Linux each write to /dev/full fails for want of space. Such short output may sit in a
        // buffer until it is flushed, so the failure can surface as late as the end of the run.
        ChildResult const result = RunChild({"/bin/sh", "-c", command + " >/dev/full"}, "", CmhostEnvironment());
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_NE(result.err.find("cmhost: cannot write the output"), std::string::npos) << result.err;
    }
}

// What cmhost says of a mistake in what it was asked: one line, and an exit status that says
// whether it failed. A menu without items is an answer (exit 0, the JSON an empty list); only
// someone at a terminal is told why it may be empty.
TEST_F(CmhostCommandTest, EachMistakeGetsOneLineAndItsExitStatus)
{
    temp.MakeDir("Top/Alpha");
    temp.MakeDir("Empty");
    temp.WriteFile("file.txt", "x");
    std::string const plugIns = BuildPlugInsFolder();
    std::string const empty = "{\"items\": []}\n";
    // The arguments leave out --plugins, which the loop puts in after the command. ID 0 is
    // accepted in silence with status 0, whereas 999, which no item has, is an error on a pipe and
    // a terminal alike.
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string out;         // "" also when the text is not compared
        std::string err;         // with stderr a pipe
        std::string terminal;    // the start of what stderr says when it is a terminal
    } const cases[] = {
        {{"menu", "--json", temp / "file.txt"}, 0, empty, "",
         "cmhost: no menu items: " + (temp / "file.txt") + " is not a folder; Delvetree's entry is for one folder"},
        {{"menu", "--json", temp / "Top", temp / "Empty"}, 0, empty, "",
         "cmhost: no menu items: the plug-ins add none for 2 items; Delvetree's entry is for exactly one folder"},
        {{"menu", "--json", temp / "Empty"}, 0, empty, "",
         "cmhost: no menu items for " + (temp / "Empty") + ": Delvetree lists a folder's visible subfolders, and "
         "it has none"},
        {{"menu", temp / "Empty"}, 0, "", "", "cmhost: no menu items for " + (temp / "Empty")},
        {{"choose", "--dry-run", "999", temp / "Top"}, 1, "",
         "cmhost: no item of the menu for this selection has the command ID 999; \"cmhost menu PATH...\" lists "
         "the IDs\n",
         "cmhost: no item of the menu for this selection has the command ID 999"},
        {{"choose", "--dry-run", "0", temp / "Top"}, 0, "", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        std::vector<std::string> arguments{c.arguments[0], "--plugins", plugIns};
        arguments.insert(arguments.end(), c.arguments.begin() + 1, c.arguments.end());
        ChildResult const piped = Cmhost(arguments);
        EXPECT_EQ(piped.exitStatus, c.exitStatus);
        if (!c.out.empty()) {
            EXPECT_EQ(piped.out, c.out);
        }
        EXPECT_EQ(piped.err, c.err);

        // The same with stderr on a terminal (script(1) gives the command one); stdout stays a
        // file.
        std::string command = "exec";
        for (std::string const& word : std::vector<std::string>{cmhost} )
            command += " '" + word + "'";
        for (std::string const& word : arguments)
            command += " '" + word + "'";
        command += " >'" + (temp / "out") + "'";
        // With -q script adds no messages of its own, and /dev/null takes its log. Since cmhost's
        // stdout is redirected to a file, what comes through the terminal is its stderr alone, and
        // script passes that on to its own output.
        ChildResult const shown = RunChild({"/usr/bin/script", "-qec", command, "/dev/null"}, "", CmhostEnvironment());
        // Anything script itself complains of comes first here, so it would fail the check on how
        // the text starts.
        std::string said = shown.err + shown.out;
        // A terminal turns each "\n" into "\r\n"; the carriage returns go so that the text
        // compares as it was written.
        said.erase(std::remove(said.begin(), said.end(), '\r'), said.end());
        if (c.terminal.empty())
            EXPECT_EQ(said, "");
        else
            EXPECT_EQ(said.find(c.terminal), 0u) << said;
        // The terminal text is matched only at its start, so this count is what keeps the message
        // to one line.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), c.terminal.empty() ? 0 : 1) << said;
        if (!c.out.empty()) {
            // The redirection truncates the file on each run, so it holds this case's output only.
            // It must equal what the pipe got: the hint for a person does not change the answer.
            EXPECT_EQ(temp.ReadFile("out"), c.out);
        }
    }
}

} // namespace
