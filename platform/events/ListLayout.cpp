#include "events/ListLayout.h"

#include "carbon/MacErrors.h"
#include "memory/HandleAccess.h"

#include <cstring>
#include <vector>

namespace platform::events {

namespace {

// Room a new list starts with: a menu item record (a title and a command ID) fits without
// growing the handle.
constexpr size_t kNewListBytes = 128;

// The room a full list grows to: a list that outgrows its first block goes straight to a
// kilobyte, which holds a small submenu, and doubles from there, so appending stays linear.
constexpr size_t kFirstGrownBytes = 1024;

// A descriptor smaller than this is copied into a list; a larger one, put into a list much
// smaller than itself, gives the list its block (AppendRecord): taking shifts its bytes once and
// copies the list, where copying would write them into the list's block, which must often grow
// for them, touching fresh memory.
constexpr size_t kTakeAtLeast = 64 * 1024;

size_t GrownCapacity(size_t capacity, size_t needed)
{
    size_t grown = capacity < kFirstGrownBytes ? kFirstGrownBytes : 2 * capacity;
    if (grown < needed || grown > kMaxListBytes)
        grown = needed;
    return grown;
}

} // namespace

OSErr ValidateList(ByteSpan bytes)
{
    ListHeader header;
    if (OSErr err = ParseListHeader(bytes, header))
        return err;
    size_t offset = kListHeaderSize;
    uint32_t items = 0;
    while (offset < header.used) {
        if (header.used - offset < kEntryHeaderSize)
            return errAECorruptData;
        uint8_t const* p = bytes.data + offset;
        uint32_t flags = ReadU32(p + 8);
        uint32_t length = ReadU32(p + 12);
        if (length > header.used - offset - kEntryHeaderSize ||
            Padded(length) > header.used - offset - kEntryHeaderSize)
            return errAECorruptData;
        if (flags & kEntryIsAttribute) {
            if (header.kind != ListKind::Event)
                return errAECorruptData;
        } else {
            ++items;
        }
        offset += kEntryHeaderSize + Padded(length);
    }
    return items == header.count ? OSErr(noErr) : OSErr(errAECorruptData);
}

OSErr ListAccess::Open(AEDesc const* desc)
{
    mHandle = nullptr;
    if (desc == nullptr)
        return errAENotAEDesc;
    Handle h = HandleOf(*desc);
    bool listType = IsListType(desc->descriptorType);
    if (h == nullptr)
        return listType ? errAENotAEDesc : errAEWrongDataType;
    platform::memory::HandleBytes bytes;
    if (platform::memory::LookUpHandle(h, bytes) != noErr)
        return errAENotAEDesc;
    OSErr err = ParseListHeader(ByteSpan{reinterpret_cast<uint8_t const*>(bytes.data), size_t(bytes.size)}, mHeader);
    if (listType) {
        if (err)
            return err;
        ListKind expected = desc->descriptorType == typeAEList     ? ListKind::List
                            : desc->descriptorType == typeAERecord ? ListKind::Record
                                                                   : ListKind::Event;
        if (mHeader.kind != expected)
            return errAECorruptData;
    } else if (err || IsScalarType(desc->descriptorType) || mHeader.kind != ListKind::Record) {
        // Only a record may carry a type of its own (an object specifier, styled text).
        return errAEWrongDataType;
    }
    mHandle = h;
    mCapacity = size_t(bytes.size);
    return noErr;
}

ByteSpan ListAccess::Bytes() const
{
    return ByteSpan{reinterpret_cast<uint8_t const*>(*mHandle), mHeader.used};
}

ByteSpan ListAccess::DataOf(Entry const& entry) const
{
    return ByteSpan{reinterpret_cast<uint8_t const*>(*mHandle) + entry.DataOffset(), entry.length};
}

OSErr ListView::Open(ByteSpan bytes)
{
    mBytes = bytes;
    return ParseListHeader(bytes, mHeader);
}

OSErr ListAccess::FindNth(long index, Entry& entry) const
{
    if (index < 1 || uint64_t(index) > mHeader.count)
        return errAEIllegalIndex;
    long seen = 0;
    bool found = false;
    OSErr err = ForEach([&](Entry const& e) {
        if (e.flags & kEntryIsAttribute)
            return true;
        if (++seen < index)
            return true;
        entry = e;
        found = true;
        return false;
    });
    if (err)
        return err;
    return found ? OSErr(noErr) : OSErr(errAECorruptData);
}

OSErr ListAccess::AppendGrowing(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size)
{
    size_t padded = Padded(size);
    if (size > kMaxListBytes || kEntryHeaderSize + padded > kMaxListBytes - mHeader.used)
        return memFullErr;
    size_t needed = mHeader.used + kEntryHeaderSize + padded;

    // The data may lie in this very handle, which may move when it grows.
    std::vector<uint8_t> copy;
    auto const* src = static_cast<char const*>(data);
    if (needed > mCapacity) {
        char const* base = *mHandle;
        if (size > 0 && src >= base && src < base + mCapacity) {
            copy.assign(src, src + size);
            src = reinterpret_cast<char const*>(copy.data());
        }
        size_t grown = GrownCapacity(mCapacity, needed);
        if (platform::memory::ResizeHandle(mHandle, Size(grown)) != noErr)
            return memFullErr;
        mCapacity = grown;
    }
    PutEntry(keyword, type, flags, src, size);
    return noErr;
}

namespace {

// Writes an entry's header at p: keyword, type, no flags, data length.
void PutEntryHead(uint8_t* p, uint32_t keyword, uint32_t type, size_t size)
{
    WriteU32(p, keyword);
    WriteU32(p + 4, type);
    WriteU32(p + 8, 0);
    WriteU32(p + 12, uint32_t(size));
}

// Writes at p a record item's entry header, the record's header and its parameters; the
// record's size and item count include what follows the parameters, if anything. Answers
// where the parameters end.
uint8_t* PutRecordHead(uint8_t* p, size_t recordSize, size_t items, PlatformAEParam const* params, size_t count)
{
    PutEntryHead(p, 0, typeAERecord, recordSize);
    p += kEntryHeaderSize;
    WriteU32(p, kListMagic);
    WriteU32(p + 4, uint32_t(ListKind::Record));
    WriteU32(p + 8, 0);
    WriteU32(p + 12, uint32_t(items));
    WriteU32(p + 16, uint32_t(recordSize));
    p += kListHeaderSize;
    for (size_t i = 0; i < count; ++i) {
        size_t const size = size_t(params[i].size);
        size_t const padded = Padded(size);
        PutEntryHead(p, params[i].keyword, params[i].type, size);
        if (padded > size)
            WriteU32(p + kEntryHeaderSize + padded - 4, 0);
        if (size > 0)
            std::memcpy(p + kEntryHeaderSize, params[i].data, size);
        p += kEntryHeaderSize + padded;
    }
    return p;
}

} // namespace

OSErr ListAccess::AppendRecord(PlatformAEParam const* params, size_t count, uint32_t keyword, AEDesc* desc)
{
    size_t recordSize = kListHeaderSize;
    for (size_t i = 0; i < count; ++i) {
        if (params[i].size < 0 || size_t(params[i].size) > kMaxListBytes)
            return memFullErr;
        recordSize += kEntryHeaderSize + Padded(size_t(params[i].size));
        if (recordSize > kMaxListBytes)
            return memFullErr;
    }
    size_t const head = recordSize; // the record's bytes before desc's entry
    ByteSpan data;
    if (desc != nullptr) {
        if (OSErr err = events::DataOf(*desc, data))
            return err;
        if (data.size > kMaxListBytes || kEntryHeaderSize + Padded(data.size) > kMaxListBytes - recordSize)
            return memFullErr;
        recordSize += kEntryHeaderSize + Padded(data.size);
    }
    if (kEntryHeaderSize + recordSize > kMaxListBytes - mHeader.used)
        return memFullErr;
    size_t const needed = mHeader.used + kEntryHeaderSize + recordSize;
    size_t const items = count + (desc != nullptr ? 1 : 0);
    // Where desc's bytes go: right after its entry header.
    size_t const front = mHeader.used + kEntryHeaderSize + head + kEntryHeaderSize;
    Handle const donor = desc != nullptr ? HandleOf(*desc) : nullptr;
    if (donor != nullptr && data.size >= kTakeAtLeast && mHeader.used <= data.size / 8 &&
        platform::memory::CanTakeBlock(mHandle, donor)) {
        platform::memory::HandleBytes bytes;
        if (platform::memory::LookUpHandle(donor, bytes) != noErr)
            return errAENotAEDesc;
        if (size_t(bytes.size) < needed) {
            if (platform::memory::ResizeHandle(donor, Size(needed)) != noErr)
                return memFullErr;
            if (platform::memory::LookUpHandle(donor, bytes) != noErr)
                return errAENotAEDesc;
        }
        auto* p = reinterpret_cast<uint8_t*>(bytes.data);
        std::memmove(p + front, p, data.size);
        std::memcpy(p, *mHandle, mHeader.used);
        uint8_t* end = PutRecordHead(p + mHeader.used, recordSize, items, params, count);
        PutEntryHead(end, keyword, desc->descriptorType, data.size);
        std::memset(p + front + data.size, 0, Padded(data.size) - data.size);
        if (OSErr err = platform::memory::TakeBlock(mHandle, donor))
            return err; // not reached: CanTakeBlock answered for both handles as they are
        SetNull(desc);
        mCapacity = size_t(bytes.size);
    } else {
        if (needed > mCapacity) {
            size_t grown = GrownCapacity(mCapacity, needed);
            if (platform::memory::ResizeHandle(mHandle, Size(grown)) != noErr)
                return memFullErr;
            mCapacity = grown;
        }
        auto* p = reinterpret_cast<uint8_t*>(*mHandle);
        uint8_t* end = PutRecordHead(p + mHeader.used, recordSize, items, params, count);
        if (desc != nullptr) {
            PutEntryHead(end, keyword, desc->descriptorType, data.size);
            if (data.size > 0)
                std::memcpy(p + front, data.data, data.size);
            std::memset(p + front + data.size, 0, Padded(data.size) - data.size);
            DisposeOwnDesc(desc);
        }
    }
    mHeader.used = uint32_t(needed);
    ++mHeader.count;
    StoreCounts();
    return noErr;
}

OSErr ListAccess::Replace(Entry const& entry, uint32_t type, uint32_t flags, void const* data, size_t size)
{
    // Copy the new data first: it may lie inside the entry being replaced.
    std::vector<uint8_t> copy(static_cast<uint8_t const*>(data), static_cast<uint8_t const*>(data) + size);
    size_t oldSpan = kEntryHeaderSize + Padded(entry.length);
    size_t newSpan = kEntryHeaderSize + Padded(size);
    size_t tail = mHeader.used - entry.offset - oldSpan;
    if (size > kMaxListBytes || newSpan > kMaxListBytes - (mHeader.used - oldSpan))
        return memFullErr;
    size_t newUsed = mHeader.used - oldSpan + newSpan;
    if (newUsed > mCapacity) {
        if (platform::memory::ResizeHandle(mHandle, Size(newUsed)) != noErr)
            return memFullErr;
        mCapacity = newUsed;
    }
    auto* base = reinterpret_cast<uint8_t*>(*mHandle);
    std::memmove(base + entry.offset + newSpan, base + entry.offset + oldSpan, tail);
    uint8_t* p = base + entry.offset;
    WriteU32(p, entry.keyword);
    WriteU32(p + 4, type);
    WriteU32(p + 8, flags);
    WriteU32(p + 12, uint32_t(size));
    if (size > 0)
        std::memcpy(p + kEntryHeaderSize, copy.data(), size);
    std::memset(p + kEntryHeaderSize + size, 0, Padded(size) - size);
    mHeader.used = uint32_t(newUsed);
    StoreCounts();
    return noErr;
}

OSErr ListAccess::Remove(Entry const& entry)
{
    size_t span = kEntryHeaderSize + Padded(entry.length);
    auto* base = reinterpret_cast<uint8_t*>(*mHandle);
    std::memmove(base + entry.offset, base + entry.offset + span, mHeader.used - entry.offset - span);
    mHeader.used -= uint32_t(span);
    if (!(entry.flags & kEntryIsAttribute))
        --mHeader.count;
    StoreCounts();
    return noErr;
}

void ListAccess::SetEntryFlags(Entry const& entry, uint32_t flags)
{
    WriteU32(reinterpret_cast<uint8_t*>(*mHandle) + entry.offset + 8, flags);
}

void ListAccess::SetHeaderFlags(uint32_t flags)
{
    mHeader.flags = flags;
    WriteU32(reinterpret_cast<uint8_t*>(*mHandle) + 8, flags);
}

OSErr MakeEmptyList(ListKind kind, DescType type, AEDesc* result)
{
    SetNull(result);
    Handle h = NewHandle(kNewListBytes);
    if (h == nullptr)
        return memFullErr;
    auto* p = reinterpret_cast<uint8_t*>(*h);
    WriteU32(p, kListMagic);
    WriteU32(p + 4, uint32_t(kind));
    WriteU32(p + 8, 0);
    WriteU32(p + 12, 0);
    WriteU32(p + 16, kListHeaderSize);
    result->descriptorType = type;
    result->dataHandle = reinterpret_cast<AEDataStorage>(h);
    return noErr;
}

} // namespace platform::events
