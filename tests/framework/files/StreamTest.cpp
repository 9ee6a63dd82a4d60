// The stream format byte for byte, the data stream's limits, and the byte-order helpers.
#include "framework/files/CDataStream.h"
#include "framework/core/CException.h"
#include "framework/core/CString.h"
#include "tests/support/FrameworkChecks.h"
#include "framework/files/SwapValue.h"

#include <carbon/MacMemory.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using ByteVector = std::vector<unsigned char>;

// Writes with one operation into a roomy buffer and returns the bytes written.
ByteVector Written(std::function<void(CStream&)> const& write)
{
    // A byte the operation skips inside the written range stays 0xEE and fails the comparison.
    // Writes of more than 64 bytes do not fit.
    ByteVector buffer(64, 0xEE);
    CDataStream stream(buffer.data(), long(buffer.size()));
    write(stream);
    buffer.resize(size_t(stream.GetMarker()));
    return buffer;
}

struct ValueCase {
    char const* what;
    std::function<void(CStream&)> write;
    ByteVector bytes;
    // Reads the value back and says whether it is the one written.
    std::function<bool(CStream&)> readsBack;
};

template <typename T> std::function<bool(CStream&)> ReadsBackAs(T expected)
{
    return [expected](CStream& s) {
        T value{};
        s >> value;
        return value == expected;
    };
}

} // namespace

// Numbers go high byte first, and a long takes 4 bytes whatever its width on the host: -3 is FF FF
// FF FD and has to come back as -3, while 0xFEDCBA98 must stay positive. Text is a 2-byte count, a
// 4-byte tag and the UTF-8 bytes. The count is in bytes, not characters, so the single character
// 0x8E counts as 2. A null handle is written as size -1, which keeps it apart from an empty one.
TEST(CStreamFormat, EveryValueTypeHasItsExactBytes)
{
    Point const point{-2, 7};
    Rect const rect{1, 2, 3, 4};
    ValueCase const cases[] = {
        {"short", [](CStream& s) { s << short(0x1234); }, {0x12, 0x34}, ReadsBackAs<short>(0x1234)},
        {"negative short", [](CStream& s) { s << short(-2); }, {0xFF, 0xFE}, ReadsBackAs<short>(-2)},
        {"unsigned short", [](CStream& s) { s << static_cast<unsigned short>(0xBEEF); }, {0xBE, 0xEF},
         ReadsBackAs<unsigned short>(0xBEEF)},
        {"long", [](CStream& s) { s << long(0x12345678); }, {0x12, 0x34, 0x56, 0x78}, ReadsBackAs<long>(0x12345678)},
        {"negative long", [](CStream& s) { s << long(-3); }, {0xFF, 0xFF, 0xFF, 0xFD}, ReadsBackAs<long>(-3)},
        {"unsigned long", [](CStream& s) { s << 0x54455854UL; }, {'T', 'E', 'X', 'T'},
         ReadsBackAs<unsigned long>(0x54455854UL)},
        {"high unsigned long", [](CStream& s) { s << 0xFEDCBA98UL; }, {0xFE, 0xDC, 0xBA, 0x98},
         ReadsBackAs<unsigned long>(0xFEDCBA98UL)},
        {"Point, v first", [point](CStream& s) { s << point; }, {0xFF, 0xFE, 0x00, 0x07},
         [](CStream& s) {
             Point p{};
             s >> p;
             return p.v == -2 && p.h == 7;
         }},
        {"Rect", [rect](CStream& s) { s << rect; }, {0, 1, 0, 2, 0, 3, 0, 4},
         [](CStream& s) {
             Rect r{};
             s >> r;
             return r.top == 1 && r.left == 2 && r.bottom == 3 && r.right == 4;
         }},
        {"three-byte CString", [](CStream& s) { s << CString("abc"); }, {0, 3, 0x38, 0x46, 0x54, 0x55, 'a', 'b', 'c'},
         [](CStream& s) {
             CString text;
             s >> text;
             return text == "abc";
         }},
        {"CString with UTF-8", [](CStream& s) { s << CString("\x8E"); }, {0, 2, 0x38, 0x46, 0x54, 0x55, 0xC3, 0xA9},
         [](CStream& s) {
             // Starts with other text, so the read has to replace it rather than add to it.
             CString text("junk");
             s >> text;
             return text.Equals(CString("\x8E"));
         }},
        {"empty CString", [](CStream& s) { s << CString(); }, {0, 0, 0x38, 0x46, 0x54, 0x55},
         [](CStream& s) {
             CString text("junk");
             s >> text;
             return text.GetLength() == 0;
         }},
        {"null handle", [](CStream& s) { s << static_cast<char**>(nullptr); }, {0xFF, 0xFF, 0xFF, 0xFF},
         [](CStream& s) {
             // Not a real handle: the read has to overwrite it with null without using or
             // disposing of it.
             char** h = reinterpret_cast<char**>(1);
             s >> h;
             return h == nullptr;
         }},
    };
    for (ValueCase const& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector const bytes = Written(c.write);
        EXPECT_EQ(bytes, c.bytes);
        ByteVector copy = bytes;
        CDataStream reader(copy.data(), long(copy.size()));
        EXPECT_TRUE(c.readsBack(reader));
        // The read has to use up exactly what the write produced, or values that follow in a
        // stream would be misread.
        EXPECT_EQ(reader.GetMarker(), long(bytes.size()));
    }
}

TEST(CStreamFormat, HandlesOfSizeZeroAndMoreReadBackAsNewHandles)
{
    Handle empty = NewHandle(0);
    Handle full = NewHandle(3);
    std::memcpy(*full, "xyz", 3);
    // Locked beforehand, so that a write which simply unlocks the handle afterwards is noticed.
    HLock(full);
    ByteVector const bytes = Written([&](CStream& s) { s << empty << full; });
    // Each handle is a 4-byte size and its data: 4 + 0 for the empty one, 4 + 3 for the full one,
    // 11 bytes in all.
    EXPECT_EQ(bytes, (ByteVector{0, 0, 0, 0, 0, 0, 0, 3, 'x', 'y', 'z'}));
    EXPECT_TRUE(HGetState(full) & 0x80) << "the handle's lock state is restored";
    HUnlock(full);
    EXPECT_FALSE(HGetState(full) & 0x80);

    ByteVector copy = bytes;
    CDataStream reader(copy.data(), long(copy.size()));
    char** first = nullptr;
    char** second = nullptr;
    // Each read makes a handle that the caller owns, even for size 0, so these two are disposed of
    // below with the originals.
    reader >> first >> second;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetHandleSize(first), 0);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(GetHandleSize(second), 3);
    EXPECT_EQ(std::string(*second, 3), "xyz");
    for (Handle h : {empty, full, first, second})
        DisposeHandle(h);
}

TEST(CStreamFormat, CStringTagsDecideHowTheBytesAreRead)
{
    // Tag of zeros: Mac OS Roman up to the first zero byte; an unknown tag: skipped, and the
    // value after it still reads correctly; a negative count: nothing to read.
    ByteVector data = {0, 4, 0, 0, 0, 0, 'c', 0x8E, 0, 'x',         // "cé", NUL, x
                  0, 3, 'a', 'b', 'c', 'd', 'q', 'q', 'q',     // unknown tag
                  0x12, 0x34,                                  // a short after it
                  0xFF, 0xFF, 0x38, 0x46, 0x54, 0x55};         // count -1
    // The items start at offsets 0, 10, 19 and 21 and end at 27: 2 + 4 + 4 bytes, 2 + 4 + 3, the
    // short's 2, and 2 + 4 for the last.
    CDataStream stream(data.data(), long(data.size()));
    CString roman;
    stream >> roman;
    EXPECT_TRUE(roman.Equals(CString("c\x8E")));
    // Two characters, but the length is in UTF-8 bytes: 1 for c and 2 for the accented letter. The
    // x after the zero byte is dropped from the text, yet still read past, since the next count
    // starts right behind it.
    EXPECT_EQ(roman.GetLength(), 3);
    CString skipped("junk");
    stream >> skipped;
    EXPECT_EQ(skipped.GetLength(), 0);
    short after = 0;
    stream >> after;
    EXPECT_EQ(after, 0x1234);
    CString negative("junk");
    stream >> negative;
    EXPECT_EQ(negative.GetLength(), 0);
    EXPECT_EQ(stream.GetMarker(), stream.GetLength());
}

TEST(CStreamFormat, PascalStringsAreALengthByteAndTheBytes)
{
    ByteVector data = {3, 'a', 'b', 'c', 0};
    CDataStream stream(data.data(), long(data.size()));
    unsigned char p[256];
    EXPECT_EQ(stream.ReadPString(p), 3);
    // The literal is split because \x03abc would be read as one hex escape.
    EXPECT_EQ(std::memcmp(p, "\x03" "abc", 4), 0);
    EXPECT_EQ(stream.ReadPString(p), 0);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(CodeOf([&] { stream.ReadPString(p); }), -39);
}

TEST(CStreamFormat, LongTextsAreCutToWholeCharactersThatFitTheCount)
{
    // 16,383 two-byte characters and one more: 32,768 bytes. The count can hold 32,767, so
    // the last character goes; what is written reads back without error.
    std::string utf8;
    for (int i = 0; i < 16384; ++i)
        utf8 += "\xC3\xA9";
    CString text(reinterpret_cast<unsigned char const*>(utf8.data()), long(utf8.size()));
    ByteVector buffer(40000);
    CDataStream stream(buffer.data(), long(buffer.size()));
    stream << text;
    // A cut at 32,767 would fall inside a two-byte character, so 32,766 bytes remain, after 6
    // bytes of count and tag.
    EXPECT_EQ(stream.GetMarker(), 6 + 32766);
    stream.SetMarker(0, CStream::kFromStart);
    CString back;
    stream >> back;
    EXPECT_EQ(back.GetLength(), 32766);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(back.GetText()), 32766), utf8.substr(0, 32766));
}

TEST(CDataStreamLimits, ShortReadsDeliverWhatThereIsAndFailWithEndOfFile)
{
    ByteVector data = {1, 2, 3, 4};
    CDataStream stream(data.data(), 4);
    stream.SetMarker(2, CStream::kFromStart);
    long value = 99;
    // The long needs 4 bytes and 2 are left; the failed read still moves the marker to the end.
    EXPECT_EQ(CodeOf([&] { stream >> value; }), -39);
    EXPECT_EQ(stream.GetMarker(), 4);

    char buffer[4] = {};
    stream.SetMarker(1, CStream::kFromStart);
    EXPECT_EQ(CodeOf([&] { stream.ReadData(buffer, 10); }), -39);
    EXPECT_EQ(std::memcmp(buffer, "\x02\x03\x04", 3), 0);
    EXPECT_EQ(stream.GetMarker(), 4);
}

TEST(CDataStreamLimits, WritesPastTheEndChangeNothing)
{
    ByteVector data = {1, 2, 3, 4};
    CDataStream stream(data.data(), 4);
    stream.SetMarker(2, CStream::kFromStart);
    // Unlike a read, a write is all or nothing: 4 bytes do not fit in the last 2, so neither data
    // nor marker changes, and the short below then fills those 2 exactly.
    EXPECT_EQ(CodeOf([&] { stream << long(0x0A0B0C0D); }), -20);
    EXPECT_EQ(stream.GetMarker(), 2);
    EXPECT_EQ(data, (ByteVector{1, 2, 3, 4}));
    EXPECT_EQ(CodeOf([&] { stream << short(0x0A0B); }), 0);
    EXPECT_EQ(data, (ByteVector{1, 2, 0x0A, 0x0B}));
}

TEST(CDataStreamLimits, SetMarkerClampsAndSetLengthChangesNothing)
{
    ByteVector data(10);
    CDataStream stream(data.data(), 10);
    // From the start the target is the offset, from the end it is length minus offset, and from
    // the marker it is start plus offset; the target is then held to 0 through 10. So 12 from the
    // end gives -2 and becomes 0, and -3 from the end gives 13 and becomes 10. The other methods
    // tried here leave the marker where it was.
    struct {
        long start;
        long offset;
        CStream::FromMethod from;
        long expected;
    } const cases[] = {
        {5, -5, CStream::kFromStart, 0},      {5, 20, CStream::kFromStart, 10},
        {5, 2, CStream::kFromEnd, 8},         {5, 12, CStream::kFromEnd, 0},
        {5, -3, CStream::kFromEnd, 10},       {1, 3, CStream::kFromMarker, 4},
        {8, 3, CStream::kFromMarker, 10},     {2, -5, CStream::kFromMarker, 0},
        // Offsets whose sums leave the range of long clamp too.
        {5, LONG_MAX, CStream::kFromMarker, 10}, {5, LONG_MIN, CStream::kFromMarker, 0},
        {5, LONG_MIN, CStream::kFromEnd, 10},    {5, LONG_MAX, CStream::kFromEnd, 0},
        {6, 3, CStream::FromMethod(-1), 6},
        {6, 3, CStream::kStayAtMarker, 6},    {6, 3, CStream::FromMethod(7), 6},
    };
    for (auto const& c : cases) {
        stream.SetMarker(c.start, CStream::kFromStart);
        stream.SetMarker(c.offset, c.from);
        EXPECT_EQ(stream.GetMarker(), c.expected) << c.start << " " << c.offset << " " << int(c.from);
    }
    // The stream works on a buffer of fixed size, so the length stays 10; the marker is still at 6
    // from the last row.
    stream.SetLength(2);
    EXPECT_EQ(stream.GetLength(), 10);
    EXPECT_EQ(stream.GetMarker(), 6);
}

TEST(CDataStreamLimits, CountsPointingPastTheEndFailWithoutReadingBeyondIt)
{
    struct {
        char const* what;
        bool handle; // read as a handle, else as a CString
        ByteVector bytes;
        // A count or size larger than the rest of the data fails as end of data, -39. Size -1
        // means a null handle, so a size below it is an error of its own, -108.
        long code;
    } const cases[] = {
        {"text count past the end", false, {0x7F, 0xFF, 0x38, 0x46, 0x54, 0x55, 'a'}, -39},
        {"system text past the end", false, {0x00, 0x09, 0, 0, 0, 0, 'a'}, -39},
        {"truncated tag", false, {0x00, 0x01, 0x38}, -39},
        {"handle size past the end", true, {0x7F, 0xFF, 0xFF, 0xFF, 'a'}, -39},
        {"truncated size", true, {0x00, 0x01}, -39},
        {"handle size below -1", true, {0xFF, 0xFF, 0xFF, 0xFE}, -108},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        ByteVector data = c.bytes;
        CDataStream stream(data.data(), long(data.size()));
        if (c.handle) {
            // Non-null on purpose: after a failure the variable must be null, so that a caller's
            // cleanup has no stale pointer to dispose of.
            char** h = reinterpret_cast<char**>(1);
            EXPECT_EQ(CodeOf([&] { stream >> h; }), c.code);
            EXPECT_EQ(h, nullptr);
        } else {
            CString text;
            EXPECT_EQ(CodeOf([&] { stream >> text; }), c.code);
        }
        if (c.code == -39) {
            EXPECT_EQ(stream.GetMarker(), stream.GetLength());
        }
    }
}

TEST(SwapValueTest, ConvertsBetweenHostOrderAndBigEndian)
{
    unsigned char const big[4] = {0x12, 0x34, 0x56, 0x78};
    unsigned short u16 = 0;
    std::memcpy(&u16, big, 2);
    // On a little-endian host u16 is 0x3412 here and its bytes are exchanged; on a big-endian host
    // it is right already.
    SwapValue(u16);
    EXPECT_EQ(u16, 0x1234);
    short s16 = 0;
    std::memcpy(&s16, "\xFF\xFE", 2);
    SwapValue(s16);
    EXPECT_EQ(s16, -2);
    // A long may be wider than 4 bytes, so the bytes go into a 32-bit value first; copied straight
    // into a wider one, they would land in different halves depending on the host's byte order.
    uint32_t raw = 0;
    std::memcpy(&raw, big, 4);
    unsigned long u32 = raw;
    SwapValue(u32);
    EXPECT_EQ(u32, 0x12345678UL);
    std::memcpy(&raw, "\xFF\xFF\xFF\xFD", 4);
    long s32 = int32_t(raw);
    SwapValue(s32);
    EXPECT_EQ(s32, -3);
    SwapValue(u32);
    SwapValue(u32);
    EXPECT_EQ(u32, 0x12345678UL) << "swapping twice gives the value back";
}
