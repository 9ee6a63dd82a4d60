/*
 * Turns descriptors into byte views and bytes into descriptors. DataOf is the reading side: it
 * unpacks a packed list, checks that the handle is live and trims spare room off list data, while
 * BlockOf gives the untrimmed block. MakeDesc is the writing side: it copies bytes into a new
 * handle that the descriptor then owns until DisposeOwnDesc lets it go.
 */
#include "events/DescriptorData.h"

#include "carbon/MacErrors.h"
#include "events/ListLayout.h"
#include "events/PackedItems.h"
#include "memory/HandleAccess.h"

namespace platform::events {

// A type left out of this switch makes DataOf look for a list header in its bytes, so a new type
// with plain data belongs here.
bool IsScalarType(DescType type)
{
    switch (type) {
    case typeNull:
    case typeBoolean:
    case typeTrue:
    case typeFalse:
    case typeChar:
    case typeUnicodeText:
    case typeUTF8Text:
    case typeSInt16:
    case typeUInt16:
    case typeSInt32:
    case typeUInt32:
    case typeSInt64:
    case typeUInt64:
    case typeIEEE32BitFloatingPoint:
    case typeIEEE64BitFloatingPoint:
    case typeEnumerated:
    case typeType:
    case typeKeyword:
    case typeFSRef:
    case typeFSS:
    case typeAlias:
    case typeFileURL:
    case typeProcessSerialNumber:
    case typeApplSignature:
    case typeKernelProcessID:
    case typeQDRectangle:
    case typeQDPoint:
        return true;
    default:
        return false;
    }
}

ByteSpan BlockOf(Handle h)
{
    platform::memory::HandleBytes block;
    if (h == nullptr || platform::memory::LookUpHandle(h, block) != noErr)
        return ByteSpan{};
    return ByteSpan{reinterpret_cast<uint8_t const*>(block.data), size_t(block.size)};
}

OSErr DataOf(AEDesc const& desc, ByteSpan& out)
{
    out = ByteSpan{};
    // The data of a packed list is its list layout.
    if (OSErr err = packed::Unpack(desc))
        return err;
    Handle h = HandleOf(desc);
    if (h == nullptr)
        return noErr;
    platform::memory::HandleBytes bytes;
    if (platform::memory::LookUpHandle(h, bytes) != noErr)
        return errAENotAEDesc;
    out = ByteSpan{reinterpret_cast<uint8_t const*>(bytes.data), size_t(bytes.size)};
    // A list's handle may hold spare room; its data ends at the used bytes.
    if (IsListType(desc.descriptorType) || !IsScalarType(desc.descriptorType)) {
        // Data of an unlisted type need not be a record, so a failed parse is no error and the
        // whole block stands. A 64-byte block whose header gives 40 used bytes yields a span of
        // 40.
        ListHeader header;
        if (ParseListHeader(out, header) == noErr)
            out.size = header.used;
    }
    return noErr;
}

OSErr MakeDesc(DescType type, void const* data, size_t size, AEDesc* result)
{
    SetNull(result);
    if (type == typeNull && size == 0)
        return noErr;
    // Empty data of a type other than typeNull still gets a handle, of size 0.
    Handle h = NewHandle(Size(size));
    if (h == nullptr)
        return memFullErr;
    if (size > 0)
        std::memcpy(*h, data, size);
    result->descriptorType = type;
    result->dataHandle = reinterpret_cast<AEDataStorage>(h);
    return noErr;
}

void DisposeOwnDesc(AEDesc* desc)
{
    static_cast<void>(AEDisposeDesc(desc));
}

} // namespace platform::events
