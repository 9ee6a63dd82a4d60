/*
 * Checks the CFBundle calls against bundle folders built on disk and against the running test
 * program. A typical test lays out a folder with MakeBundleFolder, opens it through CreateBundle
 * and compares the reported paths, strings and numbers with literals. Paths from a bundle are
 * compared with RealPath of the folder, because a bundle reports its resolved location and not the
 * spelling it was opened with. The main bundle depends on where the process's executable lies, so
 * its in-bundle case runs a helper program as a child and reads what it prints.
 */
#include "tests/platform/corefoundation/CFTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealPath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned count. A failed
    // call returns -1 and ends up as an empty string.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string Folder(std::string const& path)
{
    // "/a/b/prog" gives "/a/b". Without a slash rfind returns npos and the whole text comes back
    // unchanged.
    return path.substr(0, path.rfind('/'));
}

// The URL is released on return, but the bundle belongs to the caller, who must release it or put
// it in a CFHolder.
CFBundleRef CreateBundle(std::string const& path)
{
    CFHolder<CFURLRef> url(MakeDirectoryURL(path));
    return CFBundleCreate(nullptr, url.get());
}

} // namespace

TEST(CFBundle, ProgramOutsideABundleHasItsFolderAsMainBundle)
{
    // A Get call hands out no ownership, so the result is not put in a CFHolder.
    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CFBundleGetMainBundle(), main);
    EXPECT_EQ(CFGetTypeID(main), CFBundleGetTypeID());
    std::string exe = ExecutablePath();
    CFHolder<CFURLRef> url(CFBundleCopyBundleURL(main));
    // With no bundle around the program, its folder serves both as the bundle and, below, as the
    // resources directory.
    EXPECT_EQ(PathOf(url.get()), Folder(exe));
    CFHolder<CFURLRef> executable(CFBundleCopyExecutableURL(main));
    EXPECT_EQ(PathOf(executable.get()), exe);
    CFHolder<CFURLRef> resources(CFBundleCopyResourcesDirectoryURL(main));
    EXPECT_EQ(PathOf(resources.get()), Folder(exe));
    EXPECT_EQ(CFBundleGetIdentifier(main), nullptr);
    EXPECT_EQ(CFBundleGetInfoDictionary(main), nullptr);
    CFRelease(main); // the main bundle outlives unbalanced releases
    // Reading the type would touch a destroyed object if the release above had really taken the
    // last reference.
    EXPECT_EQ(CFGetTypeID(CFBundleGetMainBundle()), CFBundleGetTypeID());
}

TEST(CFBundle, RegistryKnowsLiveBundlesByIdentifierAndFolder)
{
    TempDir dir;
    std::string path = MakeBundleFolder(
        dir, "Registry.plugin",
        InfoPlist("<key>CFBundleIdentifier</key><string>com.example.registry</string>\n"));
    CFHolder<CFStringRef> id(MakeCFString("com.example.registry"));
    // The folder is already on disk, yet the lookup finds nothing: the registry lists bundles that
    // have been created and does not search for them.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.get()), nullptr);

    // Held as a plain reference, because the test counts references and has to choose the moment
    // of the last release.
    CFBundleRef bundle = CreateBundle(path);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(ToUTF8(CFBundleGetIdentifier(bundle)), "com.example.registry");
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.get()), bundle);

    // The same folder, spelt differently, is the same object, retained.
    CFBundleRef again = CreateBundle(path + "/../Registry.plugin/");
    EXPECT_EQ(again, bundle);
    // One reference from each of the two creations. The lookup by identifier in between added
    // none.
    EXPECT_EQ(CFGetRetainCount(bundle), 2);
    CFRelease(again);
    CFHolder<CFURLRef> url(CFBundleCopyBundleURL(bundle));
    EXPECT_EQ(PathOf(url.get()), RealPath(path));
    EXPECT_TRUE(CFURLHasDirectoryPath(url.get()));

    CFRelease(bundle);
    // The registry holds no reference of its own, so the last release both destroys the bundle and
    // removes its entry.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(id.get()), nullptr);
}

TEST(CFBundle, OnlyExistingFoldersAreBundles)
{
    TempDir dir;
    dir.WriteFile("file", "x");
    // CreateBundle marks each path as a directory in the URL, so it is the look at the disk that
    // refuses the missing path and the plain file.
    EXPECT_EQ(CreateBundle(dir / "missing"), nullptr);
    EXPECT_EQ(CreateBundle(dir / "file"), nullptr);
    CFHolder<CFURLRef> web(CFURLCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>("http://x/"), 9,
                                                kCFStringEncodingUTF8, nullptr));
    EXPECT_EQ(CFBundleCreate(nullptr, web.get()), nullptr);
    EXPECT_EQ(CFBundleCreate(nullptr, nullptr), nullptr);

    // A folder without (or with a broken) Info.plist is a bundle without information.
    MakeBundleFolder(dir, "Plain.bundle", "");
    // Three ways to have no dictionary: Plain gets no Info.plist since its text is empty, Broken
    // stops in mid-element, and Array parses but has an array as its root.
    MakeBundleFolder(dir, "Broken.bundle", "<plist><dict><key>x</key>");
    MakeBundleFolder(dir, "Array.bundle", "<plist version=\"1.0\"><array/></plist>");
    for (char const* name : {"Plain.bundle", "Broken.bundle", "Array.bundle"}) {
        CFHolder<CFBundleRef> bundle(CreateBundle(dir / name));
        ASSERT_TRUE(bundle) << name;
        EXPECT_EQ(CFBundleGetInfoDictionary(bundle.get()), nullptr) << name;
        EXPECT_EQ(CFBundleGetIdentifier(bundle.get()), nullptr) << name;
        EXPECT_EQ(CFBundleGetVersionNumber(bundle.get()), 0u) << name;
        EXPECT_EQ(CFBundleCopyExecutableURL(bundle.get()), nullptr) << name;
    }
}

TEST(CFBundle, ResourceURLsNameExistingFilesOnly)
{
    TempDir dir;
    // The dictionary is valid but empty, so finding resources must not depend on any key in it.
    std::string path = MakeBundleFolder(dir, "Res.app", InfoPlist(""));
    dir.WriteFile("Res.app/Contents/Resources/fw_error_strings.xml", "<x/>");
    dir.WriteFile("Res.app/Contents/Resources/Sub/data.bin", "1");
    dir.MakeDir("Res.app/Contents/Resources/Install/Delvetree.plugin");
    CFHolder<CFBundleRef> bundle(CreateBundle(path));
    ASSERT_TRUE(bundle);
    std::string resources = RealPath(path) + "/Contents/Resources";

    CFHolder<CFURLRef> dirURL(CFBundleCopyResourcesDirectoryURL(bundle.get()));
    EXPECT_EQ(PathOf(dirURL.get()), resources);

    struct Case {
        char const* name;
        char const* type;
        char const* subDir;
        std::string expected; // empty: no URL
    };
    // The type may come with or without its leading dot. "data" with "bin" is found only when
    // "Sub" is given, so the search does not descend into subfolders, and an empty name gives no
    // URL instead of the Resources folder itself.
    std::vector<Case> const cases = {
        {"fw_error_strings.xml", nullptr, nullptr, resources + "/fw_error_strings.xml"},
        {"fw_error_strings", "xml", nullptr, resources + "/fw_error_strings.xml"},
        {"fw_error_strings", ".xml", nullptr, resources + "/fw_error_strings.xml"},
        {"data", "bin", "Sub", resources + "/Sub/data.bin"},
        {"Delvetree.plugin", nullptr, "Install", resources + "/Install/Delvetree.plugin"},
        {"delvetree_strings.xml", nullptr, nullptr, ""},
        {"data", "bin", nullptr, ""},
        {"", nullptr, nullptr, ""},
    };
    for (auto const& c : cases) {
        CFHolder<CFStringRef> name(MakeCFString(c.name));
        // A null type or subfolder is passed on as null, which keeps "not given" apart from an
        // empty string.
        CFHolder<CFStringRef> type(c.type ? MakeCFString(c.type) : nullptr);
        CFHolder<CFStringRef> sub(c.subDir ? MakeCFString(c.subDir) : nullptr);
        CFHolder<CFURLRef> url(CFBundleCopyResourceURL(bundle.get(), name.get(), type.get(), sub.get()));
        if (c.expected.empty())
            EXPECT_FALSE(url) << c.name;
        else
            EXPECT_EQ(PathOf(url.get()), c.expected) << c.name;
    }
    CFHolder<CFStringRef> folder(MakeCFString("Delvetree.plugin"));
    CFHolder<CFStringRef> install(MakeCFString("Install"));
    CFHolder<CFURLRef> folderURL(CFBundleCopyResourceURL(bundle.get(), folder.get(), nullptr, install.get()));
    // A folder counts as a resource too. PathOf shows no trailing slash, so the directory mark
    // needs this check of its own.
    EXPECT_TRUE(CFURLHasDirectoryPath(folderURL.get()));
}

TEST(CFBundle, ExecutableURLComesFromTheInformationDictionary)
{
    TempDir dir;
    std::string good = MakeBundleFolder(dir, "Good.plugin",
                                        InfoPlist("<key>CFBundleExecutable</key><string>Good</string>\n"));
    // An empty file is enough, since the URL needs the executable to exist and not to be loadable.
    dir.WriteFile("Good.plugin/Contents/MacOS/Good", "");
    std::string missing = MakeBundleFolder(dir, "Missing.plugin",
                                           InfoPlist("<key>CFBundleExecutable</key><string>Gone</string>\n"));
    // From Escape.plugin/Contents/MacOS the three ".." lead back to the temporary folder and then
    // to Good's real executable. The file exists, so a null URL shows that the path is refused for
    // leaving its bundle.
    std::string escape = MakeBundleFolder(
        dir, "Escape.plugin", InfoPlist("<key>CFBundleExecutable</key><string>../../../Good.plugin/Contents/MacOS/Good</string>\n"));
    CFHolder<CFBundleRef> goodBundle(CreateBundle(good));
    CFHolder<CFURLRef> url(CFBundleCopyExecutableURL(goodBundle.get()));
    EXPECT_EQ(PathOf(url.get()), RealPath(good) + "/Contents/MacOS/Good");
    CFHolder<CFBundleRef> missingBundle(CreateBundle(missing));
    EXPECT_EQ(CFBundleCopyExecutableURL(missingBundle.get()), nullptr);
    EXPECT_FALSE(CFBundleLoadExecutable(missingBundle.get()));
    CFHolder<CFBundleRef> escapeBundle(CreateBundle(escape));
    EXPECT_EQ(CFBundleCopyExecutableURL(escapeBundle.get()), nullptr);
}

TEST(CFBundle, VersionNumbersPackAsTheVersionRecord)
{
    // The packed value holds two decimal digits of major version in the top byte, then one digit
    // each for minor and fix, a stage byte and a release byte. "2.0b5" gives 02, 0, 0, 60 and 05,
    // so 0x02006005. The stages are 20 for d, 40 for a, 60 for b and 80 for f or none. Text that
    // does not fit gives 0, such as "1.10" with its two-digit minor or "1.0b256", whose release
    // exceeds a byte.
    struct Case {
        char const* version;
        UInt32 packed;
    };
    std::vector<Case> const cases = {
        {"1.2", 0x01208000},   {"1.2.1", 0x01218000}, {"2.0b5", 0x02006005}, {"10.0d3", 0x10002003},
        {"1.0a1", 0x01004001}, {"1.0f2", 0x01008002}, {"1", 0x01008000},     {"99.9.9b255", 0x999960FF},
        {"1.0b", 0x01006000},  {"", 0},               {"1.10", 0},           {"100", 0},
        {"1.2.3.4", 0},        {"1.0b256", 0},        {"1.0x1", 0},          {"v1", 0},
        {" 1.0", 0},           {"1..2", 0},
    };
    TempDir dir;
    int n = 0;
    for (auto const& c : cases) {
        // A fresh folder for each case, because opening a folder whose bundle is still alive
        // returns that same object.
        std::string name = "V" + std::to_string(n++) + ".bundle";
        std::string path = MakeBundleFolder(
            dir, name, InfoPlist(std::string("<key>CFBundleVersion</key><string>") + c.version + "</string>\n"));
        CFHolder<CFBundleRef> bundle(CreateBundle(path));
        EXPECT_EQ(CFBundleGetVersionNumber(bundle.get()), c.packed) << '"' << c.version << '"';
    }
}

TEST(CFBundle, InfoDictionaryValuesAreReadable)
{
    TempDir dir;
    std::string path = MakeBundleFolder(dir, "Info.app",
                                        InfoPlist("<key>CFBundleShortVersionString</key><string>1.2</string>\n"
                                                  "<key>CFBundleDocumentTypes</key><array/>\n"));
    CFHolder<CFBundleRef> bundle(CreateBundle(path));
    // The dictionary belongs to the bundle and is usable only while the holder above keeps the
    // bundle alive.
    CFDictionaryRef info = CFBundleGetInfoDictionary(bundle.get());
    ASSERT_NE(info, nullptr);
    // The empty array counts as a value like the string does.
    EXPECT_EQ(CFDictionaryGetCount(info), 2);
    CFHolder<CFStringRef> key(MakeCFString("CFBundleShortVersionString"));
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle.get(), key.get()))),
              "1.2");
    EXPECT_EQ(CFBundleGetValueForInfoDictionaryKey(bundle.get(), kCFBundleIdentifierKey), nullptr);
}

TEST(CFBundle, ProgramInsideAnAppBundleHasThatBundleAsMain)
{
    TempDir dir;
    std::string path = MakeBundleFolder(
        dir, "Probe.app", InfoPlist("<key>CFBundleIdentifier</key><string>com.example.probe</string>\n"));
    std::string probe = path + "/Contents/MacOS/Probe";
    // A real copy gives the child an executable path inside the bundle. Through a symbolic link,
    // /proc/self/exe would name the link's target outside it.
    std::filesystem::copy_file(std::string(TEST_BUILD_DIR) + "/test-plugins/cf_bundle_probe", probe);
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    ChildResult const run = RunChild({probe});
    std::string const& output = run.out;
    EXPECT_EQ(run.exitStatus, 0);
    std::string const bundle = RealPath(path);
    // The child prints four lines in this order: bundle folder, identifier, executable and
    // resources.
    EXPECT_EQ(output, bundle + "\ncom.example.probe\n" + bundle + "/Contents/MacOS/Probe\n" + bundle +
                          "/Contents/Resources\n");
}
