// Standard alerts as dialogs on a display: the real Installer's alerts shown, photographed and
// answered from the keyboard; alerts with the Installer's texts and others answered in each way;
// the ways an alert chooses where it is shown.
#include "tests/desktop/DesktopTest.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A text of one of the Installer's resource files.
std::string InstallerText(std::string const& file, std::string const& key)
{
    // The XML is searched as plain text and not parsed, so entities and escapes come back as the
    // file spells them. The search text for key "install" is name="install"> with its closing
    // quote, which keeps it from matching "install_intro"; it also needs name to be the last
    // attribute of its tag.
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/installer/resources/" + file);
    std::stringstream content;
    content << in.rdbuf();
    std::string const xml = content.str();
    std::string const start = "name=\"" + key + "\">";
    size_t const begin = xml.find(start);
    // A file that can't be opened gives empty content and ends here too, so the caller gets the
    // key itself as the text.
    if (begin == std::string::npos)
        return key;
    size_t const textBegin = begin + start.size();
    return xml.substr(textBegin, xml.find("</string>", textBegin) - textBegin);
}

std::string Filled(std::string text, std::string const& value)
{
    // Only the first "%s" is replaced, and a text without one comes back unchanged.
    size_t const at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// The members stand in the order of the probe's arguments and are filled by position, so a new one
// has to fit both. The probe's special values "-" and ":standard" are passed through as they are.
struct AlertTexts {
    std::string kind, message, explanation, ok, cancel, placement;
};

// The Installer's introduction: "Install" and the standard Cancel, movable.
AlertTexts IntroAlert()
{
    std::string const product = InstallerText("install-data.xml", "product_name");
    return {"note",
            Filled(InstallerText("strings.xml", "install_intro"), product) + " " +
                InstallerText("install-data.xml", "product_version"),
            Filled(InstallerText("strings.xml", "install_message"), product),
            InstallerText("strings.xml", "install"),
            ":standard",
            "movable"};
}

// The Installer's success alert: "Relaunch Finder" and "Continue", movable.
AlertTexts SuccessAlert()
{
    // The cancel label is a text of its own here, not ":standard", yet the button remains the
    // alert's cancel button: choosing Continue is reported as answer 2.
    return {"note", InstallerText("strings.xml", "install_good"), InstallerText("strings.xml", "good_message"),
            InstallerText("strings.xml", "relaunch"), InstallerText("strings.xml", "continue"), "movable"};
}

// Runs one alert in a separate probe process: StartAlert launches it, the test sends keys through
// the desktop, and Outcome waits for the end before reading the output.
class DesktopAlertTest : public DesktopTest {
protected:
    void StartAlert(AlertTexts const& alert, std::map<std::string, std::string> changes = {},
                    std::vector<std::string> extra = {})
    {
        // emplace leaves an entry that the caller has already put in changes, so a test can name
        // another log.
        changes.emplace("PLATFORM_ALERT_LOG", temp / "alerts.jsonl");
        // The probe reads these by position: the kind is its argv[2], the placement argv[7], and
        // extra starts at argv[8].
        std::vector<std::string> arguments{DESKTOP_PROBE_PATH, "alert",   alert.kind, alert.message,
                                           alert.explanation,  alert.ok, alert.cancel, alert.placement};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        // ASSERT_TRUE returns from the function without a value, which is why StartAlert is void.
        ASSERT_TRUE(probe.Start(arguments, Environment(changes), temp / "probe.out", temp / "probe.err"));
    }

    // What the probe printed once it has ended.
    std::string Outcome()
    {
        // Wait gives no value on a timeout and -1 for a program ended by a signal. An exit status
        // of 0 doesn't mean that the alert was shown, since the probe also returns 0 after
        // printing "error N"; the printed text tells them apart.
        std::optional<int> status = probe.Wait(10000);
        EXPECT_TRUE(status.has_value()) << "the alert is still open";
        EXPECT_EQ(status.value_or(-1), 0);
        return temp.ReadFile("probe.out");
    }

    std::string Transcript() const { return temp.ReadFile("alerts.jsonl"); }

    // Its destructor stops a probe that is still running, so a test that fails halfway leaves no
    // alert open.
    BackgroundProcess probe;
};

// Lines in a file, once it has at least count of them within the time.
size_t WaitForLines(std::string const& path, size_t count, int milliseconds)
{
    // Another process writes the file, so each round opens it afresh and counts from zero; a file
    // that doesn't exist yet counts as 0 lines. A result below count means that time ran out: with
    // 10000 milliseconds, after 501 reads 20 milliseconds apart.
    size_t lines = 0;
    for (int waited = 0; waited <= milliseconds; waited += 20) {
        std::ifstream in(path);
        lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        if (lines >= count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
}

TEST_F(DesktopAlertTest, TheInstallerOnTheDesktop)
{
    SKIP_WITHOUT_DESKTOP();
    // The Installer with its cmhost beside it, as the build has them.
    fs::copy(INSTALLER_APP, temp / "Installer.app", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    temp.MakeDir("bin");
    fs::create_symlink(CMHOST_PATH, temp / "bin/cmhost");
    BackgroundProcess installer;
    // The log is the one that Transcript reads, although the Installer writes it here and not the
    // probe.
    ASSERT_TRUE(installer.Start({temp / "Installer.app/Contents/MacOS/Installer"},
                                Environment({{"PLATFORM_ALERT_LOG", temp / "alerts.jsonl"},
                                             {"PLATFORM_SYSTEM_VERSION", "1049"}}),
                                temp / "installer.out", temp / "installer.err"));
    // The introduction: Install is the default button.
    ASSERT_TRUE(desktop->WaitForWindows(installer.Pid(), 1)) << temp.ReadFile("installer.err");
    EXPECT_TRUE(desktop->Screenshot(Screenshot("installer-intro.png")));
    // Return goes out only after the window wait above, as a key sent earlier would find no alert
    // to answer.
    ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
    // The copy, then the success alert: Continue, the button before the default one.
    ASSERT_EQ(WaitForLines(temp / "alerts.jsonl", 1, 10000), 1u);
    ASSERT_TRUE(desktop->WaitForWindows(installer.Pid(), 1)) << temp.ReadFile("installer.err");
    EXPECT_TRUE(desktop->Screenshot(Screenshot("installer-success.png")));
    ASSERT_TRUE(desktop->Xdotool({"key", "shift+Tab", "Return"}));
    std::optional<int> status = installer.Wait(15000);
    ASSERT_TRUE(status.has_value()) << "the Installer is still running";
    EXPECT_EQ(*status, 0);

    EXPECT_TRUE(fs::is_directory(temp / "home/.local/share/Contextual Menu Items/Delvetree.plugin/Contents/MacOS"));
    AlertTexts const intro = IntroAlert();
    AlertTexts const success = SuccessAlert();
    // The whole log is compared, so a third alert or a changed order fails too. "Cancel" is
    // written out because intro.cancel holds ":standard", while the log has the label shown.
    EXPECT_EQ(Transcript(),
              "{\"kind\": \"note\", \"message\": \"" + intro.message + "\", \"explanation\": \"" + intro.explanation +
                  "\", \"ok\": \"" + intro.ok + "\", \"cancel\": \"Cancel\", \"movable\": true, \"sound\": false, "
                  "\"answer\": 1}\n"
                  "{\"kind\": \"note\", \"message\": \"" + success.message + "\", \"explanation\": \"" +
                  success.explanation + "\", \"ok\": \"" + success.ok + "\", \"cancel\": \"" + success.cancel +
                  "\", \"movable\": true, \"sound\": false, \"answer\": 2}\n");
}

TEST_F(DesktopAlertTest, TheIntroductionIsAnsweredWithItsDefaultButton)
{
    SKIP_WITHOUT_DESKTOP();
    StartAlert(IntroAlert());
    ASSERT_TRUE(desktop->WaitForWindows(probe.Pid(), 1)) << temp.ReadFile("probe.err");
    ASSERT_TRUE(desktop->Xdotool({"key", "Return"}));
    EXPECT_EQ(Outcome(), "answer 1\n");
    AlertTexts const texts = IntroAlert();
    // "Install" is spelled out here instead of taken from texts.ok, so a changed label in the
    // resources fails this test.
    EXPECT_EQ(Transcript(), "{\"kind\": \"note\", \"message\": \"" + texts.message + "\", \"explanation\": \"" +
                                texts.explanation + "\", \"ok\": \"Install\", \"cancel\": \"Cancel\", \"movable\": "
                                "true, \"sound\": false, \"answer\": 1}\n");
}

TEST_F(DesktopAlertTest, TheSuccessAlertIsLeftWithItsCancelButton)
{
    SKIP_WITHOUT_DESKTOP();
    StartAlert(SuccessAlert());
    ASSERT_TRUE(desktop->WaitForWindows(probe.Pid(), 1)) << temp.ReadFile("probe.err");
    // Tab moves from the default button to the one before it, Continue.
    ASSERT_TRUE(desktop->Xdotool({"key", "shift+Tab", "Return"}));
    EXPECT_EQ(Outcome(), "answer 2\n");
}

TEST_F(DesktopAlertTest, KeysThatCloseAnAlert)
{
    SKIP_WITHOUT_DESKTOP();
    struct Case {
        char const* name;
        AlertTexts alert;
        // Further probe arguments. A cursor that can't be set makes the probe print "cursor error"
        // before its answer, so the exact comparison with answer covers that call as well.
        std::vector<std::string> extra;
        char const* key;
        char const* answer;
    } const cases[] = {
        {"Return chooses the default button", {"caution", "Replace it?", "-", "Replace", ":standard", "fixed"}, {},
         "Return", "answer 1\n"},
        {"Escape chooses the cancel button", {"caution", "Replace it?", "-", "Replace", ":standard", "fixed"}, {},
         "Escape", "answer 2\n"},
        {"Escape on a one-button alert is its button", {"stop", "It failed.", "Really.", "-", "-", "fixed"},
         {"sound", "cursor", "7"}, "Escape", "answer 1\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The same probe object serves each case; this works because Outcome has waited for the
        // previous process to end.
        StartAlert(c.alert, {}, c.extra);
        ASSERT_TRUE(desktop->WaitForWindows(probe.Pid(), 1)) << temp.ReadFile("probe.err");
        ASSERT_TRUE(desktop->Xdotool({"key", c.key}));
        EXPECT_EQ(Outcome(), c.answer);
    }
}

TEST_F(DesktopAlertTest, ScriptedAnswersComeBeforeTheDisplay)
{
    SKIP_WITHOUT_DESKTOP();
    // No key is sent: if the alert waited for one, Outcome would give up after its 10 seconds. The
    // scripted 2 also differs from the default button's 1.
    StartAlert(IntroAlert(), {{"PLATFORM_ALERT_ANSWERS", "2"}});
    EXPECT_EQ(Outcome(), "answer 2\n");
    // The closing brace is part of the search, so the answer has to be exactly 2 and the last
    // field of its record.
    EXPECT_NE(Transcript().find("\"answer\": 2}"), std::string::npos);
}

TEST_F(DesktopAlertTest, WithoutAUsableDisplayOrTerminalTheAlertCannotBeShown)
{
    // No desktop is started: the display named does not exist, and the probe has no terminal.
    StartAlert(IntroAlert(), {{"DISPLAY", ":65000"}});
    // The failure reaches the probe as an error code that it prints before exiting with 0, so the
    // status check in Outcome still holds.
    EXPECT_EQ(Outcome(), "error -30599\n");
    // An alert that couldn't be shown is logged all the same, with null in place of a button
    // number.
    EXPECT_NE(Transcript().find("\"answer\": null}"), std::string::npos);
}

} // namespace
