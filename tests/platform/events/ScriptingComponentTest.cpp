// The generic scripting component: scripts with and without an interpreter line, failing runs,
// and the component's bookkeeping of instances and script IDs.
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>

namespace {

class ScriptingComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        mComponent = OpenDefaultComponent(kOSAComponentType, kOSAGenericScriptingComponentSubtype);
        ASSERT_NE(mComponent, nullptr);
    }
    void TearDown() override { EXPECT_EQ(CloseComponent(mComponent), noErr); }

    OSAError Run(std::string const& script, OSAID* result = nullptr, DescType type = typeOSAGenericStorage)
    {
        AEDesc desc;
        EXPECT_EQ(AECreateDesc(type, script.data(), Size(script.size()), &desc), noErr);
        OSAID id = kOSANullScript;
        OSAError err = OSALoadExecute(mComponent, &desc, kOSANullScript, kOSAModeNull, &id);
        EXPECT_EQ(AEDisposeDesc(&desc), noErr);
        if (result) {
            *result = id;
        } else if (id != kOSANullScript) {
            EXPECT_EQ(OSADispose(mComponent, id), noErr);
        }
        return err;
    }

    ComponentInstance mComponent = nullptr;
    TempDir mDir;
};

TEST_F(ScriptingComponent, RunsScriptsByTheirInterpreterLine)
{
    std::string const marker = mDir / "marker";
    struct Case {
        char const* what;
        std::string script;
        OSAError expected;
        // The marker is compared whole, so the newline that echo adds is part of the text.
        std::string written; // what the script leaves in the marker file; empty: nothing
    };
    // With -e the shell stops at "false", so the echo never runs and the marker stays absent. The
    // stat case has the script inspect its own file through $0, and 700 means that only the owner
    // has access.
    Case const cases[] = {
        {"no interpreter line: /bin/sh", "echo plain > '" + marker + "'\n", noErr, "plain\n"},
        {"interpreter line", "#!/bin/sh\necho named > '" + marker + "'\n", noErr, "named\n"},
        {"spaces around the interpreter", "#!  /bin/sh  \necho spaced > '" + marker + "'\n", noErr, "spaced\n"},
        {"one interpreter argument", "#!/bin/sh -e\nfalse\necho not reached > '" + marker + "'\n",
         errOSAScriptError, ""},
        {"the script file is private", "stat -c %a \"$0\" > '" + marker + "'\n", noErr, "700\n"},
        {"empty script", "", noErr, ""},
        {"non-zero exit", "exit 3\n", errOSAScriptError, ""},
        {"killed by a signal", "kill -9 $$\n", errOSAScriptError, ""},
        {"interpreter that does not exist", "#!/nonexistent/interpreter\n", errOSAScriptError, ""},
        {"empty interpreter line", "#!\necho x\n", errOSAScriptError, ""},
    };
    for (Case const& c : cases) {
        // Removes the marker of the previous case, whose text would otherwise pass for output of a
        // script that wrote nothing.
        unlink(marker.c_str());
        EXPECT_EQ(Run(c.script), c.expected) << c.what;
        std::string written;
        if (access(marker.c_str(), F_OK) == 0)
            written = mDir.ReadFile("marker");
        EXPECT_EQ(written, c.written) << c.what;
    }
}

TEST_F(ScriptingComponent, TemporaryScriptFilesAreRemoved)
{
    {
        // Points temporary files at this test's empty directory for both runs, so that a leftover
        // from success or failure can be counted.
        ScopedEnv temporary("TMPDIR", mDir.Path());
        EXPECT_EQ(Run("exit 0\n"), noErr);
        EXPECT_EQ(Run("exit 1\n"), errOSAScriptError);
    }
    DIR* dir = opendir(mDir.Path().c_str());
    ASSERT_NE(dir, nullptr);
    int entries = 0;
    // Names starting with a dot are skipped, which drops "." and ".." but would also hide a
    // leftover with such a name.
    while (dirent* entry = readdir(dir))
        entries += entry->d_name[0] != '.';
    closedir(dir);
    EXPECT_EQ(entries, 0);
}

TEST_F(ScriptingComponent, ScriptIDsAndStorageTypes)
{
    OSAID id = kOSANullScript;
    ASSERT_EQ(Run("exit 0\n", &id), noErr);
    EXPECT_NE(id, kOSANullScript);
    EXPECT_EQ(OSADispose(mComponent, id), noErr);
    EXPECT_EQ(OSADispose(mComponent, id), errOSAInvalidID);
    EXPECT_EQ(OSADispose(mComponent, kOSANullScript), noErr);

    EXPECT_EQ(Run("exit 0\n", nullptr, 0x54455854 /* 'TEXT' */), errOSABadStorageType);
    EXPECT_EQ(OSALoadExecute(mComponent, nullptr, kOSANullScript, kOSAModeNull, &id), errOSABadStorageType);
    AEDesc desc;
    ASSERT_EQ(AECreateDesc(typeOSAGenericStorage, "exit 0", 6, &desc), noErr);
    EXPECT_EQ(OSALoadExecute(mComponent, &desc, 12345, kOSAModeNull, &id), errOSAInvalidID);
    EXPECT_EQ(AEDisposeDesc(&desc), noErr);
}

TEST(ScriptingComponentInstances, OnlyTheGenericComponentOpens)
{
    // Type and subtype must both match: the first call has a wrong subtype, the second a wrong
    // type.
    EXPECT_EQ(OpenDefaultComponent(kOSAComponentType, 0x61736372 /* 'ascr' */), nullptr);
    EXPECT_EQ(OpenDefaultComponent(0x61626364, kOSAGenericScriptingComponentSubtype), nullptr);
    ComponentInstance a = OpenDefaultComponent(kOSAComponentType, kOSAGenericScriptingComponentSubtype);
    ComponentInstance b = OpenDefaultComponent(kOSAComponentType, kOSAGenericScriptingComponentSubtype);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(CloseComponent(a), noErr);
    // CloseComponent returns a 16-bit OSErr, so the constant is narrowed to match; OSADispose
    // returns it in full.
    EXPECT_EQ(CloseComponent(a), OSErr(badComponentInstance));
    // The null script is accepted on an open instance, so this error comes from the closed
    // instance alone.
    EXPECT_EQ(OSADispose(a, kOSANullScript), badComponentInstance);
    EXPECT_EQ(CloseComponent(b), noErr);
    EXPECT_EQ(CloseComponent(nullptr), OSErr(badComponentInstance));
}

} // namespace
