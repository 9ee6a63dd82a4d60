/*
 * Copies bytes between the caller's buffers and a fixed block of memory at the stream's marker,
 * then moves the marker past them.
 */
#include "framework/files/CDataStream.h"

#include "framework/core/UErrors.h"

#include <carbon/MacErrors.h>

#include <cstring>

CDataStream::CDataStream(void* data, long length) : mData(static_cast<unsigned char*>(data))
{
    // Calls the base class by name, because this class's own SetLength does nothing.
    CStream::SetLength(data == nullptr ? 0 : length);
}

void CDataStream::SetLength(long)
{
}

void CDataStream::ReadData(void* buffer, long count)
{
    if (count < 0)
        UErrors::ThrowError(paramErr);
    OSErr error = noErr;
    // With length 10 and marker 8, a read of 5 copies 2 bytes, moves the marker to 10 and only
    // then throws eofErr.
    long const available = GetLength() - GetMarker();
    if (count > available) {
        count = available;
        error = eofErr;
    }
    if (count > 0)
        std::memcpy(buffer, mData + GetMarker(), static_cast<size_t>(count));
    SetMarker(count, kFromMarker);
    UErrors::ThrowIfError(error);
}

void CDataStream::WriteData(void const* buffer, long count)
{
    if (count < 0)
        UErrors::ThrowError(paramErr);
    // Tested before the copy, so a write that does not fit leaves block and marker as they were.
    if (count > GetLength() - GetMarker())
        UErrors::ThrowError(writErr);
    if (count > 0)
        std::memcpy(mData + GetMarker(), buffer, static_cast<size_t>(count));
    SetMarker(count, kFromMarker);
}
