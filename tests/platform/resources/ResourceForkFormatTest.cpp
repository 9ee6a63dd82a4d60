// The reader of the resource-fork format against hand-made and corrupted forks: every malformed
// map is an error code, never a crash or a read outside the file.
#include "tests/platform/resources/ResourceTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two types, a named and an unnamed resource; offsets of the interesting fields follow from it.
std::vector<uint8_t> ValidFork()
{
    // The data entries take 4 length bytes plus their content, 13 + 10 + 7 = 30, so the map starts
    // at 256 + 30 = 286. The map is 28 + 18 + 36 + 8 = 90 bytes, which makes 376 in all. The
    // mutations below depend on this layout, so adding or reordering resources here can change
    // what they hit.
    return EncodeFork({
        {Code("TEXT"), 128, true, "first", 0, std::string("\0\0\0\x01hello", 9)},
        {Code("TEXT"), 129, false, "", 0, "world!"},
        {Code("STR "), -4, true, "s", 0, "xyz"},
    });
}

size_t MapStart(std::vector<uint8_t> const& b)
{
    return Get32(b, 4);
}
size_t TypeList(std::vector<uint8_t> const& b)
{
    // The offset at map byte 24 counts from the start of the map: 286 + 28 = 314 for the valid
    // fork.
    return MapStart(b) + Get16(b, MapStart(b) + 24);
}
// The first type entry; the second follows 8 bytes later.
size_t TypeEntry(std::vector<uint8_t> const& b, size_t index)
{
    // The 2 skips the type count in front of the entries, which puts them at 316 and 324.
    return TypeList(b) + 2 + 8 * index;
}
// A reference entry of the first type.
size_t Reference(std::vector<uint8_t> const& b, size_t index)
{
    // A type entry's reference list offset counts from the type list, not from the map: 314 + 18 =
    // 332 for the first reference, 344 for the second.
    return TypeList(b) + Get16(b, TypeEntry(b, 0) + 6) + 12 * index;
}

class ResourceForkFormat : public ::testing::Test {
protected:
    // Opens bytes as a data-fork resource file; closes it again when it opened.
    OSErr Open(std::vector<uint8_t> const& bytes)
    {
        WriteBytes(mPath, bytes);
        ResFileRefNum before = CurResFile();
        ResFileRefNum refNum = OpenDataFork(mPath, fsRdPerm);
        // Must be read before CloseResFile, which sets ResError itself.
        OSErr err = ResError();
        if (refNum != -1) {
            // Every call reuses one path, and opening a file that is still open returns the
            // existing number, so a file left open would hide the next bytes written.
            CloseResFile(refNum);
        } else {
            // A failed open must leave the current file as it was.
            EXPECT_EQ(CurResFile(), before);
        }
        return err;
    }

    TempDir mDir;
    std::string mPath = mDir / "forks.rsrc";
};

TEST_F(ResourceForkFormat, ReadsAnIndependentlyEncodedFork)
{
    WriteBytes(mPath, ValidFork());
    ResFileRefNum refNum = OpenDataFork(mPath, fsRdPerm);
    ASSERT_NE(refNum, -1) << ResError();
    EXPECT_EQ(Count1Types(), 2);
    EXPECT_EQ(Count1Resources(Code("TEXT")), 2);
    Handle h = Get1NamedResource(Code("TEXT"), PStr("first").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BytesOf(h), std::string("\0\0\0\x01hello", 9));
    h = Get1Resource(Code("STR "), -4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BytesOf(h), "xyz");
    CloseResFile(refNum);
}

TEST_F(ResourceForkFormat, EmptyForkHasNoMap)
{
    // A fork of zero bytes has its own code; one byte or more without a valid map gives
    // mapReadErr.
    EXPECT_EQ(Open({}), eofErr);
}

TEST_F(ResourceForkFormat, CorruptedMapsAreRejected)
{
    using Mutation = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        char const* what;
        Mutation mutate;
    };
    // Each case breaks one rule of the format. The huge values also test the arithmetic: 256 +
    // 0xFFFFFFFF wraps to 255 in 32 bits, so a bounds check on a wrapped sum would pass. The type
    // count is stored minus one, so 0xFFFE claims 65535 types, while 0xFFFF would mean none.
    Case const cases[] = {
        {"shorter than the header", [](auto& b) { b.resize(10); }},
        {"map cut off at the end", [](auto& b) { b.pop_back(); }},
        {"data offset past the end", [](auto& b) { Put32(b, 0, uint32_t(b.size() + 10)); }},
        {"map offset past the end", [](auto& b) { Put32(b, 4, 0xFFFFFFF0u); }},
        {"data length overflowing", [](auto& b) { Put32(b, 8, 0xFFFFFFFFu); }},
        {"map length overflowing", [](auto& b) { Put32(b, 12, 0xFFFFFFFFu); }},
        {"data offset inside the header", [](auto& b) { Put32(b, 0, 4); }},
        {"data area overlapping the map", [](auto& b) { Put32(b, 8, Get32(b, 8) + 8); }},
        {"map shorter than its header", [](auto& b) { Put32(b, 12, 20); }},
        {"type list past the map", [](auto& b) { Put16(b, MapStart(b) + 24, 0xFFF0); }},
        {"type list inside the map header", [](auto& b) { Put16(b, MapStart(b) + 24, 4); }},
        {"name list past the map", [](auto& b) { Put16(b, MapStart(b) + 26, 0xFFF0); }},
        {"type count overflowing the map", [](auto& b) { Put16(b, TypeList(b), 0xFFFE); }},
        {"reference count overflowing the map", [](auto& b) { Put16(b, TypeEntry(b, 0) + 4, 0xFFFF); }},
        {"reference list inside the type list (a loop)", [](auto& b) { Put16(b, TypeEntry(b, 0) + 6, 2); }},
        {"two types sharing one reference list",
         [](auto& b) { Put16(b, TypeEntry(b, 1) + 6, Get16(b, TypeEntry(b, 0) + 6)); }},
        {"reference list past the map", [](auto& b) { Put16(b, TypeEntry(b, 1) + 6, 0xFFF0); }},
        {"24-bit data offset beyond the data",
         [](auto& b) {
             // Bytes 5 to 7 of a reference hold the data offset and byte 4 the attributes, which
             // stay untouched. The offset becomes 0xFFFF00 against a data area of 30 bytes.
             b[Reference(b, 0) + 5] = 0xFF;
             b[Reference(b, 0) + 6] = 0xFF;
             b[Reference(b, 0) + 7] = 0x00;
         }},
        {"data entry longer than the data area", [](auto& b) { Put32(b, 256, 0x00FFFFFFu); }},
        {"overlapping data entries", // the first entry's bytes read as a one-byte entry
         [](auto& b) {
             // Offset 4 lands on the first entry's content, where 00 00 00 01 reads as length 1
             // and 'h' as the data. That entry is within bounds by itself, so only a comparison
             // between entries can reject it.
             b[Reference(b, 1) + 5] = 0;
             b[Reference(b, 1) + 6] = 0;
             b[Reference(b, 1) + 7] = 4;
         }},
        {"two resources on the same data",
         [](auto& b) {
             for (size_t i = 5; i < 8; ++i)
                 b[Reference(b, 1) + i] = b[Reference(b, 0) + i];
         }},
        {"name offset past the map", [](auto& b) { Put16(b, Reference(b, 0) + 2, 0x7FF0); }},
        {"name length past the map", [](auto& b) { b[MapStart(b) + Get16(b, MapStart(b) + 26)] = 0xFF; }},
        {"duplicate type", [](auto& b) { Put32(b, TypeEntry(b, 1), Get32(b, TypeEntry(b, 0))); }},
        {"duplicate ID", [](auto& b) { Put16(b, Reference(b, 1), Get16(b, Reference(b, 0))); }},
    };
    for (Case const& c : cases) {
        // A fresh copy for each case keeps the mutations from adding up.
        std::vector<uint8_t> bytes = ValidFork();
        c.mutate(bytes);
        EXPECT_EQ(Open(bytes), mapReadErr) << c.what;
    }
}

// Every cut of a valid fork and every single corrupted byte opens cleanly or fails with a code;
// the sanitizer build catches any read outside the file.
TEST_F(ResourceForkFormat, TruncationsAndFlippedBytesNeverCrash)
{
    std::vector<uint8_t> const valid = ValidFork();
    // Starts at 1 because an empty file gives eofErr, and stops one byte short of the whole fork.
    for (size_t length = 1; length < valid.size(); ++length) {
        std::vector<uint8_t> bytes(valid.begin(), valid.begin() + std::ptrdiff_t(length));
        EXPECT_EQ(Open(bytes), mapReadErr) << "cut at " << length;
    }
    for (size_t at = 0; at < valid.size(); ++at) {
        // A byte may already have the value, and a change inside a resource's text leaves the
        // structure valid, so success is as acceptable as mapReadErr below.
        for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(valid[at] ^ 0x80)}) {
            std::vector<uint8_t> bytes = valid;
            bytes[at] = value;
            OSErr err = Open(bytes);
            EXPECT_TRUE(err == noErr || err == mapReadErr) << "byte " << at << " err " << err;
        }
    }
}

} // namespace
