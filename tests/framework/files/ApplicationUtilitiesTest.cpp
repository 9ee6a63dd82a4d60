// Application utilities on fixture applications made here: bundles with information
// dictionaries and files whose resource forks are written through the Resource Manager.
#include "framework/files/CDataStream.h"
#include "framework/core/CException.h"
#include "framework/files/CFSObject.h"
#include "framework/files/CMacResFile.h"
#include "framework/files/DocumentType.h"
#include "framework/files/StBundleResourceMap.h"
#include "framework/files/UMacFiles.h"

#include <carbon/Carbon.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FrameworkChecks.h"
#include "tests/support/PathRef.h"
#include "tests/support/TempDir.h"

namespace {

constexpr unsigned long kText = 0x54455854; // 'TEXT'
constexpr unsigned long kPict = 0x50494354; // 'PICT'
constexpr unsigned long kTtro = 0x7474726F; // 'ttro'
constexpr unsigned long kPdf = 0x50444620;  // 'PDF '
constexpr unsigned long kBNDL = 0x424E444C;
constexpr unsigned long kFREF = 0x46524546;
constexpr unsigned long kVers = 0x76657273;
constexpr unsigned long kCarb = 0x63617262;
constexpr unsigned long kPlst = 0x706C7374;
constexpr unsigned long kIcnList = 0x49434E23; // 'ICN#'

// The body goes in unescaped between the dict tags, so it must be well-formed XML made of key and
// value pairs.
std::string Plist(std::string const& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// Big-endian bytes, as classic resources hold them.
struct BigEndianBytes {
    std::string data;
    // The highest byte goes first, so 0x54455854 is stored as the characters TEXT on any host.
    // Returning *this lets a whole resource be written as one chain.
    BigEndianBytes& U32(unsigned long v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(char((v >> shift) & 0xFF));
        return *this;
    }
    // Keeps only the low 16 bits, which is how 0xFFFF comes to stand for a count of -1.
    BigEndianBytes& U16(unsigned v)
    {
        data.push_back(char((v >> 8) & 0xFF));
        data.push_back(char(v & 0xFF));
        return *this;
    }
    BigEndianBytes& Raw(std::string const& s)
    {
        data += s;
        return *this;
    }
};

struct Resource {
    unsigned long type;
    short id;
    std::string data;
};

// A file whose resource fork holds the resources, written through CMacResFile.
void WriteForkFile(TempDir const& dir, std::string const& name, std::vector<Resource> const& resources)
{
    // The data fork is written first so that the file exists when its resource fork is opened.
    dir.WriteFile(name, "program");
    CMacResFile file(CFSObject(CString((dir / name).c_str())));
    file.Open(true);
    for (Resource const& r : resources)
        file.AddResource(r.data.data(), r.data.size(), r.type, r.id, nullptr);
}

// A bundle resource: signature 'Vldr', then type entries of (type, IDs).
std::string BundleResource(std::vector<std::pair<unsigned long, std::vector<short>>> const& entries)
{
    BigEndianBytes b;
    // The format stores counts less one, so a single entry is written as 0. Neither the entries
    // nor any of their ID lists may be empty, or the count would wrap to 0xFFFF.
    b.U32(0x566C6472).U16(0).U16(unsigned(entries.size() - 1));
    short local = 0;
    for (auto const& entry : entries) {
        b.U32(entry.first).U16(unsigned(entry.second.size() - 1));
        // Each ID is preceded by a local number that runs on across the types: two icon IDs take 0
        // and 1, and the file references after them start at 2.
        for (short id : entry.second)
            b.U16(unsigned(local++)).U16(unsigned(id));
    }
    return b.data;
}

std::string VersResource(unsigned long packed)
{
    // The packed number and a 16-bit zero come first, then two Pascal strings of 5 and 10
    // characters. The strings say 1.2.1 whatever number is passed, so a test expecting "1.2" shows
    // that the number is what gets read. The literals are split because a hex escape would swallow
    // the digits after it.
    return BigEndianBytes().U32(packed).U16(0).Raw("\x05" "1.2.1" "\x0A" "1.2.1 test").data;
}

struct AppInfo {
    std::vector<DocumentType> types;
    CString version;
    // Starts at 2, which counts as true, so EXPECT_FALSE fails if the call never sets it.
    unsigned char isClassic = 2;
};

AppInfo InfoOf(std::string const& path)
{
    AppInfo info;
    // A marker that no fixture uses as its version, so a test can tell "nothing written" from an
    // empty version.
    info.version = CString("unset");
    FSRef ref = RefOf(path);
    UMacFiles::GetApplicationInfo(ref, info.types, info.version, info.isClassic);
    return info;
}

} // namespace

TEST(VersionTexts, PackedVersionsAsText)
{
    // 0x01218000 reads as 1, then the digits 2 and 1 from the second byte. The third byte gives
    // the stage letter and the last the number behind it: 0x02006005 is 2.0b5. The first byte
    // holds decimal digits, so 0x10 is 10, but the last is a plain number, so 0x12 is 18.
    struct {
        unsigned long packed;
        char const* text;
    } const cases[] = {
        {0x01208000, "1.2"},   {0x01218000, "1.2.1"}, {0x02006005, "2.0b5"}, {0x10002003, "10.0d3"},
        {0x01006000, "1.0"},   {0x01006012, "1.0b18"}, {0x01210000, "1.2.1"}, {0x02004001, "2.0a1"},
        {0x02007001, "2.0b1"}, {0x99998001, "99.9.9"}, {0x0000FFFF, "0.0b255"},
    };
    // The suffix goes away for stage 0x80, even with a number behind it (0x99998001), and for a
    // number of 0 (0x01006000). A third digit of 0 is dropped, so 0x01208000 gives "1.2".
    for (auto const& c : cases)
        EXPECT_EQ(Bytes(UMacFiles::VersionToString(c.packed)), c.text) << std::hex << c.packed;
}

TEST(VersionTexts, CompareVersionsAsUnsignedNumbers)
{
    // True means the first version is strictly older; equal versions give false.
    EXPECT_TRUE(UMacFiles::CompareVersions(0x01208000, 0x01218000));
    EXPECT_FALSE(UMacFiles::CompareVersions(0x01218000, 0x01208000));
    EXPECT_FALSE(UMacFiles::CompareVersions(0x01208000, 0x01208000));
    // As a signed 32-bit number 0x90000000 would be negative and would sort before every ordinary
    // version.
    EXPECT_TRUE(UMacFiles::CompareVersions(0x01208000, 0x90000000)) << "unsigned, not signed";
}

TEST(DocumentTypeTest, StreamFormByteForByte)
{
    DocumentType type;
    EXPECT_EQ(type.mRole, 1u);
    type.mName = CString("Doc");
    type.mRole = DocumentType::kRoleEditor;
    type.mFileTypes = {kText};
    type.mExtensions = {CString("txt")};
    std::vector<unsigned char> buffer(64);
    CDataStream out(buffer.data(), long(buffer.size()));
    type.Write(out);
    // A string is stored as a 16-bit length, a four-byte tag and its bytes. The role and the two
    // list counts take 32 bits each, and file types are bare four-byte codes. The sum is 9 + 4 + 8
    // + 4 + 9 = 34 bytes.
    std::string const expected = BigEndianBytes()
                                     .U16(3)
                                     .Raw("8FTUDoc")
                                     .U32(4)
                                     .U32(1)
                                     .Raw("TEXT")
                                     .U32(1)
                                     .U16(3)
                                     .Raw("8FTUtxt")
                                     .data;
    // Has to hold before the next line, which compares that many bytes of the buffer.
    ASSERT_EQ(out.GetMarker(), long(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), expected.size()), expected);

    // Reading appends to the lists already held.
    DocumentType back;
    back.mFileTypes = {kPict};
    // The stream ends at the marker, not at the buffer's 64 bytes, so reading too far would fail
    // instead of yielding zeros.
    CDataStream in(buffer.data(), out.GetMarker());
    back.Read(in);
    EXPECT_EQ(Bytes(back.mName), "Doc");
    // The role is replaced, unlike the lists, which grow.
    EXPECT_EQ(back.mRole, 4u);
    EXPECT_EQ(back.mFileTypes, (std::vector<unsigned long>{kPict, kText}));
    ASSERT_EQ(back.mExtensions.size(), 1u);
    EXPECT_EQ(Bytes(back.mExtensions[0]), "txt");

    // A count that points past the end fails with the stream's end-of-file error.
    std::string hostile = BigEndianBytes().U16(0).Raw("8FTU").U32(1).U32(0x7FFFFFFF).Raw("TEXT").data;
    CDataStream bad(hostile.data(), long(hostile.size()));
    DocumentType victim;
    EXPECT_EQ(CodeOf([&] { victim.Read(bad); }), -39);
    // The one type that was present stays in the list, so a Read that throws leaves its object
    // partly filled.
    EXPECT_EQ(victim.mFileTypes, (std::vector<unsigned long>{kText}));
}

TEST(GetApplicationInfoTest, BundleDeclaringDocumentTypes)
{
    TempDir dir;
    // Of the five array elements three come back. "Nothing" is dropped because it has neither file
    // types nor extensions, and the plain string because it is no dictionary. The last dictionary
    // is kept for its one usable file type, although its name and its second type are numbers.
    dir.WriteFile("Editor.app/Contents/Info.plist",
                  Plist("<key>CFBundleShortVersionString</key><string>3.1</string>"
                        "<key>CFBundleVersion</key><string>2.0b5</string>"
                        "<key>CFBundleDocumentTypes</key><array>"
                        "<dict><key>CFBundleTypeName</key><string>Text Document</string>"
                        "<key>CFBundleTypeRole</key><string>Editor</string>"
                        "<key>CFBundleTypeOSTypes</key><array><string>TEXT</string><string>ttro</string></array>"
                        "<key>CFBundleTypeExtensions</key><array><string>txt</string><string>text</string></array></dict>"
                        "<dict><key>CFBundleTypeName</key><array><string>Picture</string><string>Other</string></array>"
                        "<key>CFBundleTypeRole</key><string>Viewer</string>"
                        "<key>CFBundleTypeExtensions</key><array><string>png</string></array></dict>"
                        "<dict><key>CFBundleTypeName</key><string>Nothing</string>"
                        "<key>CFBundleTypeRole</key><string>viewer</string></dict>"
                        "<string>not a dictionary</string>"
                        "<dict><key>CFBundleTypeName</key><integer>7</integer>"
                        "<key>CFBundleTypeRole</key><string>Shell</string>"
                        "<key>CFBundleTypeOSTypes</key><array><string>PDF </string><integer>1</integer></array></dict>"
                        "</array>"));
    AppInfo const info = InfoOf(dir / "Editor.app");
    EXPECT_FALSE(info.isClassic);
    // The short version string wins over CFBundleVersion when both are present.
    EXPECT_EQ(Bytes(info.version), "3.1");
    ASSERT_EQ(info.types.size(), 3u);
    EXPECT_EQ(Bytes(info.types[0].mName), "Text Document");
    EXPECT_EQ(info.types[0].mRole, 4u);
    EXPECT_EQ(info.types[0].mFileTypes, (std::vector<unsigned long>{kText, kTtro}));
    ASSERT_EQ(info.types[0].mExtensions.size(), 2u);
    EXPECT_EQ(Bytes(info.types[0].mExtensions[1]), "text");
    // Where the name is an array, its first string is taken.
    EXPECT_EQ(Bytes(info.types[1].mName), "Picture");
    EXPECT_EQ(info.types[1].mRole, 2u);
    EXPECT_TRUE(info.types[1].mFileTypes.empty());
    EXPECT_EQ(info.types[2].mName.GetLength(), 0);
    // "Shell" is neither Editor (4) nor Viewer (2), so the role is 1, the value a new DocumentType
    // starts with.
    EXPECT_EQ(info.types[2].mRole, 1u);
    EXPECT_EQ(info.types[2].mFileTypes, (std::vector<unsigned long>{kPdf}));
}

TEST(GetApplicationInfoTest, BundleWithOnlyAVersionNumber)
{
    TempDir dir;
    dir.WriteFile("Tool.app/Contents/Info.plist", Plist("<key>CFBundleVersion</key><string>2.0b5</string>"));
    AppInfo const info = InfoOf(dir / "Tool.app");
    EXPECT_FALSE(info.isClassic);
    // With no short version string, CFBundleVersion is used exactly as written.
    EXPECT_EQ(Bytes(info.version), "2.0b5");
    EXPECT_TRUE(info.types.empty());

    dir.WriteFile("Bare.app/Contents/Info.plist", Plist("<key>CFBundleName</key><string>Bare</string>"));
    AppInfo const bare = InfoOf(dir / "Bare.app");
    EXPECT_EQ(Bytes(bare.version), "unset") << "no version found, none set";
}

TEST(GetApplicationInfoTest, BundleWhoseExecutableHasAResourceFork)
{
    TempDir dir;
    dir.WriteFile("Old.app/Contents/Info.plist",
                  Plist("<key>CFBundleExecutable</key><string>Old</string>"
                        "<key>CFBundleShortVersionString</key><string>9.9</string>"));
    dir.MakeDir("Old.app/Contents/MacOS");
    // The property list declares no document types, so they come from the resource fork of the
    // file that CFBundleExecutable names. That file has to sit in Contents/MacOS under that same
    // name.
    WriteForkFile(dir, "Old.app/Contents/MacOS/Old",
                  {{kBNDL, 128, BundleResource({{kFREF, {128}}})}, {kFREF, 128, BigEndianBytes().U32(kPict).U16(0).data}});
    AppInfo const info = InfoOf(dir / "Old.app");
    ASSERT_EQ(info.types.size(), 1u);
    EXPECT_EQ(info.types[0].mFileTypes, (std::vector<unsigned long>{kPict}));
    // The fork has no version resource, and the version from the property list stands.
    EXPECT_EQ(Bytes(info.version), "9.9");
}

TEST(GetApplicationInfoTest, ResourceForkWithEveryKindOfResource)
{
    TempDir dir;
    // The property list here gives a version but no document types, so reading goes on to the
    // bundle resource. Its icon entry comes first and must be stepped over to reach the file
    // references.
    WriteForkFile(dir, "Classic App",
                  {{kPlst, 0, Plist("<key>CFBundleShortVersionString</key><string>0.1</string>")},
                   {kCarb, 0, ""},
                   {kBNDL, 128, BundleResource({{kIcnList, {128, 129}}, {kFREF, {128, 129, 130}}})},
                   {kFREF, 128, BigEndianBytes().U32(kText).U16(0).Raw("\x00").data},
                   {kFREF, 129, BigEndianBytes().U32(kPict).U16(1).Raw("\x00").data},
                   {kVers, 1, VersResource(0x01218000)}});
    AppInfo const info = InfoOf(dir / "Classic App");
    EXPECT_FALSE(info.isClassic);
    // All file references are gathered in a single DocumentType, which has no name and the default
    // role.
    ASSERT_EQ(info.types.size(), 1u);
    EXPECT_EQ(info.types[0].mName.GetLength(), 0);
    EXPECT_EQ(info.types[0].mRole, 1u);
    // 'FREF' 130 does not exist: passed over.
    EXPECT_EQ(info.types[0].mFileTypes, (std::vector<unsigned long>{kText, kPict}));
    EXPECT_EQ(Bytes(info.version), "1.2.1") << "'vers' is read after the 'plst' version";
}

TEST(GetApplicationInfoTest, PlistResourceWithDocumentTypes)
{
    TempDir dir;
    // Both sources offer a type, TEXT in the property list and PICT through the bundle resource,
    // so the result shows which one was used.
    WriteForkFile(dir, "Carbon App",
                  {{kPlst, 0,
                    Plist("<key>CFBundleDocumentTypes</key><array><dict><key>CFBundleTypeOSTypes</key>"
                          "<array><string>TEXT</string></array></dict></array>")},
                   {kBNDL, 128, BundleResource({{kFREF, {128}}})},
                   {kFREF, 128, BigEndianBytes().U32(kPict).data},
                   {kVers, 1, VersResource(0x02006005)}});
    AppInfo const info = InfoOf(dir / "Carbon App");
    EXPECT_FALSE(info.isClassic) << "a property list marks it as not classic, 'carb' or not";
    ASSERT_EQ(info.types.size(), 1u);
    EXPECT_EQ(info.types[0].mFileTypes, (std::vector<unsigned long>{kText}));
    EXPECT_EQ(Bytes(info.version), "unset") << "with types from the property list, 'BNDL' and 'vers' are not read";
}

TEST(GetApplicationInfoTest, ClassicApplicationsAndFilesWithoutForks)
{
    TempDir dir;
    // With neither a property list nor a 'carb' resource the file counts as classic. The file
    // reference holds just its four-byte type, and that is enough for it to be read.
    WriteForkFile(dir, "Classic", {{kBNDL, 128, BundleResource({{kFREF, {128}}})}, {kFREF, 128, BigEndianBytes().U32(kText).data}});
    AppInfo const classic = InfoOf(dir / "Classic");
    EXPECT_TRUE(classic.isClassic);
    ASSERT_EQ(classic.types.size(), 1u);
    EXPECT_EQ(Bytes(classic.version), "unset");

    dir.WriteFile("plain", "no fork");
    AppInfo const plain = InfoOf(dir / "plain");
    // A file without a resource fork is no error: it is reported as classic, with no types and the
    // version untouched.
    EXPECT_TRUE(plain.isClassic);
    EXPECT_TRUE(plain.types.empty());
    EXPECT_EQ(Bytes(plain.version), "unset");

    // The version resource without a bundle resource is not read.
    WriteForkFile(dir, "VersOnly", {{kVers, 1, VersResource(0x01208000)}, {kCarb, 0, ""}});
    AppInfo const versOnly = InfoOf(dir / "VersOnly");
    // An empty 'carb' resource is enough to clear the flag; its presence counts, not its content.
    EXPECT_FALSE(versOnly.isClassic);
    EXPECT_EQ(Bytes(versOnly.version), "unset");
}

TEST(GetApplicationInfoTest, HostileResourcesGiveShorterResults)
{
    TempDir dir;
    // Each row damages one or more resources and gives what must still come out. Counts are stored
    // less one, so 0x7FFF claims 32768 entries; the one that exists is kept, and running off the
    // end also stops the version from being read. 0xFFFF means no entries at all, a normal end, so
    // there the version 1.2 is still found.
    struct {
        char const* what;
        std::vector<Resource> resources;
        // Counts the file types in the first DocumentType, and is 0 as well when no DocumentType
        // comes back.
        size_t fileTypes;
        char const* version;
    } const cases[] = {
        {"type count past the end",
         {{kBNDL, 128, BigEndianBytes().U32(0x566C6472).U16(0).U16(0x7FFF).U32(kFREF).U16(0).U16(0).U16(128).data},
          {kFREF, 128, BigEndianBytes().U32(kText).data},
          {kVers, 1, VersResource(0x01208000)}},
         1, "unset"},
        {"ID count past the end",
         {{kBNDL, 128, BigEndianBytes().U32(0x566C6472).U16(0).U16(0).U32(kFREF).U16(0x7FFF).U16(0).U16(128).data},
          {kFREF, 128, BigEndianBytes().U32(kText).data}},
         1, "unset"},
        {"negative counts",
         {{kBNDL, 128, BigEndianBytes().U32(0x566C6472).U16(0).U16(0xFFFF).U32(kFREF).U16(0xFFFF).data},
          {kVers, 1, VersResource(0x01208000)}},
         0, "1.2"},
        {"truncated bundle resource", {{kBNDL, 128, "Vld"}, {kVers, 1, VersResource(0x01208000)}}, 0, "unset"},
        {"empty bundle resource", {{kBNDL, 128, ""}}, 0, "unset"},
        {"truncated FREF and vers",
         {{kBNDL, 128, BundleResource({{kFREF, {128, 129}}})},
          {kFREF, 128, "TE"},
          {kFREF, 129, BigEndianBytes().U32(kPict).data},
          {kVers, 1, "\x01\x20\x80"}},
         1, "unset"},
        {"plst that is no property list",
         {{kPlst, 0, "<plist><dict><key>oops"}, {kBNDL, 128, BundleResource({{kFREF, {128}}})},
          {kFREF, 128, BigEndianBytes().U32(kText).data}},
         1, "unset"},
        {"plst that is binary noise", {{kPlst, 0, std::string("bplist00\xFF\xFF\xFF\xFF", 12)}}, 0, "unset"},
        {"plst that is an array", {{kPlst, 0, "<plist version=\"1.0\"><array/></plist>"}}, 0, "unset"},
    };
    int n = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row gets a file of its own, so resources from one row cannot turn up in the next.
        std::string const name = "app" + std::to_string(n++);
        WriteForkFile(dir, name, c.resources);
        AppInfo const info = InfoOf(dir / name);
        // A row may yield no DocumentType at all, so the list is checked before its first element
        // is used.
        size_t const found = info.types.empty() ? 0 : info.types[0].mFileTypes.size();
        EXPECT_EQ(found, c.fileTypes);
        EXPECT_EQ(Bytes(info.version), c.version);
    }
}

TEST(GetApplicationInfoTest, MissingApplication)
{
    TempDir dir;
    // A zeroed reference points to no file. The test asks only that some error is thrown, not
    // which.
    FSRef ref = {};
    std::vector<DocumentType> types;
    CString version;
    unsigned char isClassic = 0;
    EXPECT_NE(CodeOf([&] { UMacFiles::GetApplicationInfo(ref, types, version, isClassic); }), 0);
}

TEST(StBundleResourceMapTest, OpensAndClosesTheBundlesMap)
{
    TempDir dir;
    dir.WriteFile("Res.bundle/Contents/Info.plist",
                  Plist("<key>CFBundleIdentifier</key><string>com.example.resmap</string>"
                        "<key>CFBundleExecutable</key><string>Res</string>"));
    std::string const rsrc = dir / "Res.bundle/Contents/Resources/Res.rsrc";
    dir.WriteFile("Res.bundle/Contents/Resources/Res.rsrc", "");
    {
        FSRef ref = RefOf(rsrc);
        ResFileRefNum refNum = -1;
        // A fork name of length 0 selects the data fork, so the resources go into the plain
        // contents of the .rsrc file.
        ASSERT_EQ(FSOpenResourceFile(&ref, 0, nullptr, fsRdWrPerm, &refNum), noErr);
        Handle h = nullptr;
        ASSERT_EQ(PtrToHand("hi", &h, 2), noErr);
        // AddResource hands the handle over to the open resource file. CloseResFile then writes
        // the data out and releases the handle, so disposing of it here as well would free it
        // twice.
        AddResource(h, ResType(kText), 128, nullptr);
        CloseResFile(refNum);
    }
    dir.WriteFile("Plain.bundle/Contents/Info.plist",
                  Plist("<key>CFBundleIdentifier</key><string>com.example.nomap</string>"));
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<UInt8 const*>((dir / "Res.bundle").c_str()), CFIndex((dir / "Res.bundle").size()), true);
    // The maps below are requested by identifier alone, and Core Foundation finds a bundle that
    // way once it has been created in this process. Both bundle objects are therefore kept until
    // the end of the test.
    CFBundleRef bundle = CFBundleCreate(nullptr, url);
    CFURLRef plainURL = CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<UInt8 const*>((dir / "Plain.bundle").c_str()), CFIndex((dir / "Plain.bundle").size()),
        true);
    CFBundleRef plain = CFBundleCreate(nullptr, plainURL);
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(plain, nullptr);

    // Declared outside the scope so that the number can still be tried after the map is gone.
    short opened = -1;
    {
        StBundleResourceMap map(CString("com.example.resmap").GetCFString());
        opened = map.GetRefNum();
        ASSERT_NE(opened, -1);
        // Get1Resource searches only the current resource file, so a hit shows that the map opened
        // its file and made it current. The handle belongs to that file, which is why its bytes
        // are compared before the scope ends.
        Handle h = Get1Resource(ResType(kText), 128);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(std::string(*h, 2), "hi");
    }
    // Selecting a file that is no longer open sets the resource error, which is how the closing is
    // observed.
    UseResFile(opened);
    EXPECT_EQ(ResError(), resFNotFound) << "closed with the scope";

    // A bundle that exists but has no resource file gives the resource code -192, while an unknown
    // identifier gives the parameter code -50.
    EXPECT_EQ(CodeOf([] { StBundleResourceMap map(CString("com.example.nomap").GetCFString()); }), -192);
    EXPECT_EQ(CodeOf([] { StBundleResourceMap map(CString("com.example.nobody").GetCFString()); }), -50);
    // The deliverable's own bundle: the test program has none with the product identifier.
    EXPECT_EQ(CodeOf([] { StBundleResourceMap map; }), -50);
    // Each of the four objects came from a Create function, so the test owns one reference to each
    // and has to release it.
    CFRelease(bundle);
    CFRelease(plain);
    CFRelease(url);
    CFRelease(plainURL);
}
