// cmhost integrate and the file-manager extensions it installs: the sources checked as the
// Python, shell, desktop-entry and XML files they are; the entries written for a cmhost whose
// path needs quoting in every format; installing and removing leave the account as it was;
// each extension loaded with its file manager's own extension types, building its items for a
// selection and opening the chosen folder through the file manager on the session bus.
#include "tests/desktop/DesktopTest.h"
#include "tests/desktop/StandInFileManager.h"
#include "tests/support/ExtensionPython.h"
#include "tests/support/NumberedFolders.h"

#include <glib.h>
#include <glob.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A folder name with what each format must quote: spaces, both quotes, $, `, \, &, <, >, é.
constexpr char kOddFolder[] = "odd 'dir' \"x\" $HOME `y` \\ & <z> \xC3\xA9";
constexpr char kSources[] = TEST_SOURCE_DIR "/tools/cmhost/extensions";
constexpr char kHost[] = TEST_SOURCE_DIR "/tests/desktop/bindings/extension_host.py";
constexpr char const* kBindings[] = {"nautilus", "nemo", "caja", "thunarx"};

std::vector<std::string> SplitLines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// A command line as GLib splits it (Nemo and Thunar run their commands that way).
std::vector<std::string> Split(std::string const& command)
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

// The command and the element names of the Thunar action with the unique-id, read with GLib's
// markup parser; "(not well-formed)" when the text is not.
struct ThunarAction {
    std::string command;
    std::vector<std::string> elements;
};

ThunarAction ReadThunarAction(std::string const& xml, std::string const& uniqueID)
{
    struct State {
        std::string element, command, id, wanted;
        std::vector<std::string> elements;
        ThunarAction found;
    } state;
    state.wanted = uniqueID;
    GMarkupParser parser{};
    parser.start_element = [](GMarkupParseContext*, gchar const* name, gchar const**, gchar const**, gpointer data,
                              GError**) {
        auto* s = static_cast<State*>(data);
        s->element = name;
        s->elements.push_back(name);
    };
    parser.end_element = [](GMarkupParseContext*, gchar const* name, gpointer data, GError**) {
        auto* s = static_cast<State*>(data);
        if (g_strcmp0(name, "action") == 0) {
            if (s->id == s->wanted)
                s->found = ThunarAction{s->command, s->elements};
            s->id.clear();
            s->command.clear();
            s->elements.clear();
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
    return parsed ? state.found : ThunarAction{"(not well-formed)", {}};
}

std::string ReadFile(std::string const& path)
{
    gchar* content = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &content, &length, nullptr))
        return "(missing)";
    std::string text(content, length);
    g_free(content);
    return text;
}

// Every folder and file below root with its mode and content, for comparing an account before
// and after.
std::map<std::string, std::string> Snapshot(std::string const& root)
{
    std::map<std::string, std::string> items;
    for (auto const& entry : fs::recursive_directory_iterator(root)) {
        struct stat info;
        lstat(entry.path().c_str(), &info);
        std::string const relative = entry.path().string().substr(root.size());
        items[relative] = std::to_string(info.st_mode) + (entry.is_regular_file() ? ":" + ReadFile(entry.path()) : "");
    }
    return items;
}

class IntegrationTest : public DesktopTest {
protected:
    void SetUp() override
    {
        // This cmhost finds its platform library by its build path, so a copy runs anywhere.
        temp.MakeDir(kOddFolder);
        cmhost = temp / (std::string(kOddFolder) + "/cmhost");
        fs::copy_file(CMHOST_PATH, cmhost);
        // Its texts bundle where an installed cmhost has it: share/delvetree beside bin.
        fs::create_directories(temp / "share/delvetree");
        fs::copy(std::string(TEST_BUILD_DIR) + "/share/delvetree/cmhost.bundle", temp / "share/delvetree/cmhost.bundle",
                 fs::copy_options::recursive);
        temp.MakeDir("home");
        temp.MakeDir("no-bindings");
        // The system's configuration: Thunar's own actions, with their document type.
        temp.MakeDir("xdg/Thunar");
        temp.WriteFile("xdg/Thunar/uca.xml", kSystemActions);
    }

    // The environment of cmhost integrate: with or without the file managers' bindings.
    std::map<std::string, std::string> IntegrateEnvironment(bool bindings) const
    {
        std::map<std::string, std::string> changes{{"XDG_CONFIG_DIRS", temp / "xdg"}};
        if (!bindings)
            changes["CMHOST_BINDING_DIRS"] = temp / "no-bindings";
        return Environment(changes);
    }

    std::string Integrate(std::vector<std::string> options = {}, int* status = nullptr, bool bindings = true)
    {
        std::vector<std::string> arguments{cmhost, "integrate"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        BackgroundProcess process;
        EXPECT_TRUE(process.Start(arguments, IntegrateEnvironment(bindings), temp / "integrate.out",
                                  temp / "integrate.err"));
        int const exit = process.Wait(20000).value_or(-1);
        if (status != nullptr)
            *status = exit;
        else
            EXPECT_EQ(exit, 0) << temp.ReadFile("integrate.err");
        return temp.ReadFile("integrate.out");
    }

    std::string Data(std::string const& relative) const { return temp / ("home/.local/share/" + relative); }
    std::string Extensions(std::string const& binding) const { return Data(binding + "-python/extensions"); }
    std::string NautilusScript() const { return Data("nautilus/scripts/Delvetree"); }
    std::string NemoAction() const { return Data("nemo/actions/delvetree.nemo_action"); }
    std::string ThunarActions() const { return temp / "home/.config/Thunar/uca.xml"; }
    std::string DolphinServiceMenu() const { return Data("kio/servicemenus/delvetree.desktop"); }
    // Dolphin's entry with the real bindings: none when Delvetree's plug-in for Dolphin is
    // installed in the system's Qt plug-in folder, else the service menu.
    std::string DolphinInstalled() const
    {
        glob_t found{};
        bool const plugIn = glob("/usr/lib/*/qt5/plugins/kf5/kfileitemaction/delvetree.so", 0, nullptr, &found) == 0;
        globfree(&found);
        return plugIn ? "" : "installed " + DolphinServiceMenu() + "\n";
    }

    // Lines the extension host prints, nothing when it failed.
    std::vector<std::string> Host(std::vector<std::string> arguments,
                                  std::map<std::string, std::string> changes = {}) const
    {
        arguments.insert(arguments.begin(), {ExtensionPython(), kHost});
        changes["PYTHONDONTWRITEBYTECODE"] = "1";
        changes["PYTHONIOENCODING"] = "utf-8";
        std::optional<std::string> out = RunToEnd(arguments, Environment(changes), 30000);
        return SplitLines(out.value_or("(failed)"));
    }

    static constexpr char kSystemActions[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE actions [\n  <!ELEMENT actions (action)+>\n  <!-- an <action> -->\n"
        "  <!ATTLIST name xml:lang CDATA #IMPLIED>\n]>\n"
        "<actions>\n  <action>\n    <icon>utilities-terminal</icon>\n    <patterns>*</patterns>\n"
        "    <name>Open Terminal Here</name>\n    <unique-id>1-system</unique-id>\n"
        "    <command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "    <directories/>\n  </action>\n</actions>\n";

    std::string cmhost;
};

TEST_F(IntegrationTest, ExtensionSourcesAreWhatTheyClaimToBe)
{
    ASSERT_EQ(ExtensionPythonProblem(), "");
    std::vector<std::string> python;
    for (auto const& entry : fs::directory_iterator(kSources)) {
        if (entry.path().extension() == ".py")
            python.push_back(entry.path());
    }
    ASSERT_EQ(python.size(), 5u);
    std::vector<std::string> compile{ExtensionPython(), "-m", "py_compile"};
    compile.insert(compile.end(), python.begin(), python.end());
    EXPECT_TRUE(RunToEnd(compile, Environment({{"PYTHONPYCACHEPREFIX", temp / "pycache"}})).has_value());
    EXPECT_TRUE(RunToEnd({"sh", "-n", std::string(kSources) + "/nautilus-script"}).has_value());

    GKeyFile* keys = g_key_file_new();
    for (char const* entry : {"/delvetree.nemo_action", "/delvetree.desktop"})
        EXPECT_TRUE(g_key_file_load_from_file(keys, (kSources + std::string(entry)).c_str(), G_KEY_FILE_NONE, nullptr))
            << entry;
    g_key_file_free(keys);
    EXPECT_EQ(ReadThunarAction("<actions>" + ReadFile(std::string(kSources) + "/thunar-action.xml") + "</actions>",
                               "delvetree-cmhost")
                  .command,
              "'@CMHOST@' popup -- %f");
}

// With the bindings: each file manager's extension and the shared module, in the binding's
// per-user folder, compiling with this cmhost's odd path written in; nothing else.
TEST_F(IntegrationTest, ExtensionsGoIntoEachBindingsFolder)
{
    ASSERT_EQ(ExtensionPythonProblem(), "");
    std::string expected;
    for (char const* binding : kBindings)
        expected += "installed " + Extensions(binding) + "/delvetree.py\ninstalled " + Extensions(binding) +
                    "/delvetree_menu.py\n";
    expected += DolphinInstalled();
    EXPECT_EQ(Integrate(), expected);
    EXPECT_FALSE(fs::exists(NautilusScript()));
    EXPECT_FALSE(fs::exists(NemoAction()));
    EXPECT_FALSE(fs::exists(ThunarActions()));
    for (char const* binding : kBindings) {
        SCOPED_TRACE(binding);
        std::string const extension = Extensions(binding) + "/delvetree.py";
        EXPECT_TRUE(
            RunToEnd({ExtensionPython(), "-m", "py_compile", extension, Extensions(binding) + "/delvetree_menu.py"},
                     Environment({{"PYTHONPYCACHEPREFIX", temp / "pycache"}}))
                .has_value());
        // The path, read back by Python, is this cmhost's.
        std::optional<std::string> path = RunToEnd(
            {ExtensionPython(), "-c",
             "import ast, os, sys\n"
             "for node in ast.parse(open(sys.argv[1], encoding='utf-8').read()).body:\n"
             "    if isinstance(node, ast.Assign) and node.targets[0].id == 'CMHOST':\n"
             "        sys.stdout.buffer.write(os.fsencode(os.fsdecode(ast.literal_eval(node.value.args[0]))))\n",
             extension});
        EXPECT_EQ(path.value_or("(failed)"), cmhost);
    }
    // Installing again changes nothing.
    std::map<std::string, std::string> const installed = Snapshot(temp / "home");
    std::string unchanged = expected;
    for (size_t at = unchanged.find("installed"); at != std::string::npos; at = unchanged.find("installed", at))
        unchanged.replace(at, 9, "unchanged");
    EXPECT_EQ(Integrate(), unchanged);
    EXPECT_EQ(Snapshot(temp / "home"), installed);
}

// Without the bindings: an action running the popup menu on one folder, for Nautilus (a
// script), Nemo and Thunar; Thunar's starts from the system's actions, which it keeps showing.
TEST_F(IntegrationTest, WithoutBindingsActionsRunThePopupOnOneFolder)
{
    EXPECT_EQ(Integrate({}, nullptr, false), "installed " + NautilusScript() + "\ninstalled " + NemoAction() +
                                                 "\ninstalled " + ThunarActions() + "\ninstalled " +
                                                 DolphinServiceMenu() + "\n");

    GKeyFile* keys = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(keys, NemoAction().c_str(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(keys, "Nemo Action", "Exec", nullptr);
    gchar* selection = g_key_file_get_string(keys, "Nemo Action", "Selection", nullptr);
    gchar* extensions = g_key_file_get_string(keys, "Nemo Action", "Extensions", nullptr);
    EXPECT_EQ(Split(exec != nullptr ? exec : ""), (std::vector<std::string>{cmhost, "popup", "--", "%F"}));
    EXPECT_STREQ(selection, "s");
    EXPECT_STREQ(extensions, "dir;");
    g_free(exec);
    g_free(selection);
    g_free(extensions);
    g_key_file_free(keys);

    // Dolphin's service menu: folders only, one at a time, on local files; executable, or KIO
    // would not show it from the user's folder.
    keys = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(keys, DolphinServiceMenu().c_str(), G_KEY_FILE_NONE, nullptr));
    exec = g_key_file_get_string(keys, "Desktop Action delvetree", "Exec", nullptr);
    EXPECT_EQ(Split(exec != nullptr ? exec : ""), (std::vector<std::string>{cmhost, "popup", "--", "%f"}));
    g_free(exec);
    for (auto const& [key, value] : std::map<std::string, std::string>{{"MimeType", "inode/directory;"},
                                                                        {"X-KDE-RequiredNumberOfUrls", "1"},
                                                                        {"X-KDE-Protocols", "file"},
                                                                        {"Actions", "delvetree"}}) {
        gchar* read = g_key_file_get_string(keys, "Desktop Entry", key.c_str(), nullptr);
        EXPECT_STREQ(read, value.c_str()) << key;
        g_free(read);
    }
    g_key_file_free(keys);
    struct stat serviceMenu;
    ASSERT_EQ(stat(DolphinServiceMenu().c_str(), &serviceMenu), 0);
    EXPECT_EQ(serviceMenu.st_mode & 0777, 0755u);

    std::string const actions = ReadFile(ThunarActions());
    ThunarAction const ours = ReadThunarAction(actions, "delvetree-cmhost");
    EXPECT_EQ(Split(ours.command), (std::vector<std::string>{cmhost, "popup", "--", "%f"}));
    EXPECT_NE(std::find(ours.elements.begin(), ours.elements.end(), "directories"), ours.elements.end());
    for (char const* kind : {"audio-files", "image-files", "other-files", "text-files", "video-files"})
        EXPECT_EQ(std::find(ours.elements.begin(), ours.elements.end(), kind), ours.elements.end()) << kind;
    EXPECT_EQ(actions.substr(0, std::string(kSystemActions).rfind("</actions>")),
              std::string(kSystemActions).substr(0, std::string(kSystemActions).rfind("</actions>")));

    // The script offers the menu for one folder only; with a file it does nothing. On a folder
    // without subfolders and without a display, it shows the terminal menu of the user's
    // plug-ins (Delvetree adds nothing there) and leaves at the end of its input.
    struct stat info;
    ASSERT_EQ(stat(NautilusScript().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    temp.WriteFile("a-file", "x");
    EXPECT_EQ(RunToEnd({NautilusScript(), temp / "a-file"}, Environment()).value_or("(failed)"), "");
    fs::create_directories(temp / "home/.local/share/Contextual Menu Items");
    fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin",
             temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin", fs::copy_options::recursive);
    std::optional<std::string> shown = RunToEnd({NautilusScript(), temp / "home"}, Environment());
    ASSERT_TRUE(shown.has_value());
    EXPECT_NE(shown->find("(nothing to choose)"), std::string::npos) << *shown;
}

// Installing and then removing leaves the account byte for byte as it was, with and without
// the bindings, on a fresh account and on one with its own entries and Thunar actions; so does
// installing, installing again from a cmhost at another path (which rewrites every entry) and
// removing: the folders made for the first entries still go.
TEST_F(IntegrationTest, InstallingAndRemovingLeavesTheAccountAsItWas)
{
    std::string const first = cmhost;
    temp.MakeDir("elsewhere");
    std::string const moved = temp / "elsewhere/cmhost";
    fs::copy_file(CMHOST_PATH, moved);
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
    for (bool const used : {false, true}) {
        for (bool const bindings : {true, false}) {
            SCOPED_TRACE(std::string(used ? "used account" : "fresh account") +
                         (bindings ? ", bindings" : ", no bindings"));
            fs::remove_all(temp / "home");
            temp.MakeDir("home");
            if (used) {
                temp.WriteFile("home/.config/Thunar/uca.xml", userActions);
                temp.WriteFile("home/.local/share/nautilus/scripts/My Script", "#!/bin/sh\n");
                temp.MakeDir("home/.local/share/nemo-python/extensions");
                temp.WriteFile("home/.local/share/nemo-python/extensions/mine.py", "pass\n");
            }
            std::map<std::string, std::string> const before = Snapshot(temp / "home");
            Integrate({}, nullptr, bindings);
            EXPECT_NE(Snapshot(temp / "home"), before);
            if (used && !bindings) {
                EXPECT_EQ(ReadFile(ThunarActions()).substr(0, userActions.size() - 11),
                          userActions.substr(0, userActions.size() - 11));
            }
            Integrate({"--remove"}, nullptr, bindings);
            EXPECT_EQ(Snapshot(temp / "home"), before);
            EXPECT_EQ(Integrate({"--remove"}, nullptr, bindings), "");

            Integrate({}, nullptr, bindings);
            cmhost = moved;
            EXPECT_NE(Integrate({}, nullptr, bindings).find("installed "), std::string::npos);
            Integrate({"--remove"}, nullptr, bindings);
            EXPECT_EQ(Snapshot(temp / "home"), before) << "installed again from elsewhere";
            cmhost = first;
        }
    }
}

// Installing with the bindings after installing without replaces the actions by the
// extensions; removing then leaves nothing.
TEST_F(IntegrationTest, ABindingInstalledLaterReplacesTheAction)
{
    std::map<std::string, std::string> const before = Snapshot(temp / "home");
    Integrate({}, nullptr, false);
    std::string const out = Integrate();
    EXPECT_NE(out.find("removed " + NemoAction() + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("removed " + ThunarActions() + "\n"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(NemoAction()));
    EXPECT_FALSE(fs::exists(ThunarActions()));
    EXPECT_TRUE(fs::exists(Extensions("nemo") + "/delvetree.py"));
    Integrate({"--remove"});
    EXPECT_EQ(Snapshot(temp / "home"), before);
}

// Delvetree's plug-in for Dolphin installed for every user after the service menu: the next
// integrate takes the service menu out, so that Dolphin shows one entry.
TEST_F(IntegrationTest, DolphinsPlugInReplacesTheServiceMenu)
{
    std::map<std::string, std::string> const before = Snapshot(temp / "home");
    Integrate({}, nullptr, false);
    ASSERT_TRUE(fs::exists(DolphinServiceMenu()));
    temp.WriteFile("libs/qt5/plugins/kf5/kfileitemaction/delvetree.so", "");
    std::map<std::string, std::string> environment = IntegrateEnvironment(false);
    environment["CMHOST_BINDING_DIRS"] = temp / "libs";
    std::optional<std::string> out = RunToEnd({cmhost, "integrate"}, environment);
    ASSERT_TRUE(out.has_value());
    EXPECT_NE(out->find("removed " + DolphinServiceMenu() + "\n"), std::string::npos) << *out;
    EXPECT_FALSE(fs::exists(DolphinServiceMenu()));
    EXPECT_TRUE(fs::exists(NemoAction()));
    Integrate({"--remove"}, nullptr, false);
    EXPECT_EQ(Snapshot(temp / "home"), before);
}

TEST_F(IntegrationTest, FilesItDidNotWriteAreLeftAlone)
{
    temp.MakeDir("home/.local/share/nemo-python/extensions");
    temp.WriteFile("home/.local/share/nemo-python/extensions/delvetree.py", "# mine\n");
    temp.MakeDir("home/.config/Thunar");
    temp.WriteFile("home/.config/Thunar/uca.xml", "<actions><action></actions>");
    int status = 0;
    Integrate({}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(Extensions("nemo") + "/delvetree.py"), "# mine\n");
    // The others are still installed; without the bindings the broken uca.xml stays too.
    EXPECT_TRUE(fs::exists(Extensions("caja") + "/delvetree.py"));
    Integrate({}, &status, false);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(ThunarActions()), "<actions><action></actions>");
    Integrate({"--remove"}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadFile(Extensions("nemo") + "/delvetree.py"), "# mine\n");
    EXPECT_FALSE(fs::exists(Extensions("caja") + "/delvetree.py"));
}

// Each extension with its file manager's own extension types, the Delvetree plug-in installed
// for the user and a file manager on the test's session bus.
class ExtensionTest : public IntegrationTest, public ::testing::WithParamInterface<char const*> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ExtensionPythonProblem(Namespace(), Version()), "");
        desktop = std::make_unique<DesktopSession>();
        std::string whyNot;
        if (withDisplay) {
            if (!desktop->Start(temp.Path(), whyNot))
                GTEST_SKIP() << whyNot;
        } else {
            ASSERT_TRUE(desktop->StartBus(temp.Path(), whyNot)) << whyNot;
        }
        ASSERT_TRUE(fileManager.Start(desktop->BusAddress()));
        IntegrationTest::SetUp();
        fs::create_directories(temp / "home/.local/share/Contextual Menu Items");
        fs::copy(std::string(TEST_BUILD_DIR) + "/Delvetree.plugin",
                 temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin", fs::copy_options::recursive);
        for (char const* folder : {"Projects/beta", "Projects/Alpha/Docs", "Projects/Alpha/Src/lib/old"})
            temp.MakeDir(folder);
        Integrate();
        std::optional<std::string> menu = RunToEnd({cmhost, "menu", temp / "Projects"}, Environment());
        ASSERT_TRUE(menu.has_value());
        title = menu->substr(0, menu->find(" >"));
    }

    std::string Namespace() const
    {
        std::string const binding = GetParam();
        return binding == "nautilus" ? "Nautilus" : binding == "nemo" ? "Nemo" : binding == "caja" ? "Caja" : "Thunarx";
    }
    std::string Version() const
    {
        std::string const binding = GetParam();
        return binding == "nautilus" ? "4.0" : binding == "nemo" ? "3.0" : binding == "caja" ? "2.0" : "3.0";
    }
    bool IsNautilus() const { return std::string(GetParam()) == "nautilus"; }

    // The host in a mode for the selection of paths (the titles after the first path, for
    // activate and started).
    std::vector<std::string> Run(char const* mode, std::vector<std::string> const& paths,
                                 std::map<std::string, std::string> changes = {}, std::string folders = "") const
    {
        std::vector<std::string> arguments{GetParam(), folders.empty() ? Extensions(GetParam()) : folders, mode,
                                           "files"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        return Host(arguments, changes);
    }
    std::vector<std::string> Items(std::vector<std::string> const& paths, std::string folders = "") const
    {
        return Run("menu", paths, {}, folders);
    }

    // A submenu line and an entry line as the host prints them: folder icons where the toolkit
    // shows icons.
    std::string Submenu(std::string const& label) const { return label + Icon() + " >"; }
    std::string Entry(std::string const& label) const { return label + Icon(); }
    std::string Icon() const { return IsNautilus() ? "" : " <folder>"; }
    // How a divider shows: Nemo's separator item, a greyed dash where the binding has none,
    // nothing in Thunar, which would let the keyboard stop on any item.
    std::string Divider() const
    {
        std::string const binding = GetParam();
        return binding == "nemo" ? " (separator)" : binding == "thunarx" ? "" : "\xE2\x80\x94 (insensitive)";
    }
    // The lines of a menu with the dividers as this binding shows them: "-" marks a divider.
    std::vector<std::string> WithDividers(std::vector<std::string> const& lines) const
    {
        std::vector<std::string> shown;
        for (std::string const& line : lines) {
            size_t const indent = line.find_first_not_of(' ');
            if (line.substr(indent) != "-")
                shown.push_back(line);
            else if (!Divider().empty())
                shown.push_back(line.substr(0, indent) + Divider());
        }
        return shown;
    }

    // The titles as a JSON list, as the host takes them and Python writes them.
    static std::string Titles(std::vector<std::string> const& titles)
    {
        std::string json = "[";
        for (std::string const& title : titles)
            json += std::string(json.size() > 1 ? ", " : "") + JSONString(title);
        return json + "]";
    }
    static std::string JSONString(std::string const& text)
    {
        std::string out = "\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += char(c);
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += char(c);
            }
        }
        return out + "\"";
    }

    StandInFileManager fileManager;
    std::string title;
    // An X server as well as the session bus: for what cmhost shows on the desktop.
    bool withDisplay = false;
};

TEST_P(ExtensionTest, BuildsTheMenuForOneSelectedFolderOnly)
{
    std::vector<std::string> const expected = WithDividers({
        Submenu(title),
        "  " + Submenu("Alpha"),
        "    " + Entry("Open \xE2\x80\x9C" "Alpha\xE2\x80\x9D"),
        "    -",
        "    " + Entry("Docs"),
        "    " + Submenu("Src"),
        "      " + Entry("Open \xE2\x80\x9C" "Src\xE2\x80\x9D"),
        "      -",
        "      " + Entry("lib"),
        "  " + Entry("beta"),
    });
    EXPECT_EQ(Items({temp / "Projects"}), expected);
    EXPECT_EQ(Run("names", {temp / "Projects"}), std::vector<std::string>{"unique"});
    temp.WriteFile("Projects/notes", "x");
    EXPECT_EQ(Items({temp / "Projects/notes"}), std::vector<std::string>{});
    EXPECT_EQ(Items({temp / "Projects/Alpha", temp / "Projects/beta"}), std::vector<std::string>{});
    EXPECT_EQ(Items({temp / "Projects/Alpha", temp / "Projects/notes"}), std::vector<std::string>{});
}

// The menu is built, then the tree changes (a new first folder renumbers every entry after
// it), then an entry is chosen: the folder it showed is what the file manager is asked for.
TEST_P(ExtensionTest, ChoosingAnEntryAfterTheTreeChangedOpensTheFolderItShowed)
{
    EXPECT_EQ(Run("activate", {temp / "Projects", title, "Alpha", "Docs"},
                  {{"HOST_MAKE_BEFORE_ACTIVATING", temp / "Projects/Alpha/Aaa"}}),
              std::vector<std::string>{"0"});
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000),
              std::vector<std::string>{FileURI(RealPath("Projects/Alpha/Docs"))});

    // A change elsewhere leaves the entry as it was; an entry whose folder went away opens
    // nothing: cmhost says so and fails.
    EXPECT_EQ(Run("activate", {temp / "Projects", title, "Alpha", "Src", "lib"},
                  {{"HOST_REMOVE_BEFORE_ACTIVATING", temp / "Projects/Alpha/Src/lib/old"}}),
              std::vector<std::string>{"0"});
    EXPECT_EQ(Run("activate", {temp / "Projects", title, "Alpha", "Src", "lib"},
                  {{"HOST_REMOVE_BEFORE_ACTIVATING", temp / "Projects/Alpha/Src/lib"}}),
              std::vector<std::string>{"1"});
    EXPECT_EQ(fileManager.WaitForFolders(3, 500).size(), 2u);
}

// A folder of 120 subfolders, the first of them holding 60: no submenu handed to the file
// manager holds more than 25 of its items; the last entry, "More…", shows the rest in cmhost's
// popup menu.
TEST_P(ExtensionTest, SubmenusHoldAScreenfulAndTheRestIsOneEntryAway)
{
    MakeWideTree(temp, "Wide");
    std::vector<std::string> const lines = Items({temp / "Wide"});
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(Run("names", {temp / "Wide"}), std::vector<std::string>{"unique"});
    // Items per submenu, by the indentation of their lines.
    std::map<std::string, size_t> counts;
    std::vector<std::string> parents;
    for (std::string const& line : lines) {
        size_t const depth = line.find_first_not_of(' ') / 2;
        parents.resize(depth + 1);
        parents[depth] = line;
        std::string parent;
        for (size_t level = 0; level < depth; ++level)
            parent += parents[level] + "/";
        ++counts[parent];
    }
    size_t const most = std::max_element(counts.begin(), counts.end(), [](auto const& a, auto const& b) {
                            return a.second < b.second;
                        })->second;
    EXPECT_EQ(most, 26u);
    EXPECT_LT(lines.size(), 100u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  More\xE2\x80\xA6"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "    More\xE2\x80\xA6"), 1);
    EXPECT_EQ(Run("started", {temp / "Wide", title, "More\xE2\x80\xA6"}),
              std::vector<std::string>{
                  "[" + Titles({cmhost, "popup", "--title", title, "--from", "25", "--", temp / "Wide"}) + "]"});
    EXPECT_EQ(Run("started", {temp / "Wide", title, "w001", "More\xE2\x80\xA6"}),
              std::vector<std::string>{"[" +
                                       Titles({cmhost, "popup", "--title", title, "--title", "w001", "--from", "25",
                                               "--", temp / "Wide"}) +
                                       "]"});
}

// The file manager in German and in Hebrew: the plug-in's texts come with the menu, and the
// extension's own ("More…", a textual divider) from "cmhost texts", read from the main loop on
// the first menu and used once it answered (the host asks again after the reads).
TEST_P(ExtensionTest, TheMenuIsInTheUsersLanguage)
{
    MakeNumberedFolders(temp, "Many/f", 30, 2);
    temp.MakeDir("Many/f01/inner");
    struct Language {
        char const* lang;
        std::string title, open, more;
    };
    Language const languages[] = {
        {"de_DE.UTF-8", "Unterordner \xC3\xB6" "ffnen", "\xE2\x80\x9E" "f01\xE2\x80\x9C \xC3\xB6" "ffnen",
         "Weitere \xE2\x80\xA6"},
        {"he_IL.UTF-8", "\xD7\xA4\xD7\xAA\xD7\x99\xD7\x97\xD7\xAA \xD7\xAA\xD7\xAA\xD6\xBE\xD7\xAA\xD7\x99\xD7\xA7\xD7\x99\xD7\x99\xD7\x94",
         "\xD7\xA4\xD7\xAA\xD7\x99\xD7\x97\xD7\xAA \xE2\x80\x9E" "f01\xE2\x80\x9D", "\xD7\xA2\xD7\x95\xD7\x93\xE2\x80\xA6"},
    };
    for (Language const& language : languages) {
        SCOPED_TRACE(language.lang);
        std::vector<std::string> const lines = Run("menu", {temp / "Many"}, {{"LANG", language.lang}});
        // The divider is a mark, the same in every language.
        std::vector<std::string> const first = WithDividers(
            {Submenu(language.title), "  " + Submenu("f01"), "    " + Entry(language.open), "    -", "    " + Entry("inner")});
        ASSERT_GT(lines.size(), first.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(first.size())), first);
        EXPECT_EQ(lines.back(), "  " + language.more);
        // The top submenu's entries before "More…": where the popup goes on.
        size_t shown = 0;
        for (std::string const& line : lines)
            shown += line.rfind("  ", 0) == 0 && line[2] != ' ' ? 1 : 0;
        EXPECT_EQ(Run("started", {temp / "Many", language.title, language.more}, {{"LANG", language.lang}}),
                  std::vector<std::string>{"[" + Titles({cmhost, "popup", "--title", language.title, "--from",
                                                         std::to_string(shown - 1), "--", temp / "Many"}) +
                                           "]"});
    }
}

// On a display, a submenu holds what a page of the file manager's menus shows on the screen
// (1024x768 here), with "More…" on it: fewer rows at scale 2 and in Nautilus's taller rows.
TEST_P(ExtensionTest, SubmenusFitTheScreenThatShowsThem)
{
    DesktopSession screen;
    std::string whyNot;
    temp.MakeDir("screen");
    if (!screen.Start(temp / "screen", whyNot))
        GTEST_SKIP() << whyNot;
    MakeNumberedFolders(temp, "Wide/w", 120);
    struct Case {
        char const* scale;
        size_t items;
    } const cases[] = {
        {"1", IsNautilus() ? 20u : 27u},
        {"2", IsNautilus() ? 8u : 12u},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale);
        std::vector<std::string> const lines =
            Run("menu", {temp / "Wide"},
                {{"HOST_TOOLKIT", "1"}, {"DISPLAY", screen.Environment().at("DISPLAY")}, {"GDK_SCALE", c.scale}});
        // The lines of the top submenu: its entries, then "More…".
        size_t shown = 0;
        for (std::string const& line : lines)
            shown += line.rfind("  ", 0) == 0 && line[2] != ' ' ? 1 : 0;
        EXPECT_EQ(shown, c.items + 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "  More\xE2\x80\xA6"), 1);
    }
}

// One menu hands the file manager a bounded number of items, whatever the tree (thirteen here,
// "More…" and dividers included): level by level, so that the upper levels are whole; past the
// bound a submenu holds only "More…".
TEST_P(ExtensionTest, OneMenuHandsOverABoundedNumberOfItems)
{
    temp.MakeDir("Projects/Gamma/Inner/deep");
    EXPECT_EQ(Run("menu", {temp / "Projects"}, {{"HOST_ITEMS_PER_MENU", "13"}}), WithDividers({
                  Submenu(title),
                  "  " + Submenu("Alpha"),
                  "    " + Entry("Open \xE2\x80\x9C" "Alpha\xE2\x80\x9D"),
                  "    -",
                  "    " + Entry("Docs"),
                  "    " + Submenu("Src"),
                  "      More\xE2\x80\xA6",
                  "  " + Entry("beta"),
                  "  " + Submenu("Gamma"),
                  "    " + Entry("Open \xE2\x80\x9C" "Gamma\xE2\x80\x9D"),
                  "    -",
                  "    " + Submenu("Inner"),
                  "      More\xE2\x80\xA6",
              }));
}

// Two submenus with the same title in different places each hold their own entries, and
// choosing in the second opens the second's folder. Nautilus (GTK 4 names a menu's pages by
// their labels) gets labels that differ by invisible marks.
TEST_P(ExtensionTest, RepeatedTitlesKeepTheirOwnEntries)
{
    for (char const* folder : {"Two/A/Docs/x", "Two/A/Docs/x2", "Two/B/Docs/y", "Two/B/Docs/y2"})
        temp.MakeDir(folder);
    std::vector<std::string> const lines = Items({temp / "Two"});
    auto first = std::find(lines.begin(), lines.end(), "    " + Submenu("Docs"));
    ASSERT_NE(first, lines.end());
    auto second = std::find(first + 1, lines.end(), "    " + Submenu("Docs"));
    ASSERT_NE(second, lines.end());
    size_t const x2 = Divider().empty() ? 3 : 4;
    EXPECT_EQ(first[x2], "      " + Entry("x2"));
    EXPECT_EQ(second[x2], "      " + Entry("y2"));
    EXPECT_EQ(Run("names", {temp / "Two"}), std::vector<std::string>{IsNautilus() ? "unique" : "Docs"});
    EXPECT_EQ(Run("activate", {temp / "Two", title, "B", "Docs", "y"}), std::vector<std::string>{"0"});
    EXPECT_EQ(fileManager.WaitForFolders(1, 20000), std::vector<std::string>{FileURI(RealPath("Two/B/Docs/y"))});
}

// A per-user and a system-wide copy of the extension in one file manager: only the first
// loaded adds its entries.
TEST_P(ExtensionTest, TwoCopiesOfTheExtensionShowOneEntry)
{
    fs::create_directories(temp / "system");
    for (char const* file : {"delvetree.py", "delvetree_menu.py"})
        fs::copy_file(Extensions(GetParam()) + "/" + file, temp / ("system/" + std::string(file)));
    std::vector<std::string> const lines = Items({temp / "Projects"}, Extensions(GetParam()) + ":" + temp / "system");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), Submenu(title)), 1);
}

// A stand-in for cmhost that logs each run (a line of its arguments) and its process ID, and
// then does what body says; the PIDs are ended when the test ends.
class StandInCmhostTest : public ExtensionTest {
protected:
    void TearDown() override
    {
        std::istringstream pids(temp.ReadFile("stand-in.pids"));
        for (pid_t pid; pids >> pid;)
            kill(pid, SIGKILL);
        ExtensionTest::TearDown();
    }

    static std::string Quoted(std::string const& word)
    {
        std::string quoted = "'";
        for (char c : word)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    // The stand-in's path; CMHOST in body is the real cmhost.
    std::string StandIn(std::string body) const
    {
        for (size_t at = body.find("CMHOST"); at != std::string::npos; at = body.find("CMHOST", at))
            body.replace(at, 6, Quoted(cmhost));
        // The extension's one "cmhost texts" goes to the real cmhost, out of the log: the
        // stand-in plays the menu reads.
        temp.WriteFile("stand-in", "#!/bin/sh\n[ \"$1\" = texts ] && exec " + Quoted(cmhost) + " texts\necho \"$*\" >> " +
                                       Quoted(temp / "stand-in.log") + "\necho $$ >> " + Quoted(temp / "stand-in.pids") +
                                       "\n" + body + "\n");
        fs::permissions(temp / "stand-in", fs::perms::owner_all);
        return temp / "stand-in";
    }

    // The host's steps on the selection of Projects with the stand-in; reads are given up after a
    // second.
    std::vector<std::string> Steps(std::string const& standIn, std::vector<std::string> steps,
                                   std::map<std::string, std::string> changes = {}) const
    {
        steps.insert(steps.begin(), temp / "Projects");
        changes.merge(Changes(standIn));
        return Run("steps", steps, changes);
    }
    std::map<std::string, std::string> Changes(std::string const& standIn) const
    {
        return {{"HOST_CMHOST", standIn}, {"HOST_RUN_LOG", temp / "stand-in.log"}, {"HOST_READ_LIMIT", "1"}};
    }

    bool IsThunar() const { return std::string(GetParam()) == "thunarx"; }

    // The lines of the blocks that the steps' output starts with "ask", one string each.
    static std::vector<std::string> Blocks(std::vector<std::string> const& lines)
    {
        std::vector<std::string> blocks;
        for (std::string const& line : lines) {
            if (line.rfind("  ", 0) == 0 && !blocks.empty())
                blocks.back() += line + "\n";
            else
                blocks.push_back(line + "\n");
        }
        return blocks;
    }
};

// The first call answers at once with an entry that is being read; once read, the file
// manager is told (where its binding can be) and the next call shows the menu without running
// cmhost again. A folder made or removed anywhere in the shown part of the menu is noticed and
// read once; the next call shows it.
TEST_P(StandInCmhostTest, TheMenuIsReadOncePerChangeOfTheTree)
{
    std::vector<std::string> const blocks =
        Blocks(Steps(StandIn("exec CMHOST \"$@\""),
                     {"ask", "settle", "ask", "ask", "same", "runs", "mkdir:" + temp / "Projects/Alpha/Src/lib2",
                      "notice", "ask", "runs", "rmdir:" + temp / "Projects/beta", "notice", "ask", "runs",
                      "children"}));
    std::string const updated = IsThunar() ? "" : "updated\n";
    // Thunar's first call may have its menu within the deadline.
    size_t const first = blocks.size() > 1 && blocks[1] == updated ? 2 : 1;
    // Per change: items-updated where the binding has it, the fresh menu, the runs.
    size_t const perChange = updated.empty() ? 2 : 3;
    ASSERT_EQ(blocks.size(), first + 4 + 2 * perChange + 1) << ::testing::PrintToString(blocks);
    if (!IsThunar()) {
        EXPECT_EQ(blocks[0], "ask\n  Reading\xE2\x80\xA6\n");
    }
    std::string const& menu = blocks[first];
    EXPECT_NE(menu.find("\n  " + Submenu(title) + "\n"), std::string::npos) << menu;
    EXPECT_NE(menu.find("\n      " + Entry("Docs") + "\n"), std::string::npos) << menu;
    EXPECT_EQ(blocks[first + 1], menu);
    // The file managers keep what they are handed: an unchanged menu is handed over again.
    EXPECT_EQ(blocks[first + 2], "same items\n");
    EXPECT_EQ(blocks[first + 3], "runs: 1\n");

    struct Change {
        std::string line;
        bool shown;
    } const changes[] = {
        {"        " + Entry("lib2"), true},
        {"    " + Entry("beta"), false},
    };
    for (size_t n = 0; n < std::size(changes); ++n) {
        SCOPED_TRACE(changes[n].line);
        size_t at = first + 4 + perChange * n;
        if (!updated.empty()) {
            EXPECT_EQ(blocks[at++], updated);
        }
        EXPECT_EQ(blocks[at].find("\n" + changes[n].line + "\n") != std::string::npos, changes[n].shown) << blocks[at];
        EXPECT_EQ(blocks[at + 1], "runs: " + std::to_string(n + 2) + "\n");
    }
    EXPECT_EQ(blocks.back(), "children: 0 running, 0 defunct\n");
}

// A change that leaves the menu as it was (a file written in a shown folder) is read once and
// tells the file manager nothing; the items handed over before are handed over again. The
// read that changed the menu told it: items-updated, and for Nautilus and Caja, which ask again
// only when the selection changes, an extension attribute set on the selected folder's file
// information.
TEST_P(StandInCmhostTest, AReadThatChangesNothingTellsNothing)
{
    std::vector<std::string> const blocks = Blocks(
        Steps(StandIn("exec CMHOST \"$@\""), {"ask", "settle", "ask", "write:" + temp / "Projects/Alpha/notes",
                                              "notice", "ask", "same", "runs", "attributes"}));
    ASSERT_GE(blocks.size(), 5u);
    EXPECT_EQ(blocks[blocks.size() - 4], blocks[blocks.size() - 5]);
    EXPECT_EQ(blocks[blocks.size() - 3], "same items\n");
    EXPECT_EQ(blocks[blocks.size() - 2], "runs: 2\n");
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), "updated\n"), IsThunar() ? 0 : 1);
    bool const asksAtSelection = IsNautilus() || std::string(GetParam()) == "caja";
    EXPECT_EQ(blocks.back(), asksAtSelection ? "attributes: 1\n" : "attributes: 0\n");
}

// Without file monitors to spare (the inotify watches used up), every call reads the menu
// again, still answering at once with what was read before.
TEST_P(StandInCmhostTest, WithoutMonitorsEachCallReadsAgain)
{
    std::vector<std::string> const blocks =
        Blocks(Steps(StandIn("exec CMHOST \"$@\""),
                     {"ask", "settle", "mkdir:" + temp / "Projects/Alpha/Made", "ask", "settle", "ask", "settle", "runs"},
                     {{"HOST_WATCHES", "0"}}));
    std::string const made = "\n      " + Entry("Made") + "\n";
    ASSERT_GE(blocks.size(), 4u);
    // The call after the change has the menu read before it; Thunar's may have the new one
    // within its deadline.
    if (!IsThunar()) {
        EXPECT_EQ(blocks[blocks.size() - 4].find(made), std::string::npos) << blocks[blocks.size() - 4];
    }
    EXPECT_NE(blocks[blocks.size() - 2].find(made), std::string::npos) << blocks[blocks.size() - 2];
    EXPECT_EQ(blocks.back(), "runs: 3\n");
}

// A cmhost that never ends (as one stuck on a mount that does not answer) holds up no call:
// the call answers while it runs, with an entry that offers the popup menu; the read is given
// up, the child killed and reaped. One that closes its output and stays is not waited for.
TEST_P(StandInCmhostTest, AChildThatDoesNotEndHoldsUpNothing)
{
    std::string const hangs = StandIn("exec sleep 600 2>/dev/null");
    std::vector<std::string> const hanging = Steps(hangs, {"ask", "children", "settle", "ended", "runs"});
    EXPECT_EQ(hanging, (std::vector<std::string>{"ask", "  Reading\xE2\x80\xA6", "children: 1 running, 0 defunct",
                                                 "children: 0 running, 0 defunct", "runs: 1"}));
    EXPECT_EQ(Run("started", {temp / "Projects", "Reading\xE2\x80\xA6"}, Changes(hangs)),
              std::vector<std::string>{"[" + Titles({hangs, "popup", "--", temp / "Projects"}) + "]"});

    fs::remove(temp / "stand-in.log");
    std::vector<std::string> const lingering = Blocks(
        Steps(StandIn("CMHOST \"$@\"; exec sleep 600 >/dev/null 2>&1"), {"ask", "settle", "ask", "children"}));
    ASSERT_GE(lingering.size(), 3u);
    EXPECT_NE(lingering[lingering.size() - 2].find(Submenu(title)), std::string::npos) << lingering[2];
    EXPECT_EQ(lingering.back(), "children: 1 running, 0 defunct\n");
}

// What an entry starts (cmhost choose, or the popup behind "More…") is reaped when it ends.
TEST_P(StandInCmhostTest, WhatAnEntryStartsLeavesNoDefunctChild)
{
    MakeNumberedFolders(temp, "Projects/w", 60);
    std::vector<std::string> const lines =
        Steps(StandIn("exec CMHOST \"$@\""),
              {"ask", "settle", "ask", "activate:" + title + "/More\xE2\x80\xA6", "activate:" + title + "/beta",
               "ended"});
    EXPECT_EQ(lines.back(), "children: 0 running, 0 defunct");
    std::string const log = temp.ReadFile("stand-in.log");
    EXPECT_NE(log.find("popup --title " + title + " --from "), std::string::npos) << log;
    EXPECT_NE(log.find("choose --title " + title + " --title beta "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(FileManagers, StandInCmhostTest, ::testing::ValuesIn(kBindings),
                         [](auto const& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(FileManagers, ExtensionTest, ::testing::ValuesIn(kBindings),
                         [](auto const& info) { return std::string(info.param); });

class ExtensionOnADisplayTest : public ExtensionTest {
protected:
    ExtensionOnADisplayTest() { withDisplay = true; }
};

// An entry chosen in the file manager after its folder went away: cmhost says so in an alert
// in the user's language, its titles set apart from the text around them.
TEST_P(ExtensionOnADisplayTest, AnEntryThatIsGoneIsSaidInTheUsersLanguage)
{
    struct Case {
        char const* lang;
        char const* before;
        char const* after;
    };
    Case const cases[] = {
        {"de_DE.UTF-8", "\xE2\x80\x9E", "\xE2\x80\x9C ist nicht mehr im Men\xC3\xBC."},
        {"he_IL.UTF-8", "\xE2\x80\x9E",
         "\xE2\x80\x9D \xD7\x9B\xD7\x91\xD7\xA8 \xD7\x90\xD7\x99\xD7\xA0\xD7\x95 \xD7\x91\xD7\xAA\xD7\xA4\xD7\xA8\xD7\x99\xD7\x98."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lang);
        temp.MakeDir("Projects/Alpha/Docs");
        std::optional<std::string> menu =
            RunToEnd({cmhost, "menu", temp / "Projects"}, Environment({{"LANG", c.lang}}));
        ASSERT_TRUE(menu.has_value());
        std::string const localTitle = menu->substr(0, menu->find(" >"));
        std::remove((temp / "alerts").c_str());
        EXPECT_EQ(Run("activate", {temp / "Projects", localTitle, "Alpha", "Docs"},
                      {{"LANG", c.lang},
                       {"HOST_REMOVE_BEFORE_ACTIVATING", temp / "Projects/Alpha/Docs"},
                       {"PLATFORM_ALERT_ANSWERS", "1"},
                       {"PLATFORM_ALERT_LOG", temp / "alerts"}}),
                  std::vector<std::string>{"1"});
        std::string const isolated = "\xE2\x81\xA8" + localTitle + "\xE2\x81\xA9 > \xE2\x81\xA8" "Alpha\xE2\x81\xA9 > "
                                     "\xE2\x81\xA8" "Docs\xE2\x81\xA9";
        std::string const alerts = temp.ReadFile("alerts");
        EXPECT_NE(alerts.find("\"message\": \"" + std::string(c.before) + isolated + c.after + "\""), std::string::npos)
            << alerts;
    }
}

INSTANTIATE_TEST_SUITE_P(FileManagers, ExtensionOnADisplayTest, ::testing::Values("nemo"),
                         [](auto const& info) { return std::string(info.param); });

} // namespace
