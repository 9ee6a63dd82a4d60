// The Debian package as a user gets it: its dependencies as dpkg reads them, and its cmhost, its
// system-wide plug-in and its Installer run from where dpkg unpacks them.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Every byte as a \xNN escape, as the install writes cmhost's path into a Python bytes literal.
std::string HexEscaped(std::string const& text)
{
    std::string out;
    for (unsigned char c : text) {
        char buffer[5];
        std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
        out += buffer;
    }
    return out;
}

} // namespace

class PackageTest : public ::testing::Test {
protected:
    // Makes the package into the temporary folder and unpacks it into root/.
    void SetUp() override
    {
        ChildResult const made =
            RunChild({CPACK_PATH, "-G", "DEB", "-B", temp / "out", "--config", std::string(TEST_BUILD_DIR) +
                                                                                 "/CPackConfig.cmake"});
        ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
        // delvetree_VERSION_ARCH.deb; delvetree-dolphin beside it is DolphinPackageTest's.
        for (auto const& entry : fs::directory_iterator(temp / "out"))
            if (entry.path().extension() == ".deb" && entry.path().filename().string().rfind("delvetree_", 0) == 0)
                package = entry.path();
        ASSERT_FALSE(package.empty()) << made.out;
        ChildResult const unpacked = RunChild({DPKG_DEB_PATH, "-x", package, temp / "root"});
        ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.err;
        temp.MakeDir("data");
        temp.MakeDir("Tree/Alpha/Docs");
        temp.MakeDir("Tree/beta");
    }

    // The unpacked system's data folder only, and a user of our own.
    std::map<std::string, std::string> Environment() const
    {
        return {{"XDG_DATA_HOME", temp / "data"}, {"XDG_DATA_DIRS", temp / "root/usr/share"},
                {"XDG_CONFIG_HOME", temp / "config"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    }

    TempDir temp;
    std::string package;
};

TEST_F(PackageTest, DependenciesComeFromTheBinaries)
{
    ChildResult const info = RunChild({DPKG_PATH, "--info", package});
    ASSERT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find(" Package: delvetree\n"), std::string::npos) << info.out;
    size_t const depends = info.out.find(" Depends: ");
    ASSERT_NE(depends, std::string::npos) << info.out;
    std::string const line = info.out.substr(depends, info.out.find('\n', depends) - depends);
    for (char const* library : {"libc6", "libstdc++6", "libicu", "libplist", "libgtk-3-0"})
        EXPECT_NE(line.find(library), std::string::npos) << library << " in" << line;
    // The platform is the package's own, not a dependency.
    EXPECT_EQ(line.find("platform"), std::string::npos) << line;
}

// lintian, Debian's own check of a package, finds nothing to warn about, let alone an error.
TEST_F(PackageTest, LintianFindsNoErrorAndNoWarning)
{
    ChildResult const checked = RunChild({LINTIAN_PATH, "--tag-display-limit", "0", package});
    std::istringstream lines(checked.out);
    std::string complaints;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0)
            complaints += line + "\n";
    EXPECT_EQ(complaints, "") << checked.err;
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
}

// The files Debian expects of every package, and the file managers' bindings suggested.
TEST_F(PackageTest, CarriesItsLicenceChangelogAndSuggestions)
{
    std::string const copyright = temp.ReadFile("root/usr/share/doc/delvetree/copyright");
    EXPECT_EQ(copyright.find("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"), 0u);
    EXPECT_NE(copyright.find("Copyright: 2027 The Delvetree developers\nLicense: Expat\n"), std::string::npos)
        << copyright;
    ChildResult const changelog =
        RunChild({"/bin/sh", "-c", "gzip -dc \"$0\" | head -n 1", temp / "root/usr/share/doc/delvetree/changelog.gz"});
    EXPECT_EQ(changelog.out.find("delvetree (" + std::string(PROJECT_VERSION) + ") "), 0u) << changelog.out;

    ChildResult const info = RunChild({DPKG_PATH, "--info", package});
    for (char const* binding : {"python3-nautilus", "nemo-python", "python3-caja", "thunarx-python"})
        EXPECT_NE(info.out.find(binding), info.out.npos) << binding << info.out;
    EXPECT_NE(info.out.find("Caja"), std::string::npos) << info.out;
    // Stripped: no debugging information in the package's binaries.
    ChildResult const kinds = RunChild({"/bin/sh", "-c", "find \"$0\" -type f -exec file -b {} + | grep ELF",
                                        temp / "root"});
    EXPECT_NE(kinds.out.find("ELF"), std::string::npos);
    EXPECT_EQ(kinds.out.find("not stripped"), std::string::npos) << kinds.out;
}

TEST_F(PackageTest, ItsCmhostRunsWithTheSystemPlugInAndItsInstallerInstallsForTheUser)
{
    std::string const root = temp / "root";
    for (char const* file : {"/usr/bin/cmhost", "/usr/lib/delvetree/libplatform.so", "/usr/lib/delvetree/ditto",
                             "/usr/share/man/man1/cmhost.1.gz",
                             "/usr/lib/Contextual Menu Items/Delvetree.plugin/Contents/Info.plist",
                             "/usr/share/doc/delvetree/copyright", "/usr/share/doc/delvetree/changelog.gz",
                             "/usr/share/bash-completion/completions/cmhost",
                             "/usr/lib/delvetree/Installer.app/Contents/MacOS/Installer"})
        EXPECT_TRUE(fs::exists(root + file)) << file;

    std::string const cmhost = root + "/usr/bin/cmhost";
    ChildResult const version = RunChild({cmhost, "--version"}, "", Environment());
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    EXPECT_EQ(version.out.find("cmhost (Delvetree) "), 0u) << version.out;

    // The plug-in of the system's Contextual Menu Items folder, loaded by the packaged platform.
    ChildResult const menu = RunChild({cmhost, "menu", "--json", temp / "Tree"}, "", Environment());
    EXPECT_EQ(menu.exitStatus, 0) << menu.err;
    EXPECT_EQ(menu.err, "");
    EXPECT_NE(menu.out.find("\"plugin\": \"com.veldrin.delvetree\""), std::string::npos) << menu.out;
    EXPECT_NE(menu.out.find("\"title\": \"beta\""), std::string::npos) << menu.out;

    // The translations came along: the plug-in's, the Installer's and cmhost's own.
    for (char const* file : {"/usr/lib/Contextual Menu Items/Delvetree.plugin/Contents/Resources/de.lproj/"
                             "delvetree_strings.xml",
                             "/usr/lib/delvetree/Installer.app/Contents/Resources/ja.lproj/strings.xml",
                             "/usr/share/delvetree/cmhost.bundle/Contents/Resources/he.lproj/cmhost_strings.xml"})
        EXPECT_TRUE(fs::exists(root + file)) << file;
    std::map<std::string, std::string> german = Environment();
    german["LANG"] = "de_DE.UTF-8";
    ChildResult const texts = RunChild({cmhost, "texts"}, "", german);
    EXPECT_EQ(texts.out, "{\"more\": \"Weitere …\", \"reading\": \"Wird gelesen …\", \"divider\": \"—\"}\n")
        << texts.err;
    ChildResult const germanMenu = RunChild({cmhost, "menu", temp / "Tree"}, "", german);
    EXPECT_EQ(germanMenu.out.find("Unterordner öffnen >\n"), 0u) << germanMenu.out << germanMenu.err;

    // The Installer copies its plug-in into the user's folder with the packaged copy tool.
    std::map<std::string, std::string> answered = Environment();
    answered["PLATFORM_ALERT_ANSWERS"] = "1,2";
    ChildResult const installed =
        RunChild({root + "/usr/lib/delvetree/Installer.app/Contents/MacOS/Installer"}, "", answered);
    EXPECT_EQ(installed.exitStatus, 0) << installed.err;
    EXPECT_TRUE(fs::exists(temp / "data/Contextual Menu Items/Delvetree.plugin/Contents/MacOS/Delvetree"));
    // Its cmhost integrate finds the package's extensions for every user and makes no copies.
    for (char const* binding : {"nautilus", "nemo", "caja", "thunarx"}) {
        std::string const system = temp / ("root/usr/share/" + std::string(binding) + "-python/extensions/delvetree.py");
        EXPECT_NE(installed.out.find("already installed " + system + "\n"), std::string::npos) << installed.out;
        EXPECT_FALSE(fs::exists(temp / ("data/" + std::string(binding) + "-python/extensions/delvetree.py")));
    }

    // The file managers' Python extensions for every user call the packaged cmhost, under the
    // name a user's own copy has.
    for (char const* binding : {"nautilus", "nemo", "caja", "thunarx"}) {
        std::string const folder = "root/usr/share/" + std::string(binding) + "-python/extensions/";
        std::string const installed = temp / (folder + "delvetree.py");
        ASSERT_TRUE(fs::exists(installed)) << installed;
        std::string const text = temp.ReadFile(folder + "delvetree.py");
        EXPECT_NE(text.find("delvetree_menu.claim('" + std::string(binding) + "')"), std::string::npos) << installed;
        EXPECT_NE(text.find("b'" + HexEscaped("/usr/bin/cmhost") + "'"), std::string::npos) << installed;
        EXPECT_EQ(text.find("@CMHOST@"), std::string::npos) << installed;
        EXPECT_EQ(text.find("@MARK@"), std::string::npos) << installed;
        EXPECT_TRUE(fs::exists(temp / (folder + "delvetree_menu.py")));
    }

    ChildResult const removed = RunChild({cmhost, "uninstall"}, "", Environment());
    EXPECT_EQ(removed.exitStatus, 0) << removed.err;
    EXPECT_EQ(removed.out.find("removed " + (temp / "data/Contextual Menu Items/Delvetree.plugin") + "\n"), 0u)
        << removed.out;
}
