// cmhost integrate: the entries for Nautilus (extension and script), Nemo and Thunar, written for
// a cmhost whose path needs quoting in every format, read back the way each file manager reads
// them; installing twice, removing, and the user's own entries left alone.
#include "DesktopTest.h"

#include <glib.h>
#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A folder name with what each format must quote: spaces, both quotes, $, `, \, &, <, >, é.
constexpr char kOddFolder[] = "odd 'dir' \"x\" $HOME `y` \\ & <z> \xC3\xA9";

class IntegrationTest : public DesktopTest {
protected:
    void SetUp() override
    {
        // This cmhost finds its platform library by its build path, so a copy runs anywhere.
        temp.MakeDir(kOddFolder);
        cmhost = temp / (std::string(kOddFolder) + "/cmhost");
        fs::copy_file(CMHOST_PATH, cmhost);
        temp.MakeDir("home");
    }

    std::string Integrate(std::vector<std::string> options = {}, int* status = nullptr)
    {
        std::vector<std::string> arguments{cmhost, "integrate"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        BackgroundProcess process;
        EXPECT_TRUE(process.Start(arguments, Environment(), temp / "integrate.out", temp / "integrate.err"));
        int const exit = process.Wait(20000).value_or(-1);
        if (status != nullptr)
            *status = exit;
        else
            EXPECT_EQ(exit, 0) << temp.ReadFile("integrate.err");
        return temp.ReadFile("integrate.out");
    }

    std::string Extension() const { return temp / "home/.local/share/nautilus-python/extensions/delvetree.py"; }
    std::string Script() const { return temp / "home/.local/share/nautilus/scripts/Delvetree"; }
    std::string NemoAction() const { return temp / "home/.local/share/nemo/actions/delvetree.nemo_action"; }
    std::string ThunarActions() const { return temp / "home/.config/Thunar/uca.xml"; }

    // A command line as GLib splits it (Nemo and Thunar run their commands that way).
    static std::vector<std::string> Split(std::string const& command)
    {
        gint count = 0;
        gchar** argv = nullptr;
        std::vector<std::string> words;
        if (g_shell_parse_argv(command.c_str(), &count, &argv, nullptr)) {
            for (gint n = 0; n < count; ++n)
                words.push_back(argv[n]);
            g_strfreev(argv);
        }
        return words;
    }

    // The command of the Thunar action with the unique-id, read with GLib's markup parser.
    static std::string ThunarCommand(std::string const& xml, std::string const& uniqueID)
    {
        struct State {
            std::string element, command, id, wanted, found;
        } state{"", "", "", uniqueID, ""};
        GMarkupParser parser{};
        parser.start_element = [](GMarkupParseContext*, gchar const* name, gchar const**, gchar const**, gpointer data,
                                  GError**) { static_cast<State*>(data)->element = name; };
        parser.end_element = [](GMarkupParseContext*, gchar const* name, gpointer data, GError**) {
            auto* s = static_cast<State*>(data);
            if (g_strcmp0(name, "action") == 0) {
                if (s->id == s->wanted)
                    s->found = s->command;
                s->id.clear();
                s->command.clear();
            }
            s->element.clear();
        };
        parser.text = [](GMarkupParseContext*, gchar const* text, gsize length, gpointer data, GError**) {
            auto* s = static_cast<State*>(data);
            if (s->element == "command")
                s->command.append(text, length);
            else if (s->element == "unique-id")
                s->id.append(text, length);
        };
        GMarkupParseContext* context = g_markup_parse_context_new(&parser, GMarkupParseFlags(0), &state, nullptr);
        bool const parsed = g_markup_parse_context_parse(context, xml.data(), gssize(xml.size()), nullptr) &&
                            g_markup_parse_context_end_parse(context, nullptr);
        g_markup_parse_context_free(context);
        return parsed ? state.found : "(not well-formed)";
    }

    static std::string ReadFile(std::string const& path)
    {
        gchar* content = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(path.c_str(), &content, &length, nullptr))
            return "(missing)";
        std::string text(content, length);
        g_free(content);
        return text;
    }

    std::string cmhost;
};

TEST_F(IntegrationTest, EveryEntryRunsThisCmhost)
{
    EXPECT_EQ(Integrate(), "installed " + Extension() + "\ninstalled " + Script() + "\ninstalled " + NemoAction() +
                               "\ninstalled " + ThunarActions() + "\n");

    // Nemo: a key file whose Exec is split like a command line.
    GKeyFile* keys = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(keys, NemoAction().c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(keys, "Nemo Action", "Exec", nullptr);
    ASSERT_NE(exec, nullptr);
    EXPECT_EQ(Split(exec), (std::vector<std::string>{cmhost, "popup", "--", "%F"}));
    g_free(exec);
    g_key_file_free(keys);

    // Thunar: the command in the XML, split like a command line.
    EXPECT_EQ(Split(ThunarCommand(ReadFile(ThunarActions()), "delvetree-cmhost")),
              (std::vector<std::string>{cmhost, "popup", "--", "%F"}));

    // The Nautilus script: run on a folder without subfolders and without a display, it shows
    // the terminal menu of the user's plug-ins (Delvetree adds nothing there) and leaves at the
    // end of its input.
    struct stat info;
    ASSERT_EQ(stat(Script().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    if (!DELVETREE_BUILT)
        GTEST_SKIP() << "this build has no Delvetree.plugin to show a menu with";
    fs::create_directories(temp / "home/.local/share/Contextual Menu Items");
    fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin",
             temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin", fs::copy_options::recursive);
    std::optional<std::string> shown = RunToEnd({Script(), temp / "home"}, Environment());
    ASSERT_TRUE(shown.has_value());
    EXPECT_NE(shown->find("(nothing to choose)"), std::string::npos) << *shown;
}

TEST_F(IntegrationTest, InstallingTwiceChangesNothingAndRemovingTakesOnlyItsOwnEntries)
{
    // The user's own Thunar actions, with what a careless edit would spoil.
    std::string const userActions =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- my actions -->\n"
        "<actions>\n"
        "<action>\n\t<icon>utilities-terminal</icon>\n\t<name>Open Terminal &amp; more</name>\n"
        "\t<unique-id>1600000000000000-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "\t<description><![CDATA[A <terminal> here]]></description>\n"
        "\t<patterns attr=\"a>b\">*</patterns>\n\t<directories/>\n</action>\n"
        "</actions>\n";
    temp.MakeDir("home/.config/Thunar");
    temp.WriteFile("home/.config/Thunar/uca.xml", userActions);
    temp.MakeDir("home/.local/share/nautilus/scripts");
    temp.WriteFile("home/.local/share/nautilus/scripts/My Script", "#!/bin/sh\n");

    Integrate();
    std::string const installed = ReadFile(ThunarActions());
    EXPECT_EQ(installed.substr(0, userActions.size() - 11), userActions.substr(0, userActions.size() - 11));
    EXPECT_NE(ThunarCommand(installed, "1600000000000000-1"), "");
    std::string const extension = ReadFile(Extension());

    EXPECT_EQ(Integrate(), "unchanged " + Extension() + "\nunchanged " + Script() + "\nunchanged " + NemoAction() +
                               "\nunchanged " + ThunarActions() + "\n");
    EXPECT_EQ(ReadFile(ThunarActions()), installed);
    EXPECT_EQ(ReadFile(Extension()), extension);

    EXPECT_EQ(Integrate({"--remove"}), "removed " + Extension() + "\nremoved " + Script() + "\nremoved " +
                                           NemoAction() + "\nremoved from " + ThunarActions() + "\n");
    EXPECT_EQ(ReadFile(ThunarActions()), userActions);
    EXPECT_FALSE(fs::exists(Extension()));
    EXPECT_TRUE(fs::exists(temp / "home/.local/share/nautilus/scripts/My Script"));
    EXPECT_EQ(Integrate({"--remove"}), "");
}

TEST_F(IntegrationTest, FilesItDidNotWriteAreLeftAlone)
{
    temp.MakeDir("home/.local/share/nemo/actions");
    temp.WriteFile("home/.local/share/nemo/actions/delvetree.nemo_action", "[Nemo Action]\nName=Mine\n");
    temp.MakeDir("home/.config/Thunar");
    temp.WriteFile("home/.config/Thunar/uca.xml", "<actions><action></actions>");
    int status = 0;
    Integrate({}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(NemoAction()), "[Nemo Action]\nName=Mine\n");
    EXPECT_EQ(ReadFile(ThunarActions()), "<actions><action></actions>");
    // The others are still installed.
    EXPECT_TRUE(fs::exists(Extension()));
    EXPECT_TRUE(fs::exists(Script()));
    Integrate({"--remove"}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(NemoAction()), "[Nemo Action]\nName=Mine\n");
    EXPECT_FALSE(fs::exists(Extension()));
}

// The extension in a stand-in for Nautilus: the same menu as cmhost's, and an entry chosen
// through cmhost choose with its command ID.
class NautilusExtensionTest : public IntegrationTest {
protected:
    void SetUp() override
    {
        if (!DELVETREE_BUILT)
            GTEST_SKIP() << "this build has no Delvetree.plugin";
        if (!OnPath("python3"))
            GTEST_SKIP() << "python3 is not installed (scripts/bootstrap installs it)";
        IntegrationTest::SetUp();
        // The plug-in in the user's Contextual Menu Items folder, as the Installer puts it.
        fs::create_directories(temp / "home/.local/share/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin",
                 temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin", fs::copy_options::recursive);
        for (char const* folder : {"Projects/beta", "Projects/Alpha/Docs", "Projects/Alpha/Src/lib/old"})
            temp.MakeDir(folder);
        Integrate();
    }

    std::vector<std::string> Harness(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {"python3", std::string(TEST_SOURCE_DIR) + "/tests/desktop/nautilus/harness.py",
                                             Extension()});
        std::optional<std::string> out = RunToEnd(arguments, Environment({{"PYTHONIOENCODING", "utf-8"},
                                                                          {"PYTHONDONTWRITEBYTECODE", "1"}}));
        std::vector<std::string> lines;
        std::string line;
        for (char c : out.value_or("")) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line.push_back(c);
            }
        }
        return lines;
    }
};

TEST_F(NautilusExtensionTest, BuildsTheMenuThatCmhostPrints)
{
    std::optional<std::string> json =
        RunToEnd({cmhost, "menu", "--json", temp / "Projects"}, Environment());
    ASSERT_TRUE(json.has_value());
    temp.WriteFile("menu.json", *json);
    std::vector<std::string> const lines = Harness({"menu", temp / "menu.json", temp / "Projects"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[0].find("{\"command\": 101, \"title\": \"Docs\"}"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("{\"command\": 0, \"title\": \"-\"}"), std::string::npos) << lines[0];
}

TEST_F(NautilusExtensionTest, ActivatingAnEntryChoosesItsCommandThroughCmhost)
{
    std::optional<std::string> json = RunToEnd({cmhost, "menu", "--json", temp / "Projects"}, Environment());
    ASSERT_TRUE(json.has_value());
    size_t const title = json->find("\"title\": \"");
    ASSERT_NE(title, std::string::npos);
    std::string const menuTitle = json->substr(title + 10, json->find('"', title + 10) - title - 10);
    std::vector<std::string> const lines =
        Harness({"activate", menuTitle + "/Alpha/Src/lib", temp / "Projects"});
    ASSERT_EQ(lines.size(), 1u);
    gchar* quotedCmhost = g_strescape(cmhost.c_str(), "\xC3\xA9");
    std::string const expected = "[[\"" + std::string(quotedCmhost) + "\", \"choose\", \"103\", \"--\", \"" +
                                 temp / "Projects" + "\"]]";
    g_free(quotedCmhost);
    EXPECT_EQ(lines[0], expected);
}

} // namespace
