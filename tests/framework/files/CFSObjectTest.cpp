/*
 * Drives CFSObject against real files in a temporary folder, and checks how its names pass to and
 * from the HFS and FSSpec forms. Typically a test builds a folder object, makes a child from it
 * and a name, acts through the child, and then asks both the object and std::filesystem what came
 * of it. Failures are compared as the number CodeOf gives for a call, with 0 when nothing was
 * thrown.
 */
#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "framework/files/CFile.h"
#include "framework/files/FileNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/FrameworkChecks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

constexpr unsigned long kText = 0x54455854; // 'TEXT'

CFSObject Folder(TempDir const& dir)
{
    return CFSObject(CString(dir.Path().c_str()));
}

} // namespace

TEST(CFSObject, MissingFileResolvesOnceCreated)
{
    TempDir dir;
    CFSObject folder = Folder(dir);
    CFSObject file(folder, CString("new.txt"));
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.Exists());
    dir.WriteFile("new.txt", "hello");
    EXPECT_TRUE(file.Exists()); // resolution is retried
    EXPECT_EQ(file.GetFileSize(), 5);

    CFSObject created(folder, CString("made.txt"));
    created.SetFileType(kText);
    created.CreateFile();
    EXPECT_TRUE(created.Exists());
    EXPECT_TRUE(std::filesystem::exists(dir / "made.txt"));
    // A second object for the same name, so the clash is found on disk and not in the first
    // object's state.
    EXPECT_EQ(CodeOf([&] { CFSObject(folder, CString("made.txt")).CreateFile(); }), -48);
}

TEST(CFSObject, FileTypeSurvivesDeleteAndIsReadBack)
{
    TempDir dir;
    CFSObject file(Folder(dir), CString("typed"));
    // Type and creator are given before there is a file, and the object keeps them through Delete:
    // the second CreateFile is told neither, yet both are found on disk.
    file.SetFileType(kText);
    file.SetFileCreator(0x74747874); // 'ttxt'
    file.CreateFile();
    file.Delete();
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(std::filesystem::exists(dir / "typed"));
    file.CreateFile();
    // A fresh object, so the values can come only from what was stored with the file.
    CFSObject reread(CString((dir / "typed").c_str()));
    EXPECT_EQ(reread.GetFileType(), kText);
    EXPECT_EQ(reread.GetFileCreator(), 0x74747874UL);
    CFSObject(Folder(dir), CString("missing")).Delete(); // nothing happens, nothing thrown

    // A delete that fails says why, and the item is still known.
    dir.WriteFile("full/inside", "");
    // The file inside keeps the folder from being removed. The test asks for some nonzero code,
    // not a particular one.
    CFSObject full(Folder(dir), CString("full"));
    EXPECT_NE(CodeOf([&] { full.Delete(); }), 0);
    EXPECT_TRUE(full.Exists());
    EXPECT_TRUE(std::filesystem::exists(dir / "full/inside"));
}

TEST(CFSObject, NamesAndRenaming)
{
    TempDir dir;
    dir.WriteFile("a", "");
    dir.WriteFile("Case.txt", "");
    CFSObject folder = Folder(dir);
    CFSObject a(folder, CString("a"));
    ASSERT_TRUE(a.Exists());
    // SetName only points the object at another name in the same folder and leaves the disk alone:
    // b does not exist until it is written below. Rename, further down, does change the disk.
    a.SetName(CString("b"));
    EXPECT_FALSE(a.Exists());
    dir.WriteFile("b", "");
    EXPECT_TRUE(a.Exists());

    // The temporary object lives to the end of this statement, so the reference it hands out still
    // holds while fromRef is built from it.
    CFSObject fromRef(*CFSObject(folder, CString("Case.txt")).GetFSRef(true));
    EXPECT_TRUE(fromRef.GetName() == "Case.txt");

    CFSObject renamed(folder, CString("Case.txt"));
    renamed.Rename(CString("Renamed.txt"));
    EXPECT_TRUE(renamed.Exists());
    EXPECT_TRUE(std::filesystem::exists(dir / "Renamed.txt"));
    EXPECT_EQ(CodeOf([&] { CFSObject(folder, CString("none")).Rename(CString("x")); }), -43);
}

TEST(CFSObject, SizeCountsBothForks)
{
    TempDir dir;
    dir.WriteFile("both", "0123456789");
    // An AppleDouble sidecar with a 300-byte resource fork entry.
    std::string sidecar;
    // Appends v with the most significant byte first, whatever the machine's own order: 38 becomes
    // 00 00 00 26 in hexadecimal.
    auto put32 = [&](uint32_t v) {
        for (int i = 3; i >= 0; --i)
            sidecar.push_back(static_cast<char>(v >> (8 * i)));
    };
    put32(0x00051607);
    put32(0x00020000);
    sidecar.append(16, '\0');
    sidecar.push_back(0);
    sidecar.push_back(1); // one entry
    put32(2);             // resource fork
    // Where the fork's data begins: a header of 4 + 4 + 16 + 2 = 26 bytes and one entry of 12 give
    // 38. Another entry would move it by 12 more.
    put32(26 + 12);
    put32(300);
    sidecar.append(300, 'r');
    dir.WriteFile("._both", sidecar);
    // 10 bytes of data and 300 of the fork; the sidecar's own 38 bytes of header do not count.
    EXPECT_EQ(CFSObject(CString((dir / "both").c_str())).GetFileSize(), 310);
    EXPECT_EQ(CodeOf([&] { CFSObject(Folder(dir), CString("gone")).GetFileSize(); }), -43);
}

TEST(CFSObject, PathsAndFolderCodes)
{
    // A path is resolved as the object is built, so this throws at once, whereas a folder with a
    // missing name gives an object that merely does not exist yet.
    EXPECT_EQ(CodeOf([] { CFSObject(CString("/no/such/path")); }), -43);
    TempDir home;
    // Set before prefs is built, because the folder code leads to this path; without it the test
    // would work in the user's real settings folder. Nothing here makes the config folder
    // beforehand, so finding it below shows that CFSObject did.
    ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    CFSObject prefs(0x50726566UL); // 'Pref'
    EXPECT_TRUE(prefs.Exists());
    EXPECT_TRUE(std::filesystem::is_directory(home / "config"));
    EXPECT_EQ(CodeOf([] { CFSObject(0x58585858UL); }), -50);
    CFSObject inPrefs(0x50726566UL, CString("settings"));
    EXPECT_FALSE(inPrefs.Exists());
    inPrefs.CreateFolder();
    EXPECT_TRUE(std::filesystem::is_directory(home / "config/settings"));
}

TEST(FileNames, UnicodeNamesAreCutTo255Units)
{
    HFSUniStr255 name;
    CStringGetHFSUniStr255(CString(std::string(300, 'n').c_str()), name);
    EXPECT_EQ(name.length, 255);
    CString back = CStringCreateFromHFSUniStr255(name);
    EXPECT_EQ(back.GetLength(), 255);
}

TEST(FileNames, DisplayNameFallsBackToTheSpecName)
{
    FSSpec spec{};
    spec.vRefNum = -30000; // no such volume
    spec.parID = 2;
    // A Pascal string: the length in byte 0, the characters from byte 1 on.
    spec.name[0] = 4;
    std::memcpy(spec.name + 1, "gone", 4);
    // There is no volume to ask, so the name has to come from the spec's own bytes. The caller
    // owns the string returned, hence the release before name is used again.
    CFStringRef name = FSpGetDisplayName(spec);
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(CString(name) == "gone");
    CFRelease(name);
    name = FSpGetNameAsCFString(spec);
    EXPECT_TRUE(CString(name) == "gone");
    CFRelease(name);

    TempDir dir;
    dir.WriteFile("r\xC3\xA9sum\xC3\xA9 \xE2\x80\x83.txt", "");
    FSSpec real;
    std::string const path = dir / "r\xC3\xA9sum\xC3\xA9 \xE2\x80\x83.txt";
    CFSObject(CString(reinterpret_cast<unsigned char const*>(path.data()), static_cast<long>(path.size())))
        .GetFSSpec(real);
    name = FSpGetDisplayName(real);
    // Five letters and an accented one, two spaces and .txt make 12 units, though they take 16
    // bytes in the path.
    EXPECT_EQ(CFStringGetLength(name), 12); // the full real name, not the shortened FSSpec name
    CFRelease(name);
}
