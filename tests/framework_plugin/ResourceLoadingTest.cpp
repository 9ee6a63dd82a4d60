// Loading the deliverable's resource files from its bundle, with real files in a temporary
// bundle that carries the plug-in's identifier.
#include "framework/files/CFSObject.h"
#include "tests/framework_plugin/DebugLog.h"
#include "tests/framework/resources/StringResources.h"
#include "tests/support/TempDir.h"
#include "framework/system/UGlobals.h"
#include "framework/resources/UResources.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Builds a complete resource file that defines one window with the title "T". The name and kind
// are inserted without escaping, so they must not contain quotes or markup.
std::string Window(char const* name, char const* kind)
{
    return std::string("<resources><windows><window name=\"") + name + "\" kind=\"" + kind +
           "\"><title>T</title></window></windows></resources>";
}

// A bundle registered under the product identifier for the life of the object, so that the
// plug-in variant finds it as its own.
class TempBundle {
public:
    TempBundle()
    {
        // The property list has to be on disk before the bundle is created, because the identifier
        // it is registered under is read from there.
        mDir.WriteFile("Test.plugin/Contents/Info.plist",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleIdentifier</key><string>" +
                           Bytes(UGlobals::GetProductIdentifier()) + "</string></dict></plist>\n");
        mDir.MakeDir("Test.plugin/Contents/Resources");
        std::string const path = mDir / "Test.plugin";
        CFURLRef url = CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<UInt8 const*>(path.c_str()), static_cast<CFIndex>(path.size()), true);
        // May give null. The constructor does not report this, so the fixture checks it in SetUp
        // before a test uses the bundle.
        mBundle = CFBundleCreate(nullptr, url);
        CFRelease(url);
    }
    ~TempBundle()
    {
        // CFRelease must not be given null. This body runs before the members are destroyed, so
        // the bundle is released while its folder still exists.
        if (mBundle)
            CFRelease(mBundle);
    }
    // A copy would release the same bundle reference a second time.
    TempBundle(TempBundle const&) = delete;
    TempBundle& operator=(TempBundle const&) = delete;

    CFBundleRef Get() const { return mBundle; }
    std::string Resource(std::string const& name) const { return mDir / ("Test.plugin/Contents/Resources/" + name); }
    void Write(std::string const& name, std::string const& content) const
    {
        mDir.WriteFile("Test.plugin/Contents/Resources/" + name, content);
    }
    void Remove(std::string const& name) const { std::remove(Resource(name).c_str()); }

private:
    TempDir mDir;
    CFBundleRef mBundle = nullptr;
};

class ResourceLoading : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(mBundle.Get(), nullptr);
        // Finding some bundle is not enough: it must be this very object. A bundle left over from
        // another test under the same identifier would make the loads read the wrong folder.
        ASSERT_EQ(OwnBundle(), mBundle.Get());
    }
    // The lookup follows the Get rule, so the caller does not own the result and must not release
    // it.
    static CFBundleRef OwnBundle() { return CFBundleGetBundleWithIdentifier(UGlobals::GetProductIdentifier().GetCFString()); }

    DebugLog mLog;
    TempBundle mBundle;
};

} // namespace

TEST_F(ResourceLoading, PreloadedFilesLoadInOrderAndLaterOnesWin)
{
    // Both files define "order_both", and the plug-in's own file is loaded after the framework's,
    // so its text wins. The second key shows that the framework's other strings survive.
    mBundle.Write("fw_error_strings.xml",
                  Strings(String("order_both", "framework") + String("order_framework", "only framework")));
    mBundle.Write("delvetree_strings.xml", Strings(String("order_both", "plug-in")));
    UResources::LoadResources();
    EXPECT_EQ(Text("order_both"), "plug-in");
    EXPECT_EQ(Text("order_framework"), "only framework");
    EXPECT_TRUE(mLog.Lines().empty());
}

TEST_F(ResourceLoading, AMissingPreloadedFileIsSkipped)
{
    mBundle.Write("delvetree_strings.xml", Strings(String("missing_later", "loaded")));
    UResources::LoadResources();
    EXPECT_EQ(Text("missing_later"), "loaded");
    // A key that no file defines is answered with the key itself. The next line confirms that the
    // first file of the list really was missing.
    EXPECT_EQ(Text("missing_never_defined"), "missing_never_defined");
    EXPECT_FALSE(UResources::LoadResource(CString("fw_error_strings")));
}

TEST_F(ResourceLoading, AFileThatThrowsMidParseKeepsWhatItStoredAndTheNextFileLoads)
{
    // A bad token too long for one debugger line ends the parse with an exception.
    mBundle.Write("fw_error_strings.xml",
                  "<resources><strings>" + String("throw_kept", "kept") + std::string(300, 'x') + "<x>" +
                      String("throw_lost", "lost") + "</strings></resources>");
    mBundle.Write("delvetree_strings.xml", Strings(String("throw_next", "next")));
    EXPECT_FALSE(UResources::LoadResource(CString("fw_error_strings")));
    EXPECT_EQ(Text("throw_kept"), "kept");
    EXPECT_EQ(Text("throw_lost"), "throw_lost");
    // Goes through the same bad file once more. The failure there must not stop the list, so the
    // file after it is still loaded.
    UResources::LoadResources();
    EXPECT_EQ(Text("throw_next"), "next");
}

TEST_F(ResourceLoading, AFileWithProblemsStillLoads)
{
    mBundle.Write("problems.xml", "<resources>\n<strings>\n" + String("problem_before", "before") +
                                      "stray<x>\n</strings>\n</resources>\n");
    // A problem that could be logged does not make the load fail, unlike the exception in the test
    // above.
    EXPECT_TRUE(UResources::LoadResource(CString("problems")));
    EXPECT_EQ(Text("problem_before"), "before");
    ASSERT_EQ(mLog.Lines().size(), 1u);
    // The debugger output puts the product name in front of the message, which the program
    // variant's own log file does not.
    EXPECT_EQ(mLog.Lines()[0], Bytes(UGlobals::GetProductName()) + ": invalid token = 'stray', line 4");
}

TEST_F(ResourceLoading, LoadingAFileObject)
{
    TempDir dir;
    // The name has no .xml ending. A file object is loaded as it stands, whatever its name.
    dir.WriteFile("any name.txt", Strings(String("object_key", "from a file object")));
    EXPECT_TRUE(UResources::LoadResource(CFSObject(CString((dir / "any name.txt").c_str()))));
    EXPECT_EQ(Text("object_key"), "from a file object");

    CFSObject missing(CFSObject(CString(dir.Path().c_str())), CString("missing.xml"));
    EXPECT_FALSE(UResources::LoadResource(missing));

    // An empty file is a successful load of nothing, while a missing file and a folder both report
    // false.
    dir.WriteFile("empty.xml", "");
    EXPECT_TRUE(UResources::LoadResource(CFSObject(CString((dir / "empty.xml").c_str()))));

    dir.MakeDir("folder.xml");
    EXPECT_FALSE(UResources::LoadResource(CFSObject(CString((dir / "folder.xml").c_str()))));
}

TEST_F(ResourceLoading, GetWindowLoadsTheWindowsOwnFileOnFirstUse)
{
    mBundle.Write("first_use.xml", Window("first_use", "document"));
    // The window is looked up without loading a file first. Its name leads to "first_use.xml" in
    // the bundle's resources.
    XWindow window = UResources::GetWindow(CString("first_use"));
    EXPECT_EQ(Bytes(window.kind), "document");
    EXPECT_EQ(Bytes(window.title), "T");
    // Known now: a second call does not need the file.
    mBundle.Remove("first_use.xml");
    EXPECT_EQ(Bytes(UResources::GetWindow(CString("first_use")).kind), "document");
}

TEST_F(ResourceLoading, GetWindowTriesAgainForAnUnknownWindow)
{
    XWindow window = UResources::GetWindow(CString("later_window"));
    EXPECT_EQ(window.kind.GetLength(), 0);
    EXPECT_TRUE(window.controls.empty());
    // An unknown window is blank but not all zero: its close box flag is 1.
    EXPECT_EQ(window.closeBox, 1);
    // The miss above was not cached, so writing the file is enough for the next lookup to find the
    // window.
    mBundle.Write("later_window.xml", Window("later_window", "palette"));
    EXPECT_EQ(Bytes(UResources::GetWindow(CString("later_window")).kind), "palette");
}

// Uses no fixture, because the fixture would create the bundle.
TEST(ResourceLoadingWithoutBundle, NothingLoadsAndNothingThrows)
{
    // The rest of the test means something only while no bundle has the identifier. A bundle still
    // held by an earlier test would stop it here.
    ASSERT_EQ(CFBundleGetBundleWithIdentifier(UGlobals::GetProductIdentifier().GetCFString()), nullptr);
    EXPECT_FALSE(UResources::LoadResource(CString("fw_error_strings")));
    // Without a bundle a single load reports false, the whole list is passed over quietly, and a
    // window lookup gives a blank window.
    EXPECT_NO_THROW(UResources::LoadResources());
    EXPECT_EQ(UResources::GetWindow(CString("no_bundle_window")).kind.GetLength(), 0);
}
