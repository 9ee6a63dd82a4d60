// Alias files (symbolic links), alias records and the user's folders.
#include "tests/platform/files/FilesTestSupport.h"
#include "tests/support/PathRef.h"
#include "tests/support/RealPath.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(Aliases, SymbolicLinksResolveOneLevel)
{
    TempDir dir;
    dir.MakeDir("target");
    ASSERT_EQ(symlink("target", (dir / "to-folder").c_str()), 0);
    ASSERT_EQ(symlink("to-folder", (dir / "to-link").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "broken").c_str()), 0);

    FSRef ref = RefOf(dir / "to-folder");
    Boolean isFolder = false, wasAliased = false;
    ASSERT_EQ(FSResolveAliasFileWithMountFlags(&ref, true, &isFolder, &wasAliased, kResolveAliasFileNoUI), noErr);
    EXPECT_TRUE(isFolder);
    EXPECT_TRUE(wasAliased);
    FSRef target = RefOf(dir / "target");
    EXPECT_EQ(FSCompareFSRefs(&ref, &target), noErr);

    // Without chains, one level: the link to a link resolves to the inner link.
    ref = RefOf(dir / "to-link");
    ASSERT_EQ(FSResolveAliasFileWithMountFlags(&ref, false, &isFolder, &wasAliased, kResolveAliasFileNoUI), noErr);
    EXPECT_FALSE(isFolder);
    FSRef inner = RefOf(dir / "to-folder");
    EXPECT_EQ(FSCompareFSRefs(&ref, &inner), noErr);

    ref = RefOf(dir / "broken");
    EXPECT_EQ(FSResolveAliasFileWithMountFlags(&ref, true, &isFolder, &wasAliased, kResolveAliasFileNoUI), fnfErr);

    // Through FSSpec, as the menu builder resolves listed items; a folder is left as it is.
    FSSpec spec;
    ASSERT_EQ(FSGetCatalogInfo(&inner, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
    ASSERT_EQ(ResolveAliasFileWithMountFlagsNoUI(&spec, false, &isFolder, &wasAliased, 0), noErr);
    EXPECT_TRUE(isFolder && wasAliased);
    FSSpec targetSpec;
    ASSERT_EQ(FSGetCatalogInfo(&target, kFSCatInfoNone, nullptr, nullptr, &targetSpec, nullptr), noErr);
    EXPECT_EQ(std::memcmp(&spec, &targetSpec, sizeof spec), 0);
    ASSERT_EQ(ResolveAliasFileWithMountFlagsNoUI(&spec, false, &isFolder, &wasAliased, 0), noErr);
    EXPECT_TRUE(isFolder);
    EXPECT_FALSE(wasAliased);
}

TEST(Aliases, LinkTargetsResolveAsTheSystemResolvesThem)
{
    TempDir dir;
    dir.MakeDir("a/b");
    dir.MakeDir("elsewhere/deep");
    dir.MakeDir("elsewhere/sibling");
    ASSERT_EQ(symlink((dir / "elsewhere/deep").c_str(), (dir / "a/deep-link").c_str()), 0);
    ASSERT_EQ(symlink("a", (dir / "via").c_str()), 0);
    std::string const targets[] = {
        "b", "./b", "b/", "b/.", ".//b", "..", "../..", "../a/b", "../../../../../../../../../..",
        "deep-link/../sibling", (dir / "via/b"), (dir / "a/deep-link/../sibling"),
        (dir / "a/./b"), "/",
    };
    int n = 0;
    for (auto const& target : targets) {
        std::string link = (dir / "a") + "/link" + std::to_string(n++);
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        FSRef ref = RefOf(link);
        Boolean isFolder = false, wasAliased = false;
        ASSERT_EQ(FSResolveAliasFileWithMountFlags(&ref, false, &isFolder, &wasAliased, 0), noErr) << target;
        EXPECT_TRUE(isFolder && wasAliased) << target;
        EXPECT_EQ(PathOf(ref), RealPath(link)) << target;
    }
    ASSERT_EQ(symlink("../missing", (dir / "a/broken").c_str()), 0);
    FSRef broken = RefOf(dir / "a/broken");
    Boolean isFolder = false, wasAliased = false;
    EXPECT_EQ(FSResolveAliasFileWithMountFlags(&broken, false, &isFolder, &wasAliased, 0), fnfErr);
}

TEST(Aliases, AliasRecordsRoundTripAndTruncatedOnesAreRejected)
{
    TempDir dir;
    dir.MakeDir("folder");
    FSRef target = RefOf(dir / "folder");
    AliasHandle alias = nullptr;
    ASSERT_EQ(FSNewAlias(nullptr, &target, &alias), noErr);
    FSRef resolved;
    // Starts as true so that the later false must have been written by the call.
    Boolean changed = true;
    ASSERT_EQ(FSResolveAliasWithMountFlags(nullptr, alias, &resolved, &changed, kResolveAliasFileNoUI), noErr);
    EXPECT_EQ(FSCompareFSRefs(&resolved, &target), noErr);
    EXPECT_FALSE(changed);

    Handle h = reinterpret_cast<Handle>(alias);
    Size full = GetHandleSize(h);
    // Cuts the record to nothing, within its fixed part, just past byte 34, and one byte short of
    // its full size.
    for (Size size : {Size(0), Size(10), Size(35), full - 1}) {
        Handle copy = h;
        // HandToHand replaces the handle with one to a fresh copy, so cutting it leaves the
        // original record whole for the later steps.
        ASSERT_EQ(HandToHand(&copy), noErr);
        SetHandleSize(copy, size);
        EXPECT_NE(FSResolveAliasWithMountFlags(nullptr, reinterpret_cast<AliasHandle>(copy), &resolved, &changed, 0),
                  noErr)
            << size;
        DisposeHandle(copy);
    }
    // A record whose path length points past its end is rejected as well.
    Handle bad = h;
    ASSERT_EQ(HandToHand(&bad), noErr);
    (*bad)[34] = char(0xFF);
    // The size is unchanged here, so only checking the stored length against the record's end can
    // catch this.
    EXPECT_EQ(FSResolveAliasWithMountFlags(nullptr, reinterpret_cast<AliasHandle>(bad), &resolved, &changed, 0),
              paramErr);
    DisposeHandle(bad);

    std::filesystem::remove(dir / "folder");
    // An intact record whose folder is gone gives fnfErr, distinct from the paramErr of a damaged
    // one.
    EXPECT_EQ(FSResolveAliasWithMountFlags(nullptr, alias, &resolved, &changed, 0), fnfErr);
    // h and alias are the same handle, so it is released once.
    DisposeHandle(h);
}

TEST(FolderManager, UserFoldersFollowTheXDGVariables)
{
    TempDir dir;
    // HOME and the XDG variables all point into the temporary directory, so creating folders does
    // not touch the user's own.
    ScopedEnv home("HOME", dir / "home");
    ScopedEnv data("XDG_DATA_HOME", dir / "data");
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir / "run");
    dir.MakeDir("home");
    dir.MakeDir("run");
    // The $HOME in the entry must be expanded, which leads to "My Desk" under the home directory
    // set above.
    dir.WriteFile("config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/My Desk\"\n");

    struct Case {
        OSType type;
        std::string expected;
    } const cases[] = {
        {kContextualMenuItemsFolderType, dir / "data/Contextual Menu Items"},
        {kPreferencesFolderType, dir / "config"},
        {kDesktopFolderType, dir / "home/My Desk"},
        {kChewableItemsFolderType, dir / "run/Temporary Items"},
        {kTemporaryFolderType, dir / "run/Temporary Items"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        FSRef ref;
        // Some folders exist already: config holds the file just written, and the last two types
        // share one folder. For the others, a lookup that may not create must fail and leave the
        // creating to the next call.
        if (!std::filesystem::exists(c.expected)) {
            EXPECT_EQ(FSFindFolder(kUserDomain, c.type, kDontCreateFolder, &ref), fnfErr);
        }
        ASSERT_EQ(FSFindFolder(kUserDomain, c.type, kCreateFolder, &ref), noErr);
        EXPECT_EQ(PathOf(ref), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected));
    }
    // What it makes is private to the user, missing parents included.
    for (std::string const made : {"run/Temporary Items", "data/Contextual Menu Items", "data"}) {
        struct stat st;
        ASSERT_EQ(stat((dir / made).c_str(), &st), 0);
        // The mask keeps the group and other bits: 0700 gives 0, while 0755 would give 055 and
        // fail. "data" is listed because it was created only as a missing parent.
        EXPECT_EQ(st.st_mode & 077, 0u) << made;
    }

    FSRef ref;
    // Permission to create does not help with an unknown folder type.
    EXPECT_EQ(FSFindFolder(kUserDomain, 0x78787878, kCreateFolder, &ref), fnfErr);
    // Without a desktop entry, the desktop is ~/Desktop.
    dir.WriteFile("config/user-dirs.dirs", "junk\n");
    // The same type gave "My Desk" before the file was rewritten, so the lookup must follow the
    // file's present content and not an earlier answer.
    ASSERT_EQ(FSFindFolder(kUserDomain, kDesktopFolderType, kCreateFolder, &ref), noErr);
    EXPECT_EQ(PathOf(ref), dir / "home/Desktop");
}

} // namespace
