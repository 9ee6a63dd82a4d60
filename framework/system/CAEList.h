#pragma once
// A descriptor list with typed access to its items (indexes count from 1).
#include "framework/system/CAEDesc.h"

class CAEList : public CAEDesc {
public:
    CAEList() = default;
    CAEList(AEDesc const& d) : CAEDesc(d) {}

    long CountItems() const;
    // Type and size of item index; the outputs are written only on success and only when not
    // null. The platform's code is returned, not thrown.
    [[nodiscard]] OSErr GetItemInfo(long index, unsigned long* type, long* size) const;
    // Item index as desiredType; its full size goes to actualSize when not null.
    void GetItemPtr(long index, unsigned long desiredType, void* buffer, long maxSize, long* actualSize) const;
    // Item index as a descriptor; result is overwritten, so it should hold no data.
    void GetItemDesc(long index, unsigned long desiredType, AEDesc& result) const;
};
