// Launch Services on the private desktop: the default application of an item and opening
// documents with each kind of application.
#include "tests/support/PathRef.h"
#include "tests/launch/PrivateDesktop.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

using namespace desktop;

namespace {

} // namespace

// Covers an item with a default application, items without one, and each way of asking: for the
// FSRef, for the URL, for both and for neither.
TEST(DesktopLaunchServices, DefaultApplicationOfAnItem)
{
    TempDir dir;
    dir.WriteFile("letter.txt", "Dear reader,\n");
    FSRef item = RefOf(dir / "letter.txt");
    FSRef app;
    CFURLRef url = nullptr;
    ASSERT_EQ(LSGetApplicationForItem(&item, kLSRolesAll, &app, &url), noErr);
    FSRef expected = RefOf(TextEntryPath());
    EXPECT_EQ(FSCompareFSRefs(&app, &expected), noErr);
    // An assertion, not an expectation, because the calls below would use a null URL.
    ASSERT_NE(url, nullptr);
    UInt8 path[1024] = {};
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, path, sizeof path));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), RealPath(TextEntryPath()));
    // The URL is returned with a reference that the caller must release.
    CFRelease(url);

    // Nothing on this desktop opens arbitrary bytes or folders.
    dir.WriteFile("blob.bin", std::string("\x00\x01\x02\xFF\xFE", 5));
    FSRef blob = RefOf(dir / "blob.bin");
    // A null URL pointer is allowed as long as the other result is asked for.
    EXPECT_EQ(LSGetApplicationForItem(&blob, kLSRolesAll, &app, nullptr), kLSApplicationNotFoundErr);
    FSRef folder = RefOf(dir.Path());
    // A value that is not null, so that the check below proves the call cleared it on failure. It
    // must never be used as a URL.
    url = reinterpret_cast<CFURLRef>(1);
    EXPECT_EQ(LSGetApplicationForItem(&folder, kLSRolesAll, nullptr, &url), kLSApplicationNotFoundErr);
    EXPECT_EQ(url, nullptr);
    // This item has a default application, so the error comes from asking for neither result.
    EXPECT_EQ(LSGetApplicationForItem(&item, kLSRolesAll, nullptr, nullptr), paramErr);
}

// Opens the same two documents with a bare program, a bundle and a desktop entry, and expects the
// same record from each. The space in the second name would show up as an extra line if a path
// were split.
TEST(DesktopLaunchServices, OpensDocumentsWithEachKindOfApplication)
{
    TempDir dir;
    dir.WriteFile("one.txt", "1");
    dir.WriteFile("two words.txt", "2");
    FSRef docs[2] = {RefOf(dir / "one.txt"), RefOf(dir / "two words.txt")};
    std::string const expected = RealPath(dir / "one.txt") + "\n" + RealPath(dir / "two words.txt") + "\n";

    WriteRecorder(dir, "tool", dir / "tool-record");
    // The executable's name must match the file written under Contents/MacOS on the next line.
    WriteBundle(dir, "Rec.app", "<key>CFBundleExecutable</key><string>rec</string>");
    WriteRecorder(dir, "Rec.app/Contents/MacOS/rec", dir / "bundle-record");
    WriteRecorder(dir, "desktop-tool", dir / "desktop-record");
    // %F stands for all the files, each as an argument of its own, so one run of the program
    // records both.
    dir.WriteFile("rec.desktop", "[Desktop Entry]\nType=Application\nName=Rec\nExec=" + (dir / "desktop-tool") + " %F\n");

    struct {
        char const* app;
        char const* record;
    } const kinds[] = {{"tool", "tool-record"}, {"Rec.app", "bundle-record"}, {"rec.desktop", "desktop-record"}};
    for (auto const& kind : kinds) {
        SCOPED_TRACE(kind.app);
        FSRef app = RefOf(dir / kind.app);
        LSLaunchFSRefSpec spec = {&app, 2, docs, nullptr, kLSLaunchDefaults, nullptr};
        FSRef launched = {};
        ASSERT_EQ(LSOpenFromRefSpec(&spec, &launched), noErr);
        // The application reported is the item that was passed in, not the program inside the
        // bundle or behind the entry.
        EXPECT_EQ(FSCompareFSRefs(&launched, &app), noErr);
        EXPECT_EQ(AwaitRecord(dir / kind.record), expected);
    }

    // The application alone.
    FSRef tool = RefOf(dir / "tool");
    // The loop left a record with two lines here. Without its removal AwaitRecord would return
    // that at once.
    std::remove((dir / "tool-record").c_str());
    LSLaunchFSRefSpec alone = {&tool, 0, nullptr, nullptr, kLSLaunchDefaults, nullptr};
    ASSERT_EQ(LSOpenFromRefSpec(&alone, nullptr), noErr);
    EXPECT_EQ(AwaitRecord(dir / "tool-record"), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "tool-record"));

    // No application: the desktop's default for each document.
    LSLaunchFSRefSpec byDefault = {nullptr, 1, docs, nullptr, kLSLaunchDefaults, nullptr};
    ASSERT_EQ(LSOpenFromRefSpec(&byDefault, nullptr), noErr);
    EXPECT_EQ(AwaitRecord(TextRecordPath()), RealPath(dir / "one.txt") + "\n");
}

// A bundle without a usable program is told apart from an item that is no application at all.
// Empty.app names no executable, and Broken.app names one that is not there.
TEST(DesktopLaunchServices, ThingsThatAreNotApplications)
{
    TempDir dir;
    dir.WriteFile("doc.txt", "x");
    dir.WriteFile("plain", "not a program");
    WriteBundle(dir, "Empty.app", "");
    WriteBundle(dir, "Broken.app", "<key>CFBundleExecutable</key><string>missing</string>");
    dir.MakeDir("folder");
    dir.WriteFile("bad.desktop", "this is no desktop entry\n");
    FSRef doc = RefOf(dir / "doc.txt");
    struct {
        char const* app;
        OSStatus code;
    } const cases[] = {
        {"plain", kLSNotAnApplicationErr}, {"Empty.app", kLSNoExecutableErr}, {"Broken.app", kLSNoExecutableErr},
        {"folder", kLSNotAnApplicationErr}, {"bad.desktop", kLSNotAnApplicationErr},
    };
    // The document is valid in each case, so the code depends on the application alone.
    for (auto const& c : cases) {
        FSRef app = RefOf(dir / c.app);
        LSLaunchFSRefSpec spec = {&app, 1, &doc, nullptr, kLSLaunchDefaults, nullptr};
        EXPECT_EQ(LSOpenFromRefSpec(&spec, nullptr), c.code) << c.app;
    }
    EXPECT_EQ(LSOpenFromRefSpec(nullptr, nullptr), paramErr);
    FSRef app = RefOf(dir / "plain");
    // Two documents are announced but the array is null. As "plain" alone would give
    // kLSNotAnApplicationErr, paramErr shows that the arguments are checked first.
    LSLaunchFSRefSpec noDocs = {&app, 2, nullptr, nullptr, kLSLaunchDefaults, nullptr};
    EXPECT_EQ(LSOpenFromRefSpec(&noDocs, nullptr), paramErr);
}
