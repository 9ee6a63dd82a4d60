// Launch Services: item information of files, folders, bundles and applications.
#include "tests/platform/files/FilesTestSupport.h"
#include "tests/support/TempDir.h"

#include "carbon/Carbon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr OSType kText = 0x54455854;    // 'TEXT'
constexpr OSType kCreator = 0x74747874; // 'ttxt'

// Leaves the reference with the caller. A null one becomes "(null)", so that a missing extension
// can be compared like any other text.
std::string StringOf(CFStringRef s)
{
    if (s == nullptr)
        return "(null)";
    char buffer[256] = {};
    CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

// The identifier ends in a hash of the bundle's full path, so bundles in different temporary
// folders do not share one. extraKeys goes into the dictionary as raw XML.
void WriteBundle(TempDir const& dir, std::string const& name, std::string const& extraKeys)
{
    dir.WriteFile(name + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.example." +
                      std::to_string(std::hash<std::string>()(dir / name)) + "</string>" + extraKeys +
                      "</dict></plist>\n");
}

} // namespace

TEST(LSCopyItemInfoForRefTest, TypeCreatorExtensionAndFlags)
{
    TempDir dir;
    dir.WriteFile("note.txt", "hello");
    SetTypeAndCreator(dir / "note.txt", kText, kCreator);
    LSItemInfoRecord info;
    FSRef ref = RefOf(dir / "note.txt");
    ASSERT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestExtension | kLSRequestTypeCreator, &info), noErr);
    EXPECT_EQ(info.filetype, kText);
    EXPECT_EQ(info.creator, kCreator);
    EXPECT_EQ(StringOf(info.extension), "txt");
    // The request names only the extension and the type and creator, yet the flags are expected to
    // be filled in as well.
    EXPECT_TRUE(info.flags & kLSItemInfoIsPlainFile);
    EXPECT_FALSE(info.flags & kLSItemInfoIsApplication);
    // The call hands over a reference to the extension, so it is released before info is filled
    // again.
    CFRelease(info.extension);

    // Only what was asked for.
    ASSERT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestTypeCreator, &info), noErr);
    // info still held the released extension from the first call, so null here shows that a field
    // not asked for is cleared, not left as it was.
    EXPECT_EQ(info.extension, nullptr);
    EXPECT_EQ(info.filetype, kText);
    ASSERT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestExtension, &info), noErr);
    EXPECT_EQ(info.filetype, 0u);
    CFRelease(info.extension);

    // The extension is what follows the last dot, unless that dot begins or ends the name:
    // "archive.tar.gz" gives "gz", while ".profile" and "trailing." give none. The accented
    // extension has to come back with the same UTF-8 bytes.
    struct {
        char const* name;
        char const* extension;
    } const names[] = {
        {"archive.tar.gz", "gz"}, {".profile", "(null)"}, {"trailing.", "(null)"}, {"plain", "(null)"},
        {"caf\xC3\xA9.r\xC3\xA9sum\xC3\xA9", "r\xC3\xA9sum\xC3\xA9"},
    };
    for (auto const& n : names) {
        dir.WriteFile(n.name, "");
        FSRef item = RefOf(dir / n.name);
        ASSERT_EQ(LSCopyItemInfoForRef(&item, kLSRequestAllInfo, &info), noErr) << n.name;
        EXPECT_EQ(StringOf(info.extension), n.extension) << n.name;
        EXPECT_EQ(info.filetype, 0u) << "no Finder information: " << n.name;
        if (info.extension != nullptr)
            CFRelease(info.extension);
    }
    EXPECT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestAllInfo, nullptr), paramErr);
    EXPECT_EQ(LSCopyItemInfoForRef(nullptr, kLSRequestAllInfo, &info), paramErr);
}

TEST(LSCopyItemInfoForRefTest, BundlesFoldersAndExecutables)
{
    TempDir dir;
    // The test sets no Finder information on the bundle; its type and creator are expected from
    // these two keys.
    WriteBundle(dir, "Tool.app",
                "<key>CFBundlePackageType</key><string>APPL</string><key>CFBundleSignature</key><string>Vldr</string>");
    // Has an extension but no Info.plist, so it should count as a container and not as a package.
    dir.MakeDir("Folder.d");
    dir.WriteFile("run", "#!/bin/sh\n");
    chmod((dir / "run").c_str(), 0755);
    dir.WriteFile("viewer.desktop", "[Desktop Entry]\nType=Application\nName=V\nExec=true\n");

    LSItemInfoRecord info;
    FSRef bundle = RefOf(dir / "Tool.app");
    ASSERT_EQ(LSCopyItemInfoForRef(&bundle, kLSRequestAllInfo, &info), noErr);
    EXPECT_EQ(info.filetype, 0x4150504Cu); // 'APPL'
    EXPECT_EQ(info.creator, 0x566C6472u);  // 'Vldr'
    EXPECT_EQ(StringOf(info.extension), "app");
    EXPECT_TRUE(info.flags & kLSItemInfoIsPackage);
    EXPECT_TRUE(info.flags & kLSItemInfoIsApplication);
    EXPECT_TRUE(info.flags & kLSItemInfoIsContainer);
    CFRelease(info.extension);

    FSRef folder = RefOf(dir / "Folder.d");
    ASSERT_EQ(LSCopyItemInfoForRef(&folder, kLSRequestTypeCreator, &info), noErr);
    EXPECT_EQ(info.filetype, 0u);
    EXPECT_EQ(info.creator, 0u);
    EXPECT_TRUE(info.flags & kLSItemInfoIsContainer);
    EXPECT_FALSE(info.flags & (kLSItemInfoIsPackage | kLSItemInfoIsApplication));

    // Two ways for a plain file to count as an application: execute permission, or a desktop entry
    // of Type=Application. No extension is requested, so there is nothing to release.
    for (char const* app : {"run", "viewer.desktop"}) {
        FSRef ref = RefOf(dir / app);
        ASSERT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestTypeCreator, &info), noErr);
        EXPECT_TRUE(info.flags & kLSItemInfoIsApplication) << app;
    }
}
