#include "tests/support/ScopedEnv.h"
#include "carbon/Debugging.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

// The length goes into a single byte, so text must not exceed 255 bytes.
std::string Pascal(std::string const& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}

void Debug(std::string const& text)
{
    std::string p = Pascal(text);
    DebugStr(reinterpret_cast<unsigned char const*>(p.data()));
}

// What the messages sent to the system log while the object lives say: syslog copies each to
// standard error (LOG_PERROR), which goes to a file of the test's own meanwhile. Both are put
// back when the scope ends, also when a failed assertion leaves it.
class SystemLogCopy {
public:
    explicit SystemLogCopy(TempDir const& dir) : mPath(dir / "system-log")
    {
        std::fflush(stderr);
        mSavedStderr = dup(STDERR_FILENO);
        int const fd = open(mPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_GE(dup2(fd, STDERR_FILENO), 0);
        close(fd);
        openlog("DebugStrTests", LOG_PERROR, LOG_USER);
    }
    ~SystemLogCopy() { Restore(); }
    SystemLogCopy(SystemLogCopy const&) = delete;
    SystemLogCopy& operator=(SystemLogCopy const&) = delete;

    // Ends the copy and answers what it holds.
    std::string Text()
    {
        Restore();
        std::ifstream in(mPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    void Restore()
    {
        if (mSavedStderr < 0)
            return;
        closelog();
        std::fflush(stderr);
        dup2(mSavedStderr, STDERR_FILENO);
        close(mSavedStderr);
        mSavedStderr = -1;
    }

    std::string mPath;
    int mSavedStderr = -1;
};

} // namespace

TEST(DebugStr, AppendsOneUTF8LinePerMessageToTheDebugLog)
{
    TempDir dir;
    SystemLogCopy systemLog(dir);
    {
        ScopedEnv log("PLATFORM_DEBUG_LOG", dir / "debug.log");
        Debug("Delvetree: invalid token = 'abc>', line 3");
        Debug("Caf\x8E \xDB"); // Mac OS Roman e-acute and the euro sign
        Debug("two\rlines\nand\ttab\x01");
        Debug("");
        DebugStr(nullptr);
    }
    EXPECT_EQ(dir.ReadFile("debug.log"), "Delvetree: invalid token = 'abc>', line 3\n"
                                         "Caf\xC3\xA9 \xE2\x82\xAC\n"
                                         "two\\rlines\\nand\\ttab\\x01\n"
                                         "\n");
    EXPECT_EQ(systemLog.Text(), "") << "a message written to the debug log goes nowhere else";
}

// Without a debug log it can write to, a message goes to the system log, escaped as in the
// file, and nothing is made where the setting pointed.
TEST(DebugStr, GoesToTheSystemLogWithoutAWritableDebugLog)
{
    struct Case {
        char const* what;
        std::optional<std::string> setting; // relative to the test's folder; none: unset
    };
    Case const cases[] = {
        {"a log in a missing folder", "missing-folder/debug.log"},
        {"a folder as the log", "."},
        {"an empty setting", ""},
        {"no setting", std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::optional<std::string> const setting =
            c.setting && !c.setting->empty() ? std::optional<std::string>(dir / *c.setting) : c.setting;
        SystemLogCopy systemLog(dir);
        {
            ScopedEnv log("PLATFORM_DEBUG_LOG", setting);
            Debug("Delvetree: to the system log\ttoo");
        }
        std::string const logged = systemLog.Text();
        EXPECT_NE(logged.find("Delvetree: to the system log\\ttoo"), std::string::npos) << logged;
        EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
    }
}
