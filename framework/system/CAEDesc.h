#pragma once
// An Apple Event descriptor that owns its data. The empty state is the null descriptor (type
// "null", no data); every operation that replaces the data disposes of the old data and
// starts from the empty state, so a failure leaves the descriptor empty.
#include <carbon/AppleEvents.h>
#include <carbon/Files.h>

class CAEDesc : public AEDesc {
public:
    CAEDesc();
    // A duplicate of d.
    CAEDesc(AEDesc const& d);
    CAEDesc(CAEDesc const& d);
    CAEDesc& operator=(CAEDesc const& d);
    // Moves take the data over and leave the source empty.
    CAEDesc(CAEDesc&& d) noexcept;
    CAEDesc& operator=(CAEDesc&& d) noexcept;
    ~CAEDesc();

    // Disposes of the data if there is any (0 when there was none) and becomes empty.
    OSErr Dispose();

    long GetDataSize() const;
    // Up to size bytes of the data as type, coerced first when the descriptor is of another type.
    void GetData(unsigned long type, void* buffer, long size) const;
    // The data as "TEXT" into a Pascal string of at most 255 bytes.
    void GetData(unsigned char* text) const;
    void GetData(Rect& rect) const;
    void GetData(Point& point) const;
    void GetData(long& value) const;

    void PutData(unsigned long type, void const* data, long size);
    // An alias record ("alis") of file.
    void PutData(FSRef const& file);
    // The characters of a Pascal string as "TEXT".
    void PutData(unsigned char const* text);
    // Four bytes as "type".
    void PutData(unsigned long value);
    // Four bytes as "long".
    void PutData(long value);

protected:
    void Reset();
};
