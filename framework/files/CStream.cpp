/*
 * Turns numbers, points, rectangles, texts and handles into bytes and back, through the ReadData
 * and WriteData that a derived class supplies. Each reader fetches a fixed number of bytes and
 * swaps them to host order; each writer swaps a private copy first. The composite forms build on
 * the number operators, so a CString or handle begins with a count written by them. The base
 * class's marker and length only move here through SetMarker and SetLength, which keep the marker
 * within 0 and the length.
 */
#include "framework/files/CStream.h"

#include "framework/core/CString.h"
#include "framework/system/StLockHandle.h"
#include "framework/system/StTempHandle.h"
#include "framework/files/SwapValue.h"
#include "framework/core/UErrors.h"

#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// The text tag the writer uses: the code 'UTF8' with its bytes reversed.
constexpr unsigned char kUTF8Tag[4] = {0x38, 0x46, 0x54, 0x55};
constexpr unsigned char kSystemTextTag[4] = {0, 0, 0, 0};
constexpr long kMaxTextBytes = 32767;

// The longest prefix of UTF-8 text of at most limit bytes that does not split a character.
long WholeCharacterPrefix(unsigned char const* text, long length, long limit)
{
    // Past this test length exceeds limit, so text[limit] below is a byte of the text.
    if (length <= limit)
        return length;
    long n = limit;
    // Bytes of the form 10xxxxxx continue a character, so a cut before one would split it. With
    // limit 32767 and a three-byte character starting at 32766, text[32767] is a continuation
    // byte, n drops to 32766, and the character is left out whole.
    while (n > 0 && (text[n] & 0xC0) == 0x80)
        --n;
    return n;
}

void SwapRect(Rect& r)
{
    SwapValue(r.top);
    SwapValue(r.left);
    SwapValue(r.bottom);
    SwapValue(r.right);
}
} // namespace

long CStream::GetMarker() const
{
    return mMarker;
}

void CStream::SetMarker(long offset, FromMethod from)
{
    long const length = GetLength();
    long marker = mMarker;
    // An offset so large that the sum leaves the range of long clamps like any other.
    bool overflowed = false;
    switch (from) {
    case kFromStart:
        marker = offset;
        break;
    case kFromEnd:
        // The offset counts backwards from the end: length 100 and offset 10 give 90, while a
        // negative offset passes the end and is clamped to 100.
        overflowed = __builtin_sub_overflow(length, offset, &marker);
        if (overflowed)
            marker = offset < 0 ? length : 0;
        break;
    case kFromMarker:
        overflowed = __builtin_add_overflow(mMarker, offset, &marker);
        if (overflowed)
            marker = offset < 0 ? 0 : length;
        break;
    default:
        break;
    }
    // Also reached when the marker stays where it is, so that case still pulls it inside the
    // current length.
    if (marker < 0)
        marker = 0;
    if (marker > length)
        marker = length;
    mMarker = marker;
}

long CStream::GetLength() const
{
    return mLength;
}

void CStream::SetLength(long length)
{
    // Stored before SetMarker runs, because SetMarker clamps against the length it gets from
    // GetLength.
    mLength = length < 0 ? 0 : length;
    if (mLength < mMarker)
        SetMarker(mLength, kFromStart);
}

CStream& CStream::operator>>(short& value)
{
    short raw = 0;
    ReadData(&raw, sizeof raw);
    SwapValue(raw);
    value = raw;
    return *this;
}

CStream& CStream::operator>>(unsigned short& value)
{
    unsigned short raw = 0;
    ReadData(&raw, sizeof raw);
    SwapValue(raw);
    value = raw;
    return *this;
}

CStream& CStream::operator>>(long& value)
{
    // Exactly four bytes are read even where long has eight; the swap then works on the low 32
    // bits and restores the sign.
    int32_t raw = 0;
    ReadData(&raw, sizeof raw);
    long host = raw;
    SwapValue(host);
    value = host;
    return *this;
}

CStream& CStream::operator>>(unsigned long& value)
{
    uint32_t raw = 0;
    ReadData(&raw, sizeof raw);
    unsigned long host = raw;
    SwapValue(host);
    value = host;
    return *this;
}

CStream& CStream::operator>>(Point& value)
{
    ReadData(&value, sizeof value);
    SwapValue(value.v);
    SwapValue(value.h);
    return *this;
}

CStream& CStream::operator>>(Rect& value)
{
    ReadData(&value, sizeof value);
    SwapRect(value);
    return *this;
}

CStream& CStream::operator>>(CString& text)
{
    text.Empty();
    short count = 0;
    *this >> count;
    unsigned char tag[4];
    ReadData(tag, sizeof tag);
    // Tested only after the tag is read, since an empty text has one too: it takes six bytes, and
    // stopping earlier would leave the tag for the next read.
    if (count < 1)
        return *this;
    if (std::memcmp(tag, kUTF8Tag, 4) == 0) {
        std::vector<unsigned char> bytes(static_cast<size_t>(count));
        ReadData(bytes.data(), count);
        text.Assign(bytes.data(), count);
    } else if (std::memcmp(tag, kSystemTextTag, 4) == 0) {
        // The extra zero byte ends the text for the Assign that takes no length, even when the
        // stored bytes contain no zero.
        std::vector<char> bytes(static_cast<size_t>(count) + 1, 0);
        ReadData(bytes.data(), count);
        text.Assign(static_cast<char const*>(bytes.data()));
    } else {
        SetMarker(count, kFromMarker);
    }
    return *this;
}

CStream& CStream::operator>>(char**& handle)
{
    handle = nullptr;
    long size = 0;
    *this >> size;
    if (size == -1)
        return *this;
    // Only -1 stands for a null handle; a size of 0 goes on to yield a real, empty handle.
    if (size < -1)
        UErrors::ThrowError(memFullErr);
    // A size that the rest of the stream cannot hold fails as the short read it would be,
    // without first allocating that much.
    if (size > GetLength() - GetMarker()) {
        SetMarker(0, kFromEnd);
        UErrors::ThrowError(eofErr);
    }
    StTempHandle result(NewHandle(size));
    UErrors::ThrowIfNilMem(result.Get());
    if (size > 0) {
        StLockHandle lock(result.Get());
        ReadData(lock.Get(), size);
    }
    // The caller's handle stays null until all bytes are in, so a read that throws never exposes a
    // partly filled block.
    handle = result.Detach();
    return *this;
}

unsigned char CStream::ReadPString(unsigned char* p)
{
    unsigned char length = 0;
    ReadData(&length, 1);
    // The length byte goes in front of the text, and no zero byte is added after it. The largest
    // length, 255, fills p up to p[255].
    p[0] = length;
    if (length > 0)
        ReadData(p + 1, length);
    return length;
}

CStream& CStream::operator<<(short value)
{
    SwapValue(value);
    WriteData(&value, sizeof value);
    return *this;
}

CStream& CStream::operator<<(unsigned short value)
{
    SwapValue(value);
    WriteData(&value, sizeof value);
    return *this;
}

CStream& CStream::operator<<(long value)
{
    SwapValue(value);
    // Narrowed after the swap, so four bytes go out whatever the size of long; bits above the low
    // 32 are lost.
    int32_t const raw = static_cast<int32_t>(value);
    WriteData(&raw, sizeof raw);
    return *this;
}

CStream& CStream::operator<<(unsigned long value)
{
    SwapValue(value);
    uint32_t const raw = static_cast<uint32_t>(value);
    WriteData(&raw, sizeof raw);
    return *this;
}

CStream& CStream::operator<<(Point const& value)
{
    Point copy = value;
    SwapValue(copy.v);
    SwapValue(copy.h);
    WriteData(&copy, sizeof copy);
    return *this;
}

CStream& CStream::operator<<(Rect const& value)
{
    Rect copy = value;
    SwapRect(copy);
    WriteData(&copy, sizeof copy);
    return *this;
}

CStream& CStream::operator<<(CString const& text)
{
    // The limit is the largest short, so the count survives the cast below. The text "abc" goes
    // out as 00 03, 38 46 54 55, 61 62 63.
    long const count = WholeCharacterPrefix(text.GetText(), text.GetLength(), kMaxTextBytes);
    *this << static_cast<short>(count);
    WriteData(kUTF8Tag, sizeof kUTF8Tag);
    if (count > 0)
        WriteData(text.GetText(), count);
    return *this;
}

CStream& CStream::operator<<(char** handle)
{
    if (handle == nullptr) {
        *this << static_cast<long>(-1);
        return *this;
    }
    long const size = GetHandleSize(handle);
    *this << size;
    if (size > 0) {
        StLockHandle lock(handle);
        WriteData(lock.Get(), size);
    }
    return *this;
}
