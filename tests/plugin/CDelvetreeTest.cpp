// The subfolder menu on real folders: what is listed, in which order, with which IDs, and the
// open-documents event a chosen entry sends to the Finder.
#include "framework/system/CAEDesc.h"
#include "plugin/CDelvetree.h"
#include "framework/core/CString.h"
#include "tests/plugin/MenuTestSupport.h"
#include "tests/support/PathRef.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/RealPath.h"
#include "tests/support/TempDir.h"
#include "framework/resources/UResources.h"

#include <carbon/MacErrors.h>
#include <carbon/Processes.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr OSType kFinderType = 0x464E4452;    // 'FNDR'
constexpr OSType kFinderCreator = 0x4D414353; // 'MACS'

// The target is stored as text and need not exist, which lets a test make a broken link. A failed
// assertion leaves just this helper, and the calling test goes on.
void Link(std::string const& target, std::string const& link) { ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0); }

// Reads the Finder information, adds one flag and writes it back, so the folder's other flags and
// fields stay as they were.
void SetInvisible(std::string const& path)
{
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FolderInfo folderInfo;
    // The catalog record holds the Finder information as raw bytes; copying to a FolderInfo and
    // back avoids reading those bytes through a pointer of another type.
    std::memcpy(&folderInfo, info.finderInfo, sizeof folderInfo);
    folderInfo.finderFlags |= kIsInvisible;
    std::memcpy(info.finderInfo, &folderInfo, sizeof folderInfo);
    ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
}

// Texts in the store, given in UTF-8.
void SetText(char const* key, char const* text)
{
    // The length is in bytes: a curly quote in the text counts as three.
    sResourceData.AddString(key, CString(reinterpret_cast<unsigned char const*>(text), long(std::strlen(text))));
}

// Where the event handler puts the paths it receives. It points at a local vector of the running
// test and must be null again before that vector goes away.
std::vector<std::string>* sOpened = nullptr;

// Plays the Finder's part: asks for the direct object as an FSSpec and notes its path. An event
// without such an object is accepted but adds nothing, so it shows up as a missing path.
OSErr RecordOpen(AppleEvent const* event, AppleEvent*, SRefCon)
{
    FSSpec spec;
    Size size = 0;
    DescType type = 0;
    if (AEGetParamPtr(event, keyDirectObject, typeFSS, &type, &spec, sizeof spec, &size) == noErr && sOpened)
        sOpened->push_back(PathOf(spec));
    return noErr;
}

class DelvetreeMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text store outlives a single test and some tests replace these texts, so they are
        // set again before each one.
        SetText("dv_menu_text", "Open Subfolder");
        SetText("dv_open_text", "Open “%s”");
        ASSERT_EQ(AECreateList(nullptr, 0, false, &commands), noErr);
    }

    std::string Menu(std::vector<std::string> const& paths)
    {
        // The old list is disposed of before a new one is created in its place, so commands of an
        // earlier menu neither leak nor mix with the new ones.
        commands.Dispose();
        EXPECT_EQ(AECreateList(nullptr, 0, false, &commands), noErr);
        CAEDesc selection = SelectionOf(paths);
        // Besides filling the commands, this leaves in the menu object the folders that belong to
        // the IDs; later selections refer to this latest build.
        menu.ExamineContext(selection, commands);
        return DescribeMenu(commands);
    }

    // The example of a project folder: two plain folders, a dot folder, an invisible one, an
    // alias to a folder elsewhere, a file, and a branch four levels deep.
    void MakeProjects()
    {
        dir.MakeDir("Projects/beta");
        dir.MakeDir("Projects/Alpha/Docs");
        dir.MakeDir("Projects/Alpha/Src/lib/old");
        dir.MakeDir("Projects/.git/objects");
        dir.MakeDir("Projects/Temp/inside");
        // Names listed in a .hidden file are hidden too, which keeps Temp out of the menu although
        // the folder has no dot and no invisible flag.
        dir.WriteFile("Projects/.hidden", "Temp\n");
        dir.MakeDir("Elsewhere/Target");
        dir.WriteFile("Elsewhere/Target/readme", "x");
        Link(dir / "Elsewhere/Target", dir / "Projects/Archive");
        dir.WriteFile("Projects/notes", "text");
    }

    // What choosing these command IDs opens, through a stand-in Finder, in order.
    std::vector<std::string> Open(std::vector<long> const& ids)
    {
        std::vector<std::string> opened;
        sOpened = &opened;
        ProcessSerialNumber finder;
        EXPECT_EQ(PlatformRegisterProcess(kFinderType, kFinderCreator, (ConstStr255Param) "\006Finder", &finder),
                  noErr);
        EXPECT_EQ(AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, NewAEEventHandlerUPP(RecordOpen), nullptr,
                                        false),
                  noErr);
        CAEDesc none;
        for (long id : ids)
            EXPECT_EQ(menu.HandleSelection(none, id), noErr) << id;
        PlatformDispatchQueuedAppleEvents();
        EXPECT_EQ(AERemoveEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, false), noErr);
        EXPECT_EQ(PlatformUnregisterProcess(&finder), noErr);
        sOpened = nullptr;
        return opened;
    }

    // Members are destroyed in reverse order, so the folder tree goes last, after the menu and its
    // commands.
    TempDir dir;
    CDelvetree menu;
    CAEDesc commands;
};

TEST_F(DelvetreeMenu, ExampleProjectFolder)
{
    MakeProjects();
    // A folder with visible subfolders becomes a submenu that starts with an entry for itself and
    // a divider; one without is a plain entry. IDs run from 100 in the order shown. The menu goes
    // three levels deep, so lib is plain although it contains "old". The .git folder, Temp and the
    // file are left out, and the alias appears under its own name.
    EXPECT_EQ(Menu({dir / "Projects"}), "Open Subfolder >\n"
                                        "  Alpha >\n"
                                        "    Open “Alpha” [100]\n"
                                        "    -\n"
                                        "    Docs [101]\n"
                                        "    Src >\n"
                                        "      Open “Src” [102]\n"
                                        "      -\n"
                                        "      lib [103]\n"
                                        "  Archive [104]\n"
                                        "  beta [105]\n");
    // Dividers and submenu titles take no ID, so the six entries that can be chosen match six
    // folders, and the folder at index i has the ID 100 + i.
    ASSERT_EQ(menu.GetFolders().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(menu.GetFolders()[i].commandID, SInt32(100 + i));
}

TEST_F(DelvetreeMenu, ChoosingAnEntryAsksTheFinderToOpenIt)
{
    MakeProjects();
    Menu({dir / "Projects"});
    std::vector<std::string> opened;
    sOpened = &opened;
    ProcessSerialNumber finder;
    ASSERT_EQ(PlatformRegisterProcess(kFinderType, kFinderCreator, (ConstStr255Param) "\006Finder", &finder), noErr);
    ASSERT_EQ(AEInstallEventHandler(kCoreEventClass, kAEOpenDocuments, NewAEEventHandlerUPP(RecordOpen), nullptr,
                                    false),
              noErr);

    CAEDesc none;
    EXPECT_EQ(menu.HandleSelection(none, 0), noErr);   // a divider's ID
    EXPECT_EQ(menu.HandleSelection(none, 999), noErr); // never handed out
    PlatformDispatchQueuedAppleEvents();
    EXPECT_TRUE(opened.empty());

    EXPECT_EQ(menu.HandleSelection(none, 104), noErr);
    EXPECT_EQ(menu.HandleSelection(none, 102), noErr);
    PlatformDispatchQueuedAppleEvents();
    EXPECT_EQ(opened, (std::vector<std::string>{RealPath(dir / "Elsewhere/Target"),
                                                RealPath(dir / "Projects/Alpha/Src")}));

    menu.PostMenuCleanup();
    EXPECT_TRUE(menu.GetFolders().empty());
    EXPECT_EQ(menu.HandleSelection(none, 100), noErr);
    PlatformDispatchQueuedAppleEvents();
    EXPECT_EQ(opened.size(), 2u);

    EXPECT_EQ(AERemoveEventHandler(kCoreEventClass, kAEOpenDocuments, nullptr, false), noErr);
    EXPECT_EQ(PlatformUnregisterProcess(&finder), noErr);
    sOpened = nullptr;
}

TEST_F(DelvetreeMenu, WithoutAFinderTheOpenFails)
{
    MakeProjects();
    Menu({dir / "Projects"});
    CAEDesc none;
    // The ID is valid, but no process with the Finder's type and creator is registered, so the
    // failure to send must reach the caller.
    EXPECT_NE(menu.HandleSelection(none, 100), noErr);
}

TEST_F(DelvetreeMenu, WhatTheSelectionHolds)
{
    MakeProjects();
    dir.MakeDir("Other/sub");
    dir.MakeDir("Quiet/.cache/x");
    dir.MakeDir("Quiet/Listed hidden/x");
    dir.WriteFile("Quiet/.hidden", "Listed hidden\n");
    dir.WriteFile("Quiet/file", "");
    Link(dir / "Projects/Alpha", dir / "AliasToAlpha");
    Link(dir / "Projects/notes", dir / "AliasToNotes");
    struct Case {
        char const* name;
        std::vector<std::string> selection;
        char const* menu;
    };
    std::vector<Case> cases = {
        {"two folders", {dir / "Projects", dir / "Other"}, ""},
        {"a folder and a file", {dir / "Projects/notes", dir / "Other"}, "Open Subfolder >\n  sub [100]\n"},
        {"an alias to a folder", {dir / "AliasToAlpha"},
         "Open Subfolder >\n  Docs [100]\n  Src >\n    Open “Src” [101]\n    -\n    lib >\n"
         "      Open “lib” [102]\n      -\n      old [103]\n"},
        {"a file", {dir / "Projects/notes"}, ""},
        {"an alias to a file", {dir / "AliasToNotes"}, ""},
        {"nothing visible inside", {dir / "Quiet"}, ""},
        {"one folder twice is two folders", {dir / "Other", dir / "Other"}, ""},
        {"no subfolders", {dir / "Projects/beta"}, ""},
        {"nothing", {}, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Menu(c.selection), c.menu) << c.name;
}

TEST_F(DelvetreeMenu, OnlyVisibleFoldersAndAliasesToFoldersAreListed)
{
    dir.MakeDir("Top/.dot/x");
    dir.MakeDir("Top/flagged/x");
    // The flag is tested twice, here on the first level and below inside "plain", because each
    // level has to filter its own items.
    SetInvisible(dir / "Top/flagged");
    dir.MakeDir("Top/plain/.deep");
    dir.MakeDir("Top/plain/shown");
    dir.MakeDir("Top/plain/flagged");
    SetInvisible(dir / "Top/plain/flagged");
    dir.WriteFile("Top/file", "");
    // An alias is listed when it leads to a folder; this one leads to a file and the next one
    // nowhere.
    Link(dir / "Top/file", dir / "Top/alias to file");
    Link(dir / "nowhere", dir / "Top/broken alias");
    dir.MakeDir("Hidden target");
    SetInvisible(dir / "Hidden target");
    // Visibility is judged by the alias, not its target: this one is listed although its target is
    // invisible, while the dot alias below is hidden although its target is visible.
    Link(dir / "Hidden target", dir / "Top/alias to hidden");
    Link(dir / "Top/plain", dir / "Top/.dot alias");
    EXPECT_EQ(Menu({dir / "Top"}), "Open Subfolder >\n"
                                   "  alias to hidden [100]\n"
                                   "  plain >\n"
                                   "    Open “plain” [101]\n"
                                   "    -\n"
                                   "    shown [102]\n");
}

// Each row: names as made, and as listed. Case never decides an order but diacritics do, so an
// unaccented name comes before its accented forms whatever the case of either.
TEST_F(DelvetreeMenu, NamesSortIgnoringCaseButNotDiacritics)
{
    struct Row {
        std::vector<std::string> made;
        std::vector<std::string> listed;
    };
    Row const rows[] = {
        {{"gamma", "beta", "Alpha", "Zulu", "e", "é", "f", "Éclair", "eclair"},
         {"Alpha", "beta", "e", "é", "eclair", "Éclair", "f", "gamma", "Zulu"}},
        {{"é", "E"}, {"E", "é"}},
        {{"résumé", "Resume"}, {"Resume", "résumé"}},
        {{"gamma", "beta", "Alpha", "résumé", "resume"}, {"Alpha", "beta", "gamma", "resume", "résumé"}},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        std::string const top = "Top" + std::to_string(r);
        for (std::string const& name : rows[r].made)
            dir.MakeDir(top + "/" + name);
        std::string expected = "Open Subfolder >\n";
        for (size_t i = 0; i < rows[r].listed.size(); ++i)
            expected += "  " + rows[r].listed[i] + " [" + std::to_string(100 + i) + "]\n";
        EXPECT_EQ(Menu({dir / top}), expected) << "row " << r;
    }
}

TEST_F(DelvetreeMenu, IDsRestartWithEveryBuild)
{
    // The names f100 to f159 have equal length, so their text order is their numeric order, and
    // the 60 entries take the IDs 100 to 159.
    for (int i = 0; i < 60; ++i)
        dir.MakeDir("Many/f" + std::to_string(100 + i));
    dir.MakeDir("Few/only");
    Menu({dir / "Many"});
    ASSERT_EQ(menu.GetFolders().size(), 60u);
    EXPECT_EQ(menu.GetFolders().back().commandID, 159);
    // Numbering starts again at 100, and the list holds one folder instead of 61, so nothing of
    // the larger menu is kept.
    EXPECT_EQ(Menu({dir / "Few"}), "Open Subfolder >\n  only [100]\n");
    ASSERT_EQ(menu.GetFolders().size(), 1u);
    // A build that adds nothing forgets the folders of the one before.
    Menu({dir / "Few/only"});
    EXPECT_TRUE(menu.GetFolders().empty());
}

TEST_F(DelvetreeMenu, OpenTextWithoutPlaceholderAndMissingTexts)
{
    // Both folders need a subfolder of their own, since the open text appears only at the head of
    // a submenu.
    dir.MakeDir("Top/a/b");
    dir.MakeDir("Top/c/d");
    // Without a place for the name the text is used as it stands, so both submenus begin with the
    // same words but still get different IDs.
    SetText("dv_open_text", "Open this folder");
    EXPECT_EQ(Menu({dir / "Top"}), "Open Subfolder >\n"
                                   "  a >\n    Open this folder [100]\n    -\n    b [101]\n"
                                   "  c >\n    Open this folder [102]\n    -\n    d [103]\n");
    // A key without text reads back as the key itself.
    SetText("dv_menu_text", "dv_menu_text");
    SetText("dv_open_text", "dv_open_text");
    // Missing texts do not suppress the menu; the keys appear in their place and the IDs are the
    // same as with real texts.
    EXPECT_EQ(Menu({dir / "Top/a"}), "dv_menu_text >\n  b [100]\n");
    EXPECT_EQ(Menu({dir / "Top"}), "dv_menu_text >\n"
                                   "  a >\n    dv_open_text [100]\n    -\n    b [101]\n"
                                   "  c >\n    dv_open_text [102]\n    -\n    d [103]\n");
}

TEST_F(DelvetreeMenu, TitlesKeepCharactersOutsideMacRoman)
{
    // Neither name can be written in Mac OS Roman, so titles made by way of that encoding would
    // lose characters both in the list and in the quoted open entry.
    dir.MakeDir("Top/Проект/日本");
    EXPECT_EQ(Menu({dir / "Top"}), "Open Subfolder >\n"
                                   "  Проект >\n    Open “Проект” [100]\n    -\n    日本 [101]\n");
}

// Names in every script are listed, and ordered by the names themselves rather than by their
// Str63 stand-ins; a name is a dot name only when it really starts with ".".
TEST_F(DelvetreeMenu, NamesInEveryScriptAreListedInTheirOwnOrder)
{
    // The expected order, with dots inside several names that must not hide them. Folders are made
    // at index i * 7 modulo the size, for ten names 0, 7, 4, 1, 8, 5, 2, 9, 6, 3; a size divisible
    // by 7 would repeat some names and skip others.
    std::vector<std::string> const ordered = {"banana", "Zebra",  "Ωmega",    "Апельсин", "Отчёт.финал",
                                              "Фото.2023", "Яблоко", "ア.iotaア", "写真.夏",   "資料.2024年"};
    // Made in another order, so that the order of node IDs tells nothing.
    for (size_t i = 0; i < ordered.size(); ++i)
        dir.MakeDir("Top/" + ordered[i * 7 % ordered.size()]);
    // These two really start with a dot and must stay out, unlike the names above that merely
    // contain one.
    dir.MakeDir("Top/.скрытая");
    dir.MakeDir("Top/.夏");
    std::string expected = "Open Subfolder >\n";
    for (size_t i = 0; i < ordered.size(); ++i)
        expected += "  " + ordered[i] + " [" + std::to_string(100 + i) + "]\n";
    EXPECT_EQ(Menu({dir / "Top"}), expected);
    std::vector<long> ids;
    std::vector<std::string> paths;
    for (size_t i = 0; i < ordered.size(); ++i) {
        ids.push_back(long(100 + i));
        paths.push_back(RealPath(dir / ("Top/" + ordered[i])));
    }
    // Opening all IDs in turn proves that each title belongs to the right folder, which the menu
    // text alone cannot show.
    EXPECT_EQ(Open(ids), paths);
}

// Every entry shows its item's own full name and opens that item: a link whose long or
// non-Roman name has a Str63 stand-in, a folder really named like another one's stand-in
// ("x#" and that folder's node ID), a name that is not UTF-8 (shown with U+FFFD).
TEST_F(DelvetreeMenu, EntriesShowAndOpenTheirOwnItemsWhateverTheirNames)
{
    // This folder comes first, because the look-alike name below is built from its node ID, known
    // only once it exists.
    dir.MakeDir("Top/xЖ");
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>((dir / "Top/xЖ").c_str()), &ref, nullptr), noErr);
    FSCatalogInfo info;
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr), noErr);
    char lookalike[16];
    // At most eight hexadecimal digits follow the two fixed characters, so with the terminator 11
    // of the 16 bytes are used.
    std::snprintf(lookalike, sizeof lookalike, "x#%X", unsigned(info.nodeID));
    dir.MakeDir(std::string("Top/") + lookalike);
    dir.MakeDir("Top/bad\xff" "name");
    dir.MakeDir("Elsewhere/Target");
    std::string const longLink = "linklinklinklinklinklinklinklinklinklinklinklinklinklinklinklinklink";
    // 73 characters, 23 in the first part and 50 in the second, and so more than the 63 that a
    // Str63 can hold.
    std::string const accentedLink = "ünïcödé-long-link-name-" + std::string(50, 'x');
    for (std::string const& name : {std::string("Ссылка"), longLink, accentedLink})
        Link(dir / "Elsewhere/Target", dir / ("Top/" + name));

    EXPECT_EQ(Menu({dir / "Top"}), "Open Subfolder >\n"
                                   "  bad\uFFFDname [100]\n"
                                   "  " + longLink + " [101]\n"
                                   "  " + accentedLink + " [102]\n"
                                   "  " + lookalike + " [103]\n"
                                   "  xЖ [104]\n"
                                   "  Ссылка [105]\n");
    std::string const target = RealPath(dir / "Elsewhere/Target");
    // The three links, 101, 102 and 105, all open the same target, while the look-alike and the
    // folder it imitates open separately. The name with the bad byte is shown altered but opened
    // by its real bytes.
    EXPECT_EQ(Open({100, 101, 102, 103, 104, 105}),
              (std::vector<std::string>{RealPath(dir / "Top/bad\xff" "name"), target, target,
                                        RealPath(dir / (std::string("Top/") + lookalike)), RealPath(dir / "Top/xЖ"),
                                        target}));
}

// The root of a volume, and a link to one, is a folder like any other: "/", a tmpfs at
// /dev/shm and one inside the tree (both mounted for the test, in a namespace of its own), and
// links to them.
TEST_F(DelvetreeMenu, VolumeRootsAndLinksToThemListLikeAnyFolder)
{
    // The entries for "/" itself, which stay while the folders below may change.
    auto topLevel = [](std::string const& menu) {
        // Keeps the first-level titles and cuts each at its last blank, so "  etc [100]" and "
        // etc >" both give "  etc". IDs and submenu marks depend on the contents of the folders
        // and could differ between two menus.
        std::string lines;
        for (size_t start = 0, end; start < menu.size(); start = end + 1) {
            // Relies on every line of the description ending in a newline.
            end = menu.find('\n', start);
            std::string const line = menu.substr(start, end - start);
            // Exactly two leading blanks mark the first level; deeper entries have more, and the
            // title line has none.
            if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ')
                lines += line.substr(0, line.rfind(' ')) + "\n";
        }
        return lines;
    };
    std::string const root = Menu({"/"});
    // Searching backwards from position 0 can match just at the start, so this tests how the menu
    // begins.
    EXPECT_EQ(root.rfind("Open Subfolder >\n", 0), 0u) << root;
    // The blank after the name matches both a plain entry and a submenu, and keeps longer names
    // with the same beginning from matching.
    for (char const* folder : {"\n  etc ", "\n  usr "})
        EXPECT_NE(root.find(folder), std::string::npos) << folder << " in\n" << root;
    Link("/", dir / "to root");
    EXPECT_EQ(topLevel(Menu({dir / "to root"})), topLevel(root));

    RunInPrivateMounts([&] {
        // An empty result means that the mount succeeded; otherwise the text is shown in the
        // failure.
        ASSERT_EQ(MountTmpfs("/dev/shm", "size=64k"), "");
        ASSERT_EQ(MountTmpfs(dir / "Top/mounted", "size=64k"), "");
        // A volume whose name has no Mac OS Roman form.
        ASSERT_EQ(MountTmpfs(dir / "Флешка", "size=64k"), "");
        // Made after the mount, so the folders lie in the new volume and hide nothing of the real
        // /dev/shm.
        ASSERT_EQ(mkdir("/dev/shm/Shared", 0755), 0);
        ASSERT_EQ(mkdir("/dev/shm/Shared/Deeper", 0755), 0);
        dir.MakeDir("Top/mounted/Inside");
        dir.MakeDir("Флешка/Away");
        Link("/dev/shm", dir / "Top/to shm");
        Link(dir / "Флешка", dir / "Top/на флешку");

        // A volume root as the selection is not listed itself; its subfolders start on the first
        // level, just as with an ordinary folder.
        EXPECT_EQ(Menu({"/dev/shm"}), "Open Subfolder >\n"
                                      "  Shared >\n    Open “Shared” [100]\n    -\n    Deeper [101]\n");
        EXPECT_EQ(Open({100, 101}), (std::vector<std::string>{"/dev/shm/Shared", "/dev/shm/Shared/Deeper"}));
        EXPECT_EQ(Menu({dir / "Top/mounted"}), "Open Subfolder >\n  Inside [100]\n");
        EXPECT_EQ(Menu({dir / "Флешка"}), "Open Subfolder >\n  Away [100]\n");
        EXPECT_EQ(Menu({dir / "Top/to shm"}), "Open Subfolder >\n"
                                              "  Shared >\n    Open “Shared” [100]\n    -\n    Deeper [101]\n");
        // Mounted folders and links to volumes appear beside each other as submenus, each with its
        // own open entry, and the links keep their own names.
        EXPECT_EQ(Menu({dir / "Top"}), "Open Subfolder >\n"
                                       "  mounted >\n    Open “mounted” [100]\n    -\n    Inside [101]\n"
                                       "  to shm >\n    Open “to shm” [102]\n    -\n    Shared >\n"
                                       "      Open “Shared” [103]\n      -\n      Deeper [104]\n"
                                       "  на флешку >\n    Open “на флешку” [105]\n    -\n    Away [106]\n");
        std::string const top = RealPath(dir / "Top");
        std::string const stick = RealPath(dir / "Флешка");
        // 102 and 105 are the open entries of links and lead to the volume roots themselves; 104
        // and 106 lie inside those volumes and open by paths there, not by paths through the
        // links.
        EXPECT_EQ(Open({100, 101, 102, 104, 105, 106}),
                  (std::vector<std::string>{top + "/mounted", top + "/mounted/Inside", "/dev/shm",
                                            "/dev/shm/Shared/Deeper", stick, stick + "/Away"}));
    });
}

// Subfolders are never lost behind files: a walk by 16-bit position reaches folders and links
// to folders beside 100,000 files, though their names sort after most of the files.
TEST_F(DelvetreeMenu, SubfoldersBesideAHundredThousandFilesAreListed)
{
    RunInPrivateMounts([&] {
        // Each empty file costs an inode but no data block, so the inode limit is what has to be
        // raised; 1 MB is enough for the contents.
        ASSERT_EQ(MountTmpfs(dir / "Big", "size=1m,nr_inodes=200k"), "");
        // The files are named f000000 to f099999, so aaa sorts before them and the others after
        // them. With 100,000 files in between, positions run past 65,535, the most that 16 bits
        // can hold.
        for (char const* folder : {"Big/aaa", "Big/mmm", "Big/zz-folder", "Away/There"})
            dir.MakeDir(folder);
        Link(dir / "Away", dir / "Big/zz-link");
        // Files are created relative to this open folder, which saves resolving the whole path
        // 100,000 times.
        int const folder = open((dir / "Big").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        char name[16];
        for (int i = 0; i < 100000; ++i) {
            std::snprintf(name, sizeof name, "f%06d", i);
            int const file = openat(folder, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0) << name;
            // Closed at once, since the limit on open files is far below 100,000.
            close(file);
        }
        close(folder);
        EXPECT_EQ(Menu({dir / "Big"}), "Open Subfolder >\n"
                                       "  aaa [100]\n  mmm [101]\n  zz-folder [102]\n"
                                       "  zz-link >\n    Open “zz-link” [103]\n    -\n    There [104]\n");
    });
}

// A folder that cannot be entered is a plain entry that still opens: without search permission
// the items it lists cannot be looked at, without read permission they cannot be listed. So it
// is whether or not an earlier menu listed it (Top's folders) or none did (Unseen's).
TEST_F(DelvetreeMenu, FoldersThatCannotBeEnteredArePlainEntries)
{
    struct Case {
        char const* name;
        mode_t mode;
    } const cases[] = {{"neither", 0}, {"no-read", 0311}, {"no-search", 0644}};
    for (char const* top : {"Top/", "Unseen/"})
        for (Case const& c : cases)
            dir.MakeDir(top + std::string(c.name) + "/inside/deeper");
    GiveTo(OrdinaryUser(), dir.Path());
    std::vector<std::string> paths, unseen;
    for (Case const& c : cases) {
        paths.push_back(RealPath(dir / (std::string("Top/") + c.name)));
        unseen.push_back(RealPath(dir / (std::string("Unseen/") + c.name)));
    }
    RunAsOrdinaryUser([&] {
        // Taken away after a first menu whose listings of the folders would stand while the
        // folders do not change (their times are in the past).
        for (std::string const& path : paths) {
            struct stat st;
            ASSERT_EQ(stat(path.c_str(), &st), 0);
            struct timespec now;
            do
                clock_gettime(CLOCK_REALTIME_COARSE, &now);
            while (now.tv_sec < st.st_ctim.tv_sec ||
                   (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec));
        }
        ASSERT_EQ(Menu({dir / "Top"}).find("no-search [102]"), std::string::npos);
        for (size_t i = 0; i < paths.size(); ++i) {
            ASSERT_EQ(chmod(paths[i].c_str(), cases[i].mode), 0) << cases[i].name;
            ASSERT_EQ(chmod(unseen[i].c_str(), cases[i].mode), 0) << cases[i].name;
        }
        for (char const* top : {"Unseen", "Top"})
            EXPECT_EQ(Menu({dir / top}), "Open Subfolder >\n  neither [100]\n  no-read [101]\n  no-search [102]\n")
                << top;
        EXPECT_EQ(Open({100, 101, 102}), paths);
        for (Case const& c : cases)
            EXPECT_EQ(Menu({dir / (std::string("Top/") + c.name)}), "") << c.name;
    });
}

} // namespace

// A link to a folder the submenu is already inside (the folder listed or one above it) is a
// plain entry that opens that folder; a link elsewhere, a sibling for one, is followed.
TEST_F(DelvetreeMenu, LinksBackIntoTheMenuAreNotFollowed)
{
    dir.MakeDir("Top/a/inner");
    dir.MakeDir("Top/b/leaf");
    Link("..", dir / "Top/a/up");
    Link(".", dir / "Top/a/self");
    Link("../b", dir / "Top/a/sibling");
    Link(dir / "Top/a", dir / "Top/b/leaf/back");
    EXPECT_EQ(Menu({dir / "Top"}), "Open Subfolder >\n"
                                   "  a >\n"
                                   "    Open “a” [100]\n"
                                   "    -\n"
                                   "    inner [101]\n"
                                   "    self [102]\n"
                                   "    sibling >\n"
                                   "      Open “sibling” [103]\n"
                                   "      -\n"
                                   "      leaf [104]\n"
                                   "    up [105]\n"
                                   "  b >\n"
                                   "    Open “b” [106]\n"
                                   "    -\n"
                                   "    leaf >\n"
                                   "      Open “leaf” [107]\n"
                                   "      -\n"
                                   "      back [108]\n");
    EXPECT_EQ(Open({102, 105}), (std::vector<std::string>{RealPath(dir / "Top/a"), RealPath(dir / "Top")}));
}

// One menu examines a bounded number of items: a folder whose listing would pass the bound is a
// plain entry, and so is every folder after it; the selected folder is listed whole.
TEST(DelvetreeMenuBound, FoldersPastTheBoundArePlainEntries)
{
    sResourceData.AddString("dv_menu_text", CString("Menu"));
    sResourceData.AddString("dv_open_text", CString("Open %s"));
    TempDir dir;
    for (char const* folder : {"Top/A/A1", "Top/A/A2", "Top/B/B1", "Top/B/B2", "Top/C/C1", "Top/C/C2"})
        dir.MakeDir(folder);
    std::string const a = "  A >\n    Open A [100]\n    -\n    A1 [101]\n    A2 [102]\n";
    struct Case {
        size_t bound;
        std::string menu;
    } const cases[] = {
        // Top's own three items count, then two for each of A, B and C.
        {2, "Menu >\n  A [100]\n  B [101]\n  C [102]\n"},
        {5, "Menu >\n" + a + "  B [103]\n  C [104]\n"},
        {7, "Menu >\n" + a + "  B >\n    Open B [103]\n    -\n    B1 [104]\n    B2 [105]\n  C [106]\n"},
        // C's listing would pass the bound half-way.
        {8, "Menu >\n" + a + "  B >\n    Open B [103]\n    -\n    B1 [104]\n    B2 [105]\n  C [106]\n"},
        {CDelvetree::kMostItemsExamined,
         "Menu >\n" + a + "  B >\n    Open B [103]\n    -\n    B1 [104]\n    B2 [105]\n" +
             "  C >\n    Open C [106]\n    -\n    C1 [107]\n    C2 [108]\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.bound);
        CDelvetree menu(c.bound);
        CAEDesc commands;
        ASSERT_EQ(AECreateList(nullptr, 0, false, &commands), noErr);
        CAEDesc selection = SelectionOf({dir / "Top"});
        menu.ExamineContext(selection, commands);
        EXPECT_EQ(DescribeMenu(commands), c.menu);
    }
}
