#pragma once
// An abstract byte stream: a marker (the offset of the next byte to read or write) and a length
// over some storage, with typed reads and writes in one fixed layout. Every number is written
// big-endian whatever the host: short 2 bytes, long 4 bytes (32-bit values), Point v then h,
// Rect top, left, bottom, right. A CString is a 16-bit byte count, a 4-byte text tag and its
// UTF-8 bytes; a handle is a 32-bit size (-1 for a null handle) and its bytes.
#include <carbon/MacTypes.h>

class CString;

class CStream {
public:
    // The origin of SetMarker; any other value stays at the marker.
    enum FromMethod : short { kStayAtMarker = 0, kFromStart = 1, kFromEnd = 2, kFromMarker = 3 };

    CStream() = default;
    virtual ~CStream() = default;
    CStream(CStream const&) = delete;
    CStream& operator=(CStream const&) = delete;

    virtual long GetMarker() const;
    // Clamps to 0 ... length; never fails.
    virtual void SetMarker(long offset, FromMethod from);
    virtual long GetLength() const;
    // A length below the marker moves the marker to the new length.
    virtual void SetLength(long length);
    virtual void ReadData(void* buffer, long count) = 0;
    virtual void WriteData(void const* buffer, long count) = 0;

    // Reads. A read that runs out of data throws; a number's argument is then left unchanged.
    CStream& operator>>(short& value);
    CStream& operator>>(unsigned short& value);
    CStream& operator>>(long& value);
    CStream& operator>>(unsigned long& value);
    CStream& operator>>(Point& value);
    CStream& operator>>(Rect& value);
    // Tag "UTF8" reversed (bytes 38 46 54 55): UTF-8 text; four zero bytes: Mac OS Roman text up
    // to its first zero byte; any other tag: the bytes are skipped and the text is empty.
    CStream& operator>>(CString& text);
    // A new handle owned by the caller, or null for the size -1.
    CStream& operator>>(char**& handle);
    // A length byte and that many bytes into p, which holds 256 bytes; returns the length.
    unsigned char ReadPString(unsigned char* p);

    // Writes.
    CStream& operator<<(short value);
    CStream& operator<<(unsigned short value);
    CStream& operator<<(long value);
    CStream& operator<<(unsigned long value);
    CStream& operator<<(Point const& value);
    CStream& operator<<(Rect const& value);
    // A text of more than 32767 bytes is written as its longest whole-character prefix that fits.
    CStream& operator<<(CString const& text);
    CStream& operator<<(char** handle);

private:
    long mMarker = 0;
    long mLength = 0;
};
