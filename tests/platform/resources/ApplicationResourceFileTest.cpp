// The resource files of bundles: a program's own resource file opened as the application
// resource file by its first Resource Manager call, and CFBundleOpenBundleResourceMap.
#include "tests/platform/corefoundation/CFTestSupport.h"
#include "tests/support/ChildEntry.h"
#include "tests/platform/resources/ResourceTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

namespace {

// Writes a data-fork resource file holding one 'TEXT' resource per entry (IDs from 1).
void WriteResourceFile(std::string const& path, std::vector<std::string> const& texts)
{
    ASSERT_EQ(CreateDataForkResourceFile(path), noErr);
    ResFileRefNum refNum = OpenDataFork(path, fsRdWrPerm);
    ASSERT_NE(refNum, -1) << ResError();
    ResID id = 1;
    for (std::string const& text : texts)
        AddResource(HandleWith(text), Code("TEXT"), id++, nullptr);
    CloseResFile(refNum);
    ASSERT_EQ(ResError(), noErr);
}

// Runs in a copy of this program inside a bundle whose resource file holds 'TEXT' 1.
CHILD_ENTRY(ApplicationResourceFileIsOpenAndCurrentAtTheFirstCall)
{
    Handle h = Get1Resource(Code("TEXT"), 1);
    ASSERT_NE(h, nullptr) << ResError();
    EXPECT_EQ(BytesOf(h), "from the application");
    ResFileRefNum application = CurResFile();
    EXPECT_NE(application, kSystemResFile);
    EXPECT_EQ(HomeResFile(h), application);
    // Read-only: the program's own file takes no changes.
    Handle data = HandleWith("x");
    AddResource(data, Code("TEXT"), 2, nullptr);
    EXPECT_EQ(ResError(), wrPermErr);
    DisposeHandle(data);
    // Files opened later go above it; it stays at the bottom of the chain.
    TempDir dir;
    WriteResourceFile(dir / "later.rsrc", {"later"});
    ResFileRefNum later = OpenDataFork(dir / "later.rsrc", fsRdPerm);
    EXPECT_EQ(BytesOf(GetResource(Code("TEXT"), 1)), "later");
    UseResFile(application);
    EXPECT_EQ(BytesOf(GetResource(Code("TEXT"), 1)), "from the application");
    CloseResFile(later);
    EXPECT_EQ(CurResFile(), application);
}

TEST(ApplicationResourceFile, ProgramInABundleHasItsResourceFileOpen)
{
    TempDir dir;
    std::string const program = CopyOfThisProgram(dir / "Host.app", "Host");
    WriteResourceFile(dir / "Host.app/Contents/Resources/Host.rsrc", {"from the application"});
    EXPECT_EQ(RunChildEntry(program, "ApplicationResourceFileIsOpenAndCurrentAtTheFirstCall"), 0);
}

TEST(ApplicationResourceFile, ProgramOutsideABundleHasNone)
{
    EXPECT_EQ(CurResFile(), kSystemResFile);
    EXPECT_EQ(Get1Resource(Code("TEXT"), 1), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
}

TEST(BundleResourceMap, OpensTheExecutablesResourceFileElseTheFirstOne)
{
    TempDir dir;
    std::string const named = MakeBundleFolder(
        dir, "Named.plugin", InfoPlist("<key>CFBundleExecutable</key><string>Tool</string>\n"));
    WriteResourceFile(named + "/Contents/Resources/Another.rsrc", {"another"});
    WriteResourceFile(named + "/Contents/Resources/Tool.rsrc", {"tool"});
    std::string const other = MakeBundleFolder(dir, "Other.plugin", InfoPlist(""));
    WriteResourceFile(other + "/Contents/Resources/b.rsrc", {"b"});
    WriteResourceFile(other + "/Contents/Resources/a.rsrc", {"a"});
    std::string const none = MakeBundleFolder(dir, "None.plugin", InfoPlist(""));

    struct Case {
        std::string path;
        char const* expected; // null: no map
    };
    for (Case const& c : {Case{named, "tool"}, Case{other, "a"}, Case{none, nullptr}}) {
        CFHolder<CFURLRef> url(MakeDirectoryURL(c.path));
        CFHolder<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
        ASSERT_TRUE(bundle);
        ResFileRefNum refNum = CFBundleOpenBundleResourceMap(bundle.get());
        if (!c.expected) {
            EXPECT_EQ(refNum, -1) << c.path;
            EXPECT_NE(ResError(), noErr);
            continue;
        }
        ASSERT_NE(refNum, -1) << c.path << " " << ResError();
        EXPECT_EQ(CurResFile(), refNum);
        EXPECT_EQ(BytesOf(Get1Resource(Code("TEXT"), 1)), c.expected);
        CFBundleCloseBundleResourceMap(bundle.get(), refNum);
        EXPECT_EQ(CurResFile(), kSystemResFile);
    }
    EXPECT_EQ(CFBundleOpenBundleResourceMap(nullptr), -1);
    EXPECT_EQ(ResError(), paramErr);
}

} // namespace
