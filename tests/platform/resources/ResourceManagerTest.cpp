// The Resource Manager on real files: writing and reading back, the chain and the current file,
// resource handles, changes and their limits, and resource forks in AppleDouble sidecars.
#include "tests/platform/resources/ResourceTestSupport.h"
#include "tests/support/TempDir.h"

#include "memory/HandleAccess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// The chain of open files, the current file and the load switch outlive a single test, so each
// test must start and end with the system file current. Files made here lie in a folder of the
// test's own.
class ResourceManager : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so a file left open by one test cannot
    // distort the searches and counts of the next.
    void SetUp() override { ASSERT_EQ(CurResFile(), kSystemResFile) << "a test left a resource file open"; }
    void TearDown() override
    {
        // Loading is switched back on even if a test ended early; otherwise later tests would get
        // empty handles.
        SetResLoad(true);
        EXPECT_EQ(CurResFile(), kSystemResFile) << "the test left a resource file open";
    }

    // A new data-fork resource file, opened for writing.
    ResFileRefNum CreateAndOpen(std::string const& name)
    {
        // Opening makes the new file current, so Add calls that follow go into it.
        std::string const path = mDir / name;
        EXPECT_EQ(CreateDataForkResourceFile(path), noErr);
        ResFileRefNum refNum = OpenDataFork(path, fsRdWrPerm);
        // Not an ASSERT, which needs a function returning void; after a failure the caller gets
        // -1.
        EXPECT_NE(refNum, -1) << ResError();
        return refNum;
    }

    // Adds a resource to the current file and writes its data.
    Handle Add(ResType type, ResID id, std::string const& name, std::string const& data)
    {
        // Once added, the handle belongs to the resource file. Tests do not dispose of it unless
        // they detach or remove the resource first.
        Handle h = HandleWith(data);
        AddResource(h, type, id, name.empty() ? nullptr : PStr(name).c_str());
        EXPECT_EQ(ResError(), noErr);
        WriteResource(h);
        EXPECT_EQ(ResError(), noErr);
        return h;
    }

    // gtest builds a new fixture object for each test, so file names need to be unique only within
    // one test.
    TempDir mDir;
};

// What a resource must look like after its file was closed and opened again. The attributes are
// compared exactly, so resChanged has no place here.
struct Expected {
    ResType type;
    ResID id;
    char const* name; // "" for none
    ResAttributes attributes;
    std::string data;
};

// Eight resources of six types, chosen for their limits: the lowest and highest ID and 0, empty
// data, 70000 bytes (more than 16 bits can count), and a type and name with high-bit characters.
// The 'STR#' data starts with a zero byte, so its length 4 is given explicitly. Literals are split
// after a hex escape where the next letters would otherwise be read as hex digits.
std::vector<Expected> const kContents = {
    {Code("TEXT"), 128, "Greeting", resPurgeable, "hello"},
    {Code("TEXT"), 129, "", resSysRef, "unnamed text"},
    {Code("TEXT"), -32768, "lowest", resSysHeap, "x"},
    {Code("STR#"), 32767, "", resLocked, std::string("\0\x02" "ab", 4)},
    {Code("scpt"), 1000, "relaunch", resProtected, "#!/bin/sh\nexit 0\n"},
    {Code("icns"), 1, "", resPreload, std::string(70000, '\x7F')},
    {Code("zero"), 5, "empty", 0x01, ""},
    {Code("\xA9" "abc"), 0, "\xA5 Mac Roman name", 0, "high-bit type"},
};

// Writes all of kContents, closes the file and reads it back through a new read-only open, so that
// the handles compared come from the disk and not from the writing pass.
TEST_F(ResourceManager, RoundTripsTypesNamesAttributesAndData)
{
    std::string const path = mDir / "round.rsrc";
    ResFileRefNum refNum = CreateAndOpen("round.rsrc");
    for (auto const& e : kContents) {
        Handle h = Add(e.type, e.id, e.name, e.data);
        // AddResource takes no attributes, so they are set after Add has written the data.
        SetResAttrs(h, e.attributes);
        EXPECT_EQ(ResError(), noErr);
    }
    CloseResFile(refNum);
    ASSERT_EQ(ResError(), noErr);

    refNum = OpenDataFork(path, fsRdPerm);
    ASSERT_NE(refNum, -1) << ResError();
    EXPECT_EQ(CurResFile(), refNum);
    // Three of the eight resources share 'TEXT', which leaves six types.
    EXPECT_EQ(Count1Types(), 6);
    std::vector<ResType> types;
    // Type and resource indexes count from 1.
    for (ResourceIndex i = 1; i <= Count1Types(); ++i) {
        ResType type = 0;
        Get1IndType(&type, i);
        types.push_back(type);
    }
    // Types keep the order in which they were first added.
    EXPECT_EQ(types, (std::vector<ResType>{Code("TEXT"), Code("STR#"), Code("scpt"), Code("icns"), Code("zero"),
                                           Code("\xA9" "abc")}));
    EXPECT_EQ(Count1Resources(Code("TEXT")), 3);
    for (auto const& e : kContents) {
        SCOPED_TRACE(e.id);
        Handle h = Get1Resource(e.type, e.id);
        ASSERT_NE(h, nullptr) << ResError();
        EXPECT_EQ(BytesOf(h), e.data);
        EXPECT_EQ(GetResAttrs(h), e.attributes);
        // The size counts the data alone, without the length word stored before it in the file.
        EXPECT_EQ(GetResourceSizeOnDisk(h), long(e.data.size()));
        EXPECT_EQ(HGetState(h) & kHandleIsResourceMask, kHandleIsResourceMask);
        EXPECT_EQ(HomeResFile(h), refNum);
        ResID id = 0;
        ResType type = 0;
        Str255 name;
        GetResInfo(h, &id, &type, name);
        EXPECT_EQ(id, e.id);
        EXPECT_EQ(type, e.type);
        // The name comes back as a Pascal string: name[0] is its length and the characters follow.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), e.name);
        if (*e.name) {
            // Lookup by name hands out the same handle as lookup by ID.
            EXPECT_EQ(Get1NamedResource(e.type, PStr(e.name).c_str()), h);
        }
    }
    // A locked resource comes as a locked handle.
    EXPECT_TRUE(HGetState(Get1Resource(Code("STR#"), 32767)) & kHandleLockedMask);
    // The index follows the order of adding, not the ID: the second 'TEXT' is 129, although -32768
    // is lower.
    Handle second = Get1IndResource(Code("TEXT"), 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(BytesOf(second), "unnamed text");
    // There are three 'TEXT' resources, so index 4 is past the end.
    EXPECT_EQ(Get1IndResource(Code("TEXT"), 4), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    // Names are matched with regard to case: the resource is called "Greeting".
    EXPECT_EQ(Get1NamedResource(Code("TEXT"), PStr("greeting").c_str()), nullptr);
    CloseResFile(refNum);

    // The file is the classic layout: data after the 256-byte header area.
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 256u);
    // The header's four big-endian words are the data offset, map offset, data length and map
    // length. The map must start where the data ends and reach exactly to the end of the file.
    EXPECT_EQ(Get32(bytes, 0), 256u);
    EXPECT_EQ(Get32(bytes, 4), 256u + Get32(bytes, 8));
    EXPECT_EQ(Get32(bytes, 4) + Get32(bytes, 12), bytes.size());
}

// The changed flags describe unwritten state in memory. They must go away once the file is
// written, and one found in a file must be ignored.
TEST_F(ResourceManager, ChangedFlagIsNotWritten)
{
    std::string const path = mDir / "changed.rsrc";
    ResFileRefNum refNum = CreateAndOpen("changed.rsrc");
    // Added without the Add helper, whose WriteResource call would write the data before the flag
    // can be seen.
    Handle h = HandleWith("data");
    AddResource(h, Code("TEXT"), 128, nullptr);
    EXPECT_EQ(GetResAttrs(h), resChanged);
    EXPECT_EQ(GetResFileAttrs(refNum) & mapChanged, mapChanged);
    // Updating writes the file and clears both flags while the file stays open.
    UpdateResFile(refNum);
    EXPECT_EQ(GetResAttrs(h), 0);
    EXPECT_EQ(GetResFileAttrs(refNum) & mapChanged, 0);
    CloseResFile(refNum);

    // The fork is encoded by hand to get resChanged onto the disk, as the Resource Manager does
    // not write it.
    WriteBytes(path, EncodeFork({{Code("TEXT"), 1, false, "", resChanged | resPurgeable, "abc"}}));
    refNum = OpenDataFork(path, fsRdPerm);
    ASSERT_NE(refNum, -1);
    EXPECT_EQ(GetResAttrs(Get1Resource(Code("TEXT"), 1)), resPurgeable);
    CloseResFile(refNum);
}

TEST_F(ResourceManager, FileAttributesRoundTripAndReadOnlyMapIsNotWritten)
{
    std::string const path = mDir / "attrs.rsrc";
    ResFileRefNum refNum = CreateAndOpen("attrs.rsrc");
    Add(Code("TEXT"), 1, "", "one");
    // Set after the resource was added, and saved by the close along with the map.
    SetResFileAttrs(refNum, mapCompact);
    CloseResFile(refNum);

    refNum = OpenDataFork(path, fsRdWrPerm);
    EXPECT_EQ(GetResFileAttrs(refNum), mapCompact);
    // From here on the map in memory is not written back. The second resource can still be added
    // without an error, but the close drops it together with this attribute, so the file keeps one
    // resource and mapCompact.
    SetResFileAttrs(refNum, mapReadOnly);
    Add(Code("TEXT"), 2, "", "two");
    CloseResFile(refNum);

    refNum = OpenDataFork(path, fsRdPerm);
    EXPECT_EQ(Count1Resources(Code("TEXT")), 1);
    EXPECT_EQ(GetResFileAttrs(refNum), mapCompact);
    CloseResFile(refNum);
}

// Free IDs are sought from 128 upwards, for each type separately. Unique1ID looks at the current
// file, UniqueID at the current file and those below it.
TEST_F(ResourceManager, UniqueIDsAvoidTheUsedAndTheReserved)
{
    ResFileRefNum older = CreateAndOpen("older.rsrc");
    Add(Code("TEXT"), 130, "", "a");
    ResFileRefNum newer = CreateAndOpen("newer.rsrc");
    // 130 is taken in the older file, but the search gives the first free ID, which is 128.
    EXPECT_EQ(Unique1ID(Code("TEXT")), 128);
    Add(Code("TEXT"), 128, "", "b");
    Add(Code("TEXT"), 129, "", "c");
    Add(Code("PICT"), 131, "", "d");
    EXPECT_EQ(Unique1ID(Code("TEXT")), 130);  // this file only
    EXPECT_EQ(UniqueID(Code("TEXT")), 131);   // the older file has 130
    // The 'PICT' resource has 131, and the IDs used by 'TEXT' do not count for it.
    EXPECT_EQ(Unique1ID(Code("PICT")), 128);
    UseResFile(older);
    EXPECT_EQ(Unique1ID(Code("TEXT")), 128);
    EXPECT_EQ(UniqueID(Code("TEXT")), 128); // the newer file is above the current one
    CloseResFile(newer);
    CloseResFile(older);
}

// Two files hold a 'TEXT' 2 each, so the data found tells which file was searched first. The later
// steps check which file becomes current after each kind of open and close.
TEST_F(ResourceManager, ChainSearchAndCurrentFile)
{
    ResFileRefNum a = CreateAndOpen("a.rsrc");
    Add(Code("TEXT"), 1, "in a", "A1");
    Add(Code("TEXT"), 2, "", "A2");
    ResFileRefNum b = CreateAndOpen("b.rsrc");
    Add(Code("TEXT"), 2, "", "B2");
    ASSERT_NE(a, b);
    EXPECT_EQ(CurResFile(), b);

    // The current file first, then down the chain; Get1 stays in the current file.
    EXPECT_EQ(BytesOf(GetResource(Code("TEXT"), 2)), "B2");
    EXPECT_EQ(BytesOf(GetResource(Code("TEXT"), 1)), "A1");
    EXPECT_EQ(BytesOf(GetNamedResource(Code("TEXT"), PStr("in a").c_str())), "A1");
    EXPECT_EQ(Get1Resource(Code("TEXT"), 1), nullptr);
    EXPECT_EQ(ResError(), resNotFound);
    // A1, A2 and B2: a resource hidden by one with the same ID above it is still counted.
    EXPECT_EQ(CountResources(Code("TEXT")), 3);
    // Both files have 'TEXT', which counts as one type across the chain.
    EXPECT_EQ(CountTypes(), 1);
    EXPECT_EQ(Count1Resources(Code("TEXT")), 1);

    UseResFile(a);
    EXPECT_EQ(CurResFile(), a);
    EXPECT_EQ(BytesOf(GetResource(Code("TEXT"), 2)), "A2");
    // Counting starts at the current file, so B2 above it is left out.
    EXPECT_EQ(CountResources(Code("TEXT")), 2);

    // An unknown reference number changes nothing.
    UseResFile(12345);
    EXPECT_EQ(ResError(), resFNotFound);
    EXPECT_EQ(CurResFile(), a);

    // Opening an open file again gives the same number and makes it current.
    EXPECT_EQ(OpenDataFork(mDir / "b.rsrc", fsRdWrPerm), b);
    EXPECT_EQ(CurResFile(), b);

    // Closing a file that is not current leaves the current one alone.
    UseResFile(a);
    CloseResFile(b);
    EXPECT_EQ(CurResFile(), a);
    ResFileRefNum c = CreateAndOpen("c.rsrc");
    EXPECT_EQ(CurResFile(), c);
    // Closing the current file makes the next older one current.
    CloseResFile(c);
    EXPECT_EQ(CurResFile(), a);
    CloseResFile(a);
    EXPECT_EQ(CurResFile(), kSystemResFile);
    // The number is no longer valid after the first close, so a second close is an error and
    // changes nothing.
    CloseResFile(a);
    EXPECT_EQ(ResError(), resFNotFound);
    // The system file can be made current like an opened one, but it offers no resources here.
    UseResFile(kSystemResFile);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(Get1Resource(Code("TEXT"), 1), nullptr);
    EXPECT_EQ(Count1Types(), 0);
}

TEST_F(ResourceManager, LoadingOffGivesEmptyHandlesUntilLoaded)
{
    std::string const path = mDir / "load.rsrc";
    ResFileRefNum refNum = CreateAndOpen("load.rsrc");
    Add(Code("TEXT"), 1, "", "loaded later");
    CloseResFile(refNum);

    refNum = OpenDataFork(path, fsRdPerm);
    // Loading is off for this one lookup only, since the switch affects later calls as well.
    SetResLoad(false);
    Handle h = Get1Resource(Code("TEXT"), 1);
    SetResLoad(true);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 0);
    // The size is known from the file although the handle is still empty; "loaded later" has 12
    // characters.
    EXPECT_EQ(GetResourceSizeOnDisk(h), 12);
    // Fills the handle already given out, so h stays valid.
    LoadResource(h);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(BytesOf(h), "loaded later");
    // Asking again with loading on hands out the same handle.
    EXPECT_EQ(Get1Resource(Code("TEXT"), 1), h);
    CloseResFile(refNum);
}

// Follows who owns a handle: released ones are gone at once, detached ones pass to the caller, and
// the others live until their file is closed.
TEST_F(ResourceManager, ReleaseDetachAndHandleOwnership)
{
    std::string const path = mDir / "own.rsrc";
    ResFileRefNum refNum = CreateAndOpen("own.rsrc");
    Add(Code("TEXT"), 1, "", "one");
    Add(Code("TEXT"), 2, "", "two");
    CloseResFile(refNum);

    refNum = OpenDataFork(path, fsRdPerm);
    Handle released = Get1Resource(Code("TEXT"), 1);
    ReleaseResource(released);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_FALSE(platform::memory::IsLiveHandle(released));
    // Release gives up the memory, not the resource, so it can be read from the file again.
    Handle again = Get1Resource(Code("TEXT"), 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BytesOf(again), "one");

    Handle detached = Get1Resource(Code("TEXT"), 2);
    DetachResource(detached);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(HGetState(detached) & kHandleIsResourceMask, 0);
    // Called for its error only: a detached handle is no longer known as a resource.
    GetResAttrs(detached);
    EXPECT_EQ(ResError(), resNotFound);
    // The resource stays in its file; a new handle comes for it.
    Handle fresh = Get1Resource(Code("TEXT"), 2);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, detached);

    // Closing disposes of the handles the Resource Manager still owns, not the detached one.
    CloseResFile(refNum);
    EXPECT_FALSE(platform::memory::IsLiveHandle(again));
    EXPECT_FALSE(platform::memory::IsLiveHandle(fresh));
    ASSERT_TRUE(platform::memory::IsLiveHandle(detached));
    EXPECT_EQ(BytesOf(detached), "two");
    DisposeHandle(detached);

    // A handle disposed of behind the Resource Manager's back is no longer taken for a resource.
    refNum = OpenDataFork(path, fsRdPerm);
    Handle disposed = Get1Resource(Code("TEXT"), 1);
    // With the flag cleared, the handle is disposed of as an ordinary one, and the Resource
    // Manager is not told.
    platform::memory::SetHandleResourceFlag(disposed, false);
    DisposeHandle(disposed);
    // The new handle may get the address of the old one. A lookup that went by the address alone
    // would then take it for 'TEXT' 1.
    Handle reused = NewHandle(4);
    GetResAttrs(reused);
    EXPECT_EQ(ResError(), resNotFound);
    DisposeHandle(reused);
    EXPECT_NE(Get1Resource(Code("TEXT"), 1), nullptr);
    CloseResFile(refNum);
}

TEST_F(ResourceManager, ChangesRemovalsAndRenamesAreWritten)
{
    std::string const path = mDir / "change.rsrc";
    ResFileRefNum refNum = CreateAndOpen("change.rsrc");
    Add(Code("TEXT"), 1, "keep", "old");
    Add(Code("TEXT"), 2, "", "goes");
    Add(Code("PICT"), 3, "", "only pict");
    CloseResFile(refNum);

    refNum = OpenDataFork(path, fsRdWrPerm);
    Handle h = Get1Resource(Code("TEXT"), 1);
    // The data grows from 3 to 7 bytes, so the handle is resized first. Resizing may move the
    // block, which is why *h is read afterwards.
    SetHandleSize(h, 7);
    std::memcpy(*h, "changed", 7);
    // An edit through the handle goes unnoticed until it is reported here.
    ChangedResource(h);
    EXPECT_EQ(ResError(), noErr);
    // Unwritten changes keep the handle alive.
    ReleaseResource(h);
    EXPECT_EQ(ResError(), resAttrErr);
    EXPECT_TRUE(platform::memory::IsLiveHandle(h));

    Handle gone = Get1Resource(Code("TEXT"), 2);
    // Removal turns the handle into an ordinary one, which the caller then has to dispose of.
    RemoveResource(gone);
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(HGetState(gone) & kHandleIsResourceMask, 0);
    DisposeHandle(gone);
    RemoveResource(Get1Resource(Code("PICT"), 3));
    // The only 'PICT' is gone, and its type goes with it.
    EXPECT_EQ(Count1Types(), 1);

    SetResInfo(h, 10, PStr("renamed").c_str());
    EXPECT_EQ(ResError(), noErr);
    Add(Code("TEXT"), 11, "", "other");
    // The refused call leaves the resource at ID 11, so the file ends up with 10 and 11.
    SetResInfo(Get1Resource(Code("TEXT"), 11), 10, nullptr);
    EXPECT_EQ(ResError(), resAttrErr); // the ID is taken
    UpdateResFile(refNum);
    EXPECT_EQ(ResError(), noErr);
    CloseResFile(refNum);

    refNum = OpenDataFork(path, fsRdPerm);
    EXPECT_EQ(Count1Types(), 1);
    EXPECT_EQ(Count1Resources(Code("TEXT")), 2);
    EXPECT_EQ(Get1Resource(Code("TEXT"), 2), nullptr);
    Handle renamed = Get1NamedResource(Code("TEXT"), PStr("renamed").c_str());
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(BytesOf(renamed), "changed");
    ResID id = 0;
    GetResInfo(renamed, &id, nullptr, nullptr);
    EXPECT_EQ(id, 10);
    CloseResFile(refNum);
}

// Each refused call must give its own error code. The same resource is tried first in a writable
// file and then in a read-only one.
TEST_F(ResourceManager, RefusedChanges)
{
    std::string const path = mDir / "refuse.rsrc";
    ResFileRefNum refNum = CreateAndOpen("refuse.rsrc");
    Handle prot = Add(Code("TEXT"), 1, "", "protected");
    SetResAttrs(prot, resProtected);

    // The calls are stored as functions so that the loop can read ResError directly after each
    // one.
    struct Case {
        char const* what;
        std::function<void()> call;
        OSErr expected;
    };
    Handle plain = HandleWith("plain");
    Case const cases[] = {
        {"add a duplicate ID", [] { AddResource(HandleWith("dup"), Code("TEXT"), 1, nullptr); }, addResFailed},
        {"add a resource handle again", [prot] { AddResource(prot, Code("TEXT"), 2, nullptr); }, addResFailed},
        {"add a null handle", [] { AddResource(nullptr, Code("TEXT"), 3, nullptr); }, addResFailed},
        {"remove a protected resource", [prot] { RemoveResource(prot); }, rmvResFailed},
        {"remove a handle that is no resource", [plain] { RemoveResource(plain); }, rmvResFailed},
        {"change a protected resource", [prot] { ChangedResource(prot); }, resAttrErr},
        {"rename a protected resource", [prot] { SetResInfo(prot, 5, nullptr); }, resAttrErr},
        {"load a handle that is no resource", [plain] { LoadResource(plain); }, resNotFound},
        {"release a handle that is no resource", [plain] { ReleaseResource(plain); }, resNotFound},
        {"home file of a handle that is no resource", [plain] { HomeResFile(plain); }, resNotFound},
    };
    // The refusals leave prot and plain unchanged, so later cases can use them again.
    for (Case const& c : cases) {
        c.call();
        EXPECT_EQ(ResError(), c.expected) << c.what;
    }
    DisposeHandle(plain);
    CloseResFile(refNum);

    // A file opened read-only takes no changes.
    refNum = OpenDataFork(path, fsRdPerm);
    // This resource is still protected, yet the errors below are wrPermErr: in a read-only file
    // the missing permission is reported before the protection.
    Handle h = Get1Resource(Code("TEXT"), 1);
    Handle data = HandleWith("x");
    AddResource(data, Code("TEXT"), 9, nullptr);
    EXPECT_EQ(ResError(), wrPermErr);
    // A handle that AddResource refused still belongs to the caller.
    DisposeHandle(data);
    SetResAttrs(h, 0);
    EXPECT_EQ(ResError(), wrPermErr);
    RemoveResource(h);
    EXPECT_EQ(ResError(), wrPermErr);
    CloseResFile(refNum);

    // With no file open, nothing can be added.
    data = HandleWith("x");
    AddResource(data, Code("TEXT"), 9, nullptr);
    EXPECT_EQ(ResError(), addResFailed);
    DisposeHandle(data);
}

TEST_F(ResourceManager, MissingFilesAndForks)
{
    EXPECT_EQ(FSOpenResFile(nullptr, fsRdPerm), -1);
    EXPECT_EQ(ResError(), paramErr);
    std::string const plain = mDir / "plain.txt";
    WriteBytes(plain, {'a', 'b'});
    // An FSRef can only be made for an existing file, so the file is deleted after this.
    FSRef ref = RefOfPath(plain);
    unlink(plain.c_str());
    EXPECT_EQ(FSOpenResFile(&ref, fsRdPerm), -1);
    EXPECT_NE(ResError(), noErr);
}

TEST_F(ResourceManager, ResourceForkLivesInTheSidecar)
{
    std::string const path = mDir / "document.txt";
    WriteBytes(path, {'d', 'a', 't', 'a'});
    FSRef ref = RefOfPath(path);

    // Without a resource fork, a read-only open fails.
    EXPECT_EQ(FSOpenResFile(&ref, fsRdPerm), -1);
    EXPECT_EQ(ResError(), eofErr);

    // Opened for writing, the fork starts empty; nothing is written until a resource is added.
    ResFileRefNum refNum = FSOpenResFile(&ref, fsRdWrPerm);
    ASSERT_NE(refNum, -1) << ResError();
    EXPECT_EQ(Count1Types(), 0);
    CloseResFile(refNum);
    struct stat st;
    // A failing stat shows that opening and closing alone created no sidecar.
    EXPECT_NE(stat((mDir / "._document.txt").c_str(), &st), 0);

    refNum = FSOpenResFile(&ref, fsRdWrPerm);
    Add(Code("vers"), 1, "", "1.0");
    CloseResFile(refNum);
    EXPECT_EQ(stat((mDir / "._document.txt").c_str(), &st), 0);
    // Adding to the resource fork leaves the data fork as it was.
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{'d', 'a', 't', 'a'}));

    refNum = FSOpenResFile(&ref, fsRdPerm);
    ASSERT_NE(refNum, -1) << ResError();
    EXPECT_EQ(BytesOf(Get1Resource(Code("vers"), 1)), "1.0");
    CloseResFile(refNum);

    // The data fork of the same file is not a resource file.
    EXPECT_EQ(OpenDataFork(path, fsRdPerm), -1);
    EXPECT_EQ(ResError(), mapReadErr);
}

// Changes still unwritten when the program ends are written then. When they cannot be (the
// sidecar's place is taken by a folder), one line on stderr names the file, as no caller is left
// to hear of it.
TEST_F(ResourceManager, ChangesLeftAtExitAreWrittenOrReported)
{
    // The pattern is matched against the child's stderr; "^$" asks for no output at all.
    struct Case {
        char const* name;
        bool blocked;
        char const* stderrPattern;
    } const cases[] = {
        {"written.txt", false, "^$"},
        {"blocked.txt", true, "blocked\\.txt\" could not be written"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const path = mDir / c.name;
        std::string const sidecar = mDir / (std::string("._") + c.name);
        WriteBytes(path, {'d'});
        FSRef ref = RefOfPath(path);
        // The statement runs in a child process, so this process never has the file open. _Exit
        // skips the exit handlers and marks a failed step by its code, while exit(0) runs them and
        // so triggers the writing. The folder is made only after the resource was added, so that
        // the write fails and not the open. The exit code is 0 in both cases.
        EXPECT_EXIT(
            {
                if (FSOpenResFile(&ref, fsRdWrPerm) == -1)
                    std::_Exit(2);
                AddResource(HandleWith("1.0"), Code("vers"), 1, nullptr);
                if (ResError() != noErr)
                    std::_Exit(3);
                if (c.blocked && mkdir(sidecar.c_str(), 0755) != 0)
                    std::_Exit(4);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), c.stderrPattern);
        struct stat st;
        // The folder must survive the failed write, and there is no resource to read back.
        if (c.blocked) {
            EXPECT_EQ(lstat(sidecar.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            continue;
        }
        ResFileRefNum refNum = FSOpenResFile(&ref, fsRdPerm);
        ASSERT_NE(refNum, -1) << ResError();
        EXPECT_EQ(BytesOf(Get1Resource(Code("vers"), 1)), "1.0");
        CloseResFile(refNum);
    }
}

TEST_F(ResourceManager, CreatingResourceFilesAndForks)
{
    std::string const path = mDir / "new.rsrc";
    // Creation writes an empty but valid resource map, which is why the read-only open below
    // succeeds with no types.
    ASSERT_EQ(CreateDataForkResourceFile(path), noErr);
    EXPECT_EQ(CreateDataForkResourceFile(path), dupFNErr);
    ResFileRefNum refNum = OpenDataFork(path, fsRdPerm);
    ASSERT_NE(refNum, -1) << ResError();
    EXPECT_EQ(Count1Types(), 0);
    CloseResFile(refNum);

    std::string const doc = mDir / "doc";
    WriteBytes(doc, {});
    FSRef ref = RefOfPath(doc);
    HFSUniStr255 fork;
    ASSERT_EQ(FSGetResourceForkName(&fork), noErr);
    // A read-only open needs an existing fork. Creating one, even empty, makes the open below
    // succeed.
    EXPECT_EQ(FSCreateResourceFork(&ref, fork.length, fork.unicode, 0), noErr);
    EXPECT_EQ(FSCreateResourceFork(&ref, fork.length, fork.unicode, 0), dupFNErr);
    refNum = FSOpenResFile(&ref, fsRdPerm);
    EXPECT_NE(refNum, -1) << ResError();
    CloseResFile(refNum);
}

TEST_F(ResourceManager, PreloadedResourcesAreInMemoryAfterOpening)
{
    std::string const path = mDir / "preload.rsrc";
    // Encoded by hand, so no handle from a writing pass can be the source of the data.
    WriteBytes(path, EncodeFork({{Code("TEXT"), 1, false, "", resPreload, "early"}}));
    ResFileRefNum refNum = OpenDataFork(path, fsRdPerm);
    ASSERT_NE(refNum, -1);
    // Switched off only after opening: a lookup can now load nothing, so the data in the handle
    // must have been read during the open.
    SetResLoad(false);
    Handle h = Get1Resource(Code("TEXT"), 1);
    SetResLoad(true);
    EXPECT_EQ(BytesOf(h), "early");
    CloseResFile(refNum);
}

} // namespace
