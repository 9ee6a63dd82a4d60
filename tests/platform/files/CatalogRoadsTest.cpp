// The catalog's roads with and without its speed-only caches: what a walk by position answers,
// and the items it answered without a node, reached again by ID, by name and by path.
#include "tests/platform/files/FilesTestSupport.h"
#include "tests/support/TempDir.h"
#include "files/CatalogCaches.h"
#include "files/CatalogState.h"
#include "files/FileNames.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr uint16_t kInvisible = 0x4000;

// The folder holding everything a walk passes over: names that are their own Str63 names, names
// shortened to a "#ID" form (outside Mac OS Roman, and one that has that form itself), a Mac OS
// Roman name outside ASCII, dot names, a name in ".hidden", a sidecar's invisible flag, a file,
// links to a folder and to nothing, and subfolders below.
void MakeTree(TempDir const& dir)
{
    for (char const* folder : {"top/alpha/inner", "top/Отчёт/写真", "top/x#1C", "top/café", "top/.dot", "top/hidden one",
                               "top/invisible", "top/alpha/.cache"})
        dir.MakeDir(folder);
    dir.WriteFile("top/.hidden", "hidden one\n");
    dir.WriteFile("top/._invisible", SidecarBytes(0, kInvisible));
    dir.WriteFile("top/notes.txt", "x");
    EXPECT_EQ(symlink("alpha", (dir / "top/to alpha").c_str()), 0);
    EXPECT_EQ(symlink("nowhere", (dir / "top/broken").c_str()), 0);
}

std::string DisplayName(FSRef const& ref)
{
    CFStringRef name = nullptr;
    if (LSCopyDisplayNameForRef(&ref, &name) != noErr || name == nullptr)
        return "(none)";
    char bytes[1024];
    bool const converted = CFStringGetCString(name, bytes, sizeof bytes, kCFStringEncodingUTF8);
    CFRelease(name);
    return converted ? bytes : "(unconvertible)";
}

// What the catalog answers for each item of the folder and of its subfolders, one line each:
// the display name (the Str63 name may hold the ID), folder or not, the Finder flags, and
// whether the ID, the FSSpec and the display name agree on every road to the item.
std::string Walk(SInt16 vRefNum, SInt32 dirID, std::string const& indent = "")
{
    std::string out;
    for (Listed const& item : ListFolder(vRefNum, dirID)) {
        FSSpec byName = {vRefNum, dirID, {}};
        byName.name[0] = UInt8(item.name.size());
        std::memcpy(byName.name + 1, item.name.data(), item.name.size());
        FSRef ref;
        OSErr const madeRef = FSpMakeFSRef(&byName, &ref);
        FSCatalogInfo info = {};
        bool const sameID = madeRef == noErr &&
                            FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) == noErr &&
                            SInt32(info.nodeID) == item.id;
        FSSpec byID = {};
        bool const specAgrees = !item.folder || (FSMakeFSSpec(vRefNum, item.id, nullptr, &byID) == noErr &&
                                                 byID.parID == dirID &&
                                                 std::memcmp(byID.name, byName.name, byName.name[0] + 1u) == 0);
        out += indent + (madeRef == noErr ? DisplayName(ref) : "(no ref)") + (item.folder ? " folder" : " item") +
               " flags " + std::to_string(item.finderFlags) + (item.parentID == dirID ? "" : " (other parent)") +
               (sameID ? "" : " (other ID)") + (specAgrees ? "" : " (other spec)") + "\n";
        if (item.folder && indent.empty())
            out += Walk(vRefNum, item.id, indent + "  ");
    }
    return out;
}

void WaitForNextRealTimeTick()
{
    struct timespec start, now;
    clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

void WaitForNextCheckTick()
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &start);
    do
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

} // namespace

// The same answers with the caches (the walk makes no nodes, names come from the listing just
// checked) and without (every item its node, every use a look at the disk); with the caches, the
// same again once the check of this tick has passed and after the kept listings were dropped.
TEST(CatalogRoads, WalkAnswersTheSameWithAndWithoutTheCaches)
{
    bool const wereOn = platform::files::CatalogCachesOn();
    std::string answers[2];
    for (bool const on : {false, true}) {
        platform::files::SetCatalogCachesForTesting(on);
        TempDir dir;
        MakeTree(dir);
        SInt16 vRefNum;
        SInt32 topID;
        FolderIDs(dir / "top", vRefNum, topID);
        answers[on] = Walk(vRefNum, topID);
        if (on) {
            WaitForNextCheckTick();
            EXPECT_EQ(Walk(vRefNum, topID), answers[on]) << "after the tick";
            platform::files::SetCatalogCachesForTesting(true);
            EXPECT_EQ(Walk(vRefNum, topID), answers[on]) << "after the listings were dropped";
        }
    }
    platform::files::SetCatalogCachesForTesting(wereOn);
    EXPECT_EQ(answers[true], answers[false]);
    for (char const* expected : {"alpha folder flags 0\n  .cache folder flags 16384\n  inner folder flags 0\n",
                                 "Отчёт folder flags 0\n  写真 folder", "x#1C folder flags 0\n", "café folder",
                                 ".dot folder flags 16384", "hidden one folder flags 16384",
                                 "invisible folder flags 16384", "notes.txt item flags 0", "to alpha item flags 32768"})
        EXPECT_NE(answers[false].find(expected), std::string::npos) << expected << " in\n" << answers[false];
    EXPECT_EQ(answers[false].find("(other"), std::string::npos) << answers[false];
}

// An item answered by position without a node keeps its ID when its folder's listing is dropped
// and read again, when it is reached by its path and when it is renamed in its folder, as a node
// does; once it is gone, its ID finds nothing.
TEST(CatalogRoads, ItemsAnsweredWithoutNodesKeepTheirIDsAsNodesDo)
{
    CatalogCachesOnForScope const caches;
    TempDir dir;
    for (char const* folder : {"top/beta", "top/Фото", "top/gone", "top/renamed"})
        dir.MakeDir(folder);
    SInt16 vRefNum;
    SInt32 topID;
    FolderIDs(dir / "top", vRefNum, topID);
    std::map<std::string, SInt32> ids;
    for (Listed const& item : ListFolder(vRefNum, topID))
        ids[item.name] = item.id;
    ASSERT_EQ(ids.size(), 4u);

    platform::files::SetCatalogCachesForTesting(true); // drops the kept listings
    for (Listed const& item : ListFolder(vRefNum, topID))
        EXPECT_EQ(item.id, ids[item.name]) << item.name;

    ASSERT_EQ(rmdir((dir / "top/gone").c_str()), 0);
    ASSERT_EQ(rename((dir / "top/renamed").c_str(), (dir / "top/new name").c_str()), 0);
    WaitForNextCheckTick();
    FSSpec spec;
    EXPECT_EQ(FSMakeFSSpec(vRefNum, ids["beta"], nullptr, &spec), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(spec.name + 1), spec.name[0]), "beta");

    auto nodeIDOfPath = [](std::string const& path) {
        FSRef ref = RefOf(path);
        FSCatalogInfo info = {};
        EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr), noErr);
        return SInt32(info.nodeID);
    };
    EXPECT_EQ(nodeIDOfPath(dir / "top/new name"), ids["renamed"]);
    std::string shortened; // Фото's Str63 name, which holds its ID
    for (auto const& [name, id] : ids)
        if (name.find('#') != std::string::npos)
            shortened = name;
    ASSERT_FALSE(shortened.empty());
    EXPECT_EQ(nodeIDOfPath(dir / "top/Фото"), ids[shortened]);
    std::map<std::string, SInt32> again;
    for (Listed const& item : ListFolder(vRefNum, topID))
        again[item.name] = item.id;
    EXPECT_EQ(again.size(), 3u);
    EXPECT_EQ(again[shortened], ids[shortened]);
    EXPECT_EQ(again["beta"], ids["beta"]);
    EXPECT_EQ(again["new name"], ids["renamed"]);

    // The walk found the item gone: its ID names nothing (an unmade item's record is let go, so
    // that no item that gets the inode later is taken for it).
    EXPECT_EQ(platform::files::detail::UnmadeWithID(UInt32(ids["gone"])), nullptr);
    EXPECT_EQ(FSMakeFSSpec(vRefNum, ids["gone"], nullptr, &spec), dirNFErr);
}

// The Str63 name a walk writes from the bytes on disk, made without allocating, is the one the
// catalog's names give, for every kind of name the shortening treats apart.
TEST(CatalogRoads, ShortNamesOfBytesAreThoseOfTheCatalogNames)
{
    std::string const longASCII(70, 'a');
    for (std::string const& name :
         {std::string("plain"), std::string("café"), std::string("Отчёт 12"), std::string("写真.夏"),
          std::string(".hidden 写真"), std::string(".写真"), std::string("..写真"), std::string("写真.#ab"),
          std::string("写真."), std::string("x#1C"), std::string("Photo #12.jpg"), std::string("e\xCC\x81t\xC3\xA9"),
          std::string("\xFF\xFE bytes"), std::string("😀 smile"), std::string(63, 'b'), std::string(64, 'c'),
          longASCII, longASCII + ".jpeg", std::string("a.verylongextension123"), std::string("Фото") + std::string(60, 'x') + ".txt",
          std::string("Élan") + std::string(62, 'y')}) {
        for (UInt32 id : {UInt32(16), UInt32(0x1C), UInt32(0xFFFFFFFF)}) {
            char out[64];
            size_t const length = platform::files::ShortNameOfBytes(name, id, out);
            EXPECT_EQ(std::string(out, length), platform::files::ShortNameFor(platform::files::NameFromBytes(name), id))
                << name << " #" << id;
        }
    }
}

namespace {

// The item at index of the folder, as a walk by position answers it.
OSErr ItemAt(SInt16 vRefNum, SInt32 dirID, SInt16 index, Str255 name, SInt32& id)
{
    CInfoPBRec pb = {};
    name[0] = 0;
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = vRefNum;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioFDirIndex = index;
    OSErr const err = PBGetCatInfoSync(&pb);
    id = pb.dirInfo.ioDrDirID;
    return err;
}

// The ID that the item's name in its folder finds.
SInt32 IDOfName(SInt16 vRefNum, SInt32 dirID, Str255 const name)
{
    FSSpec spec = {vRefNum, dirID, {}};
    std::memcpy(spec.name, name, std::min<size_t>(name[0], 63) + 1u);
    FSRef ref;
    FSCatalogInfo info = {};
    if (FSpMakeFSRef(&spec, &ref) != noErr ||
        FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) != noErr)
        return 0;
    return SInt32(info.nodeID);
}

} // namespace

// A walk by position whose folder is read again between two of its steps (the folder changed,
// or was read within the tick it changed in) goes on over the new reading: the names it answers
// after that find the IDs it answered, as before.
TEST(CatalogRoads, AWalkOverAFolderReadAgainBetweenItsStepsAnswersNamesThatFindItsIDs)
{
    CatalogCachesOnForScope const caches;
    TempDir dir;
    for (char const* folder : {"top/Фото", "top/Отчёт", "top/写真", "top/Ελλάδα"})
        dir.MakeDir(folder);
    SInt16 vRefNum;
    SInt32 topID;
    FolderIDs(dir / "top", vRefNum, topID);
    Str255 first, second;
    SInt32 firstID, secondID;
    ASSERT_EQ(ItemAt(vRefNum, topID, 1, first, firstID), noErr);
    // The folder's times move on, and a lookup by name reads it again once the clock has passed
    // the change (two ticks of the coarse clock: a change's time may lie up to one ahead of it),
    // so that the new reading stands for the next lookups.
    struct timespec const times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "top").c_str(), times, 0), 0);
    WaitForNextRealTimeTick();
    WaitForNextRealTimeTick();
    EXPECT_EQ(IDOfName(vRefNum, topID, first), firstID);
    ASSERT_EQ(ItemAt(vRefNum, topID, 2, second, secondID), noErr);
    EXPECT_EQ(IDOfName(vRefNum, topID, second), secondID) << std::string((char const*)first + 1, first[0]) << " " << firstID << " " << std::string((char const*)second + 1, second[0]);
    EXPECT_NE(secondID, firstID);
}
