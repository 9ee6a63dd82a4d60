// The platform's own alert words follow the user's language the way bundle texts do.
#include "tests/support/ScopedEnv.h"

#include "ui/StandardLabels.h"

#include <gtest/gtest.h>

// Sets the locale variables for each row and compares all four words, so a language has to supply
// the whole set.
TEST(StandardLabels, FollowTheUsersLanguage)
{
    struct Case {
        char const* language;
        char const* lang;
        char const* ok;
        char const* cancel;
        char const* note;
        char const* prompt;
    };
    // "fi" has no texts here: in the list "fi:uk" the choice moves on to Ukrainian, while fi_FI
    // alone ends in English.
    Case const cases[] = {
        {nullptr, "C.UTF-8", "OK", "Cancel", "note", "Choose 1 or 2 [1]: "},
        {nullptr, "es_MX.UTF-8", "Aceptar", "Cancelar", "aviso", "Elija 1 o 2 [1]: "},
        {"fi:uk", "fi_FI.UTF-8", "Гаразд", "Скасувати", "примітка", "Виберіть 1 або 2 [1]: "},
        {nullptr, "zh_HK.UTF-8", "確定", "取消", "提示", "選擇 1 或 2 [1]："},
        {nullptr, "fi_FI.UTF-8", "OK", "Cancel", "note", "Choose 1 or 2 [1]: "},
        {"tr", "C", "OK", "Cancel", "note", "Choose 1 or 2 [1]: "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lang);
        // LC_ALL and LC_MESSAGES outrank LANG, so a value from the test run's own environment
        // would hide the row's language.
        ScopedEnv language("LANGUAGE", c.language), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
            lang("LANG", c.lang);
        EXPECT_EQ(platform::ui::StandardOKLabel(), c.ok);
        EXPECT_EQ(platform::ui::StandardCancelLabel(), c.cancel);
        EXPECT_EQ(platform::ui::TerminalAlertKind(1), c.note);
        EXPECT_EQ(platform::ui::TerminalAlertPrompt(true), c.prompt);
    }
    ScopedEnv lang("LANG", "C.UTF-8");
    // Kind 0 is "stop", and a number outside the known kinds, such as 7, reads as "note".
    EXPECT_EQ(platform::ui::TerminalAlertKind(0), "stop");
    EXPECT_EQ(platform::ui::TerminalAlertKind(7), "note");
    EXPECT_EQ(platform::ui::TerminalAlertPrompt(false), "Press Return to continue [1]: ");
}
