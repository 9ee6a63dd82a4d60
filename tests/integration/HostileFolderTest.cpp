// The Delvetree plug-in in the real host on a folder built to hurt it: thousands of entries,
// names at the length limit, names that are not UTF-8 or carry control, escape and
// bidirectional characters, names that collide after normalisation or case folding, link
// loops, links out of the tree, unreadable folders, broken and hiding sidecars and a junk
// ".hidden" file; and on a tree that changes while the menu is built. cmhost must exit 0,
// print well-formed output with no control character in it, and list what the plug-in's
// rules say: invisible and dot-named items skipped at every level, links to folders listed
// under the link's name, links to files and broken links skipped, the third level plain, and
// names sorted without regard to case.
#include "tests/integration/CmhostTestSupport.h"
#include "tests/integration/JsonValue.h"
#include "tests/support/OrdinaryUser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

// One entry the menu must show. A folder with subfolders is a submenu whose first entry opens
// it, then a divider, then its subfolders; the submenu's title and its open entry both come
// from the folder's display name.
struct Want {
    std::function<bool(std::string const&)> matches;
    std::string describe;
    std::string opens;              // the folder that choosing it opens, relative to the temp folder
    std::vector<Want> subfolders;   // listed below it (empty for a plain entry)
};

Want Exactly(std::string const& title, std::string const& opens, std::vector<Want> subfolders = {})
{
    return {[title](std::string const& t) { return t == title; }, title, opens, std::move(subfolders)};
}

Want OneOf(std::set<std::string> titles, std::string const& describe)
{
    return {[titles](std::string const& t) { return titles.count(t) > 0; }, describe, std::string(), {}};
}

Want Matching(std::function<bool(std::string const&)> matches, std::string const& describe,
              std::string const& opens)
{
    return {std::move(matches), describe, opens, {}};
}

// A command as the menu printed it: its ID and the entry it was meant to be.
struct Command {
    long id;
    Want const* want;
};

class HostileFolderTest : public CmhostTest {
public:
    static std::string OpenText(std::string const& name) { return OpenEntry(name); }
    static std::string TopTitle() { return MenuTitle(); }

protected:
    void TearDown() override
    {
        // Unreadable folders must be readable again for the temporary folder to go.
        for (std::string const& relative : mLocked)
            fs::permissions(temp / relative, fs::perms::owner_all);
    }

    void Lock(std::string const& relative)
    {
        fs::permissions(temp / relative, fs::perms::none);
        mLocked.push_back(relative);
    }

    ChildResult Menu(std::string const& folder, bool json) const
    {
        std::vector<std::string> arguments{"menu", "--plugins", BuildPlugInsFolder()};
        if (json)
            arguments.push_back("--json");
        arguments.push_back(temp / folder);
        return Cmhost(arguments);
    }

    ChildResult Choose(long id, std::string const& folder) const
    {
        return Cmhost({"choose", "--dry-run", "--plugins", BuildPlugInsFolder(), std::to_string(id), temp / folder});
    }

    // Checks the menu of top against wants, then chooses its entries.
    void CheckMenuAndChoices(std::string const& top, std::vector<Want> const& wants) const;

    std::vector<std::string> mLocked;
};

std::string const kRLO = "\xE2\x80\xAE";     // U+202E right-to-left override
std::string const kRLM = "\xE2\x80\x8F";     // U+200F right-to-left mark
std::string const kCafeNFC = "a10-caf\xC3\xA9";
std::string const kCafeNFD = "a10-cafe\xCC\x81";

bool IsValidUTF8(std::string const& s)
{
    JsonValue ignored;
    std::string error;
    std::string quoted = "\"";
    for (char c : s)
        quoted += (c == '"' || c == '\\') ? std::string("\\") + c : (static_cast<unsigned char>(c) < 0x20 ? std::string(" ") : std::string(1, c));
    return ParseJson(quoted + "\"", ignored, error);
}

// What must never reach a terminal: control characters other than the line ends, C1 controls,
// the characters that reorder a line, and bytes that are not UTF-8.
std::string TerminalFault(std::string const& out)
{
    if (!IsValidUTF8(out))
        return "output is not UTF-8";
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char const c = static_cast<unsigned char>(out[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F)
            return "control byte " + std::to_string(c) + " at " + std::to_string(i);
        if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F)
            return "C1 control at " + std::to_string(i);
        if (c == 0xE2 && i + 2 < out.size()) {
            std::string const three = out.substr(i, 3);
            for (char const* bidi : {"\xE2\x80\x8E", "\xE2\x80\x8F", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAA",
                                     "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE", "\xE2\x81\xA6",
                                     "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"})
                if (three == bidi)
                    return "a line-reordering character at " + std::to_string(i);
        }
    }
    return std::string();
}

// The plug-in's one top-level submenu in cmhost's JSON, or null with a failure recorded.
JsonValue const* PlugInSubmenu(std::string const& out, JsonValue& document)
{
    std::string error;
    EXPECT_TRUE(ParseJson(out, document, error)) << error;
    JsonValue const* items = document.Member("items");
    if (!items || items->kind != JsonValue::kArray || items->items.size() != 1) {
        ADD_FAILURE() << "expected one top-level item";
        return nullptr;
    }
    JsonValue const& top = items->items[0];
    JsonValue const* plugin = top.Member("plugin");
    EXPECT_TRUE(plugin && plugin->text == "com.veldrin.delvetree");
    JsonValue const* submenu = top.Member("submenu");
    if (!submenu || submenu->kind != JsonValue::kArray) {
        ADD_FAILURE() << "the top item has no submenu";
        return nullptr;
    }
    return submenu;
}

long CommandOf(JsonValue const& item)
{
    JsonValue const* command = item.Member("command");
    return command && command->kind == JsonValue::kNumber ? long(command->number) : -1;
}

std::string TitleOf(JsonValue const& item)
{
    JsonValue const* title = item.Member("title");
    return title && title->kind == JsonValue::kString ? title->text : std::string("<no title>");
}

// Compares a printed submenu with the wanted entries, handing out command IDs in menu order as
// the plug-in does, and records each command.
void Compare(JsonValue const& list, std::vector<Want> const& wants, long& nextID, std::vector<Command>& commands,
             std::string const& where)
{
    ASSERT_EQ(list.items.size(), wants.size()) << "entries in " << where;
    for (size_t i = 0; i < wants.size(); ++i) {
        Want const& want = wants[i];
        JsonValue const& item = list.items[i];
        std::string const title = TitleOf(item);
        std::string const at = where + " > " + want.describe;
        EXPECT_TRUE(want.matches(title)) << "at " << at << ": got " << title;
        JsonValue const* submenu = item.Member("submenu");
        if (want.subfolders.empty()) {
            EXPECT_EQ(submenu, nullptr) << at << " should be a plain entry";
            EXPECT_EQ(CommandOf(item), nextID) << at;
            commands.push_back({nextID++, &want});
            continue;
        }
        ASSERT_NE(submenu, nullptr) << at << " should be a submenu";
        ASSERT_GE(submenu->items.size(), 2u) << at;
        EXPECT_EQ(TitleOf(submenu->items[0]), HostileFolderTest::OpenText(title)) << at;
        EXPECT_EQ(CommandOf(submenu->items[0]), nextID) << at;
        commands.push_back({nextID++, &want});
        EXPECT_EQ(TitleOf(submenu->items[1]), "-") << at;
        EXPECT_EQ(CommandOf(submenu->items[1]), 0) << at;
        JsonValue rest;
        rest.kind = JsonValue::kArray;
        rest.items.assign(submenu->items.begin() + 2, submenu->items.end());
        Compare(rest, want.subfolders, nextID, commands, at);
    }
}

// The text form agrees line by line with the JSON form: indentation by level, " [ID]" for a
// command, " >" for a submenu, "-" for a divider.
void CompareText(std::vector<std::string> const& lines, size_t& at, JsonValue const& list, int depth)
{
    for (JsonValue const& item : list.items) {
        ASSERT_LT(at, lines.size()) << "the text form ends early";
        std::string const& line = lines[at++];
        std::string const indent(size_t(2 * depth), ' ');
        ASSERT_EQ(line.compare(0, indent.size(), indent), 0) << line;
        ASSERT_NE(line.size() > indent.size() ? line[indent.size()] : ' ', ' ') << "over-indented: " << line;
        JsonValue const* submenu = item.Member("submenu");
        if (submenu) {
            EXPECT_EQ(line.substr(line.size() - 2), " >") << line;
            CompareText(lines, at, *submenu, depth + 1);
        } else if (CommandOf(item) == 0) {
            EXPECT_EQ(line, indent + "-");
        } else {
            std::string const suffix = " [" + std::to_string(CommandOf(item)) + "]";
            EXPECT_EQ(line.substr(line.size() - std::min(line.size(), suffix.size())), suffix) << line;
        }
    }
}

std::vector<std::string> SplitLines(std::string const& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the output does not end with a line end";
    return lines;
}

// Checks both printed forms of the menu of folder against wants; returns the commands.
std::vector<Command> CheckMenu(HostileFolderTest const& test, ChildResult const& json, ChildResult const& text,
                               std::vector<Want> const& wants)
{
    std::vector<Command> commands;
    EXPECT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_EQ(TerminalFault(text.out), "");
    EXPECT_EQ(TerminalFault(text.err), "");
    // JSON carries titles as they are (escaped only where JSON needs it); it is read by programs.
    EXPECT_EQ(json.out.find_first_of(std::string("\0\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0C\x0E\x0F"
                                                 "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C"
                                                 "\x1D\x1E\x1F\x7F", 30)),
              std::string::npos);
    JsonValue document;
    JsonValue const* submenu = PlugInSubmenu(json.out, document);
    if (!submenu)
        return commands;
    long nextID = 100;
    Compare(*submenu, wants, nextID, commands, "menu");

    std::vector<std::string> const lines = SplitLines(text.out);
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
        EXPECT_EQ(lines[0], HostileFolderTest::TopTitle() + " >");
        size_t at = 1;
        CompareText(lines, at, *submenu, 1);
        EXPECT_EQ(at, lines.size()) << "the text form has more lines than the JSON form";
    }
    (void)test;
    return commands;
}

TEST_F(HostileFolderTest, ListsWhatTheRulesSayAndPrintsItSafely)
{
    std::string const top = "Hostile";
    auto make = [&](std::string const& relative) { temp.MakeDir(top + "/" + relative); };

    // 10,000 entries in one folder: 200 folders among files.
    make("a01-many");
    for (int i = 0; i < 10000; ++i) {
        char name[16];
        bool const folder = i % 50 == 0;
        std::snprintf(name, sizeof name, folder ? "d%04d" : "f%04d", i);
        if (folder)
            fs::create_directory(temp / (top + "/a01-many/" + name));
        else
            std::ofstream(temp / (top + "/a01-many/" + name));
    }
    // Names of 255 bytes, in ASCII and in two-byte characters.
    std::string const longASCII = "a02-" + std::string(251, 'L');
    std::string longTwoByte = "a03-";
    for (int i = 0; i < 125; ++i)
        longTwoByte += "\xC3\xA9";
    longTwoByte += "x";
    ASSERT_EQ(longASCII.size(), 255u);
    ASSERT_EQ(longTwoByte.size(), 255u);
    make(longASCII);
    make(longTwoByte);
    // Names that are not UTF-8 or carry what a terminal would act on.
    std::string const notUTF8 = "a04-bad\xFF\xFE";
    std::string const newline = "a05-new\nline";
    std::string const tab = "a06-tab\there";
    std::string const escapes = "a07-esc\x1B[31mred\x1B]0;title\x07";
    std::string const bidi = "a08-rtl" + kRLO + "evil" + kRLM;
    std::string const c1 = "a09-csi\xC2\x9B" "31m";
    for (std::string const& name : {notUTF8, newline, tab, escapes, bidi, c1})
        make(name);
    // Names that collide after normalisation, and after case folding.
    make(kCafeNFC);
    make(kCafeNFD);
    make("a11-Case");
    make("a11-case");
    // Links: a loop, a link to itself, to a file, broken, to a folder outside the tree, to a
    // dot-named folder (the link's own name counts).
    temp.MakeDir("Outside/inner");
    temp.MakeDir("Outside/.secret");
    temp.WriteFile(top + "/a22-file", "x");
    fs::create_symlink(temp / (top + "/a12-loop2"), temp / (top + "/a12-loop1"));
    fs::create_symlink(temp / (top + "/a12-loop1"), temp / (top + "/a12-loop2"));
    fs::create_symlink(temp / (top + "/a13-self"), temp / (top + "/a13-self"));
    fs::create_symlink(temp / (top + "/a22-file"), temp / (top + "/a14-filelink"));
    fs::create_directory_symlink(temp / (top + "/nowhere"), temp / (top + "/a15-broken"));
    fs::create_directory_symlink(temp / "Outside", temp / (top + "/a16-outside"));
    fs::create_directory_symlink(temp / "Outside/.secret", temp / (top + "/a23-to-dot"));
    // Unreadable folders at each level, and invisible and dot-named ones at each level.
    make("a17-locked/x");
    make("a18-deep/.git/g");
    make("a18-deep/inv2");
    WriteInvisibleSidecar(top + "/a18-deep/inv2");
    make("a18-deep/locked2/y");
    make("a18-deep/mid/.dot3");
    make("a18-deep/mid/hid3");
    temp.WriteFile(top + "/a18-deep/mid/.hidden", "hid3\n");
    make("a18-deep/mid/locked3/z");
    make("a18-deep/mid/plain3/w");
    make(".git");
    // A malformed sidecar beside a folder, and one that makes a folder invisible.
    make("a19-badsidecar");
    temp.WriteFile(top + "/._a19-badsidecar", std::string("\x00\x05\x16\x07\x00\x02\x00\x00junk\xFF\xFF\xFF\xFF", 16));
    make("a20-invisible");
    WriteInvisibleSidecar(top + "/a20-invisible");
    // A ".hidden" file with junk around one real name.
    make("a21-hidden-by-list");
    static char const kJunk[] = "\xFF\xFE junk\n\0\0\0binary\n";
    temp.WriteFile(top + "/.hidden", std::string(kJunk, sizeof kJunk - 1) + std::string(5000, 'x') +
                                         "\n\r\na21-hidden-by-list\n../../etc\n\n");
    // cmhost runs as an ordinary user, for whom the locked folders cannot be listed.
    GiveTo(OrdinaryUser(), temp.Path());
    Lock(top + "/a17-locked");
    Lock(top + "/a18-deep/locked2");
    Lock(top + "/a18-deep/mid/locked3");

    std::vector<Want> many;
    for (int i = 0; i < 10000; i += 50) {
        char name[16];
        std::snprintf(name, sizeof name, "d%04d", i);
        many.push_back(Exactly(name, top + "/a01-many/" + name));
    }
    std::string const deep = top + "/a18-deep";
    std::vector<Want> const wants = {
        Exactly("a01-many", top + "/a01-many", many),
        Exactly(longASCII, top + "/" + longASCII),
        Exactly(longTwoByte, top + "/" + longTwoByte),
        Matching([](std::string const& t) { return t.rfind("a04-bad", 0) == 0 && t.size() > 7; }, "a04-bad (not UTF-8)",
                 top + "/" + notUTF8),
        Exactly(newline, top + "/" + newline),
        Exactly(tab, top + "/" + tab),
        Exactly(escapes, top + "/" + escapes),
        Exactly(bidi, top + "/" + bidi),
        Exactly(c1, top + "/" + c1),
        OneOf({kCafeNFC, kCafeNFD}, "a10-café"),
        OneOf({kCafeNFC, kCafeNFD}, "a10-café"),
        OneOf({"a11-Case", "a11-case"}, "a11-case"),
        OneOf({"a11-Case", "a11-case"}, "a11-case"),
        Exactly("a16-outside", "Outside", {Exactly("inner", "Outside/inner")}),
        Exactly("a17-locked", top + "/a17-locked"),
        Exactly("a18-deep", deep,
                {Exactly("locked2", deep + "/locked2"),
                 Exactly("mid", deep + "/mid",
                         {Exactly("locked3", deep + "/mid/locked3"), Exactly("plain3", deep + "/mid/plain3")})}),
        Exactly("a19-badsidecar", top + "/a19-badsidecar"),
        Exactly("a23-to-dot", "Outside/.secret"),
    };

    RunAsOrdinaryUser([&] { CheckMenuAndChoices(top, wants); });
}

void HostileFolderTest::CheckMenuAndChoices(std::string const& top, std::vector<Want> const& wants) const
{
    std::vector<Command> const commands = CheckMenu(*this, Menu(top, true), Menu(top, false), wants);
    ASSERT_FALSE(commands.empty());
    if (PieceHasFailed())
        return;

    // Choosing opens the folder each entry stands for; the colliding pairs open both of theirs.
    std::set<std::string> pairOpened, pairExpected = {RealPath(top + "/" + kCafeNFC), RealPath(top + "/" + kCafeNFD),
                                                     RealPath(top + "/a11-Case"), RealPath(top + "/a11-case")};
    for (Command const& command : commands) {
        // Of the thousands of plain folders, the first one stands for the rest.
        if (command.want->opens.rfind(top + "/a01-many/", 0) == 0 && command.id != 101)
            continue;
        SCOPED_TRACE(command.want->describe);
        ChildResult const chosen = Choose(command.id, top);
        EXPECT_EQ(chosen.exitStatus, 0) << chosen.err;
        EXPECT_EQ(TerminalFault(chosen.out), "");
        ASSERT_EQ(chosen.out.rfind("open ", 0), 0u) << chosen.out;
        std::string const opened = chosen.out.substr(5, chosen.out.size() - 6);
        if (command.want->opens.empty()) {
            pairOpened.insert(opened);
            continue;
        }
        std::string const real = RealPath(command.want->opens);
        bool const printable = TerminalFault(real).empty() && real.find('\n') == std::string::npos;
        if (printable)
            EXPECT_EQ(opened, real);
        else
            EXPECT_EQ(opened.substr(0, real.rfind('/')), real.substr(0, real.rfind('/')));
    }
    EXPECT_EQ(pairOpened, pairExpected);
}

// Folders renamed, removed and made again while cmhost builds the menu: every run still exits
// 0 with well-formed output. What it lists depends on the moment, so only the form is checked.
TEST_F(HostileFolderTest, FoldersChangingWhileTheMenuIsBuilt)
{
    std::string const top = "Churn";
    for (int i = 0; i < 200; ++i)
        temp.MakeDir(top + "/f" + std::to_string(i) + "/sub/deeper");

    std::atomic<bool> stop{false};
    std::thread churn([&] {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code ignored;
        for (unsigned round = 0; !stop && std::chrono::steady_clock::now() < deadline; ++round) {
            std::string const name = temp / (top + "/f" + std::to_string(round % 200));
            fs::rename(name, name + "-moved", ignored);
            fs::remove_all(name + "-moved", ignored);
            fs::create_directories(name + "/sub/deeper", ignored);
        }
    });
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        ChildResult const text = Menu(top, false);
        EXPECT_EQ(text.exitStatus, 0) << text.err;
        EXPECT_EQ(TerminalFault(text.out), "");
        ChildResult const json = Menu(top, true);
        EXPECT_EQ(json.exitStatus, 0) << json.err;
        JsonValue document;
        std::string error;
        EXPECT_TRUE(ParseJson(json.out, document, error)) << error << "\n" << json.out.substr(0, 200);
        ChildResult const chosen = Choose(100 + run, top);
        EXPECT_EQ(chosen.exitStatus, 0) << chosen.err;
        EXPECT_TRUE(chosen.out.empty() || (chosen.out.rfind("open ", 0) == 0 &&
                                           std::count(chosen.out.begin(), chosen.out.end(), '\n') == 1))
            << chosen.out;
    }
    stop = true;
    churn.join();
}

} // namespace
