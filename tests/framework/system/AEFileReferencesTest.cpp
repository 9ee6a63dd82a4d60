// File references out of every descriptor form that names a file, and the helpers around them.
#include "framework/system/AEFileReferences.h"
#include "framework/system/CAEDesc.h"
#include "tests/support/PathRef.h"
#include "tests/support/TempDir.h"

#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>
#include <carbon/Processes.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// Widens byte by byte, which is right for ASCII only; a path with other characters would come out
// wrong.
std::u16string Utf16(std::string const& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// References are compared by the File Manager rather than by their bytes, as two references to one
// item need not be identical.
bool SameItem(FSRef const& a, FSRef const& b) { return FSCompareFSRefs(&a, &b) == noErr; }

class AEFileReferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.MakeDir("Projects/Alpha");
        dir.WriteFile("Projects/notes", "text");
        folder = dir / "Projects/Alpha";
        file = dir / "Projects/notes";
    }
    TempDir dir;
    std::string folder;
    std::string file;
};

TEST_F(AEFileReferences, FileReferenceAndSpecification)
{
    FSRef expected = RefOf(folder);
    CAEDesc byRef;
    byRef.PutData(typeFSRef, &expected, sizeof expected);
    FSRef ref;
    EXPECT_EQ(AEGetFSRef(byRef, ref), noErr);
    EXPECT_TRUE(SameItem(ref, expected));

    FSRef fileRef = RefOf(file);
    FSSpec spec;
    ASSERT_EQ(FSGetCatalogInfo(&fileRef, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
    CAEDesc bySpec;
    bySpec.PutData(typeFSS, &spec, sizeof spec);
    // An FSSpec is a 2-byte volume number, a 4-byte parent ID and a 64-byte name: 70 bytes without
    // padding, which the layout must keep.
    EXPECT_EQ(bySpec.GetDataSize(), 70);
    EXPECT_EQ(AEGetFSRef(bySpec, ref), noErr);
    EXPECT_TRUE(SameItem(ref, fileRef));

    // A specification of an item that does not exist gives the File Manager's error.
    std::memcpy(spec.name, "\004gone", 5);
    // Only the name was replaced, length byte included, so the volume and parent still lead to a
    // real folder and the missing item alone causes fnfErr.
    bySpec.PutData(typeFSS, &spec, sizeof spec);
    EXPECT_EQ(AEGetFSRef(bySpec, ref), fnfErr);
}

TEST_F(AEFileReferences, AliasRecordGivesItsTarget)
{
    FSRef expected = RefOf(folder);
    CAEDesc alias;
    alias.PutData(expected); // an alias record of the folder
    EXPECT_EQ(alias.descriptorType, typeAlias);
    FSRef ref;
    EXPECT_EQ(AEGetFSRef(alias, ref), noErr);
    EXPECT_TRUE(SameItem(ref, expected));
}

TEST_F(AEFileReferences, TextPathsAndURLs)
{
    FSRef expected = RefOf(folder);
    std::u16string unicode = Utf16(folder);
    CAEDesc utxt;
    // Descriptor sizes are in bytes, so the count of UTF-16 units is doubled.
    utxt.PutData(typeUnicodeText, unicode.data(), long(unicode.size() * 2));
    FSRef ref;
    EXPECT_EQ(AEGetFSRef(utxt, ref), noErr);
    EXPECT_TRUE(SameItem(ref, expected));
    EXPECT_EQ(AECoerceUnicodeToFSRef(utxt, ref), noErr);
    EXPECT_TRUE(SameItem(ref, expected));

    CAEDesc text;
    text.PutData(typeChar, folder.data(), long(folder.size()));
    EXPECT_EQ(AEGetFSRef(text, ref), noErr);
    EXPECT_TRUE(SameItem(ref, expected));

    std::string url = "file://" + folder;
    CAEDesc furl;
    furl.PutData(typeFileURL, url.data(), long(url.size()));
    EXPECT_EQ(AEGetFSRef(furl, ref), noErr);
    EXPECT_TRUE(SameItem(ref, expected));

    // Text that is no path of an existing item is tried as a URL.
    CAEDesc urlText;
    urlText.PutData(typeChar, url.data(), long(url.size()));
    EXPECT_EQ(AEGetFSRef(urlText, ref), noErr);
    EXPECT_TRUE(SameItem(ref, expected));
}

TEST_F(AEFileReferences, NamesOfNothing)
{
    FSRef ref;
    std::string missingURL = "file://" + dir.Path() + "/missing";
    CAEDesc furl;
    furl.PutData(typeFileURL, missingURL.data(), long(missingURL.size()));
    // A URL to a missing item has its own code, unlike the fnfErr a file specification gives.
    EXPECT_EQ(AEGetFSRef(furl, ref), -4960);

    // Neither a path nor a URL of anything: the URL step's code.
    std::string missingPath = dir.Path() + "/missing";
    CAEDesc text;
    text.PutData(typeChar, missingPath.data(), long(missingPath.size()));
    EXPECT_NE(AEGetFSRef(text, ref), noErr);

    // A NUL inside a UTF-16 path never names the part before it.
    std::u16string withNul = Utf16(folder) + u'\0' + u"x";
    CAEDesc utxt;
    // The size covers the NUL and the "x" after it. A conversion that stopped at the NUL would
    // find the existing folder and succeed, which is what this check catches.
    utxt.PutData(typeUnicodeText, withNul.data(), long(withNul.size() * 2));
    EXPECT_NE(AECoerceUnicodeToFSRef(utxt, ref), noErr);

    CAEDesc number;
    number.PutData(long(5));
    EXPECT_EQ(AEGetFSRef(number, ref), errAECoercionFail);
    CAEDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    // An empty list names no file and, like a plain number, fails as a coercion rather than as a
    // missing file.
    EXPECT_EQ(AEGetFSRef(list, ref), errAECoercionFail);
}

TEST_F(AEFileReferences, NthItemOfAList)
{
    FSRef folderRef = RefOf(folder);
    FSRef fileRef = RefOf(file);
    CAEDesc list;
    ASSERT_EQ(AECreateList(nullptr, 0, false, &list), noErr);
    ASSERT_EQ(AEPutPtr(&list, 0, typeFSRef, &folderRef, sizeof folderRef), noErr);
    std::u16string path = Utf16(file);
    // Items are converted by their own type, so one list can mix a file reference with UTF-16
    // text.
    ASSERT_EQ(AEPutPtr(&list, 0, typeUnicodeText, path.data(), Size(path.size() * 2)), noErr);

    FSRef ref;
    EXPECT_EQ(AEGetNthFSRef(list, 1, ref), noErr);
    EXPECT_TRUE(SameItem(ref, folderRef));
    EXPECT_EQ(AEGetNthFSRef(list, 2, ref), noErr);
    EXPECT_TRUE(SameItem(ref, fileRef));
    // Indexes run from 1 to the item count, so with two items both 0 and 3 are refused.
    EXPECT_EQ(AEGetNthFSRef(list, 0, ref), errAEIllegalIndex);
    EXPECT_EQ(AEGetNthFSRef(list, 3, ref), errAEIllegalIndex);
}

TEST_F(AEFileReferences, CoercionToAList)
{
    FSRef folderRef = RefOf(folder);
    CAEDesc single;
    single.PutData(typeFSRef, &folderRef, sizeof folderRef);
    CAEDesc list;
    // A single value is wrapped in a list of one item. A record, tried further down, keeps its
    // type and is only duplicated, with its own handle.
    ASSERT_EQ(AECoerceToAEDescList(single, list), noErr);
    EXPECT_EQ(list.descriptorType, typeAEList);
    long count = 0;
    ASSERT_EQ(AECountItems(&list, &count), noErr);
    EXPECT_EQ(count, 1);

    CAEDesc record;
    ASSERT_EQ(AECreateList(nullptr, 0, true, &record), noErr);
    ASSERT_EQ(AEPutParamPtr(&record, keyDirectObject, typeChar, "x", 1), noErr);
    CAEDesc copy;
    ASSERT_EQ(AECoerceToAEDescList(record, copy), noErr);
    EXPECT_EQ(copy.descriptorType, typeAERecord);
    EXPECT_NE(copy.dataHandle, record.dataHandle);
    ASSERT_EQ(AECountItems(&copy, &count), noErr);
    EXPECT_EQ(count, 1);
}

// Both fields start at 1, which neither check expects, so a handler that never ran can't pass the
// test.
struct Missed {
    OSStatus beforeReading = 1;
    OSStatus afterReading = 1;
};

// Asks about unread parameters before and after fetching the direct object, the one parameter the
// test puts in. Fetching it is what marks it as read.
OSErr CheckingHandler(AppleEvent const* event, AppleEvent*, SRefCon refcon)
{
    auto* missed = static_cast<Missed*>(refcon);
    missed->beforeReading = AEGotRequiredParams(*event);
    char buffer[8];
    EXPECT_EQ(AEGetParamPtr(event, keyDirectObject, typeChar, nullptr, buffer, sizeof buffer, nullptr), noErr);
    missed->afterReading = AEGotRequiredParams(*event);
    return noErr;
}

TEST(AEGotRequiredParams, TellsWhetherTheHandlerReadEveryParameter)
{
    ProcessSerialNumber self;
    ASSERT_EQ(GetCurrentProcess(&self), noErr);
    Missed missed;
    // The handler writes through a pointer to a local variable, so it has to be removed before
    // this test returns.
    ASSERT_EQ(AEInstallEventHandler(0x74657374, 0x63686B31, NewAEEventHandlerUPP(CheckingHandler), &missed, false),
              noErr);
    CAEDesc target;
    target.PutData(typeProcessSerialNumber, &self, sizeof self);
    CAEDesc event;
    ASSERT_EQ(AECreateAppleEvent(0x74657374, 0x63686B31, &target, kAutoGenerateReturnID, kAnyTransactionID, &event),
              noErr);
    ASSERT_EQ(AEPutParamPtr(&event, keyDirectObject, typeChar, "x", 1), noErr);
    CAEDesc reply;
    // No reply is requested, so the event waits in the queue until the dispatch below. Dispatch
    // has to come before the handler is removed and before the results are checked.
    ASSERT_EQ(AESend(&event, &reply, kAENoReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    PlatformDispatchQueuedAppleEvents();
    EXPECT_EQ(AERemoveEventHandler(0x74657374, 0x63686B31, nullptr, false), noErr);
    EXPECT_EQ(missed.beforeReading, -1708);
    EXPECT_EQ(missed.afterReading, 0);
}

} // namespace
