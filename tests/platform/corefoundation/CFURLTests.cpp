/*
 * Checks how CFURL turns URL text into file system paths and back. FromBytes hands raw UTF-8 text
 * to the parser, PathOf reads the decoded path, and CFURLGetString shows the escaped form. Whether
 * a URL names a directory is kept apart from its path: a trailing slash sets the mark but does not
 * show in the path. Only the test of file references creates files; the others work on text alone,
 * plus the current directory for relative paths.
 */
#include "tests/platform/corefoundation/CFTestSupport.h"
#include "tests/support/RealPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The length is passed as a count, so the text needs no terminator. A null base means the text
// must stand by itself, and the caller owns the result.
CFURLRef FromBytes(std::string const& text, CFURLRef base = nullptr)
{
    return CFURLCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, base);
}

} // namespace

TEST(CFURL, FileURLBytesDecodeToPaths)
{
    struct Case {
        char const* url;
        char const* path;
        bool directory;
    };
    // The scheme ignores case, "localhost" counts as no host, and repeated slashes shrink to one.
    // In the last row %3F decodes to a question mark inside the path, while the literal one starts
    // the query, which is left out: "/q?x".
    std::vector<Case> const cases = {
        {"file:///tmp/a%20b/c.txt", "/tmp/a b/c.txt", false},
        {"file://localhost/tmp/x/", "/tmp/x", true},
        {"file:///", "/", true},
        {"FILE:///Caf%C3%A9", "/Caf\xC3\xA9", false},
        {"file:///a//b///", "/a/b", true},
        {"file:///q%3Fx?query#frag", "/q?x", false},
    };
    for (auto const& c : cases) {
        CFHolder<CFURLRef> url(FromBytes(c.url));
        ASSERT_TRUE(url) << c.url;
        EXPECT_EQ(CFGetTypeID(url.get()), CFURLGetTypeID());
        EXPECT_EQ(PathOf(url.get()), c.path) << c.url;
        EXPECT_EQ(CFURLHasDirectoryPath(url.get()), c.directory) << c.url;
        UInt8 buffer[256];
        ASSERT_TRUE(CFURLGetFileSystemRepresentation(url.get(), true, buffer, sizeof buffer));
        // Comparing as a C string also requires the call to have written the terminating NUL.
        EXPECT_STREQ(reinterpret_cast<char*>(buffer), c.path);
    }
}

TEST(CFURL, BrokenEscapesAndNulBytesAreRefused)
{
    // An escape cut short, one with non-hex digits, an encoded NUL, which would end a C path
    // early, and a lone percent sign.
    for (char const* text : {"file:///a%2", "file:///a%zz", "file:///a%00b", "file:///%"})
        EXPECT_EQ(FromBytes(text), nullptr) << text;
}

TEST(CFURL, OtherSchemesAndHostsHaveNoPath)
{
    CFHolder<CFURLRef> web(FromBytes("https://example.com/x"));
    ASSERT_TRUE(web);
    // The URL itself is valid and keeps its text; only the request for a path fails.
    EXPECT_EQ(CFURLCopyFileSystemPath(web.get(), kCFURLPOSIXPathStyle), nullptr);
    EXPECT_EQ(ToUTF8(CFURLGetString(web.get())), "https://example.com/x");
    // A file URL with a host other than localhost parses but names nothing on this machine.
    CFHolder<CFURLRef> remote(FromBytes("file://server/share"));
    ASSERT_TRUE(remote);
    UInt8 buffer[64];
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(remote.get(), true, buffer, sizeof buffer));
}

TEST(CFURL, PathsEncodeIntoURLTextAndBack)
{
    CFHolder<CFStringRef> path(MakeCFString("/tmp/My Folder/100%/\xC3\xA9"));
    CFHolder<CFURLRef> url(CFURLCreateWithFileSystemPath(nullptr, path.get(), kCFURLPOSIXPathStyle, true));
    ASSERT_TRUE(url);
    // The percent sign becomes %25, so decoding gives it back unchanged, and each of the two UTF-8
    // bytes of the accented letter is escaped separately. The final slash comes from the directory
    // argument.
    EXPECT_EQ(ToUTF8(CFURLGetString(url.get())), "file:///tmp/My%20Folder/100%25/%C3%A9/");
    // With a null buffer the call only returns the length needed.
    CFIndex length = CFURLGetBytes(url.get(), nullptr, 0);
    std::vector<UInt8> bytes(static_cast<size_t>(length));
    EXPECT_EQ(CFURLGetBytes(url.get(), bytes.data(), length), length);
    // One byte too few is refused with -1 instead of cutting the text. The bytes from the full
    // copy must survive this call, since they are parsed next.
    EXPECT_EQ(CFURLGetBytes(url.get(), bytes.data(), length - 1), -1);
    CFHolder<CFURLRef> again(CFURLCreateWithBytes(nullptr, bytes.data(), length, kCFStringEncodingUTF8, nullptr));
    EXPECT_TRUE(CFEqual(url.get(), again.get()));
    EXPECT_EQ(PathOf(again.get()), "/tmp/My Folder/100%/\xC3\xA9");

    UInt8 small[8];
    // The path is longer than 8 bytes, so the call fails and does not return part of it.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(url.get(), true, small, sizeof small));
    EXPECT_EQ(CFURLCreateWithFileSystemPath(nullptr, path.get(), kCFURLHFSPathStyle, false), nullptr);
}

TEST(CFURL, RelativePathsAndReferencesResolve)
{
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    CFHolder<CFStringRef> relative(MakeCFString("sub/file"));
    CFHolder<CFURLRef> fromCwd(CFURLCreateWithFileSystemPath(nullptr, relative.get(), kCFURLPOSIXPathStyle, false));
    // A relative path is completed with the current directory.
    EXPECT_EQ(PathOf(fromCwd.get()), std::string(cwd) + "/sub/file");

    CFHolder<CFURLRef> base(FromBytes("file:///base/folder/"));
    CFHolder<CFURLRef> resolved(FromBytes("child%20x", base.get()));
    EXPECT_EQ(PathOf(resolved.get()), "/base/folder/child x");
    // The base above ends in a slash, so the child is added below it. This one does not, so its
    // last component, doc.txt, is replaced by the reference.
    CFHolder<CFURLRef> fileBase(FromBytes("file:///base/doc.txt"));
    CFHolder<CFURLRef> sibling(FromBytes("other.txt", fileBase.get()));
    EXPECT_EQ(PathOf(sibling.get()), "/base/other.txt");
}

TEST(CFURL, PathComponents)
{
    // The trailing slash must not count as an empty last component.
    CFHolder<CFURLRef> url(FromBytes("file:///a/b/Delvetree.plugin/"));
    CFHolder<CFStringRef> last(CFURLCopyLastPathComponent(url.get()));
    CFHolder<CFStringRef> ext(CFURLCopyPathExtension(url.get()));
    EXPECT_EQ(ToUTF8(last.get()), "Delvetree.plugin");
    EXPECT_EQ(ToUTF8(ext.get()), "plugin");
    CFHolder<CFStringRef> name(MakeCFString("Contents"));
    CFHolder<CFURLRef> child(CFURLCreateCopyAppendingPathComponent(nullptr, url.get(), name.get(), true));
    EXPECT_EQ(PathOf(child.get()), "/a/b/Delvetree.plugin/Contents");
    CFHolder<CFURLRef> parent(CFURLCreateCopyDeletingLastPathComponent(nullptr, url.get()));
    EXPECT_EQ(PathOf(parent.get()), "/a/b");
    CFHolder<CFStringRef> scheme(CFURLCopyScheme(url.get()));
    EXPECT_EQ(ToUTF8(scheme.get()), "file");
    CFHolder<CFURLRef> hidden(FromBytes("file:///a/.profile"));
    // A dot at the start of a name marks a hidden file and begins no extension.
    EXPECT_EQ(CFURLCopyPathExtension(hidden.get()), nullptr);
}

TEST(CFURL, FileReferencesRoundTrip)
{
    TempDir dir;
    dir.WriteFile("Some Folder/file name.txt", "x");
    std::string folder = dir / "Some Folder";
    CFHolder<CFURLRef> folderURL(MakeDirectoryURL(folder));
    FSRef ref;
    ASSERT_TRUE(CFURLGetFSRef(folderURL.get(), &ref));
    CFHolder<CFURLRef> back(CFURLCreateFromFSRef(nullptr, &ref));
    ASSERT_TRUE(back);
    // A file reference leads back to the resolved location, so the expected path is resolved as
    // well.
    std::string const real = RealPath(folder);
    EXPECT_EQ(PathOf(back.get()), real);
    EXPECT_TRUE(CFURLHasDirectoryPath(back.get()));

    CFHolder<CFStringRef> filePath(MakeCFString(folder + "/file name.txt"));
    CFHolder<CFURLRef> fileURL(CFURLCreateWithFileSystemPath(nullptr, filePath.get(), kCFURLPOSIXPathStyle, false));
    // The same FSRef is filled again; the folder's URL was already made from it and is not
    // affected.
    ASSERT_TRUE(CFURLGetFSRef(fileURL.get(), &ref));
    CFHolder<CFURLRef> fileBack(CFURLCreateFromFSRef(nullptr, &ref));
    EXPECT_FALSE(CFURLHasDirectoryPath(fileBack.get()));
    EXPECT_EQ(PathOf(fileBack.get()), real + "/file name.txt");

    CFHolder<CFURLRef> missing(MakeDirectoryURL(dir / "missing"));
    // A reference needs an existing file, while a URL can name one that is missing.
    EXPECT_FALSE(CFURLGetFSRef(missing.get(), &ref));
    CFHolder<CFURLRef> web(FromBytes("http://example.com/"));
    EXPECT_FALSE(CFURLGetFSRef(web.get(), &ref));
    EXPECT_EQ(CFURLCreateFromFSRef(nullptr, nullptr), nullptr);
}
