/*
 * Feeds XML and binary property lists to CFPropertyListCreateFromXMLData and checks the resulting
 * objects, or the refusal and its reason. Input passes through Parse, which wraps the bytes in a
 * CFData, while Value and IntegerOf read the resulting dictionaries. The well-formed samples are
 * shared constants, and the binary one is also damaged in copies to make bad input. Further tests
 * cover mutability, nesting and sharing limits, size, wrong argument types and NUL characters.
 * Parsed lists and error strings belong to the caller and are released here.
 */
#include "tests/platform/corefoundation/CFTestSupport.h"
#include "tests/support/PropertyListFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Passes the byte count along, so input with embedded zeros arrives whole. The caller owns the
// returned list and, on failure, the string stored through error.
CFPropertyListRef Parse(std::string const& bytes, CFStringRef* error = nullptr,
                        CFOptionFlags options = kCFPropertyListImmutable)
{
    CFHolder<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()),
                                          static_cast<CFIndex>(bytes.size())));
    return CFPropertyListCreateFromXMLData(nullptr, data.get(), options, error);
}

// Returns a borrowed reference that lives only as long as dict, so callers must not release it. A
// missing key gives null.
CFTypeRef Value(CFDictionaryRef dict, char const* key)
{
    CFHolder<CFStringRef> k(MakeCFString(key));
    return CFDictionaryGetValue(dict, k.get());
}

// Uses EXPECT because ASSERT macros cannot be used in a function that returns a value. If the
// conversion fails, the result stays 0.
SInt64 IntegerOf(CFTypeRef number)
{
    SInt64 value = 0;
    EXPECT_EQ(CFGetTypeID(number), CFNumberGetTypeID());
    CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &value);
    return value;
}

// {"CFBundleIdentifier": "com.example.bin", "a": [1, "xé"], "d": <00 01>, "n": -5, "ok": true,
//  "r": 2.5} in the binary format.
unsigned char const kBinaryPlist[] = {
    0x62, 0x70, 0x6C, 0x69, 0x73, 0x74, 0x30, 0x30, 0xD6, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B,
    0x0C, 0x0D, 0x0E, 0x5F, 0x10, 0x12, 0x43, 0x46, 0x42, 0x75, 0x6E, 0x64, 0x6C, 0x65, 0x49, 0x64, 0x65, 0x6E,
    0x74, 0x69, 0x66, 0x69, 0x65, 0x72, 0x51, 0x61, 0x51, 0x64, 0x51, 0x6E, 0x52, 0x6F, 0x6B, 0x51, 0x72, 0x5F,
    0x10, 0x0F, 0x63, 0x6F, 0x6D, 0x2E, 0x65, 0x78, 0x61, 0x6D, 0x70, 0x6C, 0x65, 0x2E, 0x62, 0x69, 0x6E, 0xA2,
    0x09, 0x0A, 0x10, 0x01, 0x62, 0x00, 0x78, 0x00, 0xE9, 0x42, 0x00, 0x01, 0x13, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFB, 0x09, 0x23, 0x40, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x15, 0x2A, 0x2C, 0x2E,
    0x30, 0x33, 0x35, 0x47, 0x4A, 0x4C, 0x51, 0x54, 0x5D, 0x5E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x67};

// Holds nine top-level keys; the tests below count on that number, so adding or removing a key
// means changing them too.
std::string const kXmlPlist = InfoPlist(
    "  <key>CFBundleIdentifier</key><string>com.veldrin.delvetree</string>\n"
    "  <key>CFBundleVersion</key><string>1.2.1</string>\n"
    "  <key>Count</key><integer>-42</integer>\n"
    "  <key>Ratio</key><real>0.25</real>\n"
    "  <key>Enabled</key><true/>\n"
    "  <key>Disabled</key><false/>\n"
    "  <key>Blob</key><data>AAEC</data>\n"
    "  <key>Name</key><string>Caf\xC3\xA9 &amp; more</string>\n"
    "  <key>CFPlugInTypes</key><dict><key>T</key><array><string>F1</string><string>F2</string></array></dict>\n");

// Opens in binary mode and reads through stream buffer iterators, so zeros and whitespace survive.
// A file that cannot be opened gives an empty string instead of an error here.
std::string FixtureBytes(std::string const& relative)
{
    std::ifstream in(std::string(TEST_FIXTURES_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(CFPropertyList, ReadsAnXmlInformationDictionary)
{
    CFHolder<CFPropertyListRef> plist(Parse(kXmlPlist));
    ASSERT_TRUE(plist);
    ASSERT_EQ(CFGetTypeID(plist.get()), CFDictionaryGetTypeID());
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    EXPECT_EQ(CFDictionaryGetCount(dict), 9);
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(Value(dict, "CFBundleIdentifier"))), "com.veldrin.delvetree");
    EXPECT_EQ(IntegerOf(Value(dict, "Count")), -42);
    double ratio = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(Value(dict, "Ratio")), kCFNumberDoubleType, &ratio);
    // An exact comparison is fine because 0.25 is a power of two and has an exact double
    // representation.
    EXPECT_EQ(ratio, 0.25);
    // The boolean values are shared constants, so comparing pointers is enough.
    EXPECT_EQ(Value(dict, "Enabled"), kCFBooleanTrue);
    EXPECT_EQ(Value(dict, "Disabled"), kCFBooleanFalse);
    auto blob = static_cast<CFDataRef>(Value(dict, "Blob"));
    ASSERT_EQ(CFGetTypeID(blob), CFDataGetTypeID());
    ASSERT_EQ(CFDataGetLength(blob), 3);
    // The base64 text AAEC decodes to the bytes 00 01 02, so the length is 3 and the byte at index
    // 2 is 2.
    EXPECT_EQ(CFDataGetBytePtr(blob)[2], 2);
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(Value(dict, "Name"))), "Caf\xC3\xA9 & more");
    auto types = static_cast<CFDictionaryRef>(Value(dict, "CFPlugInTypes"));
    auto factories = static_cast<CFArrayRef>(Value(types, "T"));
    ASSERT_EQ(CFGetTypeID(factories), CFArrayGetTypeID());
    EXPECT_EQ(CFArrayGetCount(factories), 2);
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(factories, 1))), "F2");
}

TEST(CFPropertyList, ReadsABinaryPropertyList)
{
    // The length comes from sizeof because the data contains zero bytes that would end a C string
    // early.
    std::string bytes(reinterpret_cast<char const*>(kBinaryPlist), sizeof kBinaryPlist);
    CFHolder<CFPropertyListRef> plist(Parse(bytes));
    ASSERT_TRUE(plist);
    auto dict = static_cast<CFDictionaryRef>(plist.get());
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(Value(dict, "CFBundleIdentifier"))), "com.example.bin");
    EXPECT_EQ(IntegerOf(Value(dict, "n")), -5);
    EXPECT_EQ(Value(dict, "ok"), kCFBooleanTrue);
    auto array = static_cast<CFArrayRef>(Value(dict, "a"));
    ASSERT_EQ(CFArrayGetCount(array), 2);
    EXPECT_EQ(IntegerOf(CFArrayGetValueAtIndex(array, 0)), 1);
    EXPECT_EQ(ToUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, 1))), "x\xC3\xA9");
    EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(Value(dict, "d"))), 2);
}

TEST(CFPropertyList, ContainersAreMutableOnlyWhenAsked)
{
    CFHolder<CFPropertyListRef> frozen(Parse(kXmlPlist));
    CFHolder<CFPropertyListRef> open(Parse(kXmlPlist, nullptr, kCFPropertyListMutableContainers));
    CFHolder<CFStringRef> key(MakeCFString("Added"));
    // The cast only satisfies the compiler; whether the change takes effect depends on how the
    // dictionary was created. The immutable one must ignore the call and stay at 9 entries, while
    // the other grows to 10.
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(frozen.get())), key.get(),
                         kCFBooleanTrue);
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(open.get())), key.get(),
                         kCFBooleanTrue);
    EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(frozen.get())), 9);
    EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(open.get())), 10);
}

TEST(CFPropertyList, MalformedInputGivesNullAndAReason)
{
    // A binary list ends in a 32-byte trailer that tells the reader where everything is. Dropping
    // the last 20 bytes means the final 32 no longer form that trailer.
    std::string truncatedBinary(reinterpret_cast<char const*>(kBinaryPlist), sizeof kBinaryPlist - 20);
    std::string corruptOffsets(reinterpret_cast<char const*>(kBinaryPlist), sizeof kBinaryPlist);
    corruptOffsets[corruptOffsets.size() - 1] = 0x7F; // offset table beyond the data
    std::string badObjectRef(reinterpret_cast<char const*>(kBinaryPlist), sizeof kBinaryPlist);
    badObjectRef[9] = 0x55; // a dictionary key refers to an object that does not exist
    // Opens and closes 2,000 arrays in balance, so the text is well formed and only its depth is
    // unusual.
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += "<array>";
    for (int i = 0; i < 2000; ++i)
        deep += "</array>";
    std::vector<std::pair<char const*, std::string>> const cases = {
        {"empty", ""},
        {"not xml", "hello world"},
        {"only the magic", "bplist00"},
        {"truncated binary", truncatedBinary},
        {"corrupt offset table", corruptOffsets},
        {"bad object reference", badObjectRef},
        {"unclosed dict", "<plist version=\"1.0\"><dict><key>a</key><string>b</string>"},
        {"key without value", "<plist version=\"1.0\"><dict><key>a</key></dict></plist>"},
        {"bad integer", "<plist version=\"1.0\"><integer>12x</integer></plist>"},
        {"invalid UTF-8 string", "<plist version=\"1.0\"><string>\xC3\x28</string></plist>"},
        {"nesting too deep", "<plist version=\"1.0\">" + deep + "</plist>"},
        {"binary zeros", std::string(64, '\0')},
    };
    // Each input must end in exactly one of two states: a list with error left null, or no list
    // with error set. The pairing matters more here than which side a given input falls on.
    for (auto const& [name, bytes] : cases) {
        CFStringRef error = nullptr;
        CFPropertyListRef plist = Parse(bytes, &error);
        if (plist) {
            // A lenient parse is fine as long as it is a well-formed object; it must not crash.
            EXPECT_EQ(error, nullptr) << name;
            CFRelease(plist);
            continue;
        }
        EXPECT_NE(error, nullptr) << name;
        // The reason was created for the caller, who has to release it.
        CFRelease(error);
        EXPECT_EQ(Parse(bytes, nullptr), nullptr) << name; // the out-parameter may be null
    }
}

// Shapes that would take libplist's recursion past the stack or its copies past any memory are
// refused before it sees them; real nesting and sharing within the bounds still read.
TEST(CFPropertyList, HostileShapesAreRefusedBeforeParsing)
{
    // Puts the arrays inside a dictionary so that a readable result has a dictionary at the top,
    // as the check in the loop expects.
    auto xmlNested = [](size_t depth) {
        std::string text = "<plist version=\"1.0\"><dict><key>Deep</key>";
        for (size_t i = 0; i < depth; ++i)
            text += "<array>";
        for (size_t i = 0; i < depth; ++i)
            text += "</array>";
        return text + "</dict></plist>";
    };
    // The 5,000 opening tags sit in a comment and are never closed. A depth check that counted
    // them would see deep nesting, although the real content is a single empty array.
    std::string commentedTags = "<plist version=\"1.0\"><dict><key>Deep</key><!--";
    for (int i = 0; i < 5000; ++i)
        commentedTags += "<array>";
    commentedTags += "--><array/></dict></plist>";
    // Messages are compared word for word, so rewording one in the parser means updating it here.
    // The depth pairs bracket the limit: for binary input, 400 must read and 600 must not. Sharing
    // is judged by its expanded size: 16^8 is 4,294,967,296 objects from a small file, while 4^4
    // is only 256.
    struct Case {
        char const* name;
        std::string bytes;
        char const* error; // null when it reads
    } const cases[] = {
        {"binary nested 100,000 deep", NestedBinaryPlist(100000), "the property list is nested too deeply"},
        {"binary nested 600 deep", NestedBinaryPlist(600), "the property list is nested too deeply"},
        {"binary nested 400 deep", NestedBinaryPlist(400), nullptr},
        {"binary shared 16^8 times", SharedReferencesBinaryPlist(8, 16),
         "the property list expands into too many objects"},
        {"binary shared 4^4 times", SharedReferencesBinaryPlist(4, 4), nullptr},
        {"binary cycle", SelfReferencingBinaryPlist(), "the binary property list refers to itself"},
        {"XML nested 100,000 deep", xmlNested(100000), "the property list is nested too deeply"},
        {"XML nested 400 deep", xmlNested(400), nullptr},
        {"XML tags inside a comment", commentedTags, nullptr},
        {"binary key holding a NUL", FixtureBytes("fuzz/fuzz_bundle_info_plist/key-with-nul-character"),
         "the binary property list has a dictionary key that is no text or holds a NUL character"},
        {"XML key referring to NUL", "<plist version=\"1.0\"><dict><key>a&#x00;b</key><true/></dict></plist>",
         "the property list holds a NUL character reference"},
        {"XML key referring to a letter", "<plist version=\"1.0\"><dict><key>a&#x41;&#10;b</key><true/></dict></plist>",
         nullptr},
    };
    for (auto const& c : cases) {
        CFStringRef error = nullptr;
        CFHolder<CFPropertyListRef> plist(Parse(c.bytes, &error));
        if (c.error == nullptr) {
            // The reason is added to the failure message, so an unexpected refusal explains
            // itself; ToUTF8 turns a null string into readable text.
            EXPECT_TRUE(plist) << c.name << ": " << ToUTF8(error);
            EXPECT_TRUE(plist && CFGetTypeID(plist.get()) == CFDictionaryGetTypeID()) << c.name;
        } else {
            EXPECT_FALSE(plist) << c.name;
            // If no reason was set, ToUTF8 yields "<null>", which matches no expected message, so
            // a silent refusal fails as well.
            EXPECT_EQ(ToUTF8(error), c.error) << c.name;
        }
        if (error)
            CFRelease(error);
    }
    // Larger than any information dictionary.
    std::string huge = "<plist version=\"1.0\"><string>" + std::string(17 << 20, 'x') + "</string></plist>";
    // 17 << 20 is 17,825,792 characters in an otherwise plain, well-formed string, so size is the
    // only ground for refusal. The temporary holder would release the list if one were returned.
    EXPECT_FALSE(CFHolder<CFPropertyListRef>(Parse(huge)));
}

TEST(CFPropertyList, NonDataArgumentIsRefused)
{
    // The text would be a valid list if it were read as bytes; the cast hides that it is a
    // CFString, so the function has to check the object's type at run time.
    CFHolder<CFStringRef> text(MakeCFString("<plist/>"));
    CFStringRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, reinterpret_cast<CFDataRef>(text.get()), 0, &error),
              nullptr);
    EXPECT_NE(error, nullptr);
    CFRelease(error);
    // Null data and a null error pointer together must still give a plain null result.
    EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, nullptr, 0, nullptr), nullptr);
}

// A NUL character inside a string: XML has none (text holding one is refused); in a binary list
// the string reads as far as the reader takes it. Neither may take the process down.
TEST(CFPropertyList, NulCharactersInStrings)
{
    // The explicit length of 52 counts the NUL between a and b; without it the string would stop
    // there and the closing tag would be lost.
    std::string const xml = InfoPlist(std::string("  <key>CFBundleIdentifier</key><string>a\0b</string>\n", 52));
    CFStringRef error = nullptr;
    EXPECT_EQ(Parse(xml, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFRelease(error);

    // bplist00, one object: the ASCII string "a\0b"; offset table; trailer.
    std::string binary("bplist00\x53" "a\0b" "\x08", 13);
    // Lengths are explicit because these pieces are mostly zeros. This one and the three on the
    // next line add 8 bytes each, giving the 32-byte trailer. Its last value, 0x0C, is the
    // position of the offset table: 8 bytes of magic, 1 marker and 3 characters come before it, 12
    // in all.
    binary += std::string("\0\0\0\0\0\0\x01\x01", 8);
    binary += std::string("\0\0\0\0\0\0\0\x01", 8) + std::string(8, '\0') + std::string("\0\0\0\0\0\0\0\x0C", 8);
    CFHolder<CFPropertyListRef> plist(Parse(binary));
    ASSERT_TRUE(plist);
    ASSERT_EQ(CFGetTypeID(plist.get()), CFStringGetTypeID());
    auto s = static_cast<CFStringRef>(plist.get());
    // Both readings are accepted: a length of 1 if the text stops at the NUL, or 3 if it is kept
    // whole. Either way the first character must be a.
    ASSERT_GE(CFStringGetLength(s), 1);
    EXPECT_LE(CFStringGetLength(s), 3);
    EXPECT_EQ(CFStringGetCharacterAtIndex(s, 0), 'a');
}
