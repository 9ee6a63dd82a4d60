// Application utilities that ask the desktop: the creator of the application that opens an
// item, and opening documents with an application that records what it was given.
#include "tests/launch/PrivateDesktop.h"

#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "tests/support/FrameworkChecks.h"
#include "tests/support/PathRef.h"
#include "framework/files/UMacFiles.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace desktop;

namespace {

constexpr unsigned long kText = 0x54455854; // 'TEXT'
constexpr unsigned long kTtro = 0x7474726F; // 'ttro'

} // namespace

TEST(ApplicationsOnTheDesktop, FileInfoWithTheOpeningApplicationsCreator)
{
    TempDir dir;
    dir.WriteFile("typed.txt", "text");
    SetTypeAndCreator(dir / "typed.txt", kText, kTtro);
    // Start values that differ from the results expected of the first call, so its checks prove
    // that it wrote all three.
    unsigned long creator = 1;
    unsigned long type = 1;
    CString extension("keep");
    UMacFiles::GetFileInfo(RefOf(dir / "typed.txt"), creator, type, extension);
    EXPECT_EQ(creator, kTtro);
    EXPECT_EQ(type, kText);
    EXPECT_EQ(Bytes(extension), "txt");

    dir.WriteFile("noext", "text without a creator");
    // A name without a dot leaves the extension argument as it was. creator and type still hold
    // the values of typed.txt, so the zeros below must come from this call.
    extension = CString("keep");
    UMacFiles::GetFileInfo(RefOf(dir / "noext"), creator, type, extension);
    EXPECT_EQ(Bytes(extension), "keep");
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(creator, 0u) << "the desktop entry has no creator yet";

    // The creator goes on the desktop entry, not on the document: noext is unchanged, yet now
    // reports the creator of the application that opens plain text. The entry outlives this test,
    // so the check for 0 has to come first.
    SetTypeAndCreator(TextEntryPath(), 0, 0x56696577); // 'View'
    UMacFiles::GetFileInfo(RefOf(dir / "noext"), creator, type, extension);
    EXPECT_EQ(creator, 0x56696577u);

    // Bytes that nothing opens: no application, creator stays 0.
    dir.WriteFile("blob", std::string("\x00\xFF\x01\xFE", 4));
    // creator still holds 'View' here, so 0 shows that the call resets it when no application is
    // found.
    UMacFiles::GetFileInfo(RefOf(dir / "blob"), creator, type, extension);
    EXPECT_EQ(creator, 0u);

    FSRef none = {};
    EXPECT_NE(CodeOf([&] { UMacFiles::GetFileInfo(none, creator, type, extension); }), 0);
}

TEST(OpenDocumentsTest, MissingDocumentOpensNothing)
{
    TempDir dir;
    WriteRecorder(dir, "recorder", dir / "record");
    dir.WriteFile("here.txt", "x");
    FSRef app = RefOf(dir / "recorder");
    // One document exists and the other does not; the error must hold back here.txt as well.
    std::vector<CFSObject> documents = {CFSObject(CString((dir / "here.txt").c_str())),
                                        CFSObject(CFSObject(CString(dir.Path().c_str())), CString("gone.txt"))};
    EXPECT_EQ(UMacFiles::OpenDocuments(app, documents), -43);
    EXPECT_FALSE(std::filesystem::exists(dir / "record"));
}

TEST(OpenDocumentsTest, OpensRealDocumentsWithTheApplication)
{
    TempDir dir;
    dir.WriteFile("a.txt", "a");
    dir.WriteFile("b c.txt", "b");
    std::filesystem::create_symlink(dir / "b c.txt", dir / "alias to b");
    // One real path a line, in the order given. The space in "b c.txt" shows that a path arrives
    // as a single argument.
    std::string const expected = RealPath(dir / "a.txt") + "\n" + RealPath(dir / "b c.txt") + "\n";

    // Each launch gets a recorder and a record of its own, so AwaitRecord cannot return what an
    // earlier call left.
    WriteRecorder(dir, "vector-recorder", dir / "vector-record");
    FSRef app = RefOf(dir / "vector-recorder");
    std::vector<CFSObject> documents = {CFSObject(CString((dir / "a.txt").c_str())),
                                        CFSObject(CFSObject(CString(dir.Path().c_str())), CString("alias to b"))};
    EXPECT_EQ(UMacFiles::OpenDocuments(app, documents), 0);
    EXPECT_EQ(AwaitRecord(dir / "vector-record"), expected) << "the alias is opened as its target";

    WriteRecorder(dir, "list-recorder", dir / "list-record");
    FSRef listApp = RefOf(dir / "list-recorder");
    AEDescList list = {typeNull, nullptr};
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    for (char const* name : {"a.txt", "alias to b"}) {
        FSRef ref = RefOf(dir / name);
        // Index 0 appends, so the list keeps the order that expected has.
        ASSERT_EQ(AEPutPtr(&list, 0, typeFSRef, &ref, sizeof ref), noErr);
    }
    EXPECT_EQ(UMacFiles::OpenDocuments(listApp, list), 0);
    EXPECT_EQ(AwaitRecord(dir / "list-record"), expected);

    // A list item that names no file: its code, and nothing opened.
    SInt32 number = 5;
    // The two file items stay in front of the number, so one bad item has to stop the whole
    // launch.
    ASSERT_EQ(AEPutPtr(&list, 0, typeSInt32, &number, sizeof number), noErr);
    WriteRecorder(dir, "unused-recorder", dir / "unused-record");
    FSRef unused = RefOf(dir / "unused-recorder");
    EXPECT_EQ(UMacFiles::OpenDocuments(unused, list), -1700);
    EXPECT_FALSE(std::filesystem::exists(dir / "unused-record"));
    EXPECT_EQ(AEDisposeDesc(&list), noErr);

    // No documents: the application alone.
    WriteRecorder(dir, "alone-recorder", dir / "alone-record");
    FSRef alone = RefOf(dir / "alone-recorder");
    // The recorder creates its file even without arguments, so an empty record proves that it ran;
    // otherwise AwaitRecord returns its placeholder text.
    EXPECT_EQ(UMacFiles::OpenDocuments(alone, std::vector<CFSObject>()), 0);
    EXPECT_EQ(AwaitRecord(dir / "alone-record"), "");

    // Something that is no application.
    FSRef notAnApp = RefOf(dir / "a.txt");
    // These documents opened without error above, so the code is about the application.
    EXPECT_EQ(UMacFiles::OpenDocuments(notAnApp, documents), kLSNotAnApplicationErr);
}

