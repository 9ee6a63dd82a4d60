/*
 * Follows an error from its numeric code to a key, from the key to the text in the string store,
 * and on to the alert that shows it. The alert tests run their calls inside Transcript, which
 * scripts the answers through the environment and hands back the log, one JSON line for each
 * alert. Strings added to sResourceData stay there for later tests in the same process. The first
 * test expects bare keys, so it has to run before the tests that define texts for them.
 */
#include "framework/core/CException.h"
#include "tests/support/FrameworkChecks.h"
#include "tests/support/ScopedEnv.h"
#include "framework/resources/UAlerts.h"
#include "framework/core/UErrors.h"
#include "framework/resources/UResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Runs f with scripted alert answers and returns the transcript it left. The answers are
// process-wide and restart only when the setting changes, so each call passes a new list.
template <typename F>
std::string Transcript(char const* answers, F f)
{
    TempDir dir;
    {
        // A log in a new directory starts out empty, so the transcript holds only the alerts of f.
        ScopedEnv log("PLATFORM_ALERT_LOG", dir / "alerts.jsonl");
        ScopedEnv scripted("PLATFORM_ALERT_ANSWERS", answers);
        f();
    }
    // Read after both settings have gone out of scope but while dir still exists.
    return dir.ReadFile("alerts.jsonl");
}

} // namespace

TEST(ErrorTexts, EveryCodeHasItsKey)
{
    // No texts are defined yet, so looking up a key gives the key itself, which shows the one
    // chosen. The last row holds codes without a key of their own, 0 included; they share
    // fw_unknown_err.
    struct Case {
        long code;
        char const* key;
    } const cases[] = {
        {-20, "fw_write_err"},      {-34, "fw_disk_full"},      {-39, "fw_end_of_file"},
        {-43, "fw_file_not_found"}, {-44, "fw_locked_disk"},    {-45, "fw_locked_file"},
        {-48, "fw_dup_file_name"},  {-50, "fw_internal_err"},   {-108, "fw_out_of_memory"},
        {-109, "fw_nil_handle"},    {-192, "fw_res_not_found"}, {-5000, "fw_access_err"},
        {0, "fw_unknown_err"},      {12345, "fw_unknown_err"},  {-1712, "fw_unknown_err"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(Bytes(UErrors::GetErrorString(c.code)), c.key) << c.code;
}

TEST(ErrorTexts, CodeFillsTheFirstPlaceholder)
{
    // Two placeholders show that only the first is filled: -1712 gives "Error -1712 (%d).". A text
    // without a placeholder, as for -34, comes back unchanged.
    sResourceData.AddString(CString("fw_unknown_err"), CString("Error %d (%d)."));
    sResourceData.AddString(CString("fw_disk_full"), CString("The disk is full."));
    EXPECT_EQ(Bytes(UErrors::GetErrorString(-1712)), "Error -1712 (%d).");
    EXPECT_EQ(Bytes(UErrors::GetErrorString(-34)), "The disk is full.");
    EXPECT_EQ(Bytes(CException(-1712).GetErrorString()), "Error -1712 (%d).");
    EXPECT_STREQ(CException(-1712).what(), "Error -1712 (%d).");
    // Code -45 maps to fw_locked_file, so this text is what the exception below reports.
    sResourceData.AddString(CString("fw_locked_file"), CString(reinterpret_cast<unsigned char const*>("\xE2\x80\x83"), 3));
    EXPECT_STREQ(CException(-45).what(), "\xE2\x80\x83"); // no Mac OS Roman form: UTF-8
}

TEST(ErrorTexts, DisplayErrorLayouts)
{
    sResourceData.AddString(CString("fw_file_not_found"), CString("The file was not found."));
    // Without a message of the caller's, the error text itself is the message and the explanation
    // stays null.
    std::string const alone = Transcript("1", [] { UErrors::DisplayError(CException(-43), nullptr); });
    EXPECT_EQ(alone, "{\"kind\": \"stop\", \"message\": \"The file was not found.\", \"explanation\": null, "
                     "\"ok\": \"OK\", \"cancel\": null, \"movable\": false, \"sound\": true, \"answer\": 1}\n");
    // Here the caller's text is the message and the error text moves down to the explanation. One
    // alert uses one answer; the list is longer only to differ from the one before, so that the
    // answers restart.
    std::string const withMessage =
        Transcript("1,1", [] { UErrors::DisplayError(CException(-43), CString("Could not install."), nullptr); });
    EXPECT_EQ(withMessage, "{\"kind\": \"stop\", \"message\": \"Could not install.\", \"explanation\": \"The file "
                           "was not found.\", \"ok\": \"OK\", \"cancel\": null, \"movable\": false, \"sound\": true, "
                           "\"answer\": 1}\n");
    // An empty message counts as none, so the layout must equal the first one exactly.
    std::string const emptyMessage = Transcript("1,1,1", [] { UErrors::DisplayError(CException(-43), CString(), nullptr); });
    EXPECT_EQ(emptyMessage, alone);
}

TEST(UAlerts, WrappersFixKindButtonsAndSound)
{
    // The first four alerts use up the answers in order: 2 is Cancel and gives false, 1 is OK and
    // gives true. The last two alerts log a null answer.
    std::string const log = Transcript("2,1,1,1", [] {
        EXPECT_FALSE(UAlerts::DisplayQuestion(CString("Replace?"), false, nullptr));
        EXPECT_TRUE(UAlerts::DisplayQuestion(CString("Go?"), CString("Go"), true, nullptr));
        UAlerts::DisplayMessage(CString("Done"), CString("All copied."), false, nullptr);
        // "Never" is passed as the cancel text, but the alert has no cancel button, so the log
        // shows null. The empty explanation is logged as null too, and the empty OK text becomes
        // "OK".
        UAlerts::DisplayAlert(UAlerts::kNoteAlert, CString("One"), CString(), CString(), CString("Never"), false, true,
                              nullptr);
        // The answers are used up: a question answers no, a message yes.
        EXPECT_FALSE(UAlerts::DisplayQuestion(CString("Again?"), false, nullptr));
        EXPECT_TRUE(UAlerts::DisplayAlert(UAlerts::kNoteAlert, CString("x"), CString(), CString(), CString(), false,
                                          false, nullptr));
    });
    // The flag before the final nullptr shows up inverted as movable: true for "Go?" and "One"
    // logs false, false for the others logs true.
    EXPECT_EQ(log,
              "{\"kind\": \"caution\", \"message\": \"Replace?\", \"explanation\": null, \"ok\": \"OK\", \"cancel\": "
              "\"Cancel\", \"movable\": true, \"sound\": false, \"answer\": 2}\n"
              "{\"kind\": \"caution\", \"message\": \"Go?\", \"explanation\": null, \"ok\": \"Go\", \"cancel\": "
              "\"Cancel\", \"movable\": false, \"sound\": false, \"answer\": 1}\n"
              "{\"kind\": \"note\", \"message\": \"Done\", \"explanation\": \"All copied.\", \"ok\": \"OK\", "
              "\"cancel\": null, \"movable\": true, \"sound\": false, \"answer\": 1}\n"
              "{\"kind\": \"note\", \"message\": \"One\", \"explanation\": null, \"ok\": \"OK\", \"cancel\": null, "
              "\"movable\": false, \"sound\": false, \"answer\": 1}\n"
              "{\"kind\": \"caution\", \"message\": \"Again?\", \"explanation\": null, \"ok\": \"OK\", \"cancel\": "
              "\"Cancel\", \"movable\": true, \"sound\": false, \"answer\": null}\n"
              "{\"kind\": \"note\", \"message\": \"x\", \"explanation\": null, \"ok\": \"OK\", \"cancel\": null, "
              "\"movable\": true, \"sound\": false, \"answer\": null}\n");
}
