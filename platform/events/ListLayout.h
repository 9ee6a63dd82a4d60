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
// appending n items costs O(total bytes) amortized. Finding item n or a keyword walks the entries, O(n). Every access checks the header and each entry it passes against the used
// bytes; a violation is errAECorruptData. The same layout nests: a list inside a list entry's
// data is walked in place, within that entry's bytes.
#include "carbon/MacErrors.h"
#include "events/DescriptorData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::events {

enum class ListKind : uint32_t { List = 1, Record = 2, Event = 3 };

// Largest layout we make: all offsets and lengths must fit the 32-bit fields.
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
inline size_t Padded(size_t length)
{
    return (length + 3u) & ~size_t(3);
}

// Check a list layout in bytes: the header alone, or the header and every entry against the
// count. errAECorruptData on any violation.
[[nodiscard]] inline OSErr ParseListHeader(ByteSpan bytes, ListHeader& header);
[[nodiscard]] OSErr ValidateList(ByteSpan bytes);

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
    static size_t NextOffset(Entry const& entry) { return entry.DataOffset() + ((entry.length + 3u) & ~size_t(3)); }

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
    // Appends a record of the parameters (distinct keywords, data outside this list's handle and
    // desc's) as a new item, written in place. With desc, the record ends with desc under
    // keyword (not among the parameters'), and desc is disposed of (set to the null
    // descriptor). A large desc into a much smaller list gives the list its block: desc's bytes
    // move up within it, this list's bytes and the record's head go in front, and this list's
    // handle takes the block (it stays the same handle); otherwise desc is copied once. On an
    // error nothing has changed.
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
    if (entry.length > room || Padded(entry.length) > room)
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
    if (size <= kMaxListBytes && kEntryHeaderSize + Padded(size) <= kMaxListBytes - mHeader.used &&
        mHeader.used + kEntryHeaderSize + Padded(size) <= mCapacity) {
        PutEntry(keyword, type, flags, data, size);
        return noErr;
    }
    return AppendGrowing(keyword, type, flags, data, size);
}

inline void ListAccess::PutEntry(uint32_t keyword, uint32_t type, uint32_t flags, void const* data, size_t size)
{
    size_t const padded = Padded(size);
    auto* p = reinterpret_cast<uint8_t*>(*mHandle) + mHeader.used;
    WriteU32(p, keyword);
    WriteU32(p + 4, type);
    WriteU32(p + 8, flags);
    WriteU32(p + 12, uint32_t(size));
    // Zero the last word first, so the data leaves zeros in its padding; the data lies before
    // the used end, never in the new entry.
    if (padded > size)
        WriteU32(p + kEntryHeaderSize + padded - 4, 0);
    if (size > 0)
        std::memmove(p + kEntryHeaderSize, data, size);
    mHeader.used += uint32_t(kEntryHeaderSize + padded);
    if (!(flags & kEntryIsAttribute))
        ++mHeader.count;
    StoreCounts();
}

} // namespace platform::events
