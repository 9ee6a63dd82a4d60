// cmhost in the user's language: the plug-in's menu texts and the texts cmhost gives the file
// managers' extensions ("cmhost texts"), for the language settings a user may have.
#include "tests/integration/CmhostTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Adds nothing to the shared base. It gives these tests a suite name of their own, and each test
// still starts with a fresh temporary folder and the built cmhost.
class CmhostLanguageTest : public CmhostTest {};

} // namespace

TEST_F(CmhostLanguageTest, TextsAreTheExtensionsTextsInTheUsersLanguage)
{
    struct Case {
        std::map<std::string, std::string> environment;
        char const* json;
    };
    // The cases pin the order of precedence. The first language in LANGUAGE wins over LANG, so
    // "uk:ru" gives Ukrainian, and LC_ALL wins over LANG, so Arabic and not French. LANG=C
    // switches LANGUAGE off, so zh_TW still gives English, and a language without a translation,
    // here Finnish, falls back to English.
    Case const cases[] = {
        {{{"LANG", "C.UTF-8"}}, "{\"more\": \"More…\", \"reading\": \"Reading…\", \"divider\": \"—\"}\n"},
        {{{"LANG", "de_DE.UTF-8"}}, "{\"more\": \"Weitere …\", \"reading\": \"Wird gelesen …\", \"divider\": \"—\"}\n"},
        {{{"LANGUAGE", "uk:ru"}, {"LANG", "ru_RU.UTF-8"}},
         "{\"more\": \"Більше…\", \"reading\": \"Читання…\", \"divider\": \"—\"}\n"},
        {{{"LC_ALL", "ar_EG.UTF-8"}, {"LANG", "fr_FR.UTF-8"}},
         "{\"more\": \"المزيد…\", \"reading\": \"تجري القراءة…\", \"divider\": \"—\"}\n"},
        {{{"LANGUAGE", "zh_TW"}, {"LANG", "C"}}, "{\"more\": \"More…\", \"reading\": \"Reading…\", \"divider\": \"—\"}\n"},
        {{{"LANG", "fi_FI.UTF-8"}}, "{\"more\": \"More…\", \"reading\": \"Reading…\", \"divider\": \"—\"}\n"},
    };
    for (Case const& c : cases) {
        ChildResult const result = Cmhost({"texts"}, "", c.environment);
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.json);
        EXPECT_EQ(result.err, "");
    }
    // The command takes no operand, so even an existing folder is a usage error with status 2.
    EXPECT_EQ(Cmhost({"texts", temp.Path()}).exitStatus, 2);
}

TEST_F(CmhostLanguageTest, TheMenuIsInTheUsersLanguage)
{
    // Alpha has a subfolder and so becomes a submenu with its own open entry, while the empty beta
    // stays a plain item.
    temp.MakeDir("Projects/Alpha/Docs");
    temp.MakeDir("Projects/beta");
    struct Case {
        char const* lang;
        char const* menu;
    };
    // Only the texts change with the language. The numbers run from 100 in display order over the
    // items that can be chosen, so the submenu titles have none: Alpha's open entry is 100, Docs
    // 101 and beta 102.
    Case const cases[] = {
        {"pl_PL.UTF-8", "Otwórz podkatalog >\n  Alpha >\n    Otwórz „Alpha” [100]\n    -\n    Docs [101]\n  beta [102]\n"},
        {"zh_TW.UTF-8", "開啟子資料夾 >\n  Alpha >\n    開啟「Alpha」 [100]\n    -\n    Docs [101]\n  beta [102]\n"},
        {"C.UTF-8", "Open Subfolder >\n  Alpha >\n    Open “Alpha” [100]\n    -\n    Docs [101]\n  beta [102]\n"},
    };
    for (Case const& c : cases) {
        ChildResult const result =
            Cmhost({"menu", "--plugins", BuildPlugInsFolder(), temp / "Projects"}, "", {{"LANG", c.lang}});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out, c.menu) << c.lang;
    }
}

TEST_F(CmhostLanguageTest, TheNumberedMenuOnATerminalIsInTheUsersLanguage)
{
    temp.MakeDir("Projects/Alpha");
    struct Case {
        char const* lang;
        std::vector<char const*> shown;
    };
    Case const cases[] = {
        {"sv_SE.UTF-8",
         {"\nMeny\n   1 Öppna undermapp >\nNummer, 0 eller q för att avsluta: Det finns inget objekt 9.\n",
          "\nMeny > Öppna undermapp\n   1 Alpha\nNummer, 0 för att gå tillbaka, q för att avsluta: "}},
        {"C.UTF-8",
         {"\nMenu\n   1 Open Subfolder >\nNumber, 0 or q to quit: There is no item 9.\n",
          "\nMenu > Open Subfolder\n   1 Alpha\nNumber, 0 to go back, q to quit: "}},
    };
    for (Case const& c : cases) {
        // The three answers walk the menu: 9 is out of range and is reported, 1 enters the only
        // submenu, and q quits from there. The input is piped and not echoed, which is why the
        // message for 9 follows the prompt on the same line.
        ChildResult const result = Cmhost({"popup", "--plugins", BuildPlugInsFolder(), temp / "Projects"}, "9\n1\nq\n",
                                          {{"LANG", c.lang}});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        for (char const* part : c.shown)
            EXPECT_NE(result.out.find(part), std::string::npos) << c.lang << "\n" << result.out;
    }
}

// A broken translation takes no text away: a German file of the plug-in that stops in the middle
// keeps what it translated before, the rest is English, and the parser says what is wrong where
// the plug-in's messages go. A German file with an empty text and one without its "%s" leaves
// those texts English too.
TEST_F(CmhostLanguageTest, ABrokenTranslationLeavesTheEnglishText)
{
    temp.MakeDir("Projects/Alpha/Docs");
    // The test overwrites the German file, so it works on a copy and leaves the built bundle
    // intact.
    std::string const plugins = CopyDelvetreeTo("plugins");
    std::string const german = "plugins/Delvetree.plugin/Contents/Resources/de.lproj/delvetree_strings.xml";
    std::map<std::string, std::string> const environment{{"LANG", "de_DE.UTF-8"},
                                                         {"PLATFORM_DEBUG_LOG", temp / "debug.log"}};
    temp.WriteFile(german, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n<strings>\n"
                           "<string name=\"dv_menu_text\">Unterordner öffnen</string>\n"
                           "<oops>\n<string name=\"dv_open_text\">„%s“ öffnen</string>\n");
    ChildResult result = Cmhost({"menu", "--plugins", plugins, temp / "Projects"}, "", environment);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out.find("Unterordner öffnen >\n"), 0u) << result.out;
    EXPECT_NE(temp.ReadFile("debug.log").find("invalid token = 'oops', line 5"), std::string::npos)
        << temp.ReadFile("debug.log");

    temp.WriteFile(german, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources><strings>"
                           "<string name=\"dv_menu_text\"></string><string name=\"dv_open_text\">öffnen</string>"
                           "</strings></resources>\n");
    result = Cmhost({"menu", "--plugins", plugins, temp / "Projects"}, "", environment);
    // The expected English comes from the built bundle's own strings file, which the broken German
    // copy does not touch.
    EXPECT_EQ(result.out, MenuTitle() + " >\n  Alpha >\n    " + OpenEntry("Alpha") + " [100]\n    -\n    Docs [101]\n");
}
