// Loading the Installer's resource files from this program's own bundle: the Installer's list
// ("fw_error_strings", "fw_gui_strings", "strings"), real files in Contents/Resources.
#include "framework/files/CFSObject.h"
#include "tests/framework_bundle/ParserLog.h"
#include "tests/framework/resources/StringResources.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "framework/resources/UResources.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Gives the path of the Resources folder in the test program's main bundle, or an empty string
// when there is no such URL or its path cannot be converted. The path is copied into a local
// array, so it stays good after the URL, which a Copy function hands to its caller, is released.
std::string ResourcesFolder()
{
    CFURLRef url = CFBundleCopyResourcesDirectoryURL(CFBundleGetMainBundle());
    UInt8 path[1024] = {};
    // Passing true resolves the URL to an absolute path; a path too long for the buffer gives
    // false, not a cut-off path.
    bool const ok = url && CFURLGetFileSystemRepresentation(url, true, path, sizeof path);
    if (url)
        CFRelease(url);
    return ok ? reinterpret_cast<char const*>(path) : std::string();
}

// Writes resource files into the bundle and removes them, and the parser log, afterwards.
class ResourceLoading : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. With an empty mFolder, Write would
    // build paths such as "/strings.xml", at the root of the file system.
    void SetUp() override
    {
        mFolder = ResourcesFolder();
        ASSERT_FALSE(mFolder.empty());
        parser_log::Remove();
    }
    void TearDown() override
    {
        RemoveWritten();
        parser_log::Remove();
    }
    // Both lists are emptied, so a test may call this halfway and TearDown may call it again. A
    // folder noted twice, as nl.lproj is when three files go into it, does no harm: remove_all on
    // a missing path removes nothing.
    void RemoveWritten()
    {
        for (std::string const& name : mWritten)
            std::remove((mFolder + "/" + name).c_str());
        mWritten.clear();
        for (std::string const& folder : mFolders)
            std::filesystem::remove_all(mFolder + "/" + folder);
        mFolders.clear();
    }
    // NAME may name a file in a LANG.lproj folder, which is made for it.
    void Write(std::string const& name, std::string const& content)
    {
        // Splits at the first slash: "de.lproj/strings.xml" makes and notes the folder "de.lproj".
        // The whole folder is deleted later, so a test must not name one that the bundle itself
        // needs.
        size_t const slash = name.find('/');
        if (slash != std::string::npos) {
            std::filesystem::create_directories(mFolder + "/" + name.substr(0, slash));
            mFolders.push_back(name.substr(0, slash));
        }
        // The temporary stream closes at the end of this statement, so the content is in the file
        // before the test loads it.
        std::ofstream(mFolder + "/" + name, std::ios::binary) << content;
        mWritten.push_back(name);
    }

    std::string mFolder;
    std::vector<std::string> mWritten;
    std::vector<std::string> mFolders;
};

// The user's languages for a scope: LANGUAGE and LANG, with LC_ALL and LC_MESSAGES unset.
class Languages {
public:
    // A null value stands for an unset variable. LC_ALL and LC_MESSAGES take precedence over LANG,
    // so a setting in the shell that runs the tests could otherwise choose the language.
    Languages(char const* language, char const* lang)
        : mLanguage("LANGUAGE", language), mAll("LC_ALL", nullptr), mMessages("LC_MESSAGES", nullptr),
          mLang("LANG", lang)
    {
    }

private:
    ScopedEnv mLanguage, mAll, mMessages, mLang;
};

} // namespace

// The files share list_all, whose value goes "errors", "gui", "strings". The two keys that occur
// once show that a later file replaces single texts, not the whole store.
TEST_F(ResourceLoading, TheLastFileOfTheListWins)
{
    Write("fw_error_strings.xml", Strings(String("list_all", "errors") + String("list_errors", "errors")));
    Write("fw_gui_strings.xml", Strings(String("list_all", "gui") + String("list_gui", "gui")));
    Write("strings.xml", Strings(String("list_all", "strings")));
    UResources::LoadResources();
    EXPECT_EQ(Text("list_all"), "strings");
    EXPECT_EQ(Text("list_errors"), "errors");
    EXPECT_EQ(Text("list_gui"), "gui");
    EXPECT_EQ(parser_log::Read(), "") << "clean files write no log";
}

TEST_F(ResourceLoading, AMissingFileInTheMiddleIsSkipped)
{
    Write("fw_error_strings.xml", Strings(String("gap_first", "first")));
    Write("strings.xml", Strings(String("gap_last", "last")));
    UResources::LoadResources();
    EXPECT_EQ(Text("gap_first"), "first");
    EXPECT_EQ(Text("gap_last"), "last");
    // Shows that the middle file really is absent; otherwise the checks above would say nothing
    // about skipping.
    EXPECT_FALSE(UResources::LoadResource(CString("fw_gui_strings")));
}

TEST_F(ResourceLoading, ALoggedProblemLeavesOneLineAtTheEndOfTheLog)
{
    {
        std::ofstream(parser_log::Path(), std::ios::binary) << "an earlier run\r";
    }
    Write("problem.xml", "<resources>\n<strings>\n" + String("problem_kept", "kept") + "stray<x>\n</strings>\n</resources>\n");
    EXPECT_TRUE(UResources::LoadResource(CString("problem")));
    EXPECT_EQ(Text("problem_kept"), "kept");
    EXPECT_EQ(parser_log::Read(), "an earlier run\rinvalid token = 'stray', line 4\r");
}

TEST_F(ResourceLoading, AFileThatThrowsMidParseKeepsWhatItStored)
{
    // A bad token without a form in the system encoding cannot be logged: the parse ends.
    Write("throws.xml", "<resources><strings>" + String("throws_kept", "kept") + "\xE4\xB8\xAD<x>" +
                            String("throws_lost", "lost") + "</strings></resources>");
    // False does not mean that the store is unchanged: what was read before the exception is not
    // taken back.
    EXPECT_FALSE(UResources::LoadResource(CString("throws")));
    EXPECT_EQ(Text("throws_kept"), "kept");
    // Text gives back the key itself for an undefined string, so this equality means that
    // throws_lost was not stored.
    EXPECT_EQ(Text("throws_lost"), "throws_lost");
}

TEST_F(ResourceLoading, FileObjects)
{
    TempDir dir;
    dir.WriteFile("install data.txt", Strings(String("object_key", "from a file object")));
    // A file object names its file in full, so the .txt ending and the space are taken as they
    // are; the lookups by name leave out .xml.
    EXPECT_TRUE(UResources::LoadResource(CFSObject(CString((dir / "install data.txt").c_str()))));
    EXPECT_EQ(Text("object_key"), "from a file object");
    EXPECT_FALSE(UResources::LoadResource(CFSObject(CFSObject(CString(dir.Path().c_str())), CString("missing.xml"))));
}

TEST_F(ResourceLoading, GetWindowLoadsOnFirstUseAndRetriesUnknownWindows)
{
    Write("about_box.xml", "<resources><windows><window name=\"about_box\" kind=\"dialog\"><width>300</width>"
                           "</window></windows></resources>");
    XWindow about = UResources::GetWindow(CString("about_box"));
    EXPECT_EQ(Bytes(about.kind), "dialog");
    EXPECT_EQ(about.width, 300);
    // Known now: the second call does not need the file.
    RemoveWritten();
    EXPECT_EQ(Bytes(UResources::GetWindow(CString("about_box")).kind), "dialog");

    // An unknown window comes back with an empty kind. The miss is not remembered: once
    // late_box.xml exists, the same call loads it.
    EXPECT_EQ(UResources::GetWindow(CString("late_box")).kind.GetLength(), 0);
    Write("late_box.xml", "<resources><windows><window name=\"late_box\" kind=\"sheet\"></window></windows></resources>");
    EXPECT_EQ(Bytes(UResources::GetWindow(CString("late_box")).kind), "sheet");
}

TEST_F(ResourceLoading, MenusAndTheMenuBarThroughTheLookups)
{
    Write("menus_file.xml", "<resources><menubar><menu name=\"lookup_menu\"/><menu name=\"lookup_missing\"/></menubar>"
                            "<menus><menu name=\"lookup_menu\"><title>Edit</title></menu></menus></resources>");
    EXPECT_TRUE(UResources::LoadResource(CString("menus_file")));
    EXPECT_EQ(Bytes(UResources::GetMenu(CString("lookup_menu")).title), "Edit");
    std::vector<XMenu> bar = UResources::GetMenuBar();
    // Loaded resources outlive a test, and the menu bar gathers names from several files, so the
    // size is a lower bound and the two entries are counted from the end.
    ASSERT_GE(bar.size(), 2u);
    EXPECT_EQ(Bytes(bar[bar.size() - 2].name), "lookup_menu");
    EXPECT_EQ(Bytes(bar.back().name), "lookup_missing");
    EXPECT_EQ(bar.back().title.GetLength(), 0);
}

// With LANGUAGE set to "de:fr" the files go in as base, French, German: tr_plain goes "Base",
// "Français", "Deutsch". The German tr_second is empty and the German tr_format lacks the %s, so
// both are turned down and the French texts stay. The key tr_german has no base text to be checked
// against and is stored. Italian is not among the user's languages, so its text must not show.
TEST_F(ResourceLoading, EachLanguageGoesOverTheBaseTheUsersFirstLast)
{
    Write("strings.xml", Strings(String("tr_plain", "Base") + String("tr_second", "Base second") +
                                 String("tr_format", "Open %s") + String("tr_only_base", "Only base")));
    // German, the first language: one text, one left empty, one that lost its %s.
    Write("de.lproj/strings.xml", Strings(String("tr_plain", "Deutsch") + String("tr_second", "") +
                                          String("tr_format", "Öffnen") + String("tr_german", "Nur deutsch")));
    Write("fr.lproj/strings.xml", Strings(String("tr_plain", "Français") + String("tr_second", "Second français") +
                                          String("tr_format", "Ouvrir « %s »")));
    Write("it.lproj/strings.xml", Strings(String("tr_plain", "Italiano")));
    Languages languages("de:fr", "de_DE.UTF-8");
    EXPECT_TRUE(UResources::LoadResource(CString("strings")));
    EXPECT_EQ(Text("tr_plain"), "Deutsch");
    EXPECT_EQ(Text("tr_second"), "Second français");
    EXPECT_EQ(Text("tr_format"), "Ouvrir « %s »");
    EXPECT_EQ(Text("tr_only_base"), "Only base");
    EXPECT_EQ(Text("tr_german"), "Nur deutsch");
    // Both messages carry the same line number, and tr_format comes first although the file has it
    // after tr_second: the translations are checked together once the file is read, not as each
    // string is met.
    EXPECT_EQ(parser_log::Read(),
              "error = 'translation of tr_format is empty or lacks the base text's %s or %d', line 10\r"
              "error = 'translation of tr_second is empty or lacks the base text's %s or %d', line 10\r");
}

TEST_F(ResourceLoading, TheCLocaleAndUnknownLanguagesReadTheBase)
{
    Write("strings.xml", Strings(String("c_text", "Base")));
    Write("de.lproj/strings.xml", Strings(String("c_text", "Deutsch")));
    // Three ways to end at the base: the C locale overrides a LANGUAGE that asks for German,
    // Japanese has no folder here, and the last case sets no language.
    for (auto const& [language, lang] : {std::pair<char const*, char const*>{"de", "C"}, {nullptr, "ja_JP.UTF-8"},
                                         {nullptr, nullptr}}) {
        Languages languages(language, lang);
        EXPECT_TRUE(UResources::LoadResource(CString("strings")));
        EXPECT_EQ(Text("c_text"), "Base") << (lang ? lang : "no locale");
    }
    // The counterpart to the loop: the same German file is used once the locale asks for it. No
    // de_CH folder is written, so de.lproj serves for the region.
    Languages german(nullptr, "de_CH.UTF-8");
    EXPECT_TRUE(UResources::LoadResource(CString("strings")));
    EXPECT_EQ(Text("c_text"), "Deutsch");
}

TEST_F(ResourceLoading, ABadLanguageFileIsLoggedAndTheBaseStandsIn)
{
    Write("fw_error_strings.xml", Strings(String("bad_first", "First") + String("bad_second", "Second")));
    Write("fw_gui_strings.xml", Strings(String("bad_gui", "Gui")));
    Write("strings.xml", Strings(String("bad_strings", "Strings")));
    // A file with a stray text keeps what it defines and lacks; a file that is no XML at all
    // gives nothing; the other files of the language still load.
    Write("nl.lproj/fw_error_strings.xml",
          "<resources>\n<strings>\n" + String("bad_first", "Eerste") + "stray<x>\n</strings>\n</resources>\n");
    Write("nl.lproj/fw_gui_strings.xml", "\xFF\xFE not a resource file");
    Write("nl.lproj/strings.xml", Strings(String("bad_strings", "Teksten")));
    Languages dutch(nullptr, "nl_NL.UTF-8");
    UResources::LoadResources();
    EXPECT_EQ(Text("bad_first"), "Eerste");
    EXPECT_EQ(Text("bad_second"), "Second");
    EXPECT_EQ(Text("bad_gui"), "Gui");
    EXPECT_EQ(Text("bad_strings"), "Teksten");
    // Searches for one message instead of comparing the whole log, since the file that is no XML
    // may add lines of its own.
    EXPECT_NE(parser_log::Read().find("invalid token = 'stray', line 4\r"), std::string::npos) << parser_log::Read();
}

// A language file alone is enough for true; a name with neither a base nor a language file gives
// false.
TEST_F(ResourceLoading, ALanguageFileWithoutABaseStillLoads)
{
    Write("sv.lproj/only_sv.xml", Strings(String("sv_only", "Svenska")));
    Languages swedish(nullptr, "sv_SE.UTF-8");
    EXPECT_TRUE(UResources::LoadResource(CString("only_sv")));
    EXPECT_EQ(Text("sv_only"), "Svenska");
    EXPECT_FALSE(UResources::LoadResource(CString("nowhere")));
}

// Each file's languages come right after its base, so the list's order holds in every language:
// the deliverable's own file (last) replaces a framework text and its translations, and its own
// translation of that text wins in turn.
TEST_F(ResourceLoading, TheLastFileOfTheListWinsInEveryLanguage)
{
    Write("fw_gui_strings.xml", Strings(String("order_both", "framework") + String("order_framework", "framework")));
    Write("de.lproj/fw_gui_strings.xml",
          Strings(String("order_both", "Rahmenwerk") + String("order_framework", "Rahmenwerk")));
    Write("strings.xml", Strings(String("order_both", "installer") + String("order_own", "installer")));
    Write("fr.lproj/strings.xml", Strings(String("order_both", "programme")));
    Languages german(nullptr, "de_DE.UTF-8");
    UResources::LoadResources();
    // The value went "framework", "Rahmenwerk", "installer". Had the translations been loaded
    // after all the base files, "Rahmenwerk" would have won.
    EXPECT_EQ(Text("order_both"), "installer");
    EXPECT_EQ(Text("order_framework"), "Rahmenwerk");
    // The object german is still alive here; french goes over its settings and is destroyed first,
    // so the two unwind in the right order.
    Languages french("fr:de", "fr_FR.UTF-8");
    UResources::LoadResources();
    EXPECT_EQ(Text("order_both"), "programme");
    EXPECT_EQ(Text("order_own"), "installer");
}
