// Where the running program lives, from its executable's path: the main bundle and the process
// name, bundled or not.
#include "events/ProcessLocation.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::events;

TEST(ProcessLocation, BundleAndNameFollowFromTheExecutablesPath)
{
    struct Case {
        char const* executable;
        bool bundled;
        char const* bundle;
        char const* name;
    };
    Case const cases[] = {
        {"/opt/Installer.app/Contents/MacOS/Installer", true, "/opt/Installer.app", "Installer"},
        {"/opt/Tool/Contents/MacOS/tool", true, "/opt/Tool", "Tool"},
        {"/usr/bin/cmhost", false, "/usr/bin", "cmhost"},
        {"/cmhost", false, "/", "cmhost"},
        {"/opt/MacOS/tool", false, "/opt/MacOS", "tool"},
        {"/opt/Contents/bin/tool", false, "/opt/Contents/bin", "tool"},
        {"/x/Contents/MacOS/tool", true, "/x", "x"},
        {"/opt/tool.app", false, "/opt", "tool"},
        // A bundle that is the root folder has no name of its own.
        {"/Contents/MacOS/tool", true, "/", ""},
        // Names in Mac OS Roman: composed first, "?" for what it lacks.
        {"/opt/Caf\xC3\xA9.app/Contents/MacOS/x", true, "/opt/Caf\xC3\xA9.app", "Caf\x8E"},
        {"/usr/bin/cafe\xCC\x81", false, "/usr/bin", "caf\x8E"},
        {"/usr/bin/\xE5\x86\x99\xE7\x9C\x9F", false, "/usr/bin", "??"},
    };
    for (Case const& c : cases) {
        bool bundled = !c.bundled;
        EXPECT_EQ(MainBundlePath(c.executable, &bundled), c.bundle) << c.executable;
        EXPECT_EQ(bundled, c.bundled) << c.executable;
        EXPECT_EQ(ProcessNameOf(c.executable), c.name) << c.executable;
    }
}
