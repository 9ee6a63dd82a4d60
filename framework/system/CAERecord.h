#pragma once
// A record of keyed parameters.
#include "framework/system/CAEDesc.h"

class CString;

class CAERecord : public CAEDesc {
public:
    CAERecord() = default;
    CAERecord(AEDesc const& d) : CAEDesc(d) {}

    // Replaces the data by an empty record.
    void Create();

    // Type and size of a parameter; written only on success and when not null. Not thrown.
    [[nodiscard]] OSErr GetParamInfo(unsigned long keyword, unsigned long* type, long* size) const;
    void GetParam(unsigned long keyword, unsigned long desiredType, void* buffer, long maxSize) const;
    // The parameter as a descriptor; result is overwritten, so it should hold no data.
    void GetParam(unsigned long keyword, unsigned long desiredType, AEDesc& result) const;
    // As "long", four bytes.
    void GetParam(unsigned long keyword, long& value) const;
    // As "type", four bytes.
    void GetParam(unsigned long keyword, unsigned long& value) const;
    // At most 255 bytes as "TEXT" into a Pascal string.
    void GetParam(unsigned long keyword, unsigned char* text) const;
    // The whole parameter as "TEXT", read in the system encoding.
    void GetParam(unsigned long keyword, CString& text) const;

    void PutParam(unsigned long keyword, unsigned long type, void const* data, long size);
    void PutParam(unsigned long keyword, AEDesc const& value);
    // Four bytes as "type".
    void PutParam(unsigned long keyword, unsigned long value);
};
