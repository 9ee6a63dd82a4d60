#pragma once
// Access to the bytes of a descriptor: its data is the whole content of a Memory Manager handle,
// except for lists, records and events, whose handle may hold spare room after the used bytes
// (see ListLayout.h).
#include "carbon/AppleEvents.h"
#include "carbon/MacMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::events {

// A read-only view of bytes; valid until the handle it points into is resized or disposed of.
struct ByteSpan {
    uint8_t const* data = nullptr;
    size_t size = 0;
};

inline bool Inside(void const* data, ByteSpan block)
{
    auto const* p = static_cast<uint8_t const*>(data);
    return block.data != nullptr && p >= block.data && p < block.data + block.size;
}

inline Handle HandleOf(AEDesc const& desc)
{
    return reinterpret_cast<Handle>(desc.dataHandle);
}

// True for the descriptor types whose data is always in the list layout.
inline bool IsListType(DescType type)
{
    return type == typeAEList || type == typeAERecord || type == typeAppleEvent;
}

// True for the scalar types this layer knows (text, numbers, file forms, addresses, codes);
// data of any other type may hold a record ("coerced record", such as an object specifier).
bool IsScalarType(DescType type);

// The whole block of a live handle, its spare room included; empty for anything else.
ByteSpan BlockOf(Handle h);

// The descriptor's data: for a null handle an empty span. errAENotAEDesc when the handle is not
// a live handle.
[[nodiscard]] OSErr DataOf(AEDesc const& desc, ByteSpan& out);

// A new descriptor with a copy of the bytes (a null descriptor for typeNull without bytes).
// result is set to the null descriptor first, so it is never half-made.
[[nodiscard]] OSErr MakeDesc(DescType type, void const* data, size_t size, AEDesc* result);

// Disposes of a descriptor that this layer made or copied for its own use and is done with.
// Such a descriptor holds a live handle or none, so its disposal has nothing to report.
void DisposeOwnDesc(AEDesc* desc);

// The null descriptor.
inline void SetNull(AEDesc* desc)
{
    desc->descriptorType = typeNull;
    desc->dataHandle = nullptr;
}

inline uint32_t ReadU32(uint8_t const* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void WriteU32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace platform::events
