/*
 * Queries Gestalt for the system version under different values of PLATFORM_SYSTEM_VERSION, then
 * for two fixed attributes, an unknown selector and a null response pointer. The setting changes
 * between queries within one process, so an answer remembered from an earlier query would fail the
 * test.
 */
#include "tests/support/ScopedEnv.h"
#include "carbon/Gestalt.h"
#include "carbon/MacErrors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(Gestalt, SystemVersionFollowsTheSettingAtEachQuery)
{
    // The setting is read as one to four hexadecimal digits with an optional 0x, so "9" gives 0x9.
    // Unset or empty gives 0x1049, while five digits, a bare "0x", a sign, dots or a trailing
    // blank make the query fail.
    struct Case {
        char const* setting;
        OSErr result;
        SInt32 version;
    };
    std::vector<Case> const cases = {
        {nullptr, noErr, 0x1049}, {"", noErr, 0x1049},   {"103F", noErr, 0x103F},
        {"1048", noErr, 0x1048},  {"0x1039", noErr, 0x1039}, {"9", noErr, 0x9},
        {"fail", gestaltUnknownErr, 0}, {"10.4.9", gestaltUnknownErr, 0}, {"12345", gestaltUnknownErr, 0},
        {"0x", gestaltUnknownErr, 0},   {"-1", gestaltUnknownErr, 0},     {"104 ", gestaltUnknownErr, 0},
    };
    for (auto const& c : cases) {
        ScopedEnv setting("PLATFORM_SYSTEM_VERSION", c.setting);
        // A starting value that no row expects as a version, so an untouched response can be told
        // from a written one.
        SInt32 response = -1;
        EXPECT_EQ(Gestalt(gestaltSystemVersion, &response), c.result) << (c.setting ? c.setting : "(unset)");
        if (c.result == noErr)
            EXPECT_EQ(response, c.version) << (c.setting ? c.setting : "(unset)");
        else
            EXPECT_EQ(response, -1) << "a failed query leaves the response alone";
    }
}

TEST(Gestalt, FolderAndMenuAttributesAndUnknownSelectors)
{
    SInt32 response = 0;
    EXPECT_EQ(Gestalt(gestaltFindFolderAttr, &response), noErr);
    EXPECT_EQ(response, 0x18);
    EXPECT_EQ(Gestalt(gestaltMenuMgrAttr, &response), noErr);
    EXPECT_EQ(response, gestaltMenuMgrAquaLayoutMask);
    EXPECT_EQ(Gestalt(0x71717171 /* 'qqqq' */, &response), gestaltUndefSelectorErr);
    EXPECT_EQ(Gestalt(gestaltSystemVersion, nullptr), paramErr);
}
