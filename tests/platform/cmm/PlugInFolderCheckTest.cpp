// The one rule for a plug-ins folder, which the host's loader applies and installers ask
// before they write: the user's or root's own, links followed, and writable by nobody else.
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

#include <carbon/ContextualMenuPlugins.h>
#include <carbon/MacErrors.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

TEST(PlugInFolderCheck, TheLoadersRuleWithItsReason)
{
    TempDir dir;
    for (char const* name : {"own", "group", "others", "root", "someone"})
        dir.MakeDir(name);
    ASSERT_EQ(symlink((dir / "someone").c_str(), (dir / "link").c_str()), 0);
    GiveTo(OrdinaryUser(), dir.Path());
    // Changing owners takes privileges, so it is done before RunAsOrdinaryUser. The folders root
    // and someone get their owners after the parent directory has been given away, so that this
    // step can't undo them.
    ASSERT_EQ(chown((dir / "root").c_str(), 0, 0), 0);
    GiveTo(OtherUser(), dir / "someone");
    // chmod sets the exact mode whatever the umask was. Each refused mode has one cause: 0770 lets
    // the group write but not others, 0757 others but not the group.
    ASSERT_EQ(chmod((dir / "own").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "root").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "group").c_str(), 0770), 0);
    ASSERT_EQ(chmod((dir / "others").c_str(), 0757), 0);
    RunAsOrdinaryUser([&dir] {
        struct Case {
            char const* name;
            OSStatus status;
            char const* reason;
        } const cases[] = {
            {"own", noErr, ""},
            {"root", noErr, ""},
            {"missing", noErr, ""},
            {"group", afpAccessDenied, "refused: its group can write it"},
            {"others", afpAccessDenied, "refused: others can write it"},
            {"someone", afpAccessDenied, "refused: it belongs to another user"},
            {"link", afpAccessDenied, "refused: it belongs to another user"},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            char reason[256];
            // The filling shows that an accepted folder gets an empty reason written, not a buffer
            // left alone.
            std::memset(reason, 'x', sizeof reason);
            EXPECT_EQ(PlatformCMCheckPlugInFolder((dir / c.name).c_str(), reason, sizeof reason), c.status);
            // rfind from position 0 tests for a prefix. An empty prefix fits any text, so the next
            // line checks that the reason is empty exactly when none is expected.
            EXPECT_EQ(std::string(reason).rfind(c.reason, 0), 0u) << reason;
            EXPECT_EQ(*c.reason == 0, reason[0] == 0) << reason;
        }
        // The reason is cut to the room given; without room, only the answer.
        char small[9];
        EXPECT_EQ(PlatformCMCheckPlugInFolder((dir / "others").c_str(), small, sizeof small), afpAccessDenied);
        // Nine bytes hold the eight characters of "refused:" and the terminator, so the cut text
        // is still a proper C string.
        EXPECT_STREQ(small, "refused:");
        EXPECT_EQ(PlatformCMCheckPlugInFolder((dir / "others").c_str(), nullptr, 0), afpAccessDenied);
        EXPECT_EQ(PlatformCMCheckPlugInFolder(nullptr, nullptr, 0), paramErr);
    });
}
