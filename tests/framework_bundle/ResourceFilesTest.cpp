// The deliverables' own resource files: each parses without a message and defines every key
// its callers look up, with the placeholders those callers fill.
#include "framework/resources/FWStringKeys.h"
#include "tests/support/FrameworkChecks.h"
#include "tests/framework_bundle/ParserLog.h"
#include "framework/resources/XResourceData.h"
#include "framework/resources/XResourceParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string const kSourceDir = TEST_SOURCE_DIR;

// A file that cannot be opened is reported without stopping the test. The result is then empty, so
// the key checks that follow fail as well.
std::string Read(std::string const& relative)
{
    std::ifstream in(kSourceDir + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in) << relative;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search moves on by one character after a hit, so overlapping hits count too. For "%d of %s"
// the count of "%" is 2.
size_t Count(std::string const& text, char const* what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// How many "%d" and "%s" the caller fills in the text of a key.
struct Key {
    char const* key;
    size_t numbers;
    size_t texts;
};

struct File {
    char const* path;
    std::vector<Key> keys;
};

std::vector<File> const& Files()
{
    static std::vector<File> const files = {
        {"framework/resources/xml/fw_error_strings.xml",
         {{str_GenericWriteError, 1, 0}, {str_DiskFullError, 1, 0}, {str_EndOfFileError, 1, 0},
          {str_FileNotFoundError, 1, 0}, {str_LockedDiskError, 1, 0}, {str_LockedFileError, 1, 0},
          {str_DuplicateFileNameError, 1, 0}, {str_InternalError, 1, 0}, {str_OutOfMemoryError, 1, 0},
          {str_NilHandleError, 1, 0}, {str_ResourceNotFoundError, 1, 0}, {str_AccessDeniedError, 1, 0},
          {str_UnknownErrorCode, 1, 0}, {str_ClipboardError, 0, 0}, {str_OpenWindowError, 0, 0},
          {str_RunAppError, 0, 0}, {str_InitAppError, 0, 0}}},
        {"framework/resources/xml/fw_gui_strings.xml",
         {{str_SelectAll, 0, 0}, {str_Clear, 0, 0}, {str_Paste, 0, 0}, {str_Copy, 0, 0}, {str_Cut, 0, 0},
          {str_SaveAll, 0, 0}, {str_CloseAll, 0, 0}, {str_UntitledN, 1, 0}, {str_Untitled, 0, 0}}},
        {"installer/resources/strings.xml",
         {{"invalid_os", 0, 0}, {"install_data", 0, 0}, {"no_data_folder", 0, 0}, {"install_intro", 0, 1},
          {"install_message", 0, 1}, {"install", 0, 0}, {"install_good", 0, 0}, {"good_message", 0, 0},
          {"relaunch", 0, 0}, {"continue", 0, 0}, {"install_error", 0, 0}}},
        {"installer/resources/install-data.xml",
         {{"product_name", 0, 0}, {"product_version", 0, 0}, {"bundle_name", 0, 0}, {"install_folder", 0, 0}}},
        {"plugin/resources/delvetree_strings.xml", {{"dv_menu_text", 0, 0}, {"dv_open_text", 0, 1}}},
        {"tools/cmhost/resources/cmhost_strings.xml",
         {{"cmhost_more", 0, 0}, {"cmhost_reading", 0, 0}, {"cmhost_divider", 0, 0}, {"cmhost_gone", 0, 1},
          {"cmhost_gone_explanation", 0, 0}, {"cmhost_no_plugin", 0, 0}, {"cmhost_no_plugin_explanation", 0, 0},
          {"cmhost_terminal_menu", 0, 0}, {"cmhost_terminal_nothing", 0, 0}, {"cmhost_terminal_prompt_top", 0, 0},
          {"cmhost_terminal_prompt", 0, 0}, {"cmhost_terminal_no_item", 0, 1}, {"cmhost_terminal_no_command", 0, 0}}},
    };
    return files;
}

// The languages every file with texts comes in.
std::vector<std::string> const kLanguages = {"ar", "de", "es", "fr", "he", "it", "ja", "ko", "nl",
                                             "pl", "pt_BR", "ru", "sv", "tr", "uk", "zh_CN", "zh_TW"};

// Keys that are no words: a file name, a mark. A translation leaves them out, so that what the
// program relies on cannot change with the language.
bool IsUntranslated(std::string const& key)
{
    return key == "install_data" || key == "cmhost_divider";
}

// Every key of a file and its text, straight from the file's bytes; the parser's log lines in
// problems.
std::map<std::string, std::string> KeysOf(std::string const& bytes, std::string& problems)
{
    parser_log::Remove();
    XResourceData data;
    {
        XResourceParser parser;
        parser.ParseText(data, reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    problems = parser_log::Read();
    parser_log::Remove();
    std::map<std::string, std::string> keys;
    std::string const tag = "<string name=\"";
    for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
        size_t const start = at + tag.size();
        std::string const key = bytes.substr(start, bytes.find('"', start) - start);
        keys[key] = Bytes(data.GetString(CString(key.c_str())));
    }
    return keys;
}

// How many of each "%"-sequence a text holds (each "%s" and "%d" is filled on its own, so their
// order is free).
std::map<std::string, size_t> Placeholders(std::string const& text)
{
    std::map<std::string, size_t> found;
    for (size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size(); at = text.find('%', at + 1))
        ++found[text.substr(at, 2)];
    return found;
}

} // namespace

TEST(ResourceFiles, EveryKeyIsDefinedWithItsPlaceholders)
{
    for (File const& file : Files()) {
        SCOPED_TRACE(file.path);
        // The parser appends to its log, so the log is cleared for each file. Otherwise a message
        // about one file would be blamed on the next.
        parser_log::Remove();
        std::string const bytes = Read(file.path);
        // A fresh store per file keeps a key defined in one file from hiding its absence in
        // another.
        XResourceData data;
        {
            // The inner block ends the parser's life before the log is read.
            XResourceParser parser;
            parser.ParseText(data, reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<long>(bytes.size()));
        }
        // Reading a log that does not exist also gives an empty string, which is the normal case
        // here.
        EXPECT_EQ(parser_log::Read(), "") << "the file has problems";
        for (Key const& k : file.keys) {
            SCOPED_TRACE(k.key);
            std::string const text = Bytes(data.GetString(CString(k.key)));
            // A lookup that finds nothing gives back the key itself, so text equal to its key
            // means undefined. A string whose real text equals its key would fail here too.
            EXPECT_NE(text, k.key) << "undefined";
            EXPECT_EQ(Count(text, "%d"), k.numbers);
            EXPECT_EQ(Count(text, "%s"), k.texts);
            // Catches placeholders of other kinds and bare percent signs. "50% of %d" holds two
            // signs but one known placeholder, so it fails, and so does an escaped "%%".
            EXPECT_EQ(Count(text, "%"), k.numbers + k.texts) << "a stray % in " << text;
            EXPECT_EQ(text.find('\r'), std::string::npos) << "a line break in " << text;
            // Every text has a form in the system encoding (alerts, logs, Pascal strings).
            EXPECT_NO_THROW(data.GetString(CString(k.key)).GetCString());
        }
    }
}

TEST(ResourceFiles, TheInstallDataFileIsTheOneTheStringsName)
{
    std::string const bytes = Read("installer/resources/strings.xml");
    XResourceData data;
    XResourceParser parser;
    parser.ParseText(data, reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<long>(bytes.size()));
    // The string names a file in the same folder. Renaming the data file without changing this
    // string, or the reverse, breaks the pair.
    std::string const name = Bytes(data.GetString(CString("install_data")));
    EXPECT_TRUE(std::ifstream(kSourceDir + "/installer/resources/" + name).good()) << name;
    // There is no fixture here to clean up, so the test removes any log its own parse left behind.
    parser_log::Remove();
}

// Each translation beside a file (LANG.lproj/NAME) parses without a message, translates every
// text of the English file with as many "%s" and "%d" (and no other "%"), and nothing else.
TEST(ResourceFiles, EveryTranslationDefinesEveryKeyWithItsPlaceholders)
{
    for (File const& file : Files()) {
        std::filesystem::path const base = kSourceDir + "/" + file.path;
        std::string problems;
        std::map<std::string, std::string> const english = KeysOf(Read(file.path), problems);
        bool const hasTexts = file.path != std::string("installer/resources/install-data.xml");
        for (std::string const& language : kLanguages) {
            std::filesystem::path const translation = base.parent_path() / (language + ".lproj") / base.filename();
            SCOPED_TRACE(translation.string());
            if (!hasTexts) {
                EXPECT_FALSE(std::filesystem::exists(translation)) << "the install data is no text";
                continue;
            }
            ASSERT_TRUE(std::filesystem::exists(translation));
            std::map<std::string, std::string> const translated =
                KeysOf(Read(std::filesystem::relative(translation, kSourceDir).string()), problems);
            EXPECT_EQ(problems, "") << "the file has problems";
            for (auto const& [key, text] : english) {
                SCOPED_TRACE(key);
                auto const found = translated.find(key);
                if (IsUntranslated(key)) {
                    EXPECT_EQ(found, translated.end()) << "a translation must not change it";
                    continue;
                }
                ASSERT_NE(found, translated.end()) << "not translated";
                EXPECT_NE(found->second, key) << "empty";
                EXPECT_TRUE(Placeholders(found->second) == Placeholders(text)) << found->second;
                EXPECT_EQ(found->second.find('\r'), std::string::npos) << "a line break in " << found->second;
            }
            for (auto const& [key, text] : translated)
                EXPECT_NE(english.count(key), 0u) << key << " is not a key of the English file";
        }
        // No folder for a language the list does not name: a new language is added here too.
        for (auto const& entry : std::filesystem::directory_iterator(base.parent_path())) {
            std::string const name = entry.path().filename().string();
            if (entry.is_directory() && name.size() > 6 && name.compare(name.size() - 6, 6, ".lproj") == 0) {
                EXPECT_NE(std::find(kLanguages.begin(), kLanguages.end(), name.substr(0, name.size() - 6)),
                          kLanguages.end())
                    << entry.path();
            }
        }
    }
}
