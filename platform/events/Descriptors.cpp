// Descriptors: creation, copies, disposal and access to their data.
#include "carbon/AppleEvents.h"
#include "carbon/MacErrors.h"
#include "events/DescriptorData.h"
#include "events/ListLayout.h"
#include "events/PackedItems.h"
#include "memory/HandleAccess.h"

#include <cstring>

using namespace platform::events;

namespace {

// Data given for a list type must be a well-formed list of that type.
[[nodiscard]] OSErr CheckListData(DescType type, void const* data, size_t size)
{
    if (!IsListType(type))
        return noErr;
    ByteSpan bytes{static_cast<uint8_t const*>(data), size};
    ListHeader header;
    if (ValidateList(bytes, header) != noErr)
        return errAECorruptData;
    return header.kind == KindOfListType(type) ? OSErr(noErr) : OSErr(errAECorruptData);
}

} // namespace

void AEInitializeDesc(AEDesc* desc)
{
    if (desc)
        SetNull(desc);
}

OSErr AECreateDesc(DescType typeCode, void const* dataPtr, Size dataSize, AEDesc* result)
{
    if (result == nullptr)
        return paramErr;
    SetNull(result);
    // The sign is tested before the casts to size_t below, where -1 would become a huge length.
    if (dataSize < 0 || (dataSize > 0 && dataPtr == nullptr))
        return paramErr;
    if (OSErr err = CheckListData(typeCode, dataPtr, size_t(dataSize)))
        return err;
    return MakeDesc(typeCode, dataPtr, size_t(dataSize), result);
}

OSErr AEDisposeDesc(AEDesc* theAEDesc)
{
    if (theAEDesc == nullptr)
        return paramErr;
    Handle h = HandleOf(*theAEDesc);
    // The caller's descriptor is cleared before the handle is freed, so disposing of it a second
    // time finds a null handle and returns noErr.
    SetNull(theAEDesc);
    if (h == nullptr)
        return noErr;
    return platform::memory::DisposeLiveHandle(h) == noErr ? OSErr(noErr) : OSErr(errAENotAEDesc);
}

OSErr AEDuplicateDesc(AEDesc const* theAEDesc, AEDesc* result)
{
    if (theAEDesc == nullptr || result == nullptr)
        return paramErr;
    AEDesc source = *theAEDesc; // result may be the source itself
    SetNull(result);
    ByteSpan bytes;
    // A packed list's copy is packed too: the same items in as few bytes.
    if (packed::Bytes(source, bytes) != noErr) {
        if (OSErr err = DataOf(source, bytes))
            return err;
    }
    if (source.dataHandle == nullptr) {
        result->descriptorType = source.descriptorType;
        return noErr;
    }
    AEDesc copy;
    if (OSErr err = MakeDesc(source.descriptorType, bytes.data, bytes.size, &copy))
        return err;
    *result = copy;
    return noErr;
}

Size AEGetDescDataSize(AEDesc const* theAEDesc)
{
    ByteSpan bytes;
    // A size of 0 therefore also stands for a descriptor whose handle is not live.
    if (theAEDesc == nullptr || DataOf(*theAEDesc, bytes) != noErr)
        return 0;
    return Size(bytes.size);
}

OSErr AEGetDescData(AEDesc const* theAEDesc, void* dataPtr, Size maximumSize)
{
    if (theAEDesc == nullptr || maximumSize < 0 || (maximumSize > 0 && dataPtr == nullptr))
        return paramErr;
    ByteSpan bytes;
    if (OSErr err = DataOf(*theAEDesc, bytes))
        return err;
    // Truncation is silent: with 10 bytes of data and maximumSize 4, four bytes are copied and the
    // result is noErr. Callers compare with AEGetDescDataSize to notice.
    size_t n = bytes.size < size_t(maximumSize) ? bytes.size : size_t(maximumSize);
    if (n > 0)
        std::memcpy(dataPtr, bytes.data, n);
    return noErr;
}

OSErr AEReplaceDescData(DescType typeCode, void const* dataPtr, Size dataSize, AEDesc* theAEDesc)
{
    if (theAEDesc == nullptr || dataSize < 0 || (dataSize > 0 && dataPtr == nullptr))
        return paramErr;
    if (OSErr err = CheckListData(typeCode, dataPtr, size_t(dataSize)))
        return err;
    // Make the new descriptor before letting go of the old one: the data may be the old data.
    AEDesc replacement;
    if (OSErr err = MakeDesc(typeCode, dataPtr, size_t(dataSize), &replacement))
        return err;
    // The old data goes whatever it was: the replacement stands either way.
    static_cast<void>(AEDisposeDesc(theAEDesc));
    *theAEDesc = replacement;
    return noErr;
}
