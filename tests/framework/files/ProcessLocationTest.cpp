#include "framework/files/UMacFiles.h"
#include "tests/support/PathRef.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// In a program the deliverable is the process: an executable outside any bundle is its own
// bundle's folder, so the process folder is the one above the executable's folder.
TEST(ProgramProcessLocation, MainBundleAndItsFolder)
{
    EXPECT_EQ(UMacFiles::GetProcessBundle(), CFBundleGetMainBundle());
    FSRef folder;
    UMacFiles::GetProcessFolder(folder);
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(PathOf(folder), exe.parent_path().parent_path().string());
    EXPECT_EQ(UMacFiles::GetUserDomain(), -32763);
}
