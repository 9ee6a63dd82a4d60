#pragma once
// The in-process layout of descriptor lists, records and Apple events inside their handle.
// All fields are 32-bit values in host byte order, every entry starts on a 4-byte boundary:
//
//   header  magic 'AEL1', kind (1 list, 2 record, 3 event), flags, item count, used bytes
//   entry   keyword (0 in lists), descriptor type, entry flags, data length, data, padding to 4
//
// The item count counts the entries that are items or parameters; the attributes of an event
// are entries too, marked by a flag, and are not counted. The handle may be larger than the
// used bytes: a new list starts with room for a small record, appending writes at the used end
// and, when the handle is full, grows it to a kilobyte first and doubles it after that, so
// appending n items costs O(total bytes) amortized. Finding item n or a keyword walks the
// entries, O(n). Every access checks the header and each entry it passes against the used
// bytes; a violation is errAECorruptData. The same layout nests: a list inside a list entry's
// data is walked in place, within that entry's bytes.
//
// Every header of the layout is written by WriteListHead and WriteEntryHead, and every list
// read from outside is checked by ValidateList: one writer and one validator for the layout.
// A list of menu item records may be held packed instead (PackedItems.h); ListAccess::Open and
// DataOf unpack it into this layout first.
#include "carbon/MacErrors.h"
#include "events/DescriptorData.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::events {

enum class ListKind : uint32_t { List = 1, Record = 2, Event = 3 };

// The layout kind of a list type (IsListType).
inline ListKind KindOfListType(DescType type)
{
    assert(IsListType(type));
    return type == typeAEList ? ListKind::List : type == typeAERecord ? ListKind::Record : ListKind::Event;
}

// Largest layout we make: all offsets and lengths must fit the 32-bit fields, and a size of
// the platform's signed 32-bit Size must hold them too.
constexpr size_t kMaxListBytes = 0x7FFFFFFF;

enum : uint32_t {
    kListMagic = 0x41454C31,     // 'AEL1'
    kListHeaderSize = 20,
    kEntryHeaderSize = 16,
    // Header flags.
    kListTracksReads = 0x1,      // an event being handled: reading a parameter marks it read
    // Entry flags.
    kEntryIsAttribute = 0x1,
    kEntryWasRead = 0x2
};

// The headers are whole 32-bit words, so that every entry, and every list nested in one, starts
// on a 4-byte boundary; sizes below the largest layout fit a 32-bit field with room for one
// more header.
static_assert(kListHeaderSize == 5 * sizeof(uint32_t) && kEntryHeaderSize == 4 * sizeof(uint32_t));
static_assert(kMaxListBytes <= UINT32_MAX - kListHeaderSize - kEntryHeaderSize);
// Padding a 32-bit length, or adding a header to it, cannot wrap a size_t.
static_assert(sizeof(size_t) > sizeof(uint32_t));

struct ListHeader {
    ListKind kind;
    uint32_t flags;
    uint32_t count;
    uint32_t used;
};

struct Entry {
    size_t offset;       // of the entry header in the handle
    uint32_t keyword;
    uint32_t type;
    uint32_t flags;
    uint32_t length;
    size_t DataOffset() const { return offset + kEntryHeaderSize; }
};

// Entry data is padded to a multiple of 4 bytes.
constexpr size_t Padded(size_t length)
{
    return (length + 3u) & ~size_t(3);
}
static_assert(Padded(0) == 0 && Padded(1) == 4 && Padded(4) == 4 && Padded(kMaxListBytes) > kMaxListBytes);

// The bytes an entry of this much data takes, header and padding included.
constexpr size_t EntrySpan(size_t length)
{
    return kEntryHeaderSize + Padded(length);
}

// Writes a list header at p.
inline void WriteListHead(uint8_t* p, ListKind kind, uint32_t flags, size_t count, size_t used)
{
    assert(used >= kListHeaderSize && used <= kMaxListBytes && used % 4 == 0);
    assert(count <= (used - kListHeaderSize) / kEntryHeaderSize);
    WriteU32(p, kListMagic);
    WriteU32(p + 4, uint32_t(kind));
    WriteU32(p + 8, flags);
    WriteU32(p + 12, uint32_t(count));
    WriteU32(p + 16, uint32_t(used));
}

// Writes an entry header at p; the data and its padding follow it.
inline void WriteEntryHead(uint8_t* p, uint32_t keyword, uint32_t type, uint32_t flags, size_t size)
{
    assert(size <= kMaxListBytes);
    WriteU32(p, keyword);
    WriteU32(p + 4, type);
    WriteU32(p + 8, flags);
    WriteU32(p + 12, uint32_t(size));
}

// Writes a whole entry at p, its data padded with zeros; answers where the next entry starts.
// The data must not lie in the entry's own room.
inline uint8_t* WriteEntry(uint8_t* p, uint32_t keyword, uint32_t type, uint32_t flags, void const* data,
                           size_t size)
{
    WriteEntryHead(p, keyword, type, flags, size);
    // The zero word goes first and the data after it, so only the padding keeps its zeros.
    if (Padded(size) > size)
        WriteU32(p + kEntryHeaderSize + Padded(size) - 4, 0);
    if (size > 0)
        std::memcpy(p + kEntryHeaderSize, data, size);
    return p + EntrySpan(size);
}

// The room a full list grows to: a list that outgrows its first block goes straight to a
// kilobyte, which holds a small submenu, and doubles from there, so appending stays linear.
constexpr size_t kFirstGrownBytes = 1024;
size_t GrownCapacity(size_t capacity, size_t needed);

// A descriptor smaller than this is copied into a list; a larger one, put into a list much
// smaller than itself, gives the list its block (AppendRecord, and packed lists alike): taking
// shifts its bytes once and copies the list, where copying would write them into the list's
// block, which must often grow for them, touching fresh memory. "Much smaller" is an eighth:
// the list's bytes are then copied once, less than an eighth of what copying the descriptor
// would move.
constexpr size_t kTakeAtLeast = 64 * 1024;
constexpr size_t kTakeIntoAtMost = 8; // the descriptor's size over the list's

// A list taking a descriptor's block, once CanTakeBlock(list, donor) has answered yes. The first
// step grows the donor's block to `needed` bytes, moves its first `size` bytes up to `front`
// and copies the list's first `used` bytes in front of them, and answers the block; on a
// failure nothing has changed. The caller writes what goes between; then the second step gives
// the block to the list (which keeps its handle) and disposes of the donor's handle.
[[nodiscard]] OSErr MoveForTake(Handle list, size_t used, Handle donor, size_t size, size_t front, size_t needed,
                                uint8_t*& block, size_t& blockSize);
void CompleteTake(Handle list, Handle donor);

// Check a list layout in bytes: the header alone, or the header and every entry against the
// count (and the header answered in header). errAECorruptData on any violation.
[[nodiscard]] inline OSErr ParseListHeader(ByteSpan bytes, ListHeader& header);
[[nodiscard]] OSErr ValidateList(ByteSpan bytes, ListHeader& header);

// A list layout in bytes, read in place: a list descriptor's data, or a list nested in an entry
// of another. Valid as long as the bytes are.
class ListView {
public:
    ListView() = default;
    ListView(ByteSpan bytes, ListHeader const& header) : mBytes(bytes), mHeader(header) {}

    // Checks the header; errAECorruptData unless the bytes hold a list layout.
    [[nodiscard]] OSErr Open(ByteSpan bytes);

    ListHeader const& Header() const { return mHeader; }
    ByteSpan DataOf(Entry const& entry) const { return ByteSpan{mBytes.data + entry.DataOffset(), entry.length}; }

    // The entry at offset (kFirstEntry for the first; End() when there is none left), checked
    // against the used bytes; NextOffset gives the offset of the entry after it.
    static constexpr size_t kFirstEntry = kListHeaderSize;
    size_t End() const { return mHeader.used; }
    [[nodiscard]] OSErr EntryAt(size_t offset, Entry& entry) const;
    static size_t NextOffset(Entry const& entry) { return entry.offset + EntrySpan(entry.length); }

    // Calls visit for every entry in order; stops early when visit returns false. At the end,
    // errAECorruptData when the entries do not match the item count.
    template <typename Visit> OSErr ForEach(Visit visit) const;

private:
    ByteSpan mBytes;
    ListHeader mHeader{};
};

// A descriptor that holds a list, record or event, opened for reading and changing. Opening
// checks the descriptor and its header: errAENotAEDesc for a dead handle, errAECorruptData for
// damaged data of a list type, errAEWrongDataType for data that is no list at all.
class ListAccess {
public:
    [[nodiscard]] OSErr Open(AEDesc const* desc);

    ListKind Kind() const { return mHeader.kind; }
    ListHeader const& Header() const { return mHeader; }
    ByteSpan Bytes() const;
    // The whole block of the list's handle: the used bytes and any spare room after them.
    ByteSpan Block() const { return ByteSpan{reinterpret_cast<uint8_t const*>(*mHandle), mCapacity}; }
    ByteSpan DataOf(Entry const& entry) const;
    // The list for reading in place, until it is next changed.
    ListView View() const { return ListView(Bytes(), mHeader); }

    // Item or parameter number index (from 1), attributes skipped. errAEIllegalIndex when out
    // of range.
    [[nodiscard]] OSErr FindNth(long index, Entry& entry) const;
    // The parameter (or attribute) with this keyword; false when there is none.
    [[nodiscard]] inline OSErr FindKey(uint32_t keyword, bool attribute, Entry& entry, bool& found) const;
    // Calls visit for every entry in order; stops early when visit returns false.
    template <typename Visit> OSErr ForEach(Visit visit) const { return View().ForEach(visit); }

    // Changes. Data may point into this list's own handle.
    [[nodiscard]] inline OSErr Append(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size);
    // Appends a record of the parameters as a new item, written in place: the bytes that making a
    // record, putting each parameter into it (a keyword given again replaces the earlier one's
    // data, in its place), putting it into this list and disposing of it would give. With desc,
    // the record's last parameter is desc under keyword, and desc is disposed of (set to the
    // null descriptor) afterwards. Data may lie anywhere, in this list or desc too. A large desc
    // into a much smaller list gives the list its block: desc's bytes move up within it, this
    // list's bytes and the record's head go in front, and this list's handle takes the block
    // (it stays the same handle); otherwise desc is copied once. On an error nothing has
    // changed.
    [[nodiscard]] OSErr AppendRecord(PlatformAEParam const* params, size_t count, uint32_t keyword = 0,
                                     AEDesc* desc = nullptr);
    [[nodiscard]] OSErr Replace(Entry const& entry, uint32_t type, uint32_t flags, void const* data, size_t size);
    [[nodiscard]] OSErr Remove(Entry const& entry);
    void SetEntryFlags(Entry const& entry, uint32_t flags);
    void SetHeaderFlags(uint32_t flags);

private:
    // Append when the handle must grow first, or the entry cannot be made.
    [[nodiscard]] OSErr AppendGrowing(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size);
    // Writes an entry at the used end, where the handle has room for it.
    inline void PutEntry(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size);

    // Writes the item count and used bytes back; the rest of the header is as Open found it.
    void StoreCounts()
    {
        auto* p = reinterpret_cast<uint8_t*>(*mHandle);
        WriteU32(p + 12, mHeader.count);
        WriteU32(p + 16, mHeader.used);
    }

    Handle mHandle = nullptr;
    size_t mCapacity = 0; // the handle's size, the used bytes and any spare room
    ListHeader mHeader{};
};

// An entry's data as a new descriptor, or copied into a caller's buffer (at most maximumSize
// bytes; typeCode and actualSize get the type and full size), coerced to desiredType unless
// that is the entry's type or typeWildCard.
[[nodiscard]] OSErr EntryToDesc(ListAccess const& list, Entry const& entry, DescType desiredType, AEDesc* result);
[[nodiscard]] OSErr EntryToPtr(ListAccess const& list, Entry const& entry, DescType desiredType, DescType* typeCode,
                 void* dataPtr, Size maximumSize, Size* actualSize);

// A new, empty list layout of the kind in a fresh handle.
[[nodiscard]] OSErr MakeEmptyList(ListKind kind, DescType type, AEDesc* result);

[[nodiscard]] inline OSErr ParseListHeader(ByteSpan bytes, ListHeader& header)
{
    if (bytes.size < kListHeaderSize || ReadU32(bytes.data) != kListMagic)
        return errAECorruptData;
    uint32_t kind = ReadU32(bytes.data + 4);
    header.flags = ReadU32(bytes.data + 8);
    header.count = ReadU32(bytes.data + 12);
    header.used = ReadU32(bytes.data + 16);
    bool knownKind = kind >= uint32_t(ListKind::List) && kind <= uint32_t(ListKind::Event);
    if (!knownKind || header.used < kListHeaderSize || header.used > bytes.size || (header.used & 3u) != 0)
        return errAECorruptData;
    header.kind = ListKind(kind);
    // Every counted entry takes at least an entry header.
    if (header.count > (header.used - kListHeaderSize) / kEntryHeaderSize)
        return errAECorruptData;
    return noErr;
}

[[nodiscard]] inline OSErr ListView::EntryAt(size_t offset, Entry& entry) const
{
    size_t used = mHeader.used;
    if (offset > used || used - offset < kEntryHeaderSize)
        return errAECorruptData;
    uint8_t const* p = mBytes.data + offset;
    entry.offset = offset;
    entry.keyword = ReadU32(p);
    entry.type = ReadU32(p + 4);
    entry.flags = ReadU32(p + 8);
    entry.length = ReadU32(p + 12);
    size_t room = used - offset - kEntryHeaderSize;
    if (Padded(entry.length) > room)
        return errAECorruptData;
    if ((entry.flags & kEntryIsAttribute) && mHeader.kind != ListKind::Event)
        return errAECorruptData;
    return noErr;
}

template <typename Visit> OSErr ListView::ForEach(Visit visit) const
{
    uint32_t items = 0;
    for (size_t offset = kFirstEntry; offset < End();) {
        Entry entry;
        if (OSErr err = EntryAt(offset, entry))
            return err;
        if (!(entry.flags & kEntryIsAttribute))
            ++items;
        if (!visit(entry))
            return noErr;
        offset = NextOffset(entry);
    }
    return items == mHeader.count ? OSErr(noErr) : OSErr(errAECorruptData);
}

inline OSErr ListAccess::FindKey(uint32_t keyword, bool attribute, Entry& entry, bool& found) const
{
    found = false;
    return ForEach([&](Entry const& e) {
        if (e.keyword != keyword || bool(e.flags & kEntryIsAttribute) != attribute)
            return true;
        entry = e;
        found = true;
        return false;
    });
}

// Appending where there is room is inline: a record's parameters and a menu's items are
// appended one by one, most of them small and of a size known at the call.
inline OSErr ListAccess::Append(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size)
{
    if (size <= kMaxListBytes && EntrySpan(size) <= kMaxListBytes - mHeader.used &&
        mHeader.used + EntrySpan(size) <= mCapacity) {
        PutEntry(keyword, type, flags, data, size);
        return noErr;
    }
    return AppendGrowing(keyword, type, flags, data, size);
}

inline void ListAccess::PutEntry(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size)
{
    assert(mHeader.used + EntrySpan(size) <= mCapacity);
    auto* p = reinterpret_cast<uint8_t*>(*mHandle) + mHeader.used;
    // The data lies before the used end (or outside the handle), never in the new entry.
    WriteEntry(p, keyword, type, flags, data, size);
    mHeader.used += uint32_t(EntrySpan(size));
    if (!(flags & kEntryIsAttribute))
        ++mHeader.count;
    StoreCounts();
}

} // namespace platform::events
