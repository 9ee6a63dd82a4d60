// The Dolphin plug-in's Debian package, made by the same cpack run as delvetree: a package of its
// own that needs delvetree and the KIO libraries, while delvetree needs no KDE or Qt library; its
// plug-in lies in Qt's plug-in folder, where it finds the packaged cmhost; its documentation is
// delvetree's.
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The Depends line of the package's control data.
std::string Depends(std::string const& package)
{
    ChildResult const info = RunChild({DPKG_PATH, "--info", package});
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    size_t const at = info.out.find(" Depends: ");
    return at == std::string::npos ? std::string() : info.out.substr(at, info.out.find('\n', at) - at);
}

TEST(DolphinPackageTest, ThePlugInIsAPackageOfItsOwnThatOnlyItNeedsKDEFor)
{
    TempDir temp;
    ChildResult const made = RunChild(
        {CPACK_PATH, "-G", "DEB", "-B", temp / "out", "--config", std::string(TEST_BUILD_DIR) + "/CPackConfig.cmake"});
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    std::string const main = temp / "out/delvetree_1.0_amd64.deb";
    std::string const dolphin = temp / "out/delvetree-dolphin_1.0_amd64.deb";
    ASSERT_TRUE(fs::exists(main) && fs::exists(dolphin)) << made.out;

    std::string const needs = Depends(dolphin);
    for (char const* package : {"delvetree (= 1.0)", "libkf5kiowidgets5", "libqt5widgets5"})
        EXPECT_NE(needs.find(package), std::string::npos) << package << " in" << needs;
    std::string const mainNeeds = Depends(main);
    for (char const* library : {"kf5", "qt5", "kio"})
        EXPECT_EQ(mainNeeds.find(library), std::string::npos) << library << " in" << mainNeeds;

    // Unpacked together, the plug-in's fixed way to cmhost leads to the packaged one.
    for (std::string const& package : {main, dolphin})
        ASSERT_EQ(RunChild({DPKG_DEB_PATH, "-x", package, temp / "root"}).exitStatus, 0);
    std::string const plugIns = temp / ("root/usr/" DOLPHIN_PLUGIN_DIR);
    EXPECT_TRUE(fs::is_regular_file(plugIns + "/delvetree.so"));
    EXPECT_EQ(fs::canonical(plugIns + "/" CMHOST_FROM_DOLPHIN_PLUGIN), fs::canonical(temp / "root/usr/bin/cmhost"));
    // Its copyright and changelog are delvetree's: its doc folder is a link to delvetree's.
    EXPECT_EQ(fs::read_symlink(temp / "root/usr/share/doc/delvetree-dolphin"), "delvetree");
    ChildResult const contents = RunChild({DPKG_DEB_PATH, "--contents", main});
    EXPECT_EQ(contents.out.find("kfileitemaction"), std::string::npos) << contents.out;
}

} // namespace
