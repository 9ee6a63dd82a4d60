/*
 * Checks process-wide services: the fixed product identity, the counter behind the system lock,
 * cached questions about the host system, and the debug line writer. The lock counter and the
 * system version outlive a single call, so the order of calls inside a test matters. The version
 * cases run in child processes and hand back their verdict as an exit code. The debug writer is
 * steered by an environment variable to a file in a temporary folder, which is read back at the
 * end.
 */
#include "framework/core/CException.h"
#include "tests/support/FrameworkChecks.h"
#include "framework/system/UGlobals.h"
#include "framework/program/UMacFeatures.h"
#include "framework/system/dprintf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

TEST(UGlobals, IdentityOfTheInstaller)
{
    EXPECT_EQ(Bytes(UGlobals::GetProductName()), "Installer");
    EXPECT_EQ(Bytes(UGlobals::GetProductIdentifier()), "com.veldrin.installer");
    EXPECT_EQ(Bytes(UGlobals::GetProductURL()), "https://www.veldrin.com/installer/");
    EXPECT_EQ(Bytes(UGlobals::GetProductPurchaseURL()), "https://www.veldrin.com/installer/purchase.html");
    EXPECT_EQ(Bytes(UGlobals::GetProductEmail()), "mailto:support@veldrin.com?subject=Installer");
    uint32_t code = static_cast<uint32_t>(UGlobals::GetProductCode());
    // All four bytes are expected to be equal, so the check gives the same answer on big-endian
    // and little-endian machines.
    unsigned char bytes[4];
    std::memcpy(bytes, &code, 4);
    for (unsigned char b : bytes)
        EXPECT_EQ(b, 0x3F);
}

TEST(UGlobals, LockCounter)
{
    // The expected results need a count that starts at zero. It then runs 2, 1 (locked), 0, -1
    // (unlocked), 0 (still unlocked) and 1 (locked).
    EXPECT_FALSE(UGlobals::IsSystemLocked());
    UGlobals::LockSystem();
    UGlobals::LockSystem();
    UGlobals::UnlockSystem();
    EXPECT_TRUE(UGlobals::IsSystemLocked());
    UGlobals::UnlockSystem();
    UGlobals::UnlockSystem(); // below zero: stays unlocked until above zero again
    EXPECT_FALSE(UGlobals::IsSystemLocked());
    UGlobals::LockSystem();
    EXPECT_FALSE(UGlobals::IsSystemLocked());
    UGlobals::LockSystem();
    EXPECT_TRUE(UGlobals::IsSystemLocked());
}

// The version cache lives for the process, so each case runs in a child process.
TEST(UMacFeatures, SystemVersionIsQueriedOnce)
{
    // The text is read as hexadecimal digits, so "103F" gives 0x103F. Changing the variable to
    // "1049" afterwards has no effect, because the first answer is kept.
    EXPECT_EXIT(
        {
            setenv("PLATFORM_SYSTEM_VERSION", "103F", 1);
            bool first = UMacFeatures::GetSystemVersion() == 0x103F;
            setenv("PLATFORM_SYSTEM_VERSION", "1049", 1);
            bool cached = UMacFeatures::GetSystemVersion() == 0x103F && UMacFeatures::IsTenOrLater();
            std::exit(first && cached ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // A failed query gives version 0, which counts as earlier than ten. The zero is cached like a
    // real answer, so a good value set later is not picked up.
    EXPECT_EXIT(
        {
            setenv("PLATFORM_SYSTEM_VERSION", "fail", 1);
            bool zero = UMacFeatures::GetSystemVersion() == 0 && !UMacFeatures::IsTenOrLater();
            setenv("PLATFORM_SYSTEM_VERSION", "1049", 1);
            std::exit(zero && UMacFeatures::GetSystemVersion() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            setenv("PLATFORM_SYSTEM_VERSION", "0F00", 1);
            std::exit(!UMacFeatures::IsTenOrLater() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(UMacFeatures, SelectorsAndAttributes)
{
    unsigned long const fold = 0x666F6C64, menu = 0x6D656E75;
    EXPECT_TRUE(UMacFeatures::HasGestaltSelector(fold));
    EXPECT_FALSE(UMacFeatures::HasGestaltSelector(0x7A7A7A7A));
    // The second argument is a bit number, not a mask: bits 3 and 4 are set for this selector and
    // bit 1 is clear.
    EXPECT_TRUE(UMacFeatures::HasGestaltAttribute(fold, 3));
    EXPECT_TRUE(UMacFeatures::HasGestaltAttribute(fold, 4));
    EXPECT_FALSE(UMacFeatures::HasGestaltAttribute(fold, 1));
    EXPECT_TRUE(UMacFeatures::HasGestaltAttribute(menu, 33)); // bit 33 is bit 1
    EXPECT_FALSE(UMacFeatures::HasGestaltAttribute(0x7A7A7A7A, 0));
    EXPECT_TRUE(UMacFeatures::IsAquaLayout());
}

TEST(dprintf, WritesTheProductNameAndTheLine)
{
    TempDir dir;
    {
        // The variable holds only inside this block. The file is read after the block has ended.
        ScopedEnv log("PLATFORM_DEBUG_LOG", dir / "debug.log");
        dprintf("invalid token = '%s', line %d", "x", 7);
        dprintf("caf\x8E"); // system-encoding text
        try {
            // A Pascal string holds at most 255 characters, so 300 cannot fit. The call throws
            // before anything is written, which is why the expected log below has just two lines.
            dprintf("%s", std::string(300, 'a').c_str());
            ADD_FAILURE() << "a line longer than a Pascal string was passed on";
        } catch (CException const& e) {
            EXPECT_EQ(e.GetErrorCode(), -50);
        }
    }
    // The single byte 8E comes out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(dir.ReadFile("debug.log"), "Installer: invalid token = 'x', line 7\nInstaller: caf\xC3\xA9\n");
}
