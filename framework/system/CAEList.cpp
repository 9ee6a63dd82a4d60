/*
 * Reads counts and items from the inherited descriptor through the Apple Event Manager.
 * GetItemInfo returns the platform's code, and the other methods throw it.
 */
#include "framework/system/CAEList.h"

#include "framework/core/UErrors.h"

long CAEList::CountItems() const
{
    long count = 0;
    UErrors::ThrowIfError(AECountItems(this, &count));
    return count;
}

OSErr CAEList::GetItemInfo(long index, unsigned long* type, long* size) const
{
    DescType itemType = typeNull;
    Size itemSize = 0;
    OSErr err = AESizeOfNthItem(this, index, &itemType, &itemSize);
    if (err == noErr) {
        if (type)
            *type = itemType;
        if (size)
            *size = itemSize;
    }
    return err;
}

void CAEList::GetItemPtr(long index, unsigned long desiredType, void* buffer, long maxSize, long* actualSize) const
{
    AEKeyword keyword = 0;
    DescType type = typeNull;
    Size size = 0;
    // An item larger than maxSize is cut without an error: with 300 bytes and a maxSize of 100,
    // the buffer gets 100 and actualSize 300, so callers must compare the two.
    UErrors::ThrowIfError(AEGetNthPtr(this, index, DescType(desiredType), &keyword, &type, buffer, maxSize, &size));
    if (actualSize)
        *actualSize = size;
}

void CAEList::GetItemDesc(long index, unsigned long desiredType, AEDesc& result) const
{
    AEKeyword keyword = 0;
    UErrors::ThrowIfError(AEGetNthDesc(this, index, DescType(desiredType), &keyword, &result));
}
