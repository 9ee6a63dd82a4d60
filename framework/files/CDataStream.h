#pragma once
// A stream over a block of memory that the caller owns and keeps alive while the stream is used.
// The length is fixed at construction. Reading past the end delivers the bytes there are, leaves
// the marker at the end and throws -39; writing past the end throws -20 and changes nothing.
#include "framework/files/CStream.h"

class CDataStream : public CStream {
public:
    CDataStream(void* data, long length);

    void SetLength(long length) override;
    void ReadData(void* buffer, long count) override;
    void WriteData(void const* buffer, long count) override;

private:
    unsigned char* mData;
};
