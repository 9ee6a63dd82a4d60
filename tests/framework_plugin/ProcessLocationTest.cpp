/*
 * Checks that the plug-in build finds its own bundle, and the folder that holds it, by bundle
 * identifier: first with no such bundle open, then with one made in a temporary folder.
 */
#include "framework/core/CException.h"
#include "framework/files/UMacFiles.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/PathRef.h"
#include "tests/support/RealPath.h"
#include "tests/support/TempDir.h"

// In the plug-in build the deliverable's bundle is the one carrying its identifier, not the
// host's main bundle.
TEST(PluginProcessLocation, FoundByIdentifierOnly)
{
    // No bundle with the identifier is open yet, so these two checks must stay ahead of
    // CFBundleCreate.
    EXPECT_EQ(UMacFiles::GetProcessBundle(), nullptr);
    FSRef folder;
    EXPECT_THROW(UMacFiles::GetProcessFolder(folder), CException);

    TempDir dir;
    dir.WriteFile("Holder/Delvetree.plugin/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.veldrin.delvetree</string></dict></plist>\n");
    std::string const bundlePath = dir / "Holder/Delvetree.plugin";
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<UInt8 const*>(bundlePath.c_str()),
                                                           static_cast<CFIndex>(bundlePath.size()), true);
    ASSERT_NE(url, nullptr);
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFRelease(url);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(UMacFiles::GetProcessBundle(), bundle);
    UMacFiles::GetProcessFolder(folder);
    // The result is the folder around the bundle, Holder, not the bundle itself. RealPath resolves
    // links in the temporary path, which would otherwise upset the comparison.
    EXPECT_EQ(PathOf(folder), RealPath(dir / "Holder"));
    CFRelease(bundle);
}
