#include "events/ListLayout.h"

#include "carbon/MacErrors.h"
#include "events/PackedItems.h"
#include "memory/HandleAccess.h"

#include <cassert>
#include <cstring>
#include <memory>
#include <new>

namespace platform::events {

namespace {

// Room a new list starts with: a menu item record (a title and a command ID) fits without
// growing the handle, and the block stays inside its handle's record (no allocation of its own).
constexpr size_t kNewListBytes = 128;
static_assert(kNewListBytes <= size_t(platform::memory::detail::kInlineBytes));
static_assert(kNewListBytes >= kListHeaderSize + EntrySpan(kListHeaderSize + EntrySpan(24) + EntrySpan(4)),
              "a record of a 12-unit title and a command ID fits a new list");

} // namespace

size_t GrownCapacity(size_t capacity, size_t needed)
{
    size_t grown = capacity < kFirstGrownBytes ? kFirstGrownBytes : 2 * capacity;
    if (grown < needed || grown > kMaxListBytes)
        grown = needed;
    return grown;
}

OSErr MoveForTake(Handle list, size_t used, Handle donor, size_t size, size_t front, size_t needed, uint8_t*& block,
                  size_t& blockSize)
{
    assert(platform::memory::CanTakeBlock(list, donor) && size <= needed - front && used <= front);
    platform::memory::HandleBytes bytes;
    if (platform::memory::LookUpHandle(donor, bytes) != noErr)
        return errAENotAEDesc;
    if (size_t(bytes.size) < needed) {
        // Growing changes neither handle's locks nor that the block is one of its own, which
        // is all that CanTakeBlock looks at.
        if (platform::memory::ResizeHandle(donor, Size(needed)) != noErr)
            return memFullErr;
        if (platform::memory::LookUpHandle(donor, bytes) != noErr)
            return errAENotAEDesc;
    }
    block = reinterpret_cast<uint8_t*>(bytes.data);
    blockSize = size_t(bytes.size);
    std::memmove(block + front, block, size);
    std::memcpy(block, *list, used);
    return noErr;
}

void CompleteTake(Handle list, Handle donor)
{
    [[maybe_unused]] OSErr const taken = platform::memory::TakeBlock(list, donor);
    assert(taken == noErr && "CanTakeBlock answered for both handles before anything moved");
}

OSErr ValidateList(ByteSpan bytes, ListHeader& header)
{
    ListView view;
    if (OSErr err = view.Open(bytes))
        return err;
    header = view.Header();
    return view.ForEach([](Entry const&) { return true; });
}

OSErr ListAccess::Open(AEDesc const* desc)
{
    mHandle = nullptr;
    if (desc == nullptr)
        return errAENotAEDesc;
    // Every change or read by item sees a packed list in the list layout.
    if (OSErr err = packed::Unpack(*desc))
        return err;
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
        if (mHeader.kind != KindOfListType(desc->descriptorType))
            return errAECorruptData;
    } else if (err || IsScalarType(desc->descriptorType) || mHeader.kind != ListKind::Record) {
        // Only a record may carry a type of its own (an object specifier, styled text).
        return errAEWrongDataType;
    }
    mHandle = h;
    mCapacity = size_t(bytes.size);
    return noErr;
}

// Reads the master pointer afresh at each call, as the block may move when it is resized. The span
// ends at the used bytes and leaves out the spare room.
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

// The range test uses the header's count, then the walk counts non-attributes up to index. In an
// event with one attribute followed by two parameters, index 1 gives the first parameter.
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
    // A complete walk with a matching count must have met the item; this keeps noErr from being
    // returned with entry unset.
    return found ? OSErr(noErr) : OSErr(errAECorruptData);
}

OSErr ListAccess::AppendGrowing(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size)
{
    if (size > kMaxListBytes || EntrySpan(size) > kMaxListBytes - mHeader.used)
        return memFullErr;
    size_t needed = mHeader.used + EntrySpan(size);

    // The data may lie in this very handle, which may move when it grows.
    std::unique_ptr<uint8_t[]> copy;
    auto const* src = static_cast<uint8_t const*>(data);
    if (needed > mCapacity) {
        if (size > 0 && Inside(src, Block())) {
            copy.reset(new (std::nothrow) uint8_t[size]);
            if (copy == nullptr)
                return memFullErr;
            std::memcpy(copy.get(), src, size);
            src = copy.get();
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

// One parameter of a record being written.
struct Field {
    uint32_t keyword;
    uint32_t type;
    uint8_t const* data;
    size_t size;
};

// A record's parameters held without an allocation: a menu item has at most four.
constexpr size_t kLocalFields = 8;

// Writes at p a record item's entry header, the record's header and the first `whole` of its
// fields; the record's size and item count include the fields after those. Answers where the
// written fields end.
uint8_t* WriteRecord(uint8_t* p, size_t recordSize, Field const* fields, size_t count, size_t whole)
{
    WriteEntryHead(p, 0, typeAERecord, 0, recordSize);
    p += kEntryHeaderSize;
    WriteListHead(p, ListKind::Record, 0, count, recordSize);
    p += kListHeaderSize;
    for (size_t i = 0; i < whole; ++i)
        p = WriteEntry(p, fields[i].keyword, fields[i].type, 0, fields[i].data, fields[i].size);
    return p;
}

} // namespace

OSErr ListAccess::AppendRecord(PlatformAEParam const* params, size_t count, uint32_t keyword, AEDesc* desc)
{
    size_t const most = count + (desc != nullptr ? 1 : 0);
    Field local[kLocalFields];
    std::unique_ptr<Field[]> more;
    Field* fields = local;
    if (most > kLocalFields) {
        more.reset(new (std::nothrow) Field[most]);
        if (more == nullptr)
            return memFullErr;
        fields = more.get();
    }
    // As separate puts leave them: a keyword given again keeps its first place and takes the
    // later data. Parameters are few, so the search for a repeated keyword may be quadratic.
    size_t n = 0;
    auto put = [&](uint32_t key, uint32_t type, void const* data, size_t size) {
        auto const* bytes = static_cast<uint8_t const*>(data);
        for (size_t i = 0; i < n; ++i) {
            if (fields[i].keyword == key) {
                fields[i] = Field{key, type, bytes, size};
                return i;
            }
        }
        fields[n] = Field{key, type, bytes, size};
        return n++;
    };
    for (size_t i = 0; i < count; ++i) {
        if (params[i].size < 0 || size_t(params[i].size) > kMaxListBytes)
            return memFullErr;
        put(params[i].keyword, params[i].type, params[i].data, size_t(params[i].size));
    }
    ByteSpan data;
    size_t descField = most; // none
    if (desc != nullptr) {
        if (OSErr err = events::DataOf(*desc, data))
            return err;
        if (data.size > kMaxListBytes)
            return memFullErr;
        descField = put(keyword, desc->descriptorType, data.data, data.size);
    }
    size_t recordSize = kListHeaderSize;
    for (size_t i = 0; i < n; ++i) {
        if (EntrySpan(fields[i].size) > kMaxListBytes - recordSize)
            return memFullErr;
        recordSize += EntrySpan(fields[i].size);
    }
    if (EntrySpan(recordSize) > kMaxListBytes - mHeader.used)
        return memFullErr;
    size_t const needed = mHeader.used + EntrySpan(recordSize);

    // Taking desc's block needs desc's bytes at the very end: its keyword is not among the
    // parameters'. CanTakeBlock is the whole check: nothing after it can fail once bytes move.
    Handle const donor = desc != nullptr ? HandleOf(*desc) : nullptr;
    bool const take = donor != nullptr && donor != mHandle && descField == n - 1 && data.size >= kTakeAtLeast &&
                      mHeader.used <= data.size / kTakeIntoAtMost && platform::memory::CanTakeBlock(mHandle, donor);

    // Data in a block that changes before the data is read is copied aside first: this list's
    // block when it grows, desc's when this list takes it (desc's own bytes excepted).
    ByteSpan const moving = take ? BlockOf(donor) : needed > mCapacity ? Block() : ByteSpan{};
    size_t asideSize = 0;
    for (size_t i = 0; i < n; ++i) {
        if (fields[i].size > 0 && !(take && i == descField) && Inside(fields[i].data, moving))
            asideSize += fields[i].size;
    }
    std::unique_ptr<uint8_t[]> aside;
    if (asideSize > 0) {
        aside.reset(new (std::nothrow) uint8_t[asideSize]);
        if (aside == nullptr)
            return memFullErr;
        uint8_t* to = aside.get();
        for (size_t i = 0; i < n; ++i) {
            if (fields[i].size > 0 && !(take && i == descField) && Inside(fields[i].data, moving)) {
                std::memcpy(to, fields[i].data, fields[i].size);
                fields[i].data = to;
                to += fields[i].size;
            }
        }
    }

    if (take) {
        uint8_t* p = nullptr;
        size_t const front = needed - Padded(data.size); // right after desc's entry header
        if (OSErr err = MoveForTake(mHandle, mHeader.used, donor, data.size, front, needed, p, mCapacity))
            return err;
        uint8_t* end = WriteRecord(p + mHeader.used, recordSize, fields, n, n - 1);
        WriteEntryHead(end, keyword, desc->descriptorType, 0, data.size);
        assert(end + kEntryHeaderSize == p + front);
        std::memset(p + front + data.size, 0, Padded(data.size) - data.size);
        CompleteTake(mHandle, donor);
        SetNull(desc);
    } else {
        if (needed > mCapacity) {
            size_t grown = GrownCapacity(mCapacity, needed);
            if (platform::memory::ResizeHandle(mHandle, Size(grown)) != noErr)
                return memFullErr;
            mCapacity = grown;
        }
        auto* p = reinterpret_cast<uint8_t*>(*mHandle);
        [[maybe_unused]] uint8_t const* end = WriteRecord(p + mHeader.used, recordSize, fields, n, n);
        assert(end == p + needed);
    }
    mHeader.used = uint32_t(needed);
    ++mHeader.count;
    StoreCounts();
    // Last: desc may be this very list, which then goes as separate calls would dispose of it.
    if (desc != nullptr && !take)
        DisposeOwnDesc(desc);
    return noErr;
}

OSErr ListAccess::Replace(Entry const& entry, uint32_t type, uint32_t flags, void const* data, size_t size)
{
    size_t const oldSpan = EntrySpan(entry.length);
    if (size > kMaxListBytes || EntrySpan(size) > kMaxListBytes - (mHeader.used - oldSpan))
        return memFullErr;
    // Copy the new data first: it may lie inside the entry being replaced, or move as the list
    // grows.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (copy == nullptr)
        return memFullErr;
    if (size > 0)
        std::memcpy(copy.get(), data, size);
    size_t const newSpan = EntrySpan(size);
    size_t const tail = mHeader.used - entry.offset - oldSpan;
    size_t const newUsed = mHeader.used - oldSpan + newSpan;
    if (newUsed > mCapacity) {
        if (platform::memory::ResizeHandle(mHandle, Size(newUsed)) != noErr)
            return memFullErr;
        mCapacity = newUsed;
    }
    auto* base = reinterpret_cast<uint8_t*>(*mHandle);
    std::memmove(base + entry.offset + newSpan, base + entry.offset + oldSpan, tail);
    WriteEntry(base + entry.offset, entry.keyword, type, flags, copy.get(), size);
    mHeader.used = uint32_t(newUsed);
    StoreCounts();
    return noErr;
}

OSErr ListAccess::Remove(Entry const& entry)
{
    size_t span = EntrySpan(entry.length);
    assert(entry.offset + span <= mHeader.used);
    auto* base = reinterpret_cast<uint8_t*>(*mHandle);
    std::memmove(base + entry.offset, base + entry.offset + span, mHeader.used - entry.offset - span);
    mHeader.used -= uint32_t(span);
    if (!(entry.flags & kEntryIsAttribute))
        --mHeader.count;
    StoreCounts();
    return noErr;
}

// Writes the whole flags word, so pass the old flags along with the new. The item count does not
// follow a change of the attribute bit.
void ListAccess::SetEntryFlags(Entry const& entry, uint32_t flags)
{
    WriteU32(reinterpret_cast<uint8_t*>(*mHandle) + entry.offset + 8, flags);
}

void ListAccess::SetHeaderFlags(uint32_t flags)
{
    // The cached header changes along with the handle, so Header() shows the new flags without
    // another Open.
    mHeader.flags = flags;
    WriteU32(reinterpret_cast<uint8_t*>(*mHandle) + 8, flags);
}

OSErr MakeEmptyList(ListKind kind, DescType type, AEDesc* result)
{
    SetNull(result);
    Handle h = NewHandle(kNewListBytes);
    if (h == nullptr)
        return memFullErr;
    WriteListHead(reinterpret_cast<uint8_t*>(*h), kind, 0, 0, kListHeaderSize);
    result->descriptorType = type;
    result->dataHandle = reinterpret_cast<AEDataStorage>(h);
    return noErr;
}

} // namespace platform::events
