/*
 * Sends Pascal strings to DebugStr and checks where they end up. With PLATFORM_DEBUG_LOG set, the
 * Mac OS Roman messages are appended to that file as UTF-8 lines; with an unusable path or no
 * setting, the calls must merely return.
 */
#include "tests/support/ScopedEnv.h"
#include "carbon/Debugging.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

} // namespace

TEST(DebugStr, AppendsOneUTF8LinePerMessageToTheDebugLog)
{
    TempDir dir;
    {
        ScopedEnv log("PLATFORM_DEBUG_LOG", dir / "debug.log");
        Debug("Delvetree: invalid token = 'abc>', line 3");
        Debug("Caf\x8E \xDB"); // Mac OS Roman e-acute and the euro sign
        // Carriage return, newline, tab and control bytes must come out as visible escapes, since
        // a raw newline would split one message into two lines.
        Debug("two\rlines\nand\ttab\x01");
        Debug("");
        // Five calls give four lines: the empty message leaves a bare newline, the null one
        // nothing.
        DebugStr(nullptr);
    }
    EXPECT_EQ(dir.ReadFile("debug.log"), "Delvetree: invalid token = 'abc>', line 3\n"
                                         "Caf\xC3\xA9 \xE2\x82\xAC\n"
                                         "two\\rlines\\nand\\ttab\\x01\n"
                                         "\n");
}

TEST(DebugStr, UnwritableLogFallsBackWithoutFailing)
{
    TempDir dir;
    {
        ScopedEnv log("PLATFORM_DEBUG_LOG", dir / "missing-folder/debug.log");
        Debug("Delvetree: to the system log");
    }
    Debug("Delvetree: no setting, to the system log");
    SUCCEED();
}
