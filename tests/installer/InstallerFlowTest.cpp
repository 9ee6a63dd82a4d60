// Every road through the Installer, driven with scripted alert answers and read back from the
// alert transcript.
#include "tests/support/ChildProcess.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Alert {
    std::string kind, message, explanation, ok, cancel, answer;
};

// Reads the fields of one transcript line; the transcript is our own flat JSON.
std::string Field(std::string const& line, std::string const& key)
{
    std::string const tag = "\"" + key + "\": ";
    size_t at = line.find(tag);
    if (at == std::string::npos)
        return "?";
    at += tag.size();
    if (line[at] != '"') {
        size_t end = line.find_first_of(",}", at);
        return line.substr(at, end - at);
    }
    std::string value;
    for (size_t i = at + 1; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size())
            ++i;
        value.push_back(line[i]);
    }
    return value;
}

class InstallerFlow : public testing::Test {
protected:
    void SetUp() override
    {
        app = fs::path(dir.Path()) / "Installer.app";
        fs::copy(INSTALLER_APP, app, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        dataHome = fs::path(dir.Path()) / "data";
    }

    fs::path Resources() const { return app / "Contents/Resources"; }
    fs::path Installed() const { return dataHome / "Contextual Menu Items/Delvetree.plugin"; }

    // Runs the copy with the answers given and returns its alerts.
    // prefix, when given, is a program (and its arguments) that runs the Installer.
    std::vector<Alert> Run(std::string const& answers, std::map<std::string, std::string> extra = {},
                           std::vector<std::string> prefix = {})
    {
        std::map<std::string, std::string> environment = {
            {"HOME", dir.Path()},
            {"XDG_DATA_HOME", dataHome.string()},
            {"PLATFORM_ALERT_ANSWERS", answers},
            {"PLATFORM_ALERT_LOG", (fs::path(dir.Path()) / "alerts.jsonl").string()},
            {"PLATFORM_SYSTEM_VERSION", "1049"},
        };
        for (auto const& [key, value] : extra)
            environment[key] = value;
        fs::remove(fs::path(dir.Path()) / "alerts.jsonl");
        prefix.push_back((app / "Contents/MacOS/Installer").string());
        ChildResult result = RunChild(prefix, "", environment);
        EXPECT_EQ(result.exitStatus, expectedStatus) << result.err;
        expectedStatus = 0;
        lastErr = result.err;
        lastOut = result.out;
        std::vector<Alert> alerts;
        std::istringstream lines(dir.ReadFile("alerts.jsonl"));
        for (std::string line; std::getline(lines, line);)
            alerts.push_back({Field(line, "kind"), Field(line, "message"), Field(line, "explanation"),
                              Field(line, "ok"), Field(line, "cancel"), Field(line, "answer")});
        return alerts;
    }

    void ReplaceString(fs::path const& file, std::string const& from, std::string const& to)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        size_t at = content.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        content.replace(at, from.size(), to);
        std::ofstream(file, std::ios::trunc) << content;
    }

    TempDir dir;
    fs::path app;
    fs::path dataHome;
    std::string lastErr; // what the last run wrote to stderr
    std::string lastOut; // and to stdout
    // The exit status the next run must end with: 0 installed or cancelled, 1 not installed.
    int expectedStatus = 0;
};

} // namespace

TEST_F(InstallerFlow, InstallsAndTheHostFindsThePlugIn)
{
    auto alerts = Run("1,2");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].kind, "note");
    EXPECT_EQ(alerts[0].message, "Welcome to the installer for Delvetree 1.0");
    EXPECT_EQ(alerts[0].ok, "Install");
    EXPECT_EQ(alerts[0].cancel, "Cancel");
    EXPECT_EQ(alerts[1].message, "The installation was successful.");
    EXPECT_EQ(alerts[1].cancel, "Continue");
    EXPECT_EQ(alerts[1].answer, "2");
    ASSERT_TRUE(fs::exists(Installed() / "Contents/MacOS/Delvetree"));

    dir.MakeDir("tree/Alpha");
    ChildResult menu = RunChild({CMHOST_PATH, "menu", dir / "tree"}, "",
                                {{"HOME", dir.Path()}, {"XDG_DATA_HOME", dataHome.string()}});
    EXPECT_EQ(menu.exitStatus, 0) << menu.err;
    EXPECT_NE(menu.out.find("Alpha [100]"), std::string::npos) << menu.out;
}

// The framework's first resource file with a first key that is not valid Unicode, and the
// introduction with a lone surrogate reference and a byte that is not UTF-8: every alert is still
// shown (the text with U+FFFD for each bad unit), and the parse log names both problems.
TEST_F(InstallerFlow, BadBytesInTheResourceFilesKeepTheAlerts)
{
    ReplaceString(Resources() / "fw_error_strings.xml", "<string name=", "<string name=\"\xFF\">x</string><string name=");
    ReplaceString(Resources() / "strings.xml", "Welcome to", "Welcome&#xD800; \xFEto");
    auto lineOf = [&](char const* file, std::string const& text) {
        std::string const xml = dir.ReadFile(("Installer.app/Contents/Resources/" + std::string(file)));
        return std::to_string(1 + std::count(xml.begin(), xml.begin() + long(xml.find(text)), '\n'));
    };
    std::string const log = "invalid token = '?', line " + lineOf("fw_error_strings.xml", "\xFF") +
                            "\rerror = 'text must be valid Unicode', line " + lineOf("strings.xml", "Welcome") + "\r";
    auto alerts = Run("1,2");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "Welcome\xEF\xBF\xBD \xEF\xBF\xBDto the installer for Delvetree 1.0");
    EXPECT_EQ(alerts[0].ok, "Install");
    EXPECT_EQ(alerts[1].message, "The installation was successful.");
    EXPECT_TRUE(fs::exists(Installed() / "Contents/MacOS/Delvetree"));
    EXPECT_EQ(dir.ReadFile("xml-log.txt"), log);
}

TEST_F(InstallerFlow, SystemVersionCheck)
{
    for (char const* version : {"103F", "fail", "0"}) {
        expectedStatus = 1;
        auto alerts = Run("1,2", {{"PLATFORM_SYSTEM_VERSION", version}});
        ASSERT_EQ(alerts.size(), 1u) << version;
        EXPECT_EQ(alerts[0].kind, "stop");
        EXPECT_EQ(alerts[0].message, "This installer requires system version 10.4 or later.");
    }
    EXPECT_FALSE(fs::exists(Installed()));
    auto alerts = Run("1,2", {{"PLATFORM_SYSTEM_VERSION", "1040"}});
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(fs::exists(Installed()));
}

TEST_F(InstallerFlow, IncompleteInstallDataStops)
{
    std::string const damaged = "The installer is damaged: its install data is missing or incomplete. Please get a "
                                "new copy of the installer.";
    fs::path const data = Resources() / "install-data.xml";
    std::string const original = dir.ReadFile("Installer.app/Contents/Resources/install-data.xml");

    fs::remove(data);
    expectedStatus = 1;
    auto alerts = Run("1,2");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].kind, "stop");
    EXPECT_EQ(alerts[0].message, damaged);

    std::ofstream(data) << original;
    ReplaceString(data, "<string name=\"bundle_name\">Delvetree.plugin</string>", "");
    expectedStatus = 1;
    alerts = Run("1,2");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, damaged);

    std::ofstream(data, std::ios::trunc) << original;
    fs::remove_all(Resources() / "Contextual Menu Items");
    expectedStatus = 1;
    alerts = Run("1,2");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, damaged);
    EXPECT_FALSE(fs::exists(Installed()));
}

TEST_F(InstallerFlow, CancellingTheIntroCopiesNothing)
{
    auto alerts = Run("2");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].answer, "2");
    EXPECT_FALSE(fs::exists(dataHome / "Contextual Menu Items"));
}

TEST_F(InstallerFlow, AnswersRunningOutTakeThePresetAnswers)
{
    // The intro cannot be shown: its pre-set answer is the cancel button, and nothing installed
    // is a failure.
    expectedStatus = 1;
    auto alerts = Run("");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].answer, "null");
    EXPECT_FALSE(fs::exists(Installed()));
    // The success alert cannot be shown either: the copy is done, the script is not run.
    alerts = Run("1");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].answer, "null");
    EXPECT_TRUE(fs::exists(Installed()));
    EXPECT_EQ(lastErr, "Installer: cannot show the alert \"The installation was successful.\": no scripted answer is "
                       "left for it (PLATFORM_ALERT_ANSWERS)\n");
}

TEST_F(InstallerFlow, WithNowhereToShowAnAlertItSaysWhy)
{
    // No display, no controlling terminal (a session of its own), no scripted answers: one line
    // says why and what to do, and the exit status says nothing was installed.
    expectedStatus = 1;
    auto alerts = Run("", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                      {"/usr/bin/env", "-u", "PLATFORM_ALERT_ANSWERS", "setsid"});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].answer, "null");
    EXPECT_EQ(lastErr, "Installer: cannot show the alert \"Welcome to the installer for Delvetree 1.0\": there is no "
                       "display, no terminal and no scripted answer; run it on the desktop or in a terminal\n");
    EXPECT_FALSE(fs::exists(Installed()));
}

// What the Installer puts in place is the user's alone to change, whatever the modes in its
// install folder, and the Contextual Menu Items folder it makes is private.
TEST_F(InstallerFlow, InstallsNothingOthersCanWrite)
{
    fs::path const source = Resources() / "Contextual Menu Items";
    fs::permissions(source, fs::perms::all);
    for (auto const& entry : fs::recursive_directory_iterator(source))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), fs::perms::all);
    ASSERT_EQ(Run("1,2").size(), 2u);
    auto modeOf = [](fs::path const& path) {
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(dataHome / "Contextual Menu Items"), 0700u);
    size_t checked = 0;
    for (auto const& entry : fs::recursive_directory_iterator(dataHome / "Contextual Menu Items")) {
        if (entry.is_symlink())
            continue;
        EXPECT_EQ(modeOf(entry.path()) & 022, 0u) << entry.path();
        ++checked;
    }
    EXPECT_GT(checked, 3u);

    // An update keeps the folder as the user set it.
    fs::permissions(dataHome / "Contextual Menu Items", fs::perms::owner_all | fs::perms::group_read |
                                                            fs::perms::group_exec);
    ASSERT_EQ(Run("1,2").size(), 2u);
    EXPECT_EQ(modeOf(dataHome / "Contextual Menu Items"), 0750u);
    EXPECT_TRUE(fs::exists(Installed() / "Contents/MacOS/Delvetree"));
}

// The Installer writes only into a plug-ins folder that the host loads from: a link to another
// user's folder, or a folder that others can write, gets the error alert saying why, and nothing
// is written into it, although the user could write there. The host refuses the same folders.
TEST_F(InstallerFlow, InstallsOnlyWhereTheHostLoadsPlugIns)
{
    struct Case {
        char const* what;
        TestUser owner;
        fs::perms mode;
        bool throughLink;
    };
    Case const cases[] = {
        {"a link to another user's folder", OtherUser(), fs::perms::all, true},
        {"a folder others can write", OrdinaryUser(), fs::perms::all, false},
        {"a folder its group can write", OrdinaryUser(), fs::perms::owner_all | fs::perms::group_all, false},
    };
    GiveTo(OrdinaryUser(), dir.Path());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path const plugIns = dataHome / "Contextual Menu Items";
        fs::path const real = c.throughLink ? fs::path(dir.Path()) / "elsewhere" : plugIns;
        fs::remove_all(plugIns);
        fs::remove_all(real);
        fs::create_directories(real);
        fs::create_directories(dataHome);
        if (c.throughLink)
            fs::create_directory_symlink(real, plugIns);
        GiveTo(OrdinaryUser(), dataHome);
        GiveTo(c.owner, real);
        fs::permissions(real, c.mode);
        RunAsOrdinaryUser([&] {
            // Nothing installed: the exit status says so.
            expectedStatus = 1;
            auto const alerts = Run("1,1");
            ASSERT_EQ(alerts.size(), 2u);
            EXPECT_EQ(alerts[1].kind, "stop");
            EXPECT_EQ(alerts[1].message, "The installation could not be completed.");
            EXPECT_NE(alerts[1].explanation.find("belongs to another user or can be changed by others"),
                      std::string::npos)
                << alerts[1].explanation;
            EXPECT_TRUE(fs::is_empty(real));

            dir.MakeDir("tree/Alpha");
            ChildResult const menu = RunChild({CMHOST_PATH, "menu", dir / "tree"}, "",
                                              {{"HOME", dir.Path()}, {"XDG_DATA_HOME", dataHome.string()}});
            EXPECT_NE(menu.err.find("refused"), std::string::npos) << menu.err;
        });
    }
}

TEST_F(InstallerFlow, FailedCopyShowsTheErrorForTheWaitStatus)
{
    // The plug-in's place is taken by a file, so the copy tool fails and exits with 1.
    dir.WriteFile("data/Contextual Menu Items/Delvetree.plugin", "in the way");
    expectedStatus = 1;
    auto alerts = Run("1,1");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].kind, "stop");
    EXPECT_EQ(alerts[1].message, "The installation could not be completed.");
    EXPECT_NE(alerts[1].explanation.find("256"), std::string::npos) << alerts[1].explanation;

    // A folder lookup that fails: the data folder is a file.
    fs::remove_all(dataHome);
    dir.WriteFile("data", "not a folder");
    expectedStatus = 1;
    alerts = Run("1,1");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message, "The installation could not be completed.");
}

// The Installer in the user's language: its own texts, the error texts and the standard button
// labels; a language the bundle lacks reads English.
TEST_F(InstallerFlow, AlertsAreInTheUsersLanguage)
{
    auto alerts = Run("1,2", {{"LANG", "ru_RU.UTF-8"}});
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "Вас приветствует установщик Delvetree 1.0");
    EXPECT_EQ(alerts[0].explanation.substr(0, std::string("Delvetree добавляет").size()), "Delvetree добавляет");
    EXPECT_EQ(alerts[0].ok, "Установить");
    EXPECT_EQ(alerts[0].cancel, "Отмена");
    EXPECT_EQ(alerts[1].message, "Установка успешно завершена.");
    EXPECT_EQ(alerts[1].ok, "Перезапустить файловые менеджеры");
    EXPECT_EQ(alerts[1].explanation.substr(0, std::string("Delvetree ").size() + 1), "Delvetree \xD1")
        << alerts[1].explanation;
    EXPECT_EQ(alerts[1].cancel, "Продолжить");
    EXPECT_TRUE(fs::exists(Installed() / "Contents/MacOS/Delvetree"));

    fs::remove_all(dataHome);
    dir.WriteFile("data/Contextual Menu Items/Delvetree.plugin", "in the way");
    expectedStatus = 1;
    alerts = Run("1,1", {{"LANGUAGE", "ja:de"}, {"LANG", "de_DE.UTF-8"}});
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].ok, "インストール");
    EXPECT_EQ(alerts[0].cancel, "キャンセル");
    EXPECT_EQ(alerts[1].message, "インストールを完了できませんでした。");
    EXPECT_EQ(alerts[1].explanation, "予期しないエラーが発生しました。(エラー 256)");

    alerts = Run("2", {{"LANG", "fi_FI.UTF-8"}});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Welcome to the installer for Delvetree 1.0");
    EXPECT_EQ(alerts[0].cancel, "Cancel");
}

TEST_F(InstallerFlow, RelaunchRunsTheScriptResourceWhenThereIsOne)
{
    // A script resource that leaves a mark instead of restarting file managers.
    fs::path const script = fs::path(dir.Path()) / "mark.sh";
    std::ofstream(script) << "#!/bin/sh\necho ran > \"$HOME/relaunched\"\n";
    ChildResult made = RunChild({MKRSRC_PATH, (Resources() / "Installer.rsrc").string(), "scpt", "1000", script.string()});
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    auto alerts = Run("1,1");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].answer, "1");
    EXPECT_EQ(dir.ReadFile("relaunched"), "ran\n");

    // Without the resource file, choosing relaunch ends silently.
    fs::remove(Resources() / "Installer.rsrc");
    fs::remove(fs::path(dir.Path()) / "relaunched");
    alerts = Run("1,1");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "relaunched"));
}

// After the copy the Installer runs "cmhost integrate" of the cmhost beside its bundle, as the
// build and an install place them, and its success text says whether that worked. A cmhost that
// others could have changed is not run.
TEST_F(InstallerFlow, PutsTheMenuIntoTheFileManagersWithItsOwnCmhost)
{
    std::string const manual = "Delvetree is installed, but it could not be added to your file managers";
    std::string const added = "Delvetree is in the contextual menu of a folder in Nautilus, Nemo, Caja and Thunar";
    struct Case {
        char const* what;
        char const* place;   // below the temporary folder, or nothing
        int exitStatus;      // of the stand-in cmhost
        mode_t mode;
        bool runs;
        std::string const& text;
    } const cases[] = {
        {"none beside it", nullptr, 0, 0755, false, manual},
        {"beside it, as in the build", "bin/cmhost", 0, 0755, true, added},
        {"two folders up, as installed", "../../bin/cmhost", 0, 0755, true, added},
        {"integrate fails", "bin/cmhost", 1, 0755, true, manual},
        {"others can write it", "bin/cmhost", 0, 0757, false, manual},
        {"its group can write it", "bin/cmhost", 0, 0775, false, manual},
    };
    fs::path const root = fs::path(dir.Path()) / "a/b";
    fs::create_directories(root);
    fs::rename(app, root / "Installer.app");
    app = root / "Installer.app";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "bin");
        fs::remove_all(fs::path(dir.Path()) / "bin");
        fs::remove(fs::path(dir.Path()) / "ran");
        if (c.place != nullptr) {
            fs::path const cmhost = root / c.place;
            fs::create_directories(cmhost.parent_path());
            std::ofstream(cmhost) << "#!/bin/sh\necho \"$*\" > \"$HOME/ran\"\nexit " << c.exitStatus << "\n";
            chmod(cmhost.c_str(), c.mode);
        }
        auto const alerts = Run("1,2");
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].explanation.find(c.text), 0u) << alerts[1].explanation;
        EXPECT_EQ(fs::exists(fs::path(dir.Path()) / "ran"), c.runs);
        if (c.runs) {
            EXPECT_EQ(dir.ReadFile("ran"), "integrate\n");
        }
        EXPECT_TRUE(fs::exists(Installed() / "Contents/MacOS/Delvetree"));
    }
}

// --help answers with the usage and installs nothing; help that cannot be written fails with one
// line; any other argument is refused.
TEST_F(InstallerFlow, AnswersHelpAndRefusesOtherArguments)
{
    std::string const installer = (app / "Contents/MacOS/Installer").string();
    std::map<std::string, std::string> const environment = {{"HOME", dir.Path()},
                                                             {"XDG_DATA_HOME", dataHome.string()}};
    for (char const* option : {"--help", "-h"}) {
        ChildResult const help = RunChild({installer, option}, "", environment);
        EXPECT_EQ(help.exitStatus, 0);
        EXPECT_EQ(help.out.find("usage: Installer [--help]\n"), 0u) << help.out;
        EXPECT_EQ(help.err, "");
        ChildResult const full =
            RunChild({"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", installer, option}, "", environment);
        EXPECT_EQ(full.exitStatus, 1);
        EXPECT_EQ(full.err, std::string("Installer: cannot write the help: ") + std::strerror(ENOSPC) + "\n");
    }
    ChildResult const other = RunChild({installer, "--uninstall"}, "", environment);
    EXPECT_EQ(other.exitStatus, 2);
    EXPECT_EQ(other.err, "Installer: it takes no arguments but --help; nothing was installed (usage: Installer "
                         "[--help])\n");
    EXPECT_FALSE(fs::exists(dataHome));
}

TEST_F(InstallerFlow, PathsWithShellCharactersCopyLikeAnyOther)
{
    dataHome = fs::path(dir.Path()) / "da ta \"$HOME\" `x` ;|&";
    auto alerts = Run("1,2");
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message, "The installation was successful.");
    EXPECT_TRUE(fs::exists(Installed() / "Contents/Info.plist"));
}

// The Installer under faults: each failure of the copy stage ends in the stop alert for a failed
// installation, with the error text for the code, and the Installer still exits with 0.
class InstallerFault : public InstallerFlow {
protected:
    void TearDown() override
    {
        for (fs::path const& path : mLocked)
            fs::permissions(path, fs::perms::owner_all);
    }

    static std::string Tool(char const* name)
    {
        for (char const* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"})
            if (access((std::string(folder) + name).c_str(), X_OK) == 0)
                return std::string(folder) + name;
        return std::string();
    }

    void Lock(fs::path const& path, fs::perms perms)
    {
        fs::permissions(path, perms);
        mLocked.push_back(path);
    }

    // Runs the Installer expecting it to fail, then checks its alerts.
    std::vector<Alert> RunFailing(std::string const& answers, std::map<std::string, std::string> extra = {},
                                  std::vector<std::string> prefix = {})
    {
        expectedStatus = 1;
        return Run(answers, std::move(extra), std::move(prefix));
    }

    void ExpectFailedInstall(std::vector<Alert> const& alerts, std::string const& explanation)
    {
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[0].message, "Welcome to the installer for Delvetree 1.0");
        EXPECT_EQ(alerts[1].kind, "stop");
        EXPECT_EQ(alerts[1].message, "The installation could not be completed.");
        EXPECT_EQ(alerts[1].explanation, explanation);
    }

    std::vector<fs::path> mLocked;
};

TEST_F(InstallerFault, DestinationParentCannotBeWritten)
{
    // A read-only file system stops everyone, root too.
    RunInPrivateMounts([&] {
        ASSERT_EQ(MountTmpfs(dir / "readonly", "size=1m,ro"), "");
        dataHome = fs::path(dir.Path()) / "readonly/data";
        ExpectFailedInstall(RunFailing("1,1"), "The disk is locked. (Error -44)");
    });

    // A folder that the user may not write to.
    fs::create_directories(dataHome);
    GiveTo(OrdinaryUser(), dir.Path());
    Lock(dataHome, fs::perms::owner_read | fs::perms::owner_exec);
    RunAsOrdinaryUser([&] {
        auto const alerts = RunFailing("1,1");
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].kind, "stop");
        EXPECT_EQ(alerts[1].message, "The installation could not be completed.");
        EXPECT_NE(alerts[1].explanation.find("(Error -"), std::string::npos) << alerts[1].explanation;
        EXPECT_FALSE(fs::exists(dataHome / "Contextual Menu Items"));
    });
}

TEST_F(InstallerFault, DiskFull)
{
    RunInPrivateMounts([&] {
        ASSERT_EQ(MountTmpfs(dir / "small", "size=64k"), "");
        dataHome = fs::path(dir.Path()) / "small";
        // The copy tool reports the full disk and exits with 1: the raw wait status is the code.
        ExpectFailedInstall(RunFailing("1,1"), "An unexpected error occurred. (Error 256)");
    });
}

TEST_F(InstallerFault, CopyToolKilledByASignal)
{
    // A file-size limit far below the plug-in's size: the copy tool's first large write raises
    // SIGXFSZ, which ends it; the wait status is the signal's number (no core is written).
    std::string const prlimit = Tool("prlimit");
    if (prlimit.empty())
        GTEST_SKIP() << "prlimit is not installed";
    ExpectFailedInstall(RunFailing("1,1", {}, {prlimit, "--fsize=8192", "--core=0", "--"}),
                        "An unexpected error occurred. (Error " + std::to_string(SIGXFSZ) + ")");
}

TEST_F(InstallerFault, SourceFileCannotBeRead)
{
    fs::path const file = Resources() / "Contextual Menu Items/Delvetree.plugin/Contents/Info.plist";
    GiveTo(OrdinaryUser(), dir.Path());
    Lock(file, fs::perms::none);
    RunAsOrdinaryUser([&] { ExpectFailedInstall(RunFailing("1,1"), "An unexpected error occurred. (Error 256)"); });
}
