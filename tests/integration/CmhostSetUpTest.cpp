// cmhost as a new user meets it: help and version, where it looks for plug-ins (the user's
// folder, then the system's, a user's bundle winning), what it says when it finds none, and
// uninstalling the Delvetree plug-in.
#include "tests/integration/CmhostTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// The UUIDs go into the fixtures' Info.plist and are used in fixed pairs: this one with
// FixtureFactory, the next with NullFactory.
std::string const kFixtureUUID = "D51E7A10-3C2B-4E11-9F00-000000000001";
std::string const kNullUUID = "D51E7A10-3C2B-4E11-9F00-000000000002";
// Relative to the temporary folder. Its first part has to match the XDG_DATA_HOME that
// CmhostEnvironment sets, or cmhost would not look there.
char const kUserFolder[] = ".xdg-data/Contextual Menu Items";

class CmhostSetUpTest : public CmhostTest {
protected:
    // Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice
    // in "aaa". The tests use it to count output lines and menu items.
    static size_t Count(std::string const& text, std::string const& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

} // namespace

TEST_F(CmhostSetUpTest, HelpAndVersionExitWithZero)
{
    ChildResult const help = Cmhost({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(Cmhost({"-h"}).out, help.out);
    // Only the names of commands, options and variables are pinned, so the wording around them can
    // change freely.
    for (char const* part : {"menu", "choose", "popup", "integrate", "uninstall", "texts", "--plugins DIR", "--version", "LANGUAGE",
                             "XDG_DATA_HOME", "XDG_DATA_DIRS", "PLATFORM_ALERT_ANSWERS", "PLATFORM_SYSTEM_VERSION"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    for (std::string const command : {"menu", "choose", "popup", "integrate", "uninstall", "texts"}) {
        SCOPED_TRACE(command);
        for (char const* option : {"--help", "-h"}) {
            ChildResult const result = Cmhost({command, option});
            EXPECT_EQ(result.exitStatus, 0);
            EXPECT_EQ(result.out.find("usage: cmhost " + command), 0u) << result.out;
            EXPECT_EQ(result.err, "");
        }
    }
    ChildResult const version = Cmhost({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // The version cmhost reports is the one the bundle carries.
    std::ifstream file(DelvetreeBundle() + "/Contents/Info.plist");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of reading the file.
    std::string const plist((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string const prefix = "cmhost (Delvetree) ";
    // Has to stop the test on failure, because the next line cuts the number out by the length of
    // this prefix.
    ASSERT_EQ(version.out.find(prefix), 0u) << version.out;
    // Takes off the prefix and the final newline. For "cmhost (Delvetree) 1.2\n" that is 23 - 19 -
    // 1 = 3 characters, "1.2".
    std::string const number = version.out.substr(prefix.size(), version.out.size() - prefix.size() - 1);
    EXPECT_FALSE(number.empty());
    // The match includes the newline and tab between key and value, so the layout of the bundle's
    // Info.plist matters here.
    EXPECT_NE(plist.find("<key>CFBundleShortVersionString</key>\n\t<string>" + number + "</string>"),
              std::string::npos);
    EXPECT_EQ(Cmhost({"--version", "menu"}).exitStatus, 2);
}

TEST_F(CmhostSetUpTest, FindsSystemPlugInsAndTheUsersCopyWins)
{
    temp.MakeDir("Top/sub");
    // Has to come before the first run, as it switches the fixture to the copy whose system folder
    // is sys/lib.
    UseCmhostInPrefix("sys");
    // NullFactory makes this bundle one that loads but yields no plug-in object, so a run that
    // tries it leaves a trace on the error output.
    WriteFixtureBundle("sys/lib/Contextual Menu Items", "Shared", kNullUUID, "NullFactory");
    WriteFixtureBundle("sys/lib/Contextual Menu Items", "SystemOnly", kFixtureUUID, "FixtureFactory");

    // The system's bundles alone: both are tried, the unusable one is reported.
    ChildResult const system = Cmhost({"menu", "--json", temp / "Top"});
    // One unusable plug-in does not fail the run as long as another one delivers items.
    EXPECT_EQ(system.exitStatus, 0) << system.err;
    EXPECT_NE(system.out.find("test.fixture.SystemOnly"), std::string::npos) << system.out;
    EXPECT_NE(system.err.find("Shared.plugin: factory function NullFactory returned no instance"), std::string::npos)
        << system.err;

    // A usable bundle of the user with the same identifier stands in for the system's.
    WriteFixtureBundle(kUserFolder, "Shared", kFixtureUUID, "FixtureFactory");
    ChildResult const both = Cmhost({"menu", "--json", temp / "Top"});
    EXPECT_EQ(both.exitStatus, 0);
    // An empty error output proves that the system's Shared bundle was not tried at all; otherwise
    // its factory message would appear again.
    EXPECT_EQ(both.err, "");
    size_t const shared = Count(both.out, "\"plugin\": \"test.fixture.Shared\"");
    // Without this check the next comparison would also hold for 0 and 0, when neither plug-in
    // gave an item.
    EXPECT_GT(shared, 0u) << both.out;
    // Both bundles hold the same fixture binary, so each must give the same number of items. A
    // higher count for Shared would mean it was loaded twice.
    EXPECT_EQ(Count(both.out, "\"plugin\": \"test.fixture.SystemOnly\""), shared) << both.out;
    // The user's folder is searched first, and its items come first in the output.
    EXPECT_LT(both.out.find("test.fixture.Shared"), both.out.find("test.fixture.SystemOnly"));
}

TEST_F(CmhostSetUpTest, NoPlugInIsOneLineNamingTheFolders)
{
    temp.MakeDir("Top/sub");
    // Only the path is used here. The lib folder is not created, so a search folder that does not
    // exist has to count as an empty one.
    std::string const system = UseCmhostInPrefix("sys");
    for (std::string const command : {"menu", "popup", "choose"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments{command};
        // This command needs an item number before the folder. Without it the run would end in a
        // usage error and not reach the search for plug-ins.
        if (command == "choose")
            arguments.push_back("100");
        arguments.push_back(temp / "Top");
        ChildResult const result = Cmhost(arguments);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.out, "");
        // Compares the start of the message only; the install command after "with " is left open.
        // The folders are named in search order, the user's first.
        EXPECT_EQ(result.err.find("cmhost: no contextual-menu plug-in in " + (temp / kUserFolder) + ", " + system +
                                  ", /usr/local/lib/Contextual Menu Items or /usr/lib/Contextual Menu Items; "
                                  "install Delvetree for this user with "),
                  0u)
            << result.err;
        EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err;
    }
    temp.MakeDir("empty");
    ChildResult const given = Cmhost({"menu", "--plugins", temp / "empty", temp / "Top"});
    EXPECT_EQ(given.exitStatus, 1);
    // A folder given with --plugins replaces the default ones, so the message names it alone and
    // goes straight on to the semicolon.
    EXPECT_EQ(given.err.find("cmhost: no contextual-menu plug-in in " + (temp / "empty") + ";"), 0u) << given.err;
}

TEST_F(CmhostSetUpTest, UninstallRemovesDelvetreeAndThenTheEntries)
{
    std::string const folder = CopyDelvetreeTo(kUserFolder);
    // A second plug-in in the same folder is what keeps the entries in place at the first
    // uninstall.
    WriteFixtureBundle(kUserFolder, "Other", kFixtureUUID, "FixtureFactory");
    ASSERT_EQ(Cmhost({"integrate"}).exitStatus, 0);
    // Nemo's entry: its extension where nemo-python is installed, else its action.
    std::string const native = temp / ".xdg-data/nemo-python/extensions/delvetree.py";
    // Which of the two files exists is known only after integrate has run, so the choice is made
    // here and kept for the later checks.
    std::string const extension =
        fs::exists(native) ? native : temp / ".xdg-data/nemo/actions/delvetree.nemo_action";
    ASSERT_TRUE(fs::exists(extension));
    // Dolphin's service menu, unless Delvetree's Dolphin plug-in is installed for every user.
    std::string const serviceMenu = temp / ".xdg-data/kio/servicemenus/delvetree.desktop";
    // Remembered now, because uninstalling deletes the file and its earlier presence could no
    // longer be told.
    bool const dolphinEntry = fs::exists(serviceMenu);

    // Another plug-in is left: the entries stay.
    ChildResult const first = Cmhost({"uninstall"});
    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, "removed " + folder + "/Delvetree.plugin\n"
                         "the file-manager entries stay: other contextual-menu plug-ins are installed\n");
    EXPECT_FALSE(fs::exists(folder + "/Delvetree.plugin"));
    EXPECT_TRUE(fs::exists(extension));

    // The last plug-in gone, uninstalling takes the entries out too.
    fs::remove_all(folder + "/Other.plugin");
    ChildResult const second = Cmhost({"uninstall"});
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    // A missing bundle is reported but is no error, so the command can be repeated and still
    // clears the entries.
    EXPECT_EQ(second.out.find("no Delvetree.plugin in " + folder + "\n"), 0u) << second.out;
    EXPECT_NE(second.out.find("removed " + extension + "\n"), std::string::npos) << second.out;
    EXPECT_FALSE(fs::exists(extension));
    if (dolphinEntry) {
        EXPECT_NE(second.out.find("removed " + serviceMenu + "\n"), std::string::npos) << second.out;
    }
    // Holds in both cases, whether the service menu was removed or never written.
    EXPECT_FALSE(fs::exists(serviceMenu));

    // A bundle of that name that is another plug-in is left as it is.
    WriteFixtureBundle(kUserFolder, "Delvetree", kFixtureUUID, "FixtureFactory");
    ChildResult const other = Cmhost({"uninstall"});
    EXPECT_EQ(other.exitStatus, 1);
    EXPECT_EQ(other.err.find("cmhost: " + folder + "/Delvetree.plugin is another plug-in (test.fixture.Delvetree)"),
              0u)
        << other.err;
    EXPECT_TRUE(fs::exists(folder + "/Delvetree.plugin/Contents/Info.plist"));
}

// scripts/run takes one folder and refuses anything else before it does anything.
TEST_F(CmhostSetUpTest, RunScriptRefusesAFileOrASecondFolder)
{
    temp.MakeDir("One");
    temp.MakeDir("Two");
    temp.WriteFile("file.txt", "x");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } const cases[] = {
        {{temp / "file.txt"}, "run: " + (temp / "file.txt") + " is not a folder"},
        {{temp / "One", temp / "Two"}, "run: one folder at a time"},
        {{temp / "missing"}, "run: " + (temp / "missing") + ": no such folder"},
        {{"--bogus"}, "run: unknown option --bogus (usage: scripts/run [FOLDER])"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> command{"/bin/bash", std::string(TEST_SOURCE_DIR) + "/scripts/run"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        ChildResult const result = RunChild(command);
        EXPECT_EQ(result.exitStatus, 2);
        // The refusal is a single line on the error output, and nothing on the standard output
        // shows that the script had started to work.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.find(c.message), 0u) << result.err;
        EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err;
    }
}

// scripts/run --help answers with its usage and builds nothing.
TEST_F(CmhostSetUpTest, RunScriptAnswersHelp)
{
    for (char const* option : {"--help", "-h"}) {
        ChildResult const result = RunChild({"/bin/bash", std::string(TEST_SOURCE_DIR) + "/scripts/run", option});
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.out.find("usage: scripts/run [FOLDER]\n"), 0u) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

// The bash completion installed for cmhost, run by bash-completion as an interactive shell would:
// commands, each command's options, and folders (not files) for the paths.
TEST_F(CmhostSetUpTest, BashCompletionOffersCommandsOptionsAndFolders)
{
    temp.MakeDir("tree/Alpha");
    temp.MakeDir("tree/Beta");
    temp.WriteFile("tree/file.txt", "x");
    // Completes the words of $1 (the line so far) with cmhost's completion and prints the answers.
    std::string const complete = R"sh(
source /usr/share/bash-completion/bash_completion
source "$0"
COMP_LINE=$1; COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<< "$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
_cmhost cmhost "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort
)sh";
    // The answers stand in byte order, "--" before "-h" before letters. No candidates at all still
    // print one empty line, which is what "--title " expects. In the tree case file.txt must not
    // show up.
    struct Case {
        std::string line;
        std::string answers;
    } const cases[] = {
        {"cmhost ", "--help\n--version\n-h\nchoose\nintegrate\nmenu\npopup\ntexts\nuninstall\n"},
        {"cmhost texts -", "--help\n"},
        {"cmhost po", "popup\n"},
        {"cmhost menu --", "--help\n--json\n--plugins\n"},
        {"cmhost choose --d", "--dry-run\n"},
        {"cmhost integrate --", "--help\n--remove\n"},
        {"cmhost menu " + (temp / "tree/"), (temp / "tree/Alpha") + "\n" + (temp / "tree/Beta") + "\n"},
        {"cmhost popup --title ", "\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        ChildResult const result = RunChild({"/bin/bash", "-c", complete,
                                             std::string(TEST_SOURCE_DIR) + "/tools/cmhost/cmhost.bash-completion",
                                             c.line});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.answers);
    }
}
