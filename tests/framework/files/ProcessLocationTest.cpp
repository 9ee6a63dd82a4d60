#include "framework/files/UMacFiles.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>

// In a program the deliverable is the process: an executable outside any bundle is its own
// bundle's folder, so the process folder is the one above the executable's folder.
TEST(ProgramProcessLocation, MainBundleAndItsFolder)
{
    EXPECT_EQ(UMacFiles::GetProcessBundle(), CFBundleGetMainBundle());
    FSRef folder;
    UMacFiles::GetProcessFolder(folder);
    UInt8 path[PATH_MAX];
    ASSERT_EQ(FSRefMakePath(&folder, path, sizeof path), noErr);
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(path)), exe.parent_path().parent_path().string());
    EXPECT_EQ(UMacFiles::GetUserDomain(), -32763);
}
