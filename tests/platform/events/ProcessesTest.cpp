/*
 * Walks the process list, reads process information and compares serial numbers, using a Finder
 * identity registered for the test beside the real test process. Output strings are written
 * through pointers placed in ProcessInfoRec, so the record must be prepared before each call.
 * Registered identities are removed again, while the process itself stays.
 */
#include <carbon/MacErrors.h>
#include <carbon/Processes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr OSType kFinderType = 0x464E4452;    // 'FNDR'
constexpr OSType kFinderCreator = 0x4D414353; // 'MACS'

} // namespace

TEST(ProcessManager, ListsTheProcessAndRegisteredIdentities)
{
    ProcessSerialNumber self, finder;
    ASSERT_EQ(GetCurrentProcess(&self), noErr);
    ASSERT_EQ(PlatformRegisterProcess(kFinderType, kFinderCreator, (ConstStr255Param) "\006Finder", &finder), noErr);

    // Walk the list the way a client looks for the Finder.
    std::vector<ProcessSerialNumber> seen;
    // kNoProcess asks for the start of the list; each call then replaces psn with the next entry
    // until procNotFound ends the walk.
    ProcessSerialNumber psn{0, kNoProcess};
    bool foundFinder = false;
    OSErr err;
    while ((err = GetNextProcess(&psn)) == noErr) {
        seen.push_back(psn);
        Str31 name;
        ProcessInfoRec info{};
        info.processInfoLength = sizeof info;
        // The record only points at the name buffer, which must outlive the call.
        info.processName = name;
        ASSERT_EQ(GetProcessInformation(&psn, &info), noErr);
        if (info.processSignature == kFinderCreator && info.processType == kFinderType) {
            foundFinder = true;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Finder");
            Boolean same = false;
            ASSERT_EQ(SameProcess(&psn, &finder, &same), noErr);
            EXPECT_TRUE(same);
        }
    }
    EXPECT_EQ(err, procNotFound);
    EXPECT_TRUE(foundFinder);
    // A lower bound, since other identities may be registered as well; the current process must
    // come first.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].lowLongOfPSN, self.lowLongOfPSN);

    // The shorthand for the current process is the process itself.
    ProcessSerialNumber current{0, kCurrentProcess};
    Boolean same = false;
    ASSERT_EQ(SameProcess(&current, &self, &same), noErr);
    EXPECT_TRUE(same);
    ASSERT_EQ(SameProcess(&finder, &self, &same), noErr);
    EXPECT_FALSE(same);

    ASSERT_EQ(PlatformUnregisterProcess(&finder), noErr);
    ProcessInfoRec info{};
    info.processInfoLength = sizeof info;
    // The old serial number no longer finds anything after the unregistering.
    EXPECT_EQ(GetProcessInformation(&finder, &info), procNotFound);
    // The process cannot remove its own entry, unlike a registered identity.
    EXPECT_EQ(PlatformUnregisterProcess(&self), paramErr);
}

TEST(ProcessManager, OwnProcessInformation)
{
    ProcessSerialNumber self{0, kCurrentProcess};
    Str31 name;
    ProcessInfoRec info{};
    info.processInfoLength = sizeof info;
    info.processName = name;
    ASSERT_EQ(GetProcessInformation(&self, &info), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "platform_tests");
    EXPECT_EQ(info.processType, 0x4150504Cu); // 'APPL'
    // A record declared shorter than its fields need is refused, so callers must set the length
    // first.
    info.processInfoLength = 8;
    EXPECT_EQ(GetProcessInformation(&self, &info), paramErr);
}
