/*
 * Converts file descriptors between FSRef, FSSpec, alias, file URL and text, and checks by path
 * that each form still names the same file. RefPathOf makes the return trip through typeFSRef, so
 * different forms can be compared as path strings. Bad data must give errAECoercionFail. The last
 * test checks where the Process Manager locates the running program.
 */
#include "tests/platform/events/AEDescTestSupport.h"
#include "tests/support/PathRef.h"
#include "tests/support/RealPath.h"
#include "tests/support/TempDir.h"

#include <carbon/Files.h>
#include <carbon/MacErrors.h>
#include <carbon/Processes.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

// Returns an empty string when no FSRef comes out, so the caller's comparison fails as well
// instead of using an unset value.
std::string RefPathOf(AEDesc const& desc)
{
    OwnedDesc ref;
    EXPECT_EQ(AECoerceDesc(&desc, typeFSRef, &ref), noErr);
    FSRef value;
    if (AEGetDescData(&ref, &value, sizeof value) != noErr || ref.descriptorType != typeFSRef)
        return std::string();
    return PathOf(value);
}

} // namespace

TEST(AEFileCoercion, RefSpecAliasAndURLRoundTrips)
{
    TempDir dir;
    dir.MakeDir("a b/caf\xC3\xA9");
    std::string folder = RealPath(dir / "a b/caf\xC3\xA9");
    FSRef ref = RefOf(folder);

    OwnedDesc refDesc, spec, alias, url;
    ASSERT_EQ(AECreateDesc(typeFSRef, &ref, sizeof ref, &refDesc), noErr);
    ASSERT_EQ(AECoerceDesc(&refDesc, typeFSS, &spec), noErr);
    // An FSSpec is 70 bytes: 2 for the volume, 4 for the parent directory and 64 for the name with
    // its length byte.
    EXPECT_EQ(AEGetDescDataSize(&spec), 70);
    EXPECT_EQ(RefPathOf(spec), folder);

    ASSERT_EQ(AECoerceDesc(&refDesc, typeAlias, &alias), noErr);
    EXPECT_EQ(RefPathOf(alias), folder);
    OwnedDesc aliasSpec;
    ASSERT_EQ(AECoerceDesc(&alias, typeFSS, &aliasSpec), noErr);
    EXPECT_EQ(aliasSpec.Bytes(), spec.Bytes());

    // A folder's URL is percent-encoded and ends in "/".
    ASSERT_EQ(AECoerceDesc(&refDesc, typeFileURL, &url), noErr);
    // The space and the two UTF-8 bytes of the accented letter are escaped, %20 and %C3%A9. The
    // path before "a b" is used as it is, so it must need no escapes.
    std::string expected = "file://" + folder.substr(0, folder.find("a b")) + "a%20b/caf%C3%A9/";
    EXPECT_EQ(url.Bytes(), expected);
    EXPECT_EQ(RefPathOf(url), folder);
}

TEST(AEFileCoercion, URLsAndTextNamingFiles)
{
    TempDir dir;
    dir.WriteFile("x y.txt", "data");
    std::string file = RealPath(dir / "x y.txt");

    // The 7 taken off is the length of "x y.txt", which leaves the folder with its slash. An empty
    // host and localhost are both accepted.
    struct Case {
        DescType type;
        std::string bytes;
        OSErr expected;
    } const cases[] = {
        {typeFileURL, "file://localhost" + file.substr(0, file.size() - 7) + "x%20y.txt", noErr},
        {typeFileURL, "file://" + file.substr(0, file.size() - 7) + "x%20y.txt", noErr},
        {typeFileURL, "file://" + file + ".missing", errAECoercionFail},
        {typeFileURL, "http://example.com/x", errAECoercionFail},
        {typeFileURL, "file://" + file + "%2", errAECoercionFail}, // broken escape
        {typeFileURL, "file://otherhost" + file, errAECoercionFail},
    };
    for (Case const& c : cases) {
        OwnedDesc ref;
        EXPECT_EQ(AECoercePtr(c.type, c.bytes.data(), Size(c.bytes.size()), typeFSRef, &ref), c.expected) << c.bytes;
        if (c.expected == noErr) {
            FSRef value;
            EXPECT_EQ(AEGetDescData(&ref, &value, sizeof value), noErr);
            EXPECT_EQ(PathOf(value), file);
        }
    }

    // A path as UTF-16 text becomes a file URL, which names the file.
    std::u16string path(file.begin(), file.end());
    OwnedDesc text, url;
    // Each byte of the path was widened to one UTF-16 unit, which is right for an ASCII path. The
    // size is in bytes, two for each unit.
    ASSERT_EQ(AECreateDesc(typeUnicodeText, path.data(), Size(path.size() * 2), &text), noErr);
    ASSERT_EQ(AECoerceDesc(&text, typeFileURL, &url), noErr);
    EXPECT_EQ(RefPathOf(url), file);
    OwnedDesc words, fail;
    ASSERT_EQ(AECreateDesc(typeChar, "not a path", 10, &words), noErr);
    EXPECT_EQ(AECoerceDesc(&words, typeFileURL, &fail), errAECoercionFail);
}

TEST(AEFileCoercion, BadFileDataFails)
{
    OwnedDesc result;
    EXPECT_EQ(AECoercePtr(typeFSS, "short", 5, typeFSRef, &result), errAECoercionFail);
    EXPECT_EQ(AECoercePtr(typeAlias, "not an alias record", 19, typeFSRef, &result), errAECoercionFail);
    FSRef zero{};
    EXPECT_EQ(AECoercePtr(typeFSRef, &zero, sizeof zero, typeFSS, &result), errAECoercionFail);
    EXPECT_EQ(result.descriptorType, typeNull);
}

TEST(ProcessManager, BundleLocationAndApplicationSpec)
{
    ProcessSerialNumber self;
    ASSERT_EQ(GetCurrentProcess(&self), noErr);
    FSRef location;
    ASSERT_EQ(GetProcessBundleLocation(&self, &location), noErr);
    EXPECT_EQ(PathOf(location), RealPath(std::string(TEST_BUILD_DIR) + "/bin"));

    FSSpec spec;
    ProcessInfoRec info{};
    // The length must be set before the call. The zeroed record has no name buffer, so the name is
    // read from processAppSpec: name[0] is its length and the text starts at name + 1.
    info.processInfoLength = sizeof info;
    info.processAppSpec = &spec;
    ASSERT_EQ(GetProcessInformation(&self, &info), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]), "platform_tests");
}
