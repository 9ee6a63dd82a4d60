// Launch Services: item information, the desktop's default application (on a private desktop
// set up in temporary folders) and opening documents with the three kinds of application.
#include "FilesTestSupport.h"
#include "TempDir.h"

#include "carbon/Carbon.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr OSType kText = 0x54455854;    // 'TEXT'
constexpr OSType kCreator = 0x74747874; // 'ttxt'

std::string RealPath(std::string const& path)
{
    return std::filesystem::canonical(path).string();
}

std::string StringOf(CFStringRef s)
{
    if (s == nullptr)
        return "(null)";
    char buffer[256] = {};
    CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8);
    return buffer;
}

void SetTypeAndCreator(std::string const& path, OSType type, OSType creator)
{
    FSRef ref = RefOf(path);
    FSCatalogInfo info = {};
    ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    FileInfo finder;
    std::memcpy(&finder, info.finderInfo, sizeof finder);
    finder.fileType = type;
    finder.fileCreator = creator;
    std::memcpy(info.finderInfo, &finder, sizeof finder);
    ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info), noErr);
}

// A program that writes its arguments, one a line, to the file named by its first line, which
// appears complete or not at all.
void WriteRecorder(TempDir const& dir, std::string const& relative, std::string const& record)
{
    dir.WriteFile(relative, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\n");
    chmod((dir / relative).c_str(), 0755);
}

// Waits for a launched program's record; empty when it did not come.
std::string AwaitRecord(std::string const& path)
{
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(path);
        if (in) {
            std::stringstream content;
            content << in.rdbuf();
            return content.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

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
    EXPECT_TRUE(info.flags & kLSItemInfoIsPlainFile);
    EXPECT_FALSE(info.flags & kLSItemInfoIsApplication);
    CFRelease(info.extension);

    // Only what was asked for.
    ASSERT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestTypeCreator, &info), noErr);
    EXPECT_EQ(info.extension, nullptr);
    EXPECT_EQ(info.filetype, kText);
    ASSERT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestExtension, &info), noErr);
    EXPECT_EQ(info.filetype, 0u);
    CFRelease(info.extension);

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
    WriteBundle(dir, "Tool.app",
                "<key>CFBundlePackageType</key><string>APPL</string><key>CFBundleSignature</key><string>Vldr</string>");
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

    for (char const* app : {"run", "viewer.desktop"}) {
        FSRef ref = RefOf(dir / app);
        ASSERT_EQ(LSCopyItemInfoForRef(&ref, kLSRequestTypeCreator, &info), noErr);
        EXPECT_TRUE(info.flags & kLSItemInfoIsApplication) << app;
    }
}

// A private desktop: its own applications, defaults and content-type database, fixed before
// GIO is first used in this process (it reads the desktop's folders once).
class DesktopApplications : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sDesktop = new TempDir;
        TempDir const& d = *sDesktop;
        d.MakeDir("data/applications");
        d.MakeDir("share");
        std::filesystem::create_directory_symlink("/usr/share/mime", d / "share/mime");
        WriteRecorder(d, "bin/text-recorder", d / "text-record");
        d.WriteFile("data/applications/delvetree-text.desktop",
                    "[Desktop Entry]\nType=Application\nName=Text Recorder\nExec=" + (d / "bin/text-recorder") +
                        " %F\nMimeType=text/plain;\n");
        d.WriteFile("config/mimeapps.list", "[Default Applications]\ntext/plain=delvetree-text.desktop\n");
        setenv("XDG_DATA_HOME", (d / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (d / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (d / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (d / "config-dirs").c_str(), 1);
        unsetenv("XDG_CURRENT_DESKTOP");
    }
    static void TearDownTestSuite()
    {
        delete sDesktop;
        sDesktop = nullptr;
    }
    static TempDir* sDesktop;
};

TempDir* DesktopApplications::sDesktop = nullptr;

TEST_F(DesktopApplications, DefaultApplicationOfAnItem)
{
    TempDir dir;
    dir.WriteFile("letter.txt", "Dear reader,\n");
    FSRef item = RefOf(dir / "letter.txt");
    FSRef app;
    CFURLRef url = nullptr;
    ASSERT_EQ(LSGetApplicationForItem(&item, kLSRolesAll, &app, &url), noErr);
    FSRef expected = RefOf(*sDesktop / "data/applications/delvetree-text.desktop");
    EXPECT_EQ(FSCompareFSRefs(&app, &expected), noErr);
    ASSERT_NE(url, nullptr);
    UInt8 path[1024] = {};
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(url, true, path, sizeof path));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(path)), RealPath(*sDesktop / "data/applications/delvetree-text.desktop"));
    CFRelease(url);

    // Nothing on this desktop opens arbitrary bytes or folders.
    dir.WriteFile("blob.bin", std::string("\x00\x01\x02\xFF\xFE", 5));
    FSRef blob = RefOf(dir / "blob.bin");
    EXPECT_EQ(LSGetApplicationForItem(&blob, kLSRolesAll, &app, nullptr), kLSApplicationNotFoundErr);
    FSRef folder = RefOf(dir.Path());
    url = reinterpret_cast<CFURLRef>(1);
    EXPECT_EQ(LSGetApplicationForItem(&folder, kLSRolesAll, nullptr, &url), kLSApplicationNotFoundErr);
    EXPECT_EQ(url, nullptr);
    EXPECT_EQ(LSGetApplicationForItem(&item, kLSRolesAll, nullptr, nullptr), paramErr);
}

TEST_F(DesktopApplications, OpensDocumentsWithEachKindOfApplication)
{
    TempDir dir;
    dir.WriteFile("one.txt", "1");
    dir.WriteFile("two words.txt", "2");
    FSRef docs[2] = {RefOf(dir / "one.txt"), RefOf(dir / "two words.txt")};
    std::string const expected = RealPath(dir / "one.txt") + "\n" + RealPath(dir / "two words.txt") + "\n";

    WriteRecorder(dir, "tool", dir / "tool-record");
    WriteBundle(dir, "Rec.app", "<key>CFBundleExecutable</key><string>rec</string>");
    WriteRecorder(dir, "Rec.app/Contents/MacOS/rec", dir / "bundle-record");
    WriteRecorder(dir, "desktop-tool", dir / "desktop-record");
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
        EXPECT_EQ(FSCompareFSRefs(&launched, &app), noErr);
        EXPECT_EQ(AwaitRecord(dir / kind.record), expected);
    }

    // The application alone.
    FSRef tool = RefOf(dir / "tool");
    std::remove((dir / "tool-record").c_str());
    LSLaunchFSRefSpec alone = {&tool, 0, nullptr, nullptr, kLSLaunchDefaults, nullptr};
    ASSERT_EQ(LSOpenFromRefSpec(&alone, nullptr), noErr);
    EXPECT_EQ(AwaitRecord(dir / "tool-record"), "");
    EXPECT_TRUE(std::filesystem::exists(dir / "tool-record"));

    // No application: the desktop's default for each document.
    LSLaunchFSRefSpec byDefault = {nullptr, 1, docs, nullptr, kLSLaunchDefaults, nullptr};
    ASSERT_EQ(LSOpenFromRefSpec(&byDefault, nullptr), noErr);
    EXPECT_EQ(AwaitRecord(*sDesktop / "text-record"), RealPath(dir / "one.txt") + "\n");
}

TEST_F(DesktopApplications, ThingsThatAreNotApplications)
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
    for (auto const& c : cases) {
        FSRef app = RefOf(dir / c.app);
        LSLaunchFSRefSpec spec = {&app, 1, &doc, nullptr, kLSLaunchDefaults, nullptr};
        EXPECT_EQ(LSOpenFromRefSpec(&spec, nullptr), c.code) << c.app;
    }
    EXPECT_EQ(LSOpenFromRefSpec(nullptr, nullptr), paramErr);
    FSRef app = RefOf(dir / "plain");
    LSLaunchFSRefSpec noDocs = {&app, 2, nullptr, nullptr, kLSLaunchDefaults, nullptr};
    EXPECT_EQ(LSOpenFromRefSpec(&noDocs, nullptr), paramErr);
}
