/*
 * Exercises the standard alert calls with nobody at the screen, from default parameters to the
 * button that comes back. RunAlert fills a parameter record, creates an alert, runs it and returns
 * the item hit. The answer comes either from the list in PLATFORM_ALERT_ANSWERS or from keys
 * written to a pseudo-terminal, where a forked child shows the prompt and hands the item back as
 * its exit status. Both routes depend on the process environment, so each sets or clears the
 * variables before its alerts run.
 */
#include <carbon/Dialogs.h>
#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

// The caller owns the returned string and must release it.
CFStringRef Text(char const* s)
{
    return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8);
}

// Creates and runs one alert; returns the item, or 0 when it could not be created.
int RunAlert(AlertType type, char const* message, char const* explanation, bool withCancel, CFStringRef ok = nullptr)
{
    AlertStdCFStringAlertParamRec params;
    EXPECT_EQ(GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne), noErr);
    params.movable = true;
    // Without a label of its own the button keeps kAlertDefaultOKText, which the transcript shows
    // as "OK".
    if (ok)
        params.defaultText = ok;
    // The defaults have no cancel button (item 0, null text), so both fields are needed to get
    // one.
    if (withCancel) {
        params.cancelButton = kAlertStdAlertCancelButton;
        params.cancelText = kAlertDefaultCancelText;
    }
    CFStringRef m = Text(message);
    CFStringRef e = explanation ? Text(explanation) : nullptr;
    DialogRef alert = nullptr;
    OSStatus err = CreateStandardAlert(type, m, e, &params, &alert);
    // Released before the alert runs, so the dialog cannot rely on these references while it is
    // showing.
    CFRelease(m);
    if (e)
        CFRelease(e);
    if (err != noErr)
        return 0;
    // An alert that runs but gets no valid answer also yields 0, so callers check
    // PlatformLastAlertAnswered as well.
    DialogItemIndex hit = 0;
    EXPECT_EQ(RunStandardAlert(alert, nullptr, &hit), noErr);
    return hit;
}

} // namespace

TEST(StandardAlerts, DefaultParameters)
{
    AlertStdCFStringAlertParamRec params;
    ASSERT_EQ(GetStandardAlertDefaultParams(&params, kStdCFStringAlertVersionOne), noErr);
    EXPECT_FALSE(params.movable);
    EXPECT_FALSE(params.helpButton);
    EXPECT_EQ(params.defaultText, kAlertDefaultOKText);
    EXPECT_EQ(params.cancelText, nullptr);
    EXPECT_EQ(params.defaultButton, kAlertStdAlertOKButton);
    EXPECT_EQ(params.cancelButton, 0);
    EXPECT_EQ(GetStandardAlertDefaultParams(&params, 7), paramErr);
}

TEST(StandardAlerts, ScriptedAnswersAndTranscript)
{
    TempDir dir;
    {
        ScopedEnv log("PLATFORM_ALERT_LOG", dir / "alerts.jsonl");
        // Each alert takes the next number: 2 cancels the first, 1 accepts the second, 2 fits no
        // button of the third, and the fourth finds the list used up.
        ScopedEnv answers("PLATFORM_ALERT_ANSWERS", "2,1,2");
        CFStringRef install = Text("Install");
        // A cancel that was answered is told apart from an alert nobody answered.
        EXPECT_EQ(RunAlert(kAlertNoteAlert, "Install \"Delvetree\"?", "It goes\tto your folder.", true, install), 2);
        EXPECT_TRUE(PlatformLastAlertAnswered());
        CFRelease(install);
        // Played between two alerts, the sound is recorded with the one that follows: only the
        // "stop" line has "sound": true.
        AlertSoundPlay();
        EXPECT_EQ(RunAlert(kAlertStopAlert, "Failed", nullptr, false), 1);
        EXPECT_TRUE(PlatformLastAlertAnswered());
        EXPECT_EQ(RunAlert(kAlertCautionAlert, "One button", nullptr, false), 0); // 2 names no button here
        EXPECT_FALSE(PlatformLastAlertAnswered());
        EXPECT_EQ(RunAlert(kAlertNoteAlert, "Used up", nullptr, true), 0);
        EXPECT_FALSE(PlatformLastAlertAnswered());
    }
    // One JSON line per alert, in order, unanswered ones included with a null answer. Quotes and
    // tabs are escaped, and a text that was not given is null.
    EXPECT_EQ(dir.ReadFile("alerts.jsonl"),
              "{\"kind\": \"note\", \"message\": \"Install \\\"Delvetree\\\"?\", \"explanation\": \"It goes\\tto "
              "your folder.\", \"ok\": \"Install\", \"cancel\": \"Cancel\", \"movable\": true, \"sound\": false, "
              "\"answer\": 2}\n"
              "{\"kind\": \"stop\", \"message\": \"Failed\", \"explanation\": null, \"ok\": \"OK\", \"cancel\": null, "
              "\"movable\": true, \"sound\": true, \"answer\": 1}\n"
              "{\"kind\": \"caution\", \"message\": \"One button\", \"explanation\": null, \"ok\": \"OK\", "
              "\"cancel\": null, \"movable\": true, \"sound\": false, \"answer\": null}\n"
              "{\"kind\": \"note\", \"message\": \"Used up\", \"explanation\": null, \"ok\": \"OK\", \"cancel\": "
              "\"Cancel\", \"movable\": true, \"sound\": false, \"answer\": null}\n");
}

TEST(StandardAlerts, BadArguments)
{
    DialogRef alert = nullptr;
    EXPECT_EQ(CreateStandardAlert(kAlertNoteAlert, nullptr, nullptr, nullptr, &alert), paramErr);
    EXPECT_EQ(alert, nullptr);
    DialogItemIndex hit = 0;
    EXPECT_EQ(RunStandardAlert(nullptr, nullptr, &hit), paramErr);
}

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

// The terminal prompt, answered through a pseudo-terminal that is the child's controlling
// terminal.
TEST(StandardAlerts, PromptOnTheControllingTerminal)
{
    // An empty line picks button 1, and an unusable line is passed over for the next: "x" gives
    // way to "1", and "2" without a cancel button gives way to the empty line. End of input counts
    // as cancel.
    struct Case {
        char const* typed;
        bool withCancel;
        int expected;
    } const cases[] = {
        {"2\n", true, 2}, {"\n", true, 1}, {"x\n1\n", true, 1}, {"2\n\n", false, 1}, {"", true, 2},
    };
    for (auto const& c : cases) {
        int master = -1;
        pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            // An inherited answer list could otherwise reply in place of the terminal.
            unsetenv("PLATFORM_ALERT_ANSWERS");
            unsetenv("PLATFORM_ALERT_LOG");
            AlertSoundPlay();
            // _exit skips the exit handlers and buffered output the child copied from the test
            // process.
            _exit(RunAlert(kAlertCautionAlert, "Replace \x1b[31mit\x1b[0m?", "Explained", c.withCancel));
        }
        std::string shown;
        char buffer[512];
        // Typing waits until the prompt's closing "]: " has appeared. A read that fails or returns
        // nothing ends the loop, so a child that quits early does not hang the test.
        while (shown.find("]: ") == std::string::npos) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown.append(buffer, static_cast<size_t>(n));
        }
        // On an empty line the terminal turns the byte 4 (Ctrl-D) into end of input.
        if (*c.typed)
            ASSERT_EQ(write(master, c.typed, std::strlen(c.typed)), static_cast<ssize_t>(std::strlen(c.typed)));
        else
            write(master, "\x04", 1); // end of input
        int status = 0;
        // Waiting comes before closing the master, since closing it would hang up the child's
        // terminal and could kill it before it exits normally.
        waitpid(child, &status, 0);
        close(master);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.expected) << c.typed;
        // Escape bytes in a message must arrive as visible text, not as colour commands to the
        // terminal.
        EXPECT_NE(shown.find("[caution] Replace \\x1B[31mit\\x1B[0m?"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Explained"), std::string::npos);
        EXPECT_NE(shown.find('\a'), std::string::npos);
        EXPECT_EQ(shown.find("2) Cancel") != std::string::npos, c.withCancel);
    }
}
