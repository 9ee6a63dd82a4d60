// The catalog on real folders: listing, names, creating, Finder information, forks, validation.
#include "tests/platform/files/FilesTestSupport.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"
#include "files/CatalogListings.h"
#include "files/CatalogNodes.h"
#include "files/CatalogState.h"
#include "files/FileNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr uint32_t kTEXT = 0x54455854;

// Folders come first, then links, then the other items, each in the byte order of the names.
TEST(Catalog, ListsByPositionFoldersFirstInNameOrderWithInvisibleFlags)
{
    TempDir dir;
    for (char const* folder : {"beta", "Alpha", ".git", "Temp", "hid"})
        dir.MakeDir(folder);
    dir.WriteFile("notes", "n");
    dir.WriteFile("._Temp", SidecarBytes(0, kIsInvisible));
    dir.WriteFile(".hidden", "junk\xff\xfe\n\nhid\r\n" + std::string(5000, 'x') + "\n");
    ASSERT_EQ(symlink("beta", (dir / "link").c_str()), 0);

    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    OSErr end = noErr;
    auto items = ListFolder(vRefNum, dirID, &end);
    EXPECT_EQ(end, fnfErr);

    struct Expected {
        char const* name;
        bool folder;
        uint16_t flags;
    } const expected[] = {
        {".git", true, kIsInvisible}, {"Alpha", true, 0},  {"Temp", true, kIsInvisible},
        {"beta", true, 0},            {"hid", true, kIsInvisible}, {"link", false, kIsAlias},
        {".hidden", false, kIsInvisible}, {"notes", false, 0},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].folder, expected[i].folder);
        EXPECT_EQ(items[i].finderFlags, expected[i].flags);
        EXPECT_EQ(items[i].parentID, dirID);
        EXPECT_EQ(items[i].vRefNum, vRefNum);
        EXPECT_GE(items[i].id, 16);
    }

    // A by-name lookup answers the same item as the listing.
    CInfoPBRec pb = {};
    Str255 name = {4, 'b', 'e', 't', 'a'};
    pb.hFileInfo.ioVRefNum = vRefNum;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioNamePtr = name;
    ASSERT_EQ(PBGetCatInfoSync(&pb), noErr);
    EXPECT_EQ(pb.dirInfo.ioDrDirID, items[3].id);
    EXPECT_EQ(pb.dirInfo.ioDrParID, dirID);

    // The listing follows changes made behind the catalog's back.
    dir.MakeDir("gamma");
    EXPECT_EQ(ListFolder(vRefNum, dirID).size(), std::size(expected) + 1);

    // So does the ".hidden" file rewritten in place: the same file, of the same size and with
    // its time put back, naming another folder in its first line. The listing kept was read
    // in a tick before the change, or in the tick of an earlier change to the file alone.
    std::string const hiddenPath = dir / ".hidden";
    struct Rewrite {
        char const* firstLine; // 7 bytes, in place of "junk\xff\xfe\n"
        bool listedInTheTickOfAChange;
        char const* hidden;
        char const* shown;
    } const rewrites[] = {
        {"beta\n\n\n", false, "beta", "Alpha"},
        {"Alpha\n\n", false, "Alpha", "beta"},
        {"gamma\n\n", true, "gamma", "Alpha"},
    };
    auto flagsOf = [&](std::string const& name) {
        for (Listed const& item : ListFolder(vRefNum, dirID))
            if (item.name == name)
                return int(item.finderFlags);
        return -1;
    };
    auto rewrite = [&](char const* firstLine) {
        struct stat before, after;
        ASSERT_EQ(stat(hiddenPath.c_str(), &before), 0);
        int fd = open(hiddenPath.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(pwrite(fd, firstLine, 7, 0), 7);
        struct timespec const times[2] = {before.st_atim, before.st_mtim};
        EXPECT_EQ(futimens(fd, times), 0);
        close(fd);
        ASSERT_EQ(stat(hiddenPath.c_str(), &after), 0);
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
    };
    for (Rewrite const& r : rewrites) {
        SCOPED_TRACE(r.hidden);
        struct timespec pause = {0, 30 * 1000 * 1000};
        nanosleep(&pause, nullptr);
        if (r.listedInTheTickOfAChange)
            rewrite("hid\n\n\n\n");
        ASSERT_GE(flagsOf("hid"), 0);
        rewrite(r.firstLine);
        EXPECT_EQ(flagsOf(r.hidden), kIsInvisible);
        EXPECT_EQ(flagsOf(r.shown), 0);
    }
}

// A lookup by name in a folder that was never listed looks at the item directly; it answers
// as the listing does: sidecars are no items of their own, Finder flags come from the sidecar
// and the ".hidden" list, and a missing name is missing.
TEST(Catalog, LookupsByNameAnswerAsTheListingDoesBeforeAnyListing)
{
    TempDir dir;
    for (char const* folder : {"shown", "veiled", "hid"})
        dir.MakeDir(folder);
    dir.WriteFile("._veiled", SidecarBytes(0, kIsInvisible));
    dir.WriteFile("._orphan", "not a sidecar of anything");
    dir.WriteFile(".hidden", "hid\n");
    struct Case {
        char const* name;
        OSErr result;
        uint16_t flags;
    } const cases[] = {
        {"shown", noErr, 0}, {"veiled", noErr, kIsInvisible}, {"hid", noErr, kIsInvisible},
        {"._veiled", fnfErr, 0}, {"._orphan", noErr, kIsInvisible}, {"absent", fnfErr, 0},
    };
    for (bool listedFirst : {false, true}) {
        SInt16 vRefNum;
        SInt32 dirID;
        FolderIDs(dir.Path(), vRefNum, dirID);
        if (listedFirst)
            ListFolder(vRefNum, dirID);
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (listedFirst ? " after a listing" : " before any listing"));
            CInfoPBRec pb = {};
            Str255 name;
            name[0] = UInt8(std::strlen(c.name));
            std::memcpy(name + 1, c.name, name[0]);
            pb.hFileInfo.ioVRefNum = vRefNum;
            pb.hFileInfo.ioDirID = dirID;
            pb.hFileInfo.ioNamePtr = name;
            ASSERT_EQ(PBGetCatInfoSync(&pb), c.result);
            if (c.result != noErr)
                continue;
            bool const folder = (pb.hFileInfo.ioFlAttrib & kioFlAttribDirMask) != 0;
            EXPECT_EQ(folder ? pb.dirInfo.ioDrUsrWds.finderFlags : pb.hFileInfo.ioFlFndrInfo.finderFlags, c.flags);
            EXPECT_EQ(folder ? pb.dirInfo.ioDrParID : pb.hFileInfo.ioFlParID, dirID);
        }
    }
}

TEST(Catalog, ListingsFollowTheByteOrderOfLongAndSharedPrefixes)
{
    TempDir dir;
    std::vector<std::string> names = {"Folder 10", "Folder 1", "Folder 1a", "Folder", "Folder 0~", "Folder 1 ",
                                      "Folder 100000000", "Folder 10000000",  "a", "ab", "abcdefgh", "abcdefg",
                                      "abcdefghi", "Z", "~~~~~~~~~", "_"};
    for (auto const& name : names)
        dir.WriteFile(name, "x");
    // Sidecars of long names are left out as those of short ones.
    dir.WriteFile("._Folder 100000000", SidecarBytes(kTEXT, 0));
    dir.WriteFile("._abcdefghi", SidecarBytes(kTEXT, 0));
    std::sort(names.begin(), names.end());
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    auto items = ListFolder(vRefNum, dirID, nullptr);
    ASSERT_EQ(items.size(), names.size());
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].name, names[i]) << i;

    // Each name is found again by name in the listing just walked; a missing or sidecar name is not.
    for (auto const& name : names) {
        FSSpec spec = {};
        spec.vRefNum = vRefNum;
        spec.parID = dirID;
        spec.name[0] = UInt8(name.size());
        std::memcpy(spec.name + 1, name.data(), name.size());
        FSRef ref;
        ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr) << name;
        EXPECT_EQ(PathOf(ref), dir / name) << name;
    }
    for (std::string name : {"Folder 1000", "abcdefgh ", "._abcdefghi", "Folder 2"}) {
        FSSpec spec = {};
        spec.vRefNum = vRefNum;
        spec.parID = dirID;
        spec.name[0] = UInt8(name.size());
        std::memcpy(spec.name + 1, name.data(), name.size());
        FSRef ref;
        EXPECT_EQ(FSpMakeFSRef(&spec, &ref), fnfErr) << name;
    }
}

TEST(Catalog, CreateRejectsDuplicatesAndKeepsFileTypeInTheSidecar)
{
    TempDir dir;
    FSRef parent = RefOf(dir.Path());
    std::u16string name = u"log.txt";
    FSCatalogInfo info = {};
    reinterpret_cast<FileInfo*>(info.finderInfo)->fileType = kTEXT;
    FSRef file;
    ASSERT_EQ(CreateFileNamed(parent, name, kFSCatInfoFinderInfo, &info, &file), noErr);
    EXPECT_EQ(CreateFileNamed(parent, name, kFSCatInfoNone, nullptr, nullptr), dupFNErr);
    FSRef folder;
    EXPECT_EQ(FSCreateDirectoryUnicode(&parent, UniCharCount(name.size()),
                                       reinterpret_cast<UniChar const*>(name.data()), kFSCatInfoNone, nullptr,
                                       &folder, nullptr, nullptr),
              dupFNErr);

    std::string sidecar = dir.ReadFile("._log.txt");
    ASSERT_GE(sidecar.size(), 26u);
    EXPECT_EQ(sidecar.substr(0, 4), std::string("\x00\x05\x16\x07", 4));
    EXPECT_NE(sidecar.find("TEXT"), std::string::npos);

    FSCatalogInfo read = {};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &read, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(reinterpret_cast<FileInfo*>(read.finderInfo)->fileType, kTEXT);
    EXPECT_EQ(read.nodeFlags & kFSNodeIsDirectoryMask, 0);

    // Deleting takes the sidecar along; a file created again without information has none.
    ASSERT_EQ(FSDeleteObject(&file), noErr);
    EXPECT_FALSE(std::filesystem::exists(dir / "._log.txt"));
    EXPECT_EQ(FSGetCatalogInfo(&file, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr);
    dir.WriteFile("._log.txt", SidecarBytes(0x41424344, 0));
    ASSERT_EQ(CreateFileNamed(parent, name, kFSCatInfoNone, nullptr, &file), noErr);
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoFinderInfo, &read, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(reinterpret_cast<FileInfo*>(read.finderInfo)->fileType, 0u);

    // Writing Finder information later writes the sidecar; renaming moves it along.
    reinterpret_cast<FileInfo*>(info.finderInfo)->fileCreator = 0x74747874;
    ASSERT_EQ(FSSetCatalogInfo(&file, kFSCatInfoFinderInfo, &info), noErr);
    std::u16string renamed = u"renamed.txt";
    FSRef after;
    ASSERT_EQ(FSRenameUnicode(&file, UniCharCount(renamed.size()), reinterpret_cast<UniChar const*>(renamed.data()),
                              0, &after),
              noErr);
    EXPECT_TRUE(std::filesystem::exists(dir / "._renamed.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "._log.txt"));
    ASSERT_EQ(FSGetCatalogInfo(&after, kFSCatInfoFinderInfo, &read, nullptr, nullptr, nullptr), noErr);
    EXPECT_EQ(reinterpret_cast<FileInfo*>(read.finderInfo)->fileType, kTEXT);
    EXPECT_EQ(reinterpret_cast<FileInfo*>(read.finderInfo)->fileCreator, 0x74747874u);
    EXPECT_EQ(NameOf(after), renamed);
}

TEST(Catalog, ForkSizesCountDataAndSidecarResourceFork)
{
    TempDir dir;
    dir.WriteFile("file", "");
    FSRef file = RefOf(dir / "file");
    HFSUniStr255 rsrcName;
    ASSERT_EQ(FSGetResourceForkName(&rsrcName), noErr);

    FSIORefNum data, rsrc;
    ASSERT_EQ(FSOpenFork(&file, 0, nullptr, fsRdWrPerm, &data), noErr);
    ASSERT_EQ(FSWriteFork(data, fsFromStart, 0, 10, "0123456789", nullptr), noErr);
    ASSERT_EQ(FSOpenFork(&file, rsrcName.length, rsrcName.unicode, fsRdWrPerm, &rsrc), noErr);
    std::string resource(300, 'r');
    ASSERT_EQ(FSWriteFork(rsrc, fsFromStart, 0, 300, resource.data(), nullptr), noErr);
    EXPECT_EQ(FSCloseFork(rsrc), noErr);

    FSCatalogInfo info = {};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(info.dataLogicalSize, 10u);
    EXPECT_EQ(info.rsrcLogicalSize, 300u);
    EXPECT_EQ(dir.ReadFile("file"), "0123456789");

    // A read past the end delivers what is there and reports the end.
    char buffer[10];
    ByteCount actual = 0;
    EXPECT_EQ(FSReadFork(data, fsFromStart, 6, 10, buffer, &actual), eofErr);
    EXPECT_EQ(actual, 4u);
    SInt64 position = 0;
    EXPECT_EQ(FSGetForkPosition(data, &position), noErr);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(FSCloseFork(data), noErr);
    EXPECT_EQ(FSCloseFork(data), rfNumErr);

    ASSERT_EQ(FSOpenFork(&file, rsrcName.length, rsrcName.unicode, fsRdPerm, &rsrc), noErr);
    SInt64 size = 0;
    EXPECT_EQ(FSGetForkSize(rsrc, &size), noErr);
    EXPECT_EQ(size, 300);
    EXPECT_EQ(FSWriteFork(rsrc, fsAtMark, 0, 1, "x", nullptr), wrPermErr);
    EXPECT_EQ(FSCloseFork(rsrc), noErr);

    FSRef folder = RefOf(dir.Path());
    EXPECT_EQ(FSOpenFork(&folder, 0, nullptr, fsRdPerm, &data), notAFileErr);
}

TEST(Catalog, NamesRoundTripThroughFSSpecAndUnicodeLookup)
{
    TempDir dir;
    std::string const names[] = {
        std::string(100, 'n') + ".txt",
        "\xe6\x97\xa5\xe6\x9c\xac \xe2\x9c\x93 caf\xc3\xa9",
        "bad\xff\xfe" "name",
        "plain",
        // Stand-ins of names outside Mac OS Roman, with and without a leading full stop: 写真.夏,
        // .скрытая; names that look like stand-ins; Ж.txt#1F, whose extension holds a "#".
        "\xe5\x86\x99\xe7\x9c\x9f.\xe5\xa4\x8f",
        ".\xd1\x81\xd0\xba\xd1\x80\xd1\x8b\xd1\x82\xd0\xb0\xd1\x8f",
        "x#1C",
        "Photo #12.jpg",
        "\xd0\x96.txt#1F",
        "C#",
    };
    for (auto const& name : names) {
        SCOPED_TRACE(name);
        dir.WriteFile(name, name);
        FSRef ref = RefOf(dir / name);
        FSSpec spec = {};
        FSCatalogInfo info = {};
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoParentDirID | kFSCatInfoNodeID, &info, nullptr, &spec, nullptr),
                  noErr);
        EXPECT_LE(spec.name[0], 63);
        // The Str63 name is a dot name exactly when the name is, and when it has the form of a
        // stand-in, it holds the item's own node ID.
        EXPECT_EQ(spec.name[0] > 0 && spec.name[1] == '.', name[0] == '.');
        std::string_view const str63(reinterpret_cast<char const*>(spec.name + 1), spec.name[0]);
        UInt32 id = 0;
        if (platform::files::ParseShortName(str63, id)) {
            EXPECT_EQ(id, info.nodeID) << str63;
        }
        std::u16string real;
        EXPECT_EQ(platform::files::RealNameOfShortName(str63, real), str63 != name);
        if (str63 != name) {
            EXPECT_EQ(real, NameOf(ref));
        }
        SInt32 parID = spec.parID;
        EXPECT_EQ(parID, SInt32(info.parentDirID));

        FSRef back;
        ASSERT_EQ(FSpMakeFSRef(&spec, &back), noErr);
        EXPECT_EQ(FSCompareFSRefs(&ref, &back), noErr);
        FSSpec again;
        ASSERT_EQ(FSMakeFSSpec(spec.vRefNum, spec.parID, spec.name, &again), noErr);
        EXPECT_EQ(std::memcmp(&spec, &again, sizeof spec), 0);

        // The Unicode name finds the item again, and the display name is the whole name.
        FSRef parent = RefOf(dir.Path());
        std::u16string uname = NameOf(ref);
        ASSERT_EQ(FSMakeFSRefUnicode(&parent, UniCharCount(uname.size()), reinterpret_cast<UniChar const*>(uname.data()),
                                     0, &back),
                  noErr);
        EXPECT_EQ(FSCompareFSRefs(&ref, &back), noErr);
        // The display name is the whole name, a byte that is not UTF-8 shown as U+FFFD.
        CFStringRef display = nullptr;
        ASSERT_EQ(LSCopyDisplayNameForRef(&ref, &display), noErr);
        std::u16string shown(size_t(CFStringGetLength(display)), u'\0');
        CFStringGetCharacters(display, CFRangeMake(0, CFIndex(shown.size())), reinterpret_cast<UniChar*>(&shown[0]));
        CFRelease(display);
        std::u16string expected = uname;
        for (char16_t& unit : expected)
            if (unit >= 0xF780 && unit <= 0xF7FF)
                unit = u'\uFFFD';
        EXPECT_EQ(shown, expected);

        EXPECT_EQ(PathOf(ref), dir / name);
    }
    // The listing gives the same Str63 names as the specifications.
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    for (auto const& item : ListFolder(vRefNum, dirID)) {
        FSSpec spec;
        Str255 name;
        name[0] = UInt8(item.name.size());
        std::memcpy(name + 1, item.name.data(), item.name.size());
        EXPECT_EQ(FSMakeFSSpec(vRefNum, dirID, name, &spec), noErr) << item.name;
    }
}

// Waits for the next tick of the clock that bounds how long a check against the disk stands.
void WaitForNextCheckTick()
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &start);
    do
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

// A name looked up in a folder whose own check has passed, just after its subfolder of that
// name was read: the subfolder answers. Once that check has passed too, a folder put in its
// place behind the catalog's back answers instead.
TEST(Catalog, NameAnsweredBySubfolderJustReadUntilItsCheckPasses)
{
    TempDir dir;
    dir.MakeDir("sub");
    dir.MakeDir("caf\u00e9");
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    auto const items = ListFolder(vRefNum, dirID);
    ASSERT_EQ(items.size(), 2u);
    for (auto const& item : items) {
        std::string const real = item.name == "sub" ? "sub" : "caf\u00e9";
        SCOPED_TRACE(real);
        auto nodeIDOf = [](FSRef const& ref) {
            FSCatalogInfo info{};
            EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr), noErr);
            return SInt32(info.nodeID);
        };
        FSSpec spec{};
        spec.vRefNum = vRefNum;
        spec.parID = dirID;
        spec.name[0] = UInt8(item.name.size());
        std::memcpy(spec.name + 1, item.name.data(), item.name.size());
        WaitForNextCheckTick();
        ListFolder(item.vRefNum, item.id);
        FSRef ref;
        ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
        EXPECT_EQ(PathOf(ref), dir / real);
        EXPECT_EQ(nodeIDOf(ref), item.id);

        WaitForNextCheckTick();
        ASSERT_EQ(rename((dir / real).c_str(), (dir / ("old " + item.name)).c_str()), 0);
        dir.MakeDir(real);
        ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
        EXPECT_EQ(PathOf(ref), dir / real);
        EXPECT_NE(nodeIDOf(ref), item.id);
    }
}

// A folder renamed through the catalog, or moved behind its back, between short names and
// names far longer than most paths: the folder's reference follows it, and once the folder is
// listed again, so do the references of the items inside.
TEST(Catalog, ReferencesFollowRenamesBetweenShortAndLongPaths)
{
    TempDir dir;
    dir.MakeDir("f");
    dir.WriteFile("f/item", "x");
    FSRef folder = RefOf(dir / "f");
    FSRef item = RefOf(dir / "f/item");
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    std::string const longName(200, 'n');
    std::string current = "f";
    struct Step {
        std::string name;
        bool throughCatalog;
    } const steps[] = {{longName, true}, {"g", true}, {longName + "2", false}, {"h", false}, {"i" + longName, true}};
    for (auto const& step : steps) {
        SCOPED_TRACE(step.name.substr(0, 8) + (step.throughCatalog ? " through the catalog" : " behind its back"));
        if (step.throughCatalog) {
            std::u16string name(step.name.begin(), step.name.end());
            ASSERT_EQ(FSRenameUnicode(&folder, UniCharCount(name.size()), reinterpret_cast<UniChar const*>(name.data()),
                                      0, nullptr),
                      noErr);
        } else {
            ASSERT_EQ(rename((dir / current).c_str(), (dir / step.name).c_str()), 0);
            ASSERT_EQ(ListFolder(vRefNum, dirID).size(), 1u);
        }
        current = step.name;
        EXPECT_EQ(PathOf(folder), dir / current);
        EXPECT_EQ(NameOf(folder), std::u16string(current.begin(), current.end()));
        SInt16 folderVRefNum;
        SInt32 folderID;
        FolderIDs(dir / current, folderVRefNum, folderID);
        auto items = ListFolder(folderVRefNum, folderID);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].name, "item");
        EXPECT_EQ(PathOf(item), dir / current + "/item");
        EXPECT_EQ(NameOf(item), u"item");
    }
}

// Enough items to grow the catalog's tables, then every third one deleted
// through the catalog: each remaining item keeps its node ID when its folder is listed again.
TEST(Catalog, NodeIDsStayWhileManyItemsComeAndGo)
{
    TempDir dir;
    constexpr int kItems = 900;
    for (int i = 0; i < kItems; ++i)
        dir.WriteFile("item " + std::to_string(i), "");
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    auto before = ListFolder(vRefNum, dirID);
    ASSERT_EQ(before.size(), size_t(kItems));
    std::map<std::string, SInt32> ids;
    for (size_t i = 0; i < before.size(); ++i) {
        ids[before[i].name] = before[i].id;
        if (i % 3 != 0)
            continue;
        FSSpec spec = {vRefNum, dirID, {}};
        spec.name[0] = UInt8(before[i].name.size());
        std::memcpy(spec.name + 1, before[i].name.data(), before[i].name.size());
        FSRef ref;
        ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr) << before[i].name;
        ASSERT_EQ(FSDeleteObject(&ref), noErr) << before[i].name;
        ids.erase(before[i].name);
    }
    auto after = ListFolder(vRefNum, dirID);
    ASSERT_EQ(after.size(), ids.size());
    for (auto const& item : after)
        EXPECT_EQ(item.id, ids[item.name]) << item.name;
}

// Files answered by position have an ID before anything else looks at them; reaching one by
// name, by path or by a second walk gives that ID, and a new item gets an ID of its own.
TEST(Catalog, ItemsListedByPositionKeepTheirIDsWhenReachedOtherwise)
{
    TempDir dir;
    dir.WriteFile("by name", "");
    dir.WriteFile("by path", "");
    dir.WriteFile("Файл", ""); // listed under a shortened Str63 name holding its ID
    ASSERT_EQ(symlink("by name", (dir / "a link").c_str()), 0);
    dir.MakeDir("folder");
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    std::map<std::string, SInt32> ids;
    std::string shortened;
    for (auto const& item : ListFolder(vRefNum, dirID)) {
        ids[item.name] = item.id;
        if (item.name.find('#') != std::string::npos)
            shortened = item.name;
    }
    ASSERT_EQ(ids.size(), 5u);
    ASSERT_FALSE(shortened.empty());

    auto nodeID = [](FSRef const& ref) {
        FSCatalogInfo info;
        EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr), noErr);
        return SInt32(info.nodeID);
    };
    for (std::string const& name : {std::string("by name"), std::string("a link"), shortened}) {
        FSSpec spec = {vRefNum, dirID, {}};
        spec.name[0] = UInt8(name.size());
        std::memcpy(spec.name + 1, name.data(), spec.name[0]);
        FSRef ref;
        ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr) << name;
        EXPECT_EQ(nodeID(ref), ids[name]) << name;
    }
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>((dir / "by path").c_str()), &ref, nullptr), noErr);
    EXPECT_EQ(nodeID(ref), ids["by path"]);

    dir.WriteFile("new", "");
    std::map<std::string, SInt32> again;
    for (auto const& item : ListFolder(vRefNum, dirID))
        again[item.name] = item.id;
    for (auto const& [name, id] : ids)
        EXPECT_EQ(again[name], id) << name;
    for (auto const& [name, id] : ids)
        EXPECT_NE(again["new"], id) << name;
}

TEST(Catalog, ListedItemChangedBehindTheCatalogsBackIsMissingOnceTheCheckIsOld)
{
    TempDir dir;
    dir.MakeDir("a");
    dir.MakeDir("elsewhere");
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    ASSERT_EQ(ListFolder(vRefNum, dirID).size(), 2u);
    FSSpec spec = {vRefNum, dirID, {1, 'a'}};
    FSRef ref;
    ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
    ASSERT_EQ(rename((dir / "a").c_str(), (dir / "elsewhere/a").c_str()), 0);

    // A name the checked listing lacks is looked up on the disk at once.
    dir.MakeDir("c");
    FSSpec added = {vRefNum, dirID, {1, 'c'}};
    FSRef found;
    EXPECT_EQ(FSpMakeFSRef(&added, &found), noErr);

    WaitForNextCheckTick();
    HFSUniStr255 name;
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr), fnfErr);
    CFStringRef display = nullptr;
    EXPECT_EQ(LSCopyDisplayNameForRef(&ref, &display), fnfErr);
    EXPECT_EQ(display, nullptr);
    EXPECT_EQ(FSpMakeFSRef(&spec, &ref), fnfErr);
}

TEST(Catalog, ChangeThroughTheCatalogEndsTheStandingCheck)
{
    TempDir dir;
    dir.MakeDir("a");
    dir.MakeDir("b");
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir.Path(), vRefNum, dirID);
    ASSERT_EQ(ListFolder(vRefNum, dirID).size(), 2u);
    FSSpec specA = {vRefNum, dirID, {1, 'a'}};
    FSSpec specB = {vRefNum, dirID, {1, 'b'}};
    FSRef a, b;
    ASSERT_EQ(FSpMakeFSRef(&specA, &a), noErr);
    ASSERT_EQ(FSpMakeFSRef(&specB, &b), noErr);
    // Behind the catalog's back, then through it: the deletion makes every node look again.
    ASSERT_EQ(rmdir((dir / "a").c_str()), 0);
    ASSERT_EQ(FSDeleteObject(&b), noErr);
    HFSUniStr255 name;
    EXPECT_EQ(FSGetCatalogInfo(&a, kFSCatInfoNone, nullptr, &name, nullptr, nullptr), fnfErr);
    EXPECT_EQ(FSpMakeFSRef(&specA, &a), fnfErr);
}

// The descriptors this process holds open on folders at or below root.
size_t OpenFoldersBelow(std::string const& root)
{
    size_t count = 0;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = fds ? readdir(fds) : nullptr) {
        char target[4096];
        std::string const link = std::string("/proc/self/fd/") + entry->d_name;
        ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length > 0 && std::string(target, size_t(length)).rfind(root, 0) == 0)
            ++count;
    }
    if (fds)
        closedir(fds);
    return count;
}

// Subfolders read right after their folder are opened from it while it is held; a walk
// through a renamed folder still answers that folder's own items, and nothing stays open once
// the folders are released or something is changed through the catalog.
TEST(Catalog, HeldFoldersAnswerTheirOwnSubfoldersAndAreClosedOnRelease)
{
    CatalogCachesOnForScope const caches;
    TempDir dir;
    dir.MakeDir("top/a/x");
    dir.MakeDir("top/b/y");
    std::string const top = dir / "top";
    SInt16 vRefNum;
    SInt32 topID;
    FolderIDs(top, vRefNum, topID);
    auto subfolders = ListFolder(vRefNum, topID);
    ASSERT_EQ(subfolders.size(), 2u);
    for (Listed const& folder : subfolders) {
        auto items = ListFolder(vRefNum, folder.id);
        ASSERT_EQ(items.size(), 1u) << folder.name;
        EXPECT_EQ(items[0].name, folder.name == "a" ? "x" : "y");
    }
    EXPECT_GT(OpenFoldersBelow(top), 0u);
    platform::files::ReleaseHeldFolders();
    EXPECT_EQ(OpenFoldersBelow(top), 0u);

    // A folder held from an earlier tick is held on while its path leads to it: top stays open
    // beside the subfolder read after the tick.
    ASSERT_EQ(ListFolder(vRefNum, topID).size(), 2u);
    WaitForNextCheckTick();
    ASSERT_EQ(ListFolder(vRefNum, subfolders[1].id).size(), 1u);
    EXPECT_EQ(OpenFoldersBelow(top), 2u);
    platform::files::ReleaseHeldFolders();

    // Renamed behind the catalog's back: a folder reached by its old path is missing once the
    // check of its path is old, never answered from a folder held before.
    ASSERT_EQ(ListFolder(vRefNum, topID).size(), 2u);
    ASSERT_EQ(rename((dir / "top/a").c_str(), (dir / "top/c").c_str()), 0);
    struct timespec pause = {0, 30 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    OSErr end = noErr;
    EXPECT_TRUE(ListFolder(vRefNum, subfolders[0].id, &end).empty());
    EXPECT_NE(end, noErr);

    // A change made through the catalog closes what is held.
    ASSERT_EQ(ListFolder(vRefNum, topID).size(), 2u);
    EXPECT_GT(OpenFoldersBelow(top), 0u);
    FSRef b = RefOf(dir / "top/b/y");
    ASSERT_EQ(FSDeleteObject(&b), noErr);
    EXPECT_EQ(OpenFoldersBelow(top), 0u);
}

// The listings kept are bounded; a folder whose listing is asked for between the readings of
// many others (its items looked up as each of its subfolders is finished) keeps it, even when
// each of those is asked for again as well.
TEST(Catalog, ListingAskedForAgainAndAgainStaysAmongManyRead)
{
    CatalogCachesOnForScope const caches;
    TempDir dir;
    size_t const subfolders = 900;
    for (size_t i = 0; i < subfolders; ++i)
        dir.MakeDir("top/f" + std::to_string(i) + "/x");
    // Listings read within the timestamp tick of a change are read again each time; the tree is
    // older than that.
    struct timespec pause = {0, 30 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    SInt16 vRefNum;
    SInt32 topID;
    FolderIDs(dir / "top", vRefNum, topID);
    auto listed = ListFolder(vRefNum, topID);
    ASSERT_EQ(listed.size(), subfolders);
    platform::files::Node* top = platform::files::FindNodeByID(UInt32(topID));
    ASSERT_NE(top, nullptr);
    // Held here, so that a listing read again is another object.
    ASSERT_NE(platform::files::detail::KeptListing(*top), nullptr);
    std::shared_ptr<platform::files::Listing> const first = *platform::files::detail::KeptListing(*top);
    size_t kept = 0;
    for (Listed const& folder : listed) {
        // Each subfolder's listing is asked for again too, as its items' names are looked up;
        // then the subfolder itself is looked up in the folder, as its entry is finished.
        ASSERT_EQ(ListFolder(vRefNum, folder.id).size(), 1u) << folder.name;
        FSSpec spec = {vRefNum, topID, {}};
        spec.name[0] = UInt8(folder.name.size());
        std::memcpy(spec.name + 1, folder.name.data(), folder.name.size());
        FSRef ref;
        ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr) << folder.name;
        ASSERT_NE(platform::files::detail::KeptListing(*platform::files::FindNodeByID(UInt32(folder.id))), nullptr);
        auto const* now = platform::files::detail::KeptListing(*top);
        ASSERT_TRUE(now != nullptr && now->get() == first.get()) << "after " << folder.name;
    }
    for (Listed const& folder : listed)
        kept += platform::files::CachedListing(*platform::files::FindNodeByID(UInt32(folder.id))) != nullptr;
    EXPECT_LT(kept, 512u);
    EXPECT_GT(kept, 0u);
}

TEST(Catalog, ItemChangedBehindTheCatalogsBackIsMissing)
{
    TempDir dir;
    dir.WriteFile("a", "1");
    FSRef ref = RefOf(dir / "a");
    ASSERT_EQ(rename((dir / "a").c_str(), (dir / "b").c_str()), 0);
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr);
    dir.WriteFile("a", "another file of the same name");
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr);

    FSRef zero = {};
    EXPECT_EQ(FSGetCatalogInfo(&zero, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), errFSBadFSRef);
    FSRef missing;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>((dir / "no/such").c_str()), &missing, nullptr), fnfErr);
}

TEST(Catalog, BadSidecarsAndUnreadableFoldersGiveNoInformation)
{
    TempDir dir;
    std::string good = SidecarBytes(kTEXT, kIsInvisible, "rsrc");
    std::string const sidecars[] = {
        "",
        "short",
        good.substr(0, 30),
        good.substr(0, 60),
        std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(16, ' ') + "\xff\xff",
        good.substr(0, 26) + std::string("\x00\x00\x00\x09\xff\xff\xff\xf0\x00\x00\x00\x20", 12) + good.substr(38),
    };
    int n = 0;
    for (auto const& bytes : sidecars) {
        std::string name = "f" + std::to_string(n++);
        dir.WriteFile(name, "x");
        dir.WriteFile("._" + name, bytes);
        FSRef ref = RefOf(dir / name);
        FSCatalogInfo info = {};
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoRsrcSizes, &info, nullptr, nullptr, nullptr),
                  noErr);
        EXPECT_EQ(reinterpret_cast<FileInfo*>(info.finderInfo)->fileType, 0u) << name;
        EXPECT_EQ(info.rsrcLogicalSize, 0u) << name;
    }

    // Sidecars beyond one read of their start: a large resource fork, a resource fork that
    // claims more than the file holds, Finder information after a large entry, a long entry table.
    auto put32 = [](std::string& s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            s.push_back(char(v >> shift));
    };
    auto sidecarWith = [&](std::vector<std::pair<uint32_t, std::string>> const& entries, size_t claimedExtra) {
        std::string s = good.substr(0, 24);
        s.push_back(char(entries.size() >> 8));
        s.push_back(char(entries.size()));
        uint32_t offset = uint32_t(26 + 12 * entries.size());
        std::string data;
        for (auto const& [id, bytes] : entries) {
            put32(s, id);
            put32(s, offset);
            put32(s, uint32_t(bytes.size() + (id == 2 ? claimedExtra : 0)));
            offset += uint32_t(bytes.size());
            data += bytes;
        }
        return s + data;
    };
    std::string finder = good.substr(50, 32);
    std::vector<std::pair<uint32_t, std::string>> manyEntries(400, {7, "e"});
    manyEntries.push_back({9, finder});
    struct LargeCase {
        std::string bytes;
        uint32_t type;
        uint64_t rsrcSize;
    } const large[] = {
        {sidecarWith({{9, finder}, {2, std::string(10000, 'r')}}, 0), kTEXT, 10000},
        {sidecarWith({{9, finder}, {2, std::string(5000, 'r')}}, 1), 0, 0},
        {sidecarWith({{4, std::string(5000, 'c')}, {9, finder}, {2, "rs"}}, 0), kTEXT, 2},
        {sidecarWith(manyEntries, 0), kTEXT, 0},
    };
    for (auto const& c : large) {
        std::string name = "f" + std::to_string(n++);
        dir.WriteFile(name, "x");
        dir.WriteFile("._" + name, c.bytes);
        FSRef ref = RefOf(dir / name);
        FSCatalogInfo info = {};
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoRsrcSizes, &info, nullptr, nullptr, nullptr),
                  noErr);
        EXPECT_EQ(reinterpret_cast<FileInfo*>(info.finderInfo)->fileType, c.type) << name;
        EXPECT_EQ(info.rsrcLogicalSize, c.rsrcSize) << name;
    }

    dir.MakeDir("locked/inside");
    SInt16 vRefNum;
    SInt32 dirID;
    FolderIDs(dir / "locked", vRefNum, dirID);
    GiveTo(OrdinaryUser(), dir / "locked");
    chmod((dir / "locked").c_str(), 0);
    RunAsOrdinaryUser([&] {
        OSErr end = noErr;
        auto items = ListFolder(vRefNum, dirID, &end);
        EXPECT_EQ(end, afpAccessDenied);
        EXPECT_TRUE(items.empty());
    });
    chmod((dir / "locked").c_str(), 0755);

    // A folder removed while it is being listed ends the listing with an error.
    dir.MakeDir("gone/a");
    dir.MakeDir("gone/b");
    FolderIDs(dir / "gone", vRefNum, dirID);
    EXPECT_EQ(ListFolder(vRefNum, dirID).size(), 2u);
    std::filesystem::remove_all(dir / "gone");
    OSErr end = noErr;
    auto after = ListFolder(vRefNum, dirID, &end);
    EXPECT_TRUE(after.empty());
    EXPECT_NE(end, noErr);
}

} // namespace

// Two folders whose names differ only in composition live side by side on Linux; each must have
// an FSSpec of its own that leads back to it, not to its twin.
TEST(Catalog, ComposedAndDecomposedTwinsHaveTheirOwnSpecs)
{
    TempDir dir;
    std::string const composed = "caf\xC3\xA9";
    std::string const decomposed = "cafe\xCC\x81";
    dir.MakeDir(composed);
    dir.MakeDir(decomposed);
    FSSpec specs[2];
    std::string const paths[2] = {dir / composed, dir / decomposed};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(paths[i]);
        FSRef ref = RefOf(paths[i]);
        ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &specs[i], nullptr), noErr);
        FSRef back;
        ASSERT_EQ(FSpMakeFSRef(&specs[i], &back), noErr);
        EXPECT_EQ(PathOf(back), paths[i]);
    }
    EXPECT_NE(std::string(reinterpret_cast<char*>(specs[0].name + 1), specs[0].name[0]),
              std::string(reinterpret_cast<char*>(specs[1].name + 1), specs[1].name[0]));
    // The composed one keeps its plain name.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(specs[0].name + 1), specs[0].name[0]), "caf\x8E");
}
