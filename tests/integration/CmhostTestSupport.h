#pragma once
// What the cmhost integration tests share: running cmhost, the plug-in folders, the texts of the
// Delvetree bundle and tree building beyond TempDir's helpers.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CmhostTest : public ::testing::Test {
protected:
    // cmhost with these arguments, its environment kept away from the user's own folders.
    ChildResult Cmhost(std::vector<std::string> const& arguments, std::string const& input = std::string(),
                       std::map<std::string, std::string> environment = {}) const;
    // The same, returning once cmhost has closed its output, which it does before it can end
    // when one of its reads waits in the kernel; the child is left for ReapChild.
    ChildResult CmhostUntilOutputEnds(std::vector<std::string> const& arguments, pid_t& child,
                                      std::map<std::string, std::string> environment = {}) const;
    // The environment Cmhost runs with, plus these settings.
    std::map<std::string, std::string> CmhostEnvironment(std::map<std::string, std::string> environment = {}) const;

    // The build folder, which holds Delvetree.plugin.
    static std::string BuildPlugInsFolder();
    static std::string DelvetreeBundle() { return BuildPlugInsFolder() + "/Delvetree.plugin"; }

    // The text of a key in the built bundle's delvetree_strings.xml.
    static std::string DelvetreeString(std::string const& key);
    static std::string MenuTitle() { return DelvetreeString("dv_menu_text"); }
    // The open entry's text for a folder's display name.
    static std::string OpenEntry(std::string const& name);

    // A copy of Delvetree.plugin in a new plug-ins folder inside the temporary folder.
    std::string CopyDelvetreeTo(std::string const& folder) const;

    // Marks an item invisible through an AppleDouble sidecar "._NAME" with Finder flag 0x4000.
    void WriteInvisibleSidecar(std::string const& relative) const;
    // Writes a bundle whose Info.plist has one factory of the contextual-menu type.
    void WriteFixtureBundle(std::string const& folder, std::string const& name, std::string const& factoryUUID,
                            std::string const& function) const;

    // The real path of an item in the temporary folder (the catalog reports real paths).
    std::string RealPath(std::string const& relative) const;

    // Makes cmhost run as a copy in a prefix of its own, temp/prefix/bin/cmhost, whose system
    // plug-ins folder is temp/prefix/lib/Contextual Menu Items; answers that folder's path.
    std::string UseCmhostInPrefix(std::string const& prefix);

    TempDir temp;
    std::string cmhost = CMHOST_PATH;
};

// Lines of text, for readable comparisons.
std::string Lines(std::vector<std::string> const& lines);
