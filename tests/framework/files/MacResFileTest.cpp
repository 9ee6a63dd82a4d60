// Resource forks of real files through CMacResFile, with another resource file current all the
// while: every operation must leave that one current.
#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "framework/files/CMacResFile.h"
#include "framework/files/StResFile.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "tests/support/FrameworkChecks.h"
#include "tests/support/TempDir.h"

namespace {

constexpr unsigned long kText = 0x54455854; // 'TEXT'
constexpr unsigned long kIcon = 0x49434F4E; // 'ICON'

// Builds a Pascal string: one length byte, then the text, so the text may have at most 255 bytes.
// Callers pass c_str() of the temporary, which stays valid just until the full expression with the
// call ends.
std::basic_string<unsigned char> PStr(std::string const& text)
{
    std::basic_string<unsigned char> out(1, static_cast<unsigned char>(text.size()));
    out.append(text.begin(), text.end());
    return out;
}

// Takes the length from the handle, as resource data has no terminator, and copies the bytes so
// that the result outlives the handle. The handle must not be null.
std::string BytesOf(char** h)
{
    return std::string(*h, size_t(GetHandleSize(h)));
}

CFSObject FileIn(TempDir const& dir, char const* name, std::string const& content = "data fork")
{
    dir.WriteFile(name, content);
    return CFSObject(CString((dir / name).c_str()));
}

// Another resource file, opened and made current for the test, so that a call that leaves the
// fork under test current is seen.
class OtherCurrentFile {
public:
    // The file has to exist before an FSRef can be made for it. EXPECT is used because ASSERT
    // returns from the function, which a constructor does not allow. Declare this object before
    // the CMacResFile under test, so that it is destroyed last.
    explicit OtherCurrentFile(TempDir const& dir)
    {
        std::string const path = dir / "other.rsrc";
        std::ofstream(path).close();
        FSRef ref;
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr);
        EXPECT_EQ(FSOpenResourceFile(&ref, 0, nullptr, fsRdWrPerm, &mRefNum), noErr);
        UseResFile(mRefNum);
    }
    ~OtherCurrentFile() { CloseResFile(mRefNum); }
    ResFileRefNum RefNum() const { return mRefNum; }

private:
    ResFileRefNum mRefNum = -1;
};

// The fork's resources, read straight through the Resource Manager.
short CountInFork(CFSObject const& file, ResType type)
{
    // Opening a resource file makes it current, so the caller's current file is remembered and put
    // back; otherwise this helper would spoil the very thing the tests check.
    ResFileRefNum const previous = CurResFile();
    ResFileRefNum refNum = FSOpenResFile(file.GetFSRef(true), fsRdPerm);
    // -1 sets a fork that cannot be opened apart from one that opens but has no resource of the
    // type, which gives 0.
    if (refNum == -1)
        return -1;
    // Looks in the current file alone; a count across all open files could include resources of
    // the others.
    short const count = Count1Resources(type);
    CloseResFile(refNum);
    UseResFile(previous);
    return count;
}

} // namespace

TEST(CMacResFileTest, AddsFetchesRemovesAndKeepsTheCurrentFile)
{
    TempDir dir;
    OtherCurrentFile other(dir);
    ResFileRefNum const current = other.RefNum();
    CFSObject const item = FileIn(dir, "doc");
    CMacResFile file(item);
    EXPECT_FALSE(file.IsOpen());
    // While the file is closed, counts are 0 and fetches give null, but calls that would change
    // the fork fail with -38.
    EXPECT_EQ(file.CountTypes(), 0);
    EXPECT_EQ(file.CountResources(kText), 0);
    EXPECT_EQ(file.GetResourceByID(kText, 128, true, false), nullptr);
    EXPECT_EQ(file.GetResourceByName(kText, PStr("x").c_str(), true, false), nullptr);
    EXPECT_EQ(CodeOf([&] { file.AddResource("a", 1, kText, 128, nullptr); }), -38);
    EXPECT_EQ(CodeOf([&] { file.RemoveResource(kText, short(128)); }), -38);
    EXPECT_EQ(CodeOf([&] { file.RemoveResource(kText, PStr("x").c_str()); }), -38);

    // The file has no resource fork yet; passing true creates one and opens it for changes, where
    // false would fail.
    file.Open(true);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(CurResFile(), current);
    file.AddResource("first", 5, kText, 128, PStr("Greeting").c_str());
    EXPECT_EQ(CurResFile(), current);
    // Must come right before the add with ID -1: nothing else takes an ID in between, so both
    // arrive at the same one.
    short const fresh = file.GetUniqueID(kText);
    EXPECT_EQ(CurResFile(), current);
    file.AddResource("second", 6, kText, -1, nullptr);
    file.AddResource("icon", 4, kIcon, 1, nullptr);
    EXPECT_EQ(CurResFile(), current);
    EXPECT_EQ(file.CountTypes(), 2);
    EXPECT_EQ(file.CountResources(kText), 2);
    EXPECT_EQ(CurResFile(), current);
    unsigned long const types[] = {file.GetOneType(1), file.GetOneType(2)};
    EXPECT_TRUE((types[0] == kText && types[1] == kIcon) || (types[0] == kIcon && types[1] == kText));
    EXPECT_EQ(CurResFile(), current);

    // ID -1 took the ID that GetUniqueID gave before.
    char** second = file.GetResourceByID(kText, fresh, true, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(BytesOf(second), "second");
    EXPECT_NE(fresh, 128);

    char** byName = file.GetResourceByName(kText, PStr("Greeting").c_str(), true, false);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(BytesOf(byName), "first");
    EXPECT_EQ(CurResFile(), current);
    char** byIndex = file.GetResourceByIndex(kIcon, 1, true, false);
    ASSERT_NE(byIndex, nullptr);
    EXPECT_EQ(BytesOf(byIndex), "icon");
    EXPECT_EQ(file.GetResourceByIndex(kIcon, 2, true, false), nullptr);
    EXPECT_EQ(file.GetResourceByID(kIcon, 99, true, false), nullptr);
    EXPECT_EQ(file.GetResourceByName(kText, PStr("Nobody").c_str(), true, false), nullptr);
    EXPECT_EQ(CurResFile(), current);

    // Changing a resource and writing it.
    SetHandleSize(byIndex, 5);
    std::memcpy(*byIndex, "ICON!", 5);
    file.UpdateResource(byIndex);
    EXPECT_EQ(CurResFile(), current);

    // Removing by name and by ID; a missing one is no error.
    file.RemoveResource(kText, PStr("Nobody").c_str());
    file.RemoveResource(kText, short(999));
    file.RemoveResource(kText, PStr("Greeting").c_str());
    EXPECT_EQ(CurResFile(), current);
    EXPECT_EQ(file.CountResources(kText), 1);
    file.RemoveResource(kText, fresh);
    EXPECT_EQ(file.CountResources(kText), 0);
    EXPECT_EQ(CurResFile(), current);
    file.Close();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(CurResFile(), current);

    // What was written is on disk, in the file's resource fork.
    EXPECT_EQ(CountInFork(item, kText), 0);
    EXPECT_EQ(CountInFork(item, kIcon), 1);
    CMacResFile again(item);
    again.Open(false);
    char** icon = again.GetResourceByID(kIcon, 1, true, false);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(BytesOf(icon), "ICON!");
    EXPECT_EQ(dir.ReadFile("doc"), "data fork");
}

TEST(CMacResFileTest, LoadingAndDetaching)
{
    TempDir dir;
    OtherCurrentFile other(dir);
    CFSObject const item = FileIn(dir, "doc");
    {
        // The scope ends with the writer destroyed and its file closed, so the resource is on disk
        // before the loop opens it.
        CMacResFile writer(item);
        writer.Open(true);
        writer.AddResource("payload", 7, kText, 200, PStr("P").c_str());
    }
    // Three ways to fetch the same resource, put through the same checks. The first flag asks for
    // the data to be loaded, the second for the handle to be detached.
    struct {
        char const* what;
        std::function<char**(CMacResFile&, unsigned char, unsigned char)> fetch;
    } const forms[] = {
        {"by index", [](CMacResFile& f, unsigned char l, unsigned char d) { return f.GetResourceByIndex(kText, 1, l, d); }},
        {"by ID", [](CMacResFile& f, unsigned char l, unsigned char d) { return f.GetResourceByID(kText, 200, l, d); }},
        {"by name",
         [](CMacResFile& f, unsigned char l, unsigned char d) { return f.GetResourceByName(kText, PStr("P").c_str(), l, d); }},
    };
    for (auto const& form : forms) {
        SCOPED_TRACE(form.what);
        // Each form gets a new object, since a resource already loaded by the form before would
        // not come back empty.
        CMacResFile file(item);
        file.Open(false);
        // The order of the four fetches matters: this one has to come before any that loads, and
        // the detaching one comes last.
        char** unloaded = form.fetch(file, false, false);
        ASSERT_NE(unloaded, nullptr);
        EXPECT_EQ(GetHandleSize(unloaded), 0) << "not loaded";
        // Detaching without loading is not done: the handle stays the Resource Manager's.
        char** stillResource = form.fetch(file, false, true);
        EXPECT_TRUE(HGetState(stillResource) & kHandleIsResourceMask);
        char** loaded = form.fetch(file, true, false);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(BytesOf(loaded), "payload");
        EXPECT_TRUE(HGetState(loaded) & kHandleIsResourceMask);
        // Loaded and detached, the handle now belongs to the test, which has to dispose of it.
        char** own = form.fetch(file, true, true);
        ASSERT_NE(own, nullptr);
        EXPECT_FALSE(HGetState(own) & kHandleIsResourceMask);
        file.Close();
        // The detached handle outlives the file.
        EXPECT_EQ(BytesOf(own), "payload");
        DisposeHandle(own);
        EXPECT_EQ(CurResFile(), other.RefNum());
    }
}

TEST(CMacResFileTest, FilesWithoutAForkOrThatDoNotExist)
{
    TempDir dir;
    OtherCurrentFile other(dir);
    CMacResFile plain(FileIn(dir, "plain"));
    // Which error comes back is left open; what counts is that the failure leaves the object
    // closed and the other file current.
    EXPECT_NE(CodeOf([&] { plain.Open(false); }), 0);
    EXPECT_FALSE(plain.IsOpen());
    EXPECT_EQ(CurResFile(), other.RefNum());
    EXPECT_EQ(plain.CountTypes(), 0);

    CMacResFile missing(CFSObject(CFSObject(CString(dir.Path().c_str())), CString("missing")));
    EXPECT_EQ(CodeOf([&] { missing.Open(false); }), -43);
    // True creates a missing fork but not a missing file.
    EXPECT_EQ(CodeOf([&] { missing.Open(true); }), -43);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(CurResFile(), other.RefNum());
}

TEST(CMacResFileTest, FailedAddsGiveTheHandleBack)
{
    TempDir dir;
    OtherCurrentFile other(dir);
    CFSObject const item = FileIn(dir, "doc");
    {
        CMacResFile writer(item);
        writer.Open(true);
        writer.AddResource("one", 3, kText, 1, nullptr);
    }
    // A fork open for reading only refuses additions with the Resource Manager's error.
    CMacResFile reader(item);
    reader.Open(false);
    EXPECT_NE(CodeOf([&] { reader.AddResource("two", 3, kText, 2, nullptr); }), 0);
    EXPECT_EQ(reader.CountResources(kText), 1);
    EXPECT_EQ(CurResFile(), other.RefNum());
}

TEST(StResFileTest, MakesTheFileCurrentForTheScope)
{
    TempDir dir;
    OtherCurrentFile other(dir);
    CFSObject const item = FileIn(dir, "doc");
    CMacResFile file(item);
    {
        // With a closed file there is nothing to make current, so the scope changes nothing.
        StResFile closed(&file);
        EXPECT_EQ(CurResFile(), other.RefNum());
    }
    file.Open(true);
    {
        StResFile scope(&file);
        EXPECT_EQ(CurResFile(), file.GetRefNum());
        // A null file is accepted and leaves the current file as the outer scope set it.
        StResFile none(nullptr);
        EXPECT_EQ(CurResFile(), file.GetRefNum());
    }
    EXPECT_EQ(CurResFile(), other.RefNum());
    try {
        StResFile scope(&file);
        // Unwinding destroys scope before the handler runs, so the earlier file is current again
        // even when the code inside throws.
        throw CException(-1);
    } catch (CException const&) {
    }
    EXPECT_EQ(CurResFile(), other.RefNum());
}
