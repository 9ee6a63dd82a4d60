// Copying classic resources out of the current resource file, the resource lock, and the script
// runner on 'scpt' resources.
#include "tests/support/ChildEntry.h"
#include "tests/support/FrameworkChecks.h"
#include "tests/support/TempDir.h"

#include "framework/core/CString.h"
#include "framework/program/UMacAppleScript.h"
#include "framework/resources/UResources.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kText = 0x54455854;   // 'TEXT'
constexpr unsigned long kScript = 0x73637074; // 'scpt'

// One resource to be written. The size of data decides how much is stored, so it may hold zero
// bytes; an empty name adds the resource without one.
struct Resource {
    unsigned long type;
    short id;
    std::string name;
    std::string data;
};

// A Pascal string, its length in the first byte: "named" becomes 5 and then the five letters. A
// single byte holds the length, so text may have at most 255 characters.
std::basic_string<unsigned char> PStr(std::string const& text)
{
    std::basic_string<unsigned char> out(1, static_cast<unsigned char>(text.size()));
    out.append(text.begin(), text.end());
    return out;
}

// Writes a data-fork resource file through the Resource Manager.
void WriteResourceFile(std::string const& path, std::vector<Resource> const& resources)
{
    // FSPathMakeRef needs a file that exists, so an empty one is made first. A failed ASSERT below
    // ends this function only, not the test that called it.
    std::ofstream(path).close();
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr);
    ResFileRefNum refNum = -1;
    ASSERT_EQ(FSOpenResourceFile(&ref, 0, nullptr, fsRdWrPerm, &refNum), noErr);
    for (Resource const& r : resources) {
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand(r.data.data(), &h, long(r.data.size())), noErr);
        // The resource file takes the handle over here and frees it on closing, so h must not be
        // disposed of as well.
        AddResource(h, ResType(r.type), r.id, r.name.empty() ? nullptr : PStr(r.name).c_str());
        ASSERT_EQ(ResError(), noErr);
    }
    // Closing is what writes the added resources out, so ResError is asked once more after it.
    CloseResFile(refNum);
    ASSERT_EQ(ResError(), noErr);
}

// Opens a resource file for the scope; it is current meanwhile.
class OpenResourceFile {
public:
    // The file opened last is the current one, so the order in which these objects are declared
    // matters. The checks are EXPECT because gtest's ASSERT cannot be used in a constructor; a
    // test can look at RefNum for -1 instead.
    explicit OpenResourceFile(std::string const& path)
    {
        FSRef ref;
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr) << path;
        EXPECT_EQ(FSOpenResourceFile(&ref, 0, nullptr, fsRdPerm, &mRefNum), noErr) << path;
    }
    ~OpenResourceFile() { CloseResFile(mRefNum); }
    ResFileRefNum RefNum() const { return mRefNum; }

private:
    ResFileRefNum mRefNum = -1;
};

// The bytes GetResource copies out, freed again; "<null>" for none. size receives the size.
template <typename Key>
std::string Fetch(unsigned long type, Key key, long& size)
{
    // The type of key picks the lookup, a CString by name and a short by ID, which is why callers
    // write short(128). The block was allocated for the caller and is freed below; freeing null
    // does nothing.
    void* block = UResources::GetResource(type, key, size);
    std::string bytes = block ? std::string(static_cast<char*>(block), size_t(size)) : "<null>";
    std::free(block);
    return bytes;
}

TEST(UResourcesClassic, GetResourceCopiesByNameAndByID)
{
    TempDir dir;
    // The zero byte inside the data shows that the size governs the copy: stopping at the zero
    // would give 5 bytes and not 10.
    WriteResourceFile(dir / "r.rsrc", {{kText, 128, "named", std::string("bytes\0more", 10)},
                                       {kText, 129, "", ""},
                                       {kScript, 1000, "", "echo"}});
    OpenResourceFile file(dir / "r.rsrc");
    ASSERT_NE(file.RefNum(), -1);

    long size = -1;
    EXPECT_EQ(Fetch(kText, CString("named"), size), std::string("bytes\0more", 10));
    EXPECT_EQ(size, 10);
    EXPECT_EQ(Fetch(kText, short(128), size), std::string("bytes\0more", 10));
    EXPECT_EQ(Fetch(kScript, short(1000), size), "echo");

    // A zero-length resource is a block (glibc's malloc(0) gives one) of size 0.
    size = -1;
    void* empty = UResources::GetResource(kText, short(129), size);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(size, 0);
    std::free(empty);

    // An unknown ID, an unknown name, and an ID that is in the file only under another type: 128
    // is a kText resource.
    for (void* missing : {UResources::GetResource(kText, short(5), size), UResources::GetResource(kText, CString("none"), size),
                          UResources::GetResource(kScript, short(128), size)}) {
        EXPECT_EQ(missing, nullptr);
        EXPECT_EQ(size, 0);
    }
}

TEST(UResourcesClassic, GetResourceLooksInTheCurrentFileOnly)
{
    TempDir dir;
    WriteResourceFile(dir / "lower.rsrc", {{kText, 1, "", "lower"}});
    WriteResourceFile(dir / "upper.rsrc", {{kText, 2, "", "upper"}});
    OpenResourceFile lower(dir / "lower.rsrc");
    OpenResourceFile upper(dir / "upper.rsrc");
    long size = 0;
    // The upper file is current, being opened last. The lower one is still open and holds ID 1,
    // yet the search must not go on to it.
    EXPECT_EQ(UResources::GetResource(kText, short(1), size), nullptr);
    EXPECT_EQ(Fetch(kText, short(2), size), "upper");
}

TEST(StLockResourceTest, LoadsLocksAndReleases)
{
    TempDir dir;
    WriteResourceFile(dir / "r.rsrc", {{kText, 1, "", "locked bytes"}});
    OpenResourceFile file(dir / "r.rsrc");
    // With loading off, the handle comes back empty, so the lock below has to read the bytes in
    // itself. The setting holds for the whole process and is turned on again at once, or later
    // fetches would come back empty too.
    SetResLoad(false);
    Handle h = Get1Resource(ResType(kText), 1);
    SetResLoad(true);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GetHandleSize(h), 0);
    {
        StLockResource lock(h);
        // The length is given because no terminator follows a resource's bytes.
        EXPECT_EQ(std::string(lock.Get(), 12), "locked bytes");
        EXPECT_TRUE(HGetState(h) & kHandleLockedMask);
    }
    // The lock released the resource; fetching it again gives it afresh.
    EXPECT_FALSE(IsLiveHandle(h));
    Handle again = Get1Resource(ResType(kText), 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(*again, size_t(GetHandleSize(again))), "locked bytes");
}

// Scripts that leave a word in a marker file.
std::vector<Resource> Scripts(std::string const& marker)
{
    // ID 5 is both the lowest and the first written, and is the one that runs for -1. It has an
    // interpreter line and the others have none, so both forms are run. The path stands in single
    // quotes for the shell, so marker may hold spaces but no single quote.
    return {
        {kScript, 5, "", "#!/bin/sh\necho first > '" + marker + "'\n"},
        {kScript, 1000, "", "echo thousand > '" + marker + "'\n"},
        {kScript, 2000, "", "exit 4\n"},
    };
}

// Reads the word and removes the file, so each call tells only of what ran since the last one.
// With no file the word stays empty, which is how a script that did not run shows.
std::string Marker(std::string const& path)
{
    std::ifstream in(path);
    std::string word;
    in >> word;
    std::remove(path.c_str());
    return word;
}

TEST(UMacAppleScriptTest, RunsScriptsOfTheCurrentFile)
{
    TempDir dir;
    std::string const marker = dir / "marker";
    WriteResourceFile(dir / "s.rsrc", Scripts(marker));
    OpenResourceFile file(dir / "s.rsrc");
    EXPECT_EQ(UMacAppleScript::ExecuteScript(-1), 0);
    EXPECT_EQ(Marker(marker), "first");
    EXPECT_EQ(UMacAppleScript::ExecuteScript(1000), 0);
    EXPECT_EQ(Marker(marker), "thousand");
    // The script's own status of 4 is not passed on; a failing script gives this one error, and an
    // ID that is not there gives resNotFound.
    EXPECT_EQ(UMacAppleScript::ExecuteScript(2000), errOSAScriptError);
    EXPECT_EQ(UMacAppleScript::ExecuteScript(1234), resNotFound);
    EXPECT_EQ(CurResFile(), file.RefNum());
}

TEST(UMacAppleScriptTest, NoScriptWithoutAResourceFile)
{
    // This holds only if the tests before it in the same process closed their resource files, as
    // OpenResourceFile does; one left open would be current here.
    EXPECT_EQ(CurResFile(), kSystemResFile);
    EXPECT_EQ(UMacAppleScript::ExecuteScript(1000), resNotFound);
    EXPECT_EQ(UMacAppleScript::ExecuteScript(-1), resNotFound);
}

// Runs in a copy of this program inside a bundle whose resource file holds the scripts; the
// marker file lies beside the bundle.
CHILD_ENTRY(UMacAppleScriptRunsTheApplicationsScripts)
{
    std::filesystem::path const exe = std::filesystem::read_symlink("/proc/self/exe");
    // Four steps up from the program: its own folder, Contents, the bundle, and the folder the
    // bundle lies in.
    std::string const marker = (exe.parent_path().parent_path().parent_path().parent_path() / "marker").string();
    // No resource file has been opened here, so the script has to come from the program's own.
    EXPECT_EQ(UMacAppleScript::ExecuteScript(1000), 0);
    EXPECT_EQ(Marker(marker), "thousand");
    EXPECT_EQ(UMacAppleScript::ExecuteScript(-1), 0);
    EXPECT_EQ(Marker(marker), "first");
    EXPECT_EQ(UMacAppleScript::ExecuteScript(77), resNotFound);
    EXPECT_EQ(Marker(marker), "");
}

TEST(UMacAppleScriptTest, RunsTheScriptsOfTheProgramsOwnResourceFile)
{
    TempDir dir;
    std::string const program = CopyOfThisProgram(dir / "Installer.app", "Installer");
    // Written before the child starts, in the bundle's Resources folder and under the program's
    // name. The marker's path is fixed in the scripts here, and the child works out the same path
    // from where it lies.
    WriteResourceFile(dir / "Installer.app/Contents/Resources/Installer.rsrc", Scripts(dir / "marker"));
    EXPECT_EQ(RunChildEntry(program, "UMacAppleScriptRunsTheApplicationsScripts"), 0);
}

} // namespace
