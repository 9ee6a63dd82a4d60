// Finder information and resource forks kept in AppleDouble sidecars: a change never drops what
// a sidecar holds, a sidecar that cannot be read whole is never replaced, and items that are
// merely named like sidecars or like the hidden list are never opened.
#include "tests/platform/files/FilesTestSupport.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kTEXT = 0x54455854;
constexpr uint32_t kAPPL = 0x4150504C;

OSErr SetFileType(FSRef const& ref, uint32_t type)
{
    FSCatalogInfo info = {};
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), noErr);
    reinterpret_cast<FileInfo*>(info.finderInfo)->fileType = type;
    return FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
}

uint32_t FileTypeOf(FSRef const& ref, uint64_t* rsrcSize = nullptr)
{
    FSCatalogInfo info = {};
    EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo | kFSCatInfoRsrcSizes, &info, nullptr, nullptr, nullptr),
              noErr);
    if (rsrcSize)
        *rsrcSize = info.rsrcLogicalSize;
    return reinterpret_cast<FileInfo*>(info.finderInfo)->fileType;
}

TEST(Sidecar, ALargeResourceForkSurvivesFinderInformationChanges)
{
    TempDir dir;
    std::string fork(17 << 20, 'r');
    fork[0] = 'F';
    fork.back() = 'L';
    dir.WriteFile("item", "data");
    dir.WriteFile("._item", SidecarBytes(kTEXT, 0, fork));
    FSRef ref = RefOf(dir / "item");
    uint64_t rsrcSize = 0;
    EXPECT_EQ(FileTypeOf(ref, &rsrcSize), kTEXT);
    EXPECT_EQ(rsrcSize, fork.size());

    ASSERT_EQ(SetFileType(ref, kAPPL), noErr);
    EXPECT_EQ(FileTypeOf(ref, &rsrcSize), kAPPL);
    EXPECT_EQ(rsrcSize, fork.size());
    std::string const sidecar = dir.ReadFile("._item");
    ASSERT_GE(sidecar.size(), fork.size());
    EXPECT_TRUE(sidecar.compare(sidecar.size() - fork.size(), fork.size(), fork) == 0);

    // Through the fork calls too.
    HFSUniStr255 rsrcName;
    ASSERT_EQ(FSGetResourceForkName(&rsrcName), noErr);
    FSIORefNum rsrc;
    ASSERT_EQ(FSOpenFork(&ref, rsrcName.length, rsrcName.unicode, fsRdWrPerm, &rsrc), noErr);
    char first = 0;
    ByteCount actual = 0;
    EXPECT_EQ(FSReadFork(rsrc, fsFromStart, 0, 1, &first, &actual), noErr);
    EXPECT_EQ(first, 'F');
    ASSERT_EQ(FSWriteFork(rsrc, fsFromStart, 1, 1, "w", nullptr), noErr);
    EXPECT_EQ(FSCloseFork(rsrc), noErr);
    EXPECT_EQ(FileTypeOf(ref, &rsrcSize), kAPPL);
    EXPECT_EQ(rsrcSize, fork.size());
}

// A sidecar that cannot be read whole (malformed, unreadable, no regular file) makes a Finder
// information change and a resource-fork write fail, and stays exactly as it was.
TEST(Sidecar, ASidecarThatCannotBeReadWholeIsNeverReplaced)
{
    TempDir dir;
    std::string const good = SidecarBytes(kTEXT, 0, std::string(5000, 'r'));
    std::string badTable = good;
    badTable[26 + 12 + 8] = '\x7f'; // the resource fork's length runs past the end
    struct Case {
        char const* name;
        std::string bytes;
        mode_t mode;
        bool fifo;
    } const cases[] = {
        {"short", good.substr(0, 40), 0644, false},
        {"cut", good.substr(0, good.size() - 1), 0644, false},
        {"bad entry table", badTable, 0644, false},
        {"unreadable", good, 0200, false},
        {"a FIFO", "", 0644, true},
    };
    for (Case const& c : cases) {
        dir.WriteFile(std::string(c.name) + "/item", "data");
        std::string const sidecar = dir / (std::string(c.name) + "/._item");
        if (c.fifo) {
            ASSERT_EQ(mkfifo(sidecar.c_str(), 0644), 0);
        } else {
            dir.WriteFile(std::string(c.name) + "/._item", c.bytes);
            ASSERT_EQ(chmod(sidecar.c_str(), c.mode), 0);
        }
    }
    GiveTo(OrdinaryUser(), dir.Path());
    RunAsOrdinaryUser([&] {
        HFSUniStr255 rsrcName;
        ASSERT_EQ(FSGetResourceForkName(&rsrcName), noErr);
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            FSRef ref = RefOf(dir / (std::string(c.name) + "/item"));
            EXPECT_NE(SetFileType(ref, kAPPL), noErr);
            FSIORefNum rsrc;
            EXPECT_NE(FSOpenFork(&ref, rsrcName.length, rsrcName.unicode, fsRdWrPerm, &rsrc), noErr);
            // Reading asks for nothing that could be lost: the fork reads as empty.
            ASSERT_EQ(FSOpenFork(&ref, rsrcName.length, rsrcName.unicode, fsRdPerm, &rsrc), noErr);
            EXPECT_EQ(FSCloseFork(rsrc), noErr);
            std::string const sidecar = dir / (std::string(c.name) + "/._item");
            struct stat st;
            ASSERT_EQ(lstat(sidecar.c_str(), &st), 0);
            if (c.fifo) {
                EXPECT_TRUE(S_ISFIFO(st.st_mode));
                continue;
            }
            EXPECT_EQ(st.st_mode & 07777, c.mode);
            chmod(sidecar.c_str(), 0644);
            EXPECT_EQ(dir.ReadFile(std::string(c.name) + "/._item"), c.bytes);
        }
    });
}

// A sidecar that cannot be written in its folder: a change of Finder information answers the
// catalog's access-denied code, a resource fork opened before the folder was locked answers the
// fork's permission error when it is closed.
TEST(Sidecar, ASidecarThatCannotBeWrittenGivesTheCallersPermissionCode)
{
    TempDir dir;
    dir.WriteFile("locked/item", "data");
    GiveTo(OrdinaryUser(), dir.Path());
    RunAsOrdinaryUser([&] {
        FSRef ref = RefOf(dir / "locked/item");
        HFSUniStr255 rsrcName;
        ASSERT_EQ(FSGetResourceForkName(&rsrcName), noErr);
        FSIORefNum rsrc;
        ASSERT_EQ(FSOpenFork(&ref, rsrcName.length, rsrcName.unicode, fsRdWrPerm, &rsrc), noErr);
        ASSERT_EQ(FSWriteFork(rsrc, fsFromStart, 0, 1, "r", nullptr), noErr);
        ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
        EXPECT_EQ(SetFileType(ref, kAPPL), afpAccessDenied);
        EXPECT_EQ(FSCloseFork(rsrc), permErr);
        chmod((dir / "locked").c_str(), 0755);
    });
    EXPECT_FALSE(std::filesystem::exists(dir / "locked/._item"));
}

// A sidecar left by an earlier item of the same name, readable or not, does not describe a new
// item: creating it with Finder information replaces that sidecar.
TEST(Sidecar, ANewItemGetsASidecarOfItsOwn)
{
    TempDir dir;
    dir.WriteFile("._stale", SidecarBytes(kAPPL, 0, "old resource fork"));
    dir.WriteFile("._broken", "not a sidecar");
    FSRef parent = RefOf(dir.Path());
    for (std::u16string const name : {u"stale", u"broken"}) {
        FSCatalogInfo info = {};
        reinterpret_cast<FileInfo*>(info.finderInfo)->fileType = kTEXT;
        FSRef file;
        ASSERT_EQ(CreateFileNamed(parent, name, kFSCatInfoFinderInfo, &info, &file), noErr);
        uint64_t rsrcSize = 1;
        EXPECT_EQ(FileTypeOf(file, &rsrcSize), kTEXT);
        EXPECT_EQ(rsrcSize, 0u);
    }
}

// FIFOs named like a sidecar or like the hidden list are items of their own, never opened by a
// listing, a lookup or a change of Finder information.
// Both roads to an item's Finder information: from its folder's listing, and looked at
// directly in a folder never listed (a FIFO called ".hidden" there was opened once).
TEST(Sidecar, ItemsNamedLikeSidecarsAreOpenedOnlyWhenRegularFiles)
{
    for (bool const listedFirst : {true, false}) {
        SCOPED_TRACE(listedFirst ? "folder listed first" : "item reached by its path only");
        TempDir dir;
        dir.MakeDir("folder");
        dir.WriteFile("folder/item", "data");
        for (char const* name : {"folder/._item", "folder/.hidden", "folder/._folder-gone"})
            ASSERT_EQ(mkfifo((dir / name).c_str(), 0644), 0);
        int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        for (char const* name : {"folder/._item", "folder/.hidden"})
            ASSERT_GE(inotify_add_watch(watch, (dir / name).c_str(), IN_OPEN), 0);

        if (listedFirst) {
            SInt16 vRefNum;
            SInt32 dirID;
            FolderIDs(dir / "folder", vRefNum, dirID);
            auto items = ListFolder(vRefNum, dirID);
            bool listedItem = false;
            for (Listed const& listed : items)
                listedItem = listedItem || listed.name == "item";
            EXPECT_TRUE(listedItem);
        }
        FSRef ref = RefOf(dir / "folder/item");
        EXPECT_EQ(FileTypeOf(ref), 0u);
        EXPECT_EQ(SetFileType(ref, kTEXT), notAFileErr);

        char events[4096];
        EXPECT_LT(read(watch, events, sizeof events), 0) << "a FIFO was opened";
        close(watch);
        struct stat st;
        ASSERT_EQ(lstat((dir / "folder/._item").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

// A sidecar of nearly 4 GiB that holds almost nothing (a sparse file): the entries given (ID,
// offset, length), the Finder information of type and flags at the offset of entry 9, and the
// bytes of fork at the offset of entry 2.
struct SparseEntry {
    uint32_t id, offset, length;
};

void WriteSparseSidecar(std::string const& path, std::vector<SparseEntry> const& entries, uint32_t type,
                        uint16_t flags, std::string const& fork = "")
{
    auto big32 = [](std::string& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char(v >> shift);
    };
    std::string head;
    big32(head, 0x00051607);
    big32(head, 0x00020000);
    head += std::string(16, ' ');
    head += char(entries.size() >> 8);
    head += char(entries.size());
    for (SparseEntry const& e : entries)
        for (uint32_t v : {e.id, e.offset, e.length})
            big32(head, v);
    std::string info(32, '\0');
    for (int i = 0; i < 4; ++i)
        info[size_t(i)] = char(type >> (24 - 8 * i));
    info[8] = char(flags >> 8);
    info[9] = char(flags);
    int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, head.data(), head.size(), 0), ssize_t(head.size()));
    for (SparseEntry const& e : entries) {
        std::string const& bytes = e.id == 9 ? info : fork;
        if ((e.id == 9 || e.id == 2) && !bytes.empty()) {
            EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), off_t(e.offset)), ssize_t(bytes.size()));
        }
    }
    EXPECT_EQ(ftruncate(fd, off_t(UINT32_MAX)), 0);
    close(fd);
}

long PeakMemoryKB()
{
    struct rusage usage {};
    EXPECT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    return usage.ru_maxrss;
}

// Reading a sidecar's Finder information and its fork's length reads those, wherever they lie,
// and holds no more: the reader's peak memory stays where it was (a whole read of this sidecar
// would take 4 GiB).
TEST(Sidecar, AHugeSparseSidecarIsReadOnlyWhereItsInformationLies)
{
    TempDir dir;
    dir.MakeDir("folder");
    dir.WriteFile("folder/item", "data");
    dir.WriteFile("folder/plain", "data");
    uint32_t const finderOffset = 0xFFFF0000u;
    std::string const forkLength = std::to_string(finderOffset - 4096);
    WriteSparseSidecar(dir / "folder/._item", {{9, finderOffset, 32}, {2, 4096, finderOffset - 4096}}, kTEXT,
                       kIsInvisible);
    GiveTo(OrdinaryUser(), dir.Path());
    RunAsOrdinaryUser([&dir, forkLength] {
        // Whatever the catalog sets up once is set up before the peak is taken.
        EXPECT_EQ(FileTypeOf(RefOf(dir / "folder/plain")), 0u);
        long const before = PeakMemoryKB();

        uint64_t rsrcSize = 0;
        EXPECT_EQ(FileTypeOf(RefOf(dir / "folder/item"), &rsrcSize), kTEXT);
        EXPECT_EQ(std::to_string(rsrcSize), forkLength);
        SInt16 vRefNum;
        SInt32 dirID;
        FolderIDs(dir / "folder", vRefNum, dirID);
        bool listed = false;
        for (Listed const& item : ListFolder(vRefNum, dirID))
            if (item.name == "item")
                listed = (item.finderFlags & kIsInvisible) != 0;
        EXPECT_TRUE(listed) << "the listing did not read the Finder flags";

        EXPECT_LT(PeakMemoryKB() - before, 64 * 1024) << "the sidecar was read whole";
    });
}

// A resource fork opened for reading is read alone: a small fork beside an entry of nearly
// 4 GiB costs the fork, not the entry.
TEST(Sidecar, AResourceForkOpenedForReadingIsReadAlone)
{
    TempDir dir;
    dir.WriteFile("plain", "data");
    dir.WriteFile("item", "data");
    WriteSparseSidecar(dir / "._item", {{9, 4096, 32}, {15, 8192, 0xFFFE0000u}, {2, 0xFFFF0000u, 5}}, kTEXT, 0,
                       "forky");
    GiveTo(OrdinaryUser(), dir.Path());
    RunAsOrdinaryUser([&dir] {
        HFSUniStr255 forkName;
        ASSERT_EQ(FSGetResourceForkName(&forkName), noErr);
        auto readFork = [&](std::string const& path) {
            FSRef ref = RefOf(path);
            FSIORefNum refNum = 0;
            EXPECT_EQ(FSOpenFork(&ref, forkName.length, forkName.unicode, fsRdPerm, &refNum), noErr);
            char buffer[16] = {};
            ByteCount read = 0;
            OSErr const err = FSReadFork(refNum, fsFromStart, 0, sizeof buffer, buffer, &read);
            EXPECT_TRUE(err == noErr || err == eofErr) << err;
            EXPECT_EQ(FSCloseFork(refNum), noErr);
            return std::string(buffer, size_t(read));
        };
        EXPECT_EQ(readFork(dir / "plain"), "");
        long const before = PeakMemoryKB();
        EXPECT_EQ(readFork(dir / "item"), "forky");
        EXPECT_LT(PeakMemoryKB() - before, 64 * 1024) << "the sidecar was read whole";
    });
}

} // namespace
