/*
 * Stores lists of small records in a compact byte form within a typeAEList block, and converts
 * them to the ordinary list layout on request. A packed block is a header followed by items, each
 * a field count and then tagged fields; a submenu field holds a whole packed list. Append and
 * AppendRecordDesc answer noErr with packed false when the compact form does not fit, and the
 * caller then uses the list layout. Unpacking runs in two passes: LaidOutSize checks and measures
 * everything through Reader, and LayOut then writes, relying on that check.
 */
#include "events/PackedItems.h"

#include "carbon/ContextualMenuPlugins.h"
#include "carbon/MacErrors.h"
#include "events/ListLayout.h"
#include "memory/HandleAccess.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

namespace platform::events::packed {

namespace {

static_assert(size_t(kHeaderSize) <= size_t(kListHeaderSize), "an empty list's block holds the packed header");

// In order: no items, just the header used, a depth of 1, and the size the list has in the list
// layout, which is a bare list header.
Header const kEmpty{0, kHeaderSize, 1, kListHeaderSize};

// Bytes of a varint (seven bits a byte, low first) of v.
size_t VarintSize(uint32_t v)
{
    // For 300, one shift by seven leaves 2, which is below 0x80, so the answer is 2 bytes.
    size_t n = 1;
    for (; v >= 0x80; v >>= 7)
        ++n;
    return n;
}

// Writes VarintSize(v) bytes and returns the position after them; the caller provides the room.
// 300 becomes 0xAC 0x02: the low seven bits with the top bit set, then the remaining 2.
uint8_t* PutVarint(uint8_t* p, uint32_t v)
{
    for (; v >= 0x80; v >>= 7)
        *p++ = uint8_t(v | 0x80);
    *p++ = uint8_t(v);
    return p;
}

// Reads back what PutVarint writes and moves offset past it. False when the bytes run out or the
// value is too large; offset may have moved by then.
[[nodiscard]] bool GetVarint(ByteSpan bytes, size_t& offset, uint32_t& v)
{
    v = 0;
    for (unsigned shift = 0; shift < 32; shift += 7) {
        if (offset >= bytes.size)
            return false;
        uint8_t const byte = bytes.data[offset++];
        // The fifth byte has room for just four more bits. The test also refuses a set top bit, so
        // there is never a sixth byte.
        if (shift == 28 && byte > 0x0F)
            return false; // more than 32 bits
        v |= uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Five 32-bit words, at the same offsets that ReadHeader uses. The magic is what tells a packed
// block from one in the list layout.
void WriteHeader(uint8_t* p, Header const& header)
{
    WriteU32(p, kMagic);
    WriteU32(p + 4, header.count);
    WriteU32(p + 8, header.used);
    WriteU32(p + 12, header.depth);
    WriteU32(p + 16, header.laidOut);
}

// False covers both a block that is not packed and one whose header is out of range.
[[nodiscard]] bool ReadHeader(ByteSpan bytes, Header& header)
{
    if (bytes.size < kHeaderSize || ReadU32(bytes.data) != kMagic)
        return false;
    header.count = ReadU32(bytes.data + 4);
    header.used = ReadU32(bytes.data + 8);
    header.depth = ReadU32(bytes.data + 12);
    header.laidOut = ReadU32(bytes.data + 16);
    // used may be less than the block, which can have spare room at its end, but not more, so
    // readers that stop at used remain inside the block.
    return header.used >= kHeaderSize && header.used <= bytes.size && header.depth >= 1 &&
           header.depth <= kMostDepth && header.laidOut >= kListHeaderSize && header.laidOut <= kMaxListBytes;
}

// The three name tags share keyAEName, so the duplicate checks treat a narrow, a wide and a text
// name as the same parameter.
AEKeyword KeywordOf(Tag tag)
{
    switch (tag) {
    case kCommand:
        return keyContextualMenuCommandID;
    case kAttributes:
        return keyContextualMenuAttributes;
    case kSubmenu:
        return keyContextualMenuSubmenu;
    default:
        return keyAEName;
    }
}

// A narrow name is still typeUnicodeText: narrowness is only a way of storing it and vanishes in
// the list layout.
DescType TypeOf(Tag tag)
{
    switch (tag) {
    case kNarrowName:
    case kWideName:
        return typeUnicodeText;
    case kTextName:
        return typeChar;
    case kSubmenu:
        return typeAEList;
    default:
        return typeSInt32;
    }
}

} // namespace

OSErr Reader::Open(ByteSpan bytes)
{
    if (!ReadHeader(bytes, mHeader))
        return errAECorruptData;
    // Cut down to used so that spare room at the end is not read as items. The reader points into
    // the block and copies nothing, so the block must not move or change while it is in use.
    mBytes = ByteSpan{bytes.data, mHeader.used};
    mOffset = kHeaderSize;
    mSeen = 0;
    return noErr;
}

// Reads one item and checks it fully. The end of the list is noErr with more false; on an error
// the item may be partly filled.
OSErr Reader::Next(Item& item, bool& more)
{
    more = false;
    // The bytes and the count have to run out together; either one ending before the other means
    // corrupt data.
    if (mOffset == mBytes.size)
        return mSeen == mHeader.count ? OSErr(noErr) : OSErr(errAECorruptData);
    if (mSeen == mHeader.count)
        return errAECorruptData;
    item.count = mBytes.data[mOffset++];
    if (item.count > kMostFields)
        return errAECorruptData;
    for (size_t i = 0; i < item.count; ++i) {
        if (mOffset >= mBytes.size)
            return errAECorruptData;
        Field& field = item.fields[i];
        field.tag = Tag(mBytes.data[mOffset++]);
        size_t const left = mBytes.size - mOffset;
        size_t size = 0;
        switch (field.tag) {
        case kNarrowName:
        case kWideName:
        case kTextName:
            if (!GetVarint(mBytes, mOffset, field.length))
                return errAECorruptData;
            // A wide name's length counts 16-bit units, so it takes two bytes for each; the other
            // names take one byte per unit of length.
            size = field.tag == kWideName ? 2 * size_t(field.length) : size_t(field.length);
            break;
        case kCommand:
        case kAttributes:
            field.length = 4;
            size = 4;
            break;
        case kSubmenu: {
            Header nested;
            // A submenu must be strictly shallower than the list around it. As depth is capped by
            // kMostDepth, this bounds the recursion in LaidOutSize and LayOut.
            if (!ReadHeader(ByteSpan{mBytes.data + mOffset, left}, nested) || nested.depth >= mHeader.depth)
                return errAECorruptData;
            field.length = nested.used;
            size = nested.used;
            break;
        }
        default:
            return errAECorruptData;
        }
        // Compared with what is left instead of adding to mOffset, so a huge length cannot wrap
        // around and pass.
        if (size > mBytes.size - mOffset)
            return errAECorruptData;
        field.data = ByteSpan{mBytes.data + mOffset, size};
        mOffset += size;
        for (size_t j = 0; j < i; ++j) {
            if (KeywordOf(item.fields[j].tag) == KeywordOf(field.tag))
                return errAECorruptData;
        }
    }
    ++mSeen;
    more = true;
    return noErr;
}

namespace {

// The data size of a field in the list layout; for a submenu, the size given.
size_t LaidOutFieldSize(Field const& field, size_t submenu)
{
    // Unicode names go by length and not by data.size, because a narrow field from Reader has one
    // byte a unit while one from ToField still has two. Five letters give 10 either way.
    switch (field.tag) {
    case kNarrowName:
    case kWideName:
        return 2 * size_t(field.length);
    case kSubmenu:
        return submenu;
    default:
        return field.data.size;
    }
}

// The size of a packed list in the list layout, checked against what its header says, and
// the whole list checked on the way.
[[nodiscard]] OSErr LaidOutSize(ByteSpan packed, size_t& size)
{
    Reader reader;
    if (OSErr err = reader.Open(packed))
        return err;
    size = kListHeaderSize;
    for (;;) {
        Item item;
        bool more = false;
        if (OSErr err = reader.Next(item, more))
            return err;
        // The total must match the header's laidOut, since Append trusts that number for its
        // limits. Nested lists are checked the same way by the recursive call.
        if (!more)
            return size == reader.Head().laidOut ? OSErr(noErr) : OSErr(errAECorruptData);
        size_t record = kListHeaderSize;
        for (size_t i = 0; i < item.count; ++i) {
            size_t submenu = 0;
            if (item.fields[i].tag == kSubmenu) {
                if (OSErr err = LaidOutSize(item.fields[i].data, submenu))
                    return err;
            }
            size_t const fieldSize = LaidOutFieldSize(item.fields[i], submenu);
            // The field size is bounded first so that EntrySpan works on a sane number, and the
            // sum is tested by subtraction so that it cannot overflow.
            if (fieldSize > kMaxListBytes || EntrySpan(fieldSize) > kMaxListBytes - record)
                return errAECorruptData;
            record += EntrySpan(fieldSize);
        }
        if (EntrySpan(record) > kMaxListBytes - size)
            return errAECorruptData;
        size += EntrySpan(record);
    }
}

// Writes the packed list (checked by LaidOutSize) in the list layout at out; answers its end.
uint8_t* LayOut(ByteSpan packed, uint8_t* out)
{
    Reader reader;
    // LaidOutSize has already accepted these bytes, so errors are only asserted here.
    [[maybe_unused]] OSErr err = reader.Open(packed);
    assert(err == noErr);
    uint8_t* p = out + kListHeaderSize;
    for (;;) {
        Item item;
        bool more = false;
        err = reader.Next(item, more);
        assert(err == noErr);
        if (!more)
            break;
        // Room is skipped for the record's entry head and list head; both are filled in after its
        // fields, when the size is known.
        uint8_t* const record = p;
        p += kEntryHeaderSize + kListHeaderSize;
        for (size_t i = 0; i < item.count; ++i) {
            Field const& field = item.fields[i];
            uint8_t* const entry = p;
            uint8_t* const data = entry + kEntryHeaderSize;
            size_t size = 0;
            if (field.tag == kSubmenu) {
                // The nested list is written straight into this field's data area, and the end it
                // returns gives the field's size.
                size = size_t(LayOut(field.data, data) - data);
            } else if (field.tag == kNarrowName) {
                size = 2 * size_t(field.length);
                for (size_t u = 0; u < field.length; ++u) {
                    // Each stored byte becomes a 16-bit unit, so 0x41 turns into 0x0041. memcpy is
                    // used because the target need not be aligned as uint16_t.
                    uint16_t const unit = field.data.data[u];
                    std::memcpy(data + 2 * u, &unit, 2);
                }
            } else {
                size = field.data.size;
                if (size > 0)
                    std::memcpy(data, field.data.data, size);
            }
            // The output buffer starts out uninitialised, so the padding is cleared to keep stray
            // memory out of the list.
            std::memset(data + size, 0, Padded(size) - size);
            WriteEntryHead(entry, KeywordOf(field.tag), TypeOf(field.tag), 0, size);
            p = data + Padded(size);
        }
        // The size counts the record's own list head but not the entry head in front of it.
        size_t const recordSize = size_t(p - record) - kEntryHeaderSize;
        WriteEntryHead(record, 0, typeAERecord, 0, recordSize);
        WriteListHead(record + kEntryHeaderSize, ListKind::Record, 0, item.count, recordSize);
    }
    WriteListHead(out, ListKind::List, 0, reader.Head().count, size_t(p - out));
    return p;
}

[[nodiscard]] bool ReadPacked(Handle h, ByteSpan& block, Header& header)
{
    // block is set even when the answer is false; Append uses it to look at a block that is still
    // in the list layout.
    block = BlockOf(h);
    return block.data != nullptr && ReadHeader(block, header);
}

// A parameter as a packed field; false when it has no packed form.
[[nodiscard]] bool ToField(PlatformAEParam const& param, Field& field)
{
    auto const* data = static_cast<uint8_t const*>(param.data);
    size_t const size = size_t(param.size);
    // Keeps the length within 32 bits, with enough to spare that doubling it also fits.
    if (param.size < 0 || size > kMaxListBytes || UINT32_MAX / 2 < size)
        return false;
    // The field points at the caller's bytes without copying. Even a name tagged narrow still has
    // two bytes a unit here; PutField does the narrowing.
    field.data = ByteSpan{data, size};
    field.length = uint32_t(size);
    if (param.keyword == keyAEName && param.type == typeChar) {
        field.tag = kTextName;
        return true;
    }
    if (param.keyword == keyAEName && param.type == typeUnicodeText && size % 2 == 0) {
        field.length = uint32_t(size / 2);
        // Narrow holds while each unit is below 0x100: 0x00E9 fits in a byte, but a single 0x0100
        // makes the whole name wide. An empty name counts as narrow.
        bool narrow = true;
        for (size_t u = 0; narrow && u < field.length; ++u) {
            uint16_t unit;
            std::memcpy(&unit, data + 2 * u, 2);
            narrow = unit < 0x100;
        }
        field.tag = narrow ? kNarrowName : kWideName;
        return true;
    }
    if (param.type != typeSInt32 || size != 4)
        return false;
    if (param.keyword == keyContextualMenuCommandID)
        field.tag = kCommand;
    else if (param.keyword == keyContextualMenuAttributes)
        field.tag = kAttributes;
    else
        return false;
    return true;
}

// Bytes of a field packed (a submenu's bytes not counted: they are its packed list as it is).
size_t PackedSize(Field const& field)
{
    // A five-letter name takes 7 bytes narrow (tag, length, 5) and 12 wide (tag, length, 10). A
    // command or attributes field takes 5, with no length stored.
    switch (field.tag) {
    case kNarrowName:
    case kTextName:
        return 1 + VarintSize(field.length) + field.length;
    case kWideName:
        return 1 + VarintSize(field.length) + 2 * size_t(field.length);
    case kSubmenu:
        return 1;
    default:
        return 1 + 4;
    }
}

// Writes what PackedSize counts and returns the end. The field must come from ToField, as a narrow
// name is read here two bytes a unit.
uint8_t* PutField(uint8_t* p, Field const& field)
{
    *p++ = field.tag;
    // Only the tag is written for a submenu. Append puts the nested bytes right behind it, which
    // works because the submenu is the item's last field.
    if (field.tag == kSubmenu)
        return p;
    if (field.tag == kNarrowName) {
        p = PutVarint(p, field.length);
        for (size_t u = 0; u < field.length; ++u) {
            uint16_t unit;
            std::memcpy(&unit, field.data.data + 2 * u, 2);
            *p++ = uint8_t(unit);
        }
        return p;
    }
    if (field.tag != kCommand && field.tag != kAttributes)
        p = PutVarint(p, field.length);
    if (field.data.size > 0)
        std::memcpy(p, field.data.data, field.data.size);
    return p + field.data.size;
}

} // namespace

bool IsPacked(AEDesc const& desc)
{
    ByteSpan block;
    Header header;
    return desc.descriptorType == typeAEList && ReadPacked(HandleOf(desc), block, header);
}

// Gives a view into the handle's block, trimmed to the used bytes; it holds only until the block
// moves or changes.
OSErr Bytes(AEDesc const& desc, ByteSpan& bytes)
{
    Header header;
    if (desc.descriptorType != typeAEList || !ReadPacked(HandleOf(desc), bytes, header))
        return errAEWrongDataType;
    bytes.size = header.used;
    return noErr;
}

// Converts the list in place, keeping the same handle. Descriptors that are not packed lists are
// left as they are with noErr.
OSErr Unpack(AEDesc const& desc)
{
    if (desc.descriptorType != typeAEList)
        return noErr;
    Handle const h = HandleOf(desc);
    ByteSpan block;
    Header header;
    if (!ReadPacked(h, block, header))
        return noErr;
    size_t size = 0;
    if (OSErr err = LaidOutSize(block, size))
        return err;
    // Laid out in a separate buffer first, because source and result share one handle and writing
    // in place would overwrite bytes not yet read.
    std::unique_ptr<uint8_t[]> laidOut(new (std::nothrow) uint8_t[size]);
    if (laidOut == nullptr)
        return memFullErr;
    [[maybe_unused]] uint8_t const* end = LayOut(block, laidOut.get());
    assert(size_t(end - laidOut.get()) == size);
    if (platform::memory::ResizeHandle(h, Size(size)) != noErr)
        return memFullErr;
    // The handle is dereferenced again because resizing may have moved the block.
    std::memcpy(*h, laidOut.get(), size);
    return noErr;
}

// Works out the new item completely before writing anything, so each return of noErr with packed
// false leaves both list and desc untouched for the other route. On success desc is used up.
OSErr Append(AEDescList* list, PlatformAEParam const* params, size_t count, uint32_t keyword, AEDesc* desc,
             bool& packed)
{
    packed = false;
    if (list == nullptr || list->descriptorType != typeAEList || count + (desc != nullptr) > kMostFields)
        return noErr;
    Handle const own = HandleOf(*list);
    ByteSpan ownBlock;
    Header header;
    if (!ReadPacked(own, ownBlock, header)) {
        // An empty list in the list layout is packed from its first record on.
        ListHeader laidOut;
        if (ownBlock.data == nullptr || ParseListHeader(ownBlock, laidOut) != noErr || laidOut.kind != ListKind::List ||
            laidOut.count != 0 || laidOut.used != kListHeaderSize)
            return noErr;
        header = kEmpty;
    }

    Item item;
    for (size_t i = 0; i < count; ++i) {
        Field& field = item.fields[item.count];
        // Data inside the list's own block is refused, since growing the block could move it
        // before the fields are written.
        if (!ToField(params[i], field) || (field.data.size > 0 && Inside(field.data.data, ownBlock)))
            return noErr;
        ++item.count;
    }
    // The submenu: a packed list, or an empty one in the list layout, packed on the way.
    uint8_t emptyPacked[kHeaderSize] = {};
    Handle donor = nullptr;
    ByteSpan nested;
    Header inner = kEmpty;
    uint32_t depth = header.depth;
    if (desc != nullptr) {
        donor = HandleOf(*desc);
        ListHeader laidOut;
        ByteSpan donorBlock;
        if (keyword != keyContextualMenuSubmenu || desc->descriptorType != typeAEList || donor == own)
            return noErr;
        if (ReadPacked(donor, donorBlock, inner)) {
            nested = ByteSpan{donorBlock.data, inner.used};
        } else if (donorBlock.data != nullptr && ParseListHeader(donorBlock, laidOut) == noErr &&
                   laidOut.kind == ListKind::List && laidOut.count == 0) {
            inner = kEmpty;
            WriteHeader(emptyPacked, inner);
            nested = ByteSpan{emptyPacked, kHeaderSize};
            // The nested bytes now come from emptyPacked, so there is no block to take over; the
            // descriptor is disposed of at the end.
            donor = nullptr; // nothing to take
        } else {
            return noErr;
        }
        if (inner.depth + 1 > kMostDepth)
            return noErr;
        // The list must be deeper than its submenu, as Reader demands. Depth 1 taking in a submenu
        // of depth 1 becomes 2, while a list already at 3 stays at 3.
        depth = std::max(depth, inner.depth + 1);
        // The donor's block may be moved or taken over before the fields are written, so
        // parameters pointing into it are refused.
        for (size_t i = 0; i < item.count; ++i) {
            if (item.fields[i].data.size > 0 && Inside(item.fields[i].data.data, donorBlock))
                return noErr;
        }
        item.fields[item.count++] = Field{kSubmenu, uint32_t(nested.size), nested};
    }
    for (size_t i = 0; i < item.count; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (KeywordOf(item.fields[i].tag) == KeywordOf(item.fields[j].tag))
                return noErr; // the later replaces the earlier: the list layout's writer does that
        }
    }

    // One byte for the field count, plus the nested bytes, which PackedSize leaves out. A
    // five-letter narrow name with a command gives 1 + 7 + 5 = 13.
    size_t itemSize = 1 + nested.size;
    size_t record = kListHeaderSize; // the item in the list layout
    for (size_t i = 0; i < item.count; ++i) {
        itemSize += PackedSize(item.fields[i]);
        record += EntrySpan(LaidOutFieldSize(item.fields[i], inner.laidOut));
    }
    if (itemSize > kMaxListBytes - header.used || record > kMaxListBytes ||
        EntrySpan(record) > kMaxListBytes - header.laidOut)
        return noErr; // what the list layout cannot hold fails there as it would
    size_t const laidOut = header.laidOut + EntrySpan(record);
    size_t const needed = header.used + itemSize;
    // When the submenu is large and the list so far is small beside it, the submenu's block is
    // taken over and the list's few bytes are moved, instead of copying the submenu.
    bool const take = donor != nullptr && nested.size >= kTakeAtLeast && header.used <= nested.size / kTakeIntoAtMost &&
                      platform::memory::CanTakeBlock(own, donor);
    uint8_t* p = nullptr;
    if (take) {
        size_t blockSize = 0;
        // The submenu has to land at needed - nested.size, directly after its tag, because it ends
        // both the new item and the list.
        if (OSErr err = MoveForTake(own, header.used, donor, nested.size, needed - nested.size, needed, p, blockSize))
            return err;
    } else {
        // Grows beyond what is needed so that a run of appends does not resize each time. The
        // block is fetched again afterwards because it may have moved.
        if (needed > ownBlock.size &&
            platform::memory::ResizeHandle(own, Size(GrownCapacity(ownBlock.size, needed))) != noErr)
            return memFullErr;
        p = reinterpret_cast<uint8_t*>(*own);
    }
    uint8_t* end = p + header.used;
    *end++ = uint8_t(item.count);
    for (size_t i = 0; i < item.count; ++i)
        end = PutField(end, item.fields[i]);
    if (desc != nullptr && !take)
        std::memcpy(end, nested.data, nested.size);
    assert(end + nested.size == p + needed);
    header = Header{header.count + 1, uint32_t(needed), depth, uint32_t(laidOut)};
    // Written over whatever header was there, so an empty list in the list layout becomes a packed
    // one at this point.
    WriteHeader(p, header);
    if (take) {
        CompleteTake(own, donor);
        SetNull(desc);
    } else if (desc != nullptr) {
        DisposeOwnDesc(desc);
    }
    packed = true;
    return noErr;
}

// Adds a whole record descriptor as a packed item, only to a list that is already packed and only
// at its end. A list of 3 accepts index 0 or 4.
OSErr AppendRecordDesc(AEDescList* list, long index, AEDesc const& desc, bool& packed)
{
    packed = false;
    ByteSpan block;
    Header header;
    if (list == nullptr || desc.descriptorType != typeAERecord || list->descriptorType != typeAEList ||
        !ReadPacked(HandleOf(*list), block, header) || (index != 0 && uint64_t(index) != uint64_t(header.count) + 1))
        return noErr;
    ByteSpan data;
    ListView record;
    // Errors in the record are not reported here; packed stays false and the caller's ordinary
    // route deals with it.
    if (DataOf(desc, data) != noErr || record.Open(data) != noErr || record.Header().kind != ListKind::Record ||
        record.Header().count > kMostFields)
        return noErr;
    PlatformAEParam params[kMostFields];
    size_t count = 0;
    bool tooMany = false;
    if (record.ForEach([&](Entry const& e) {
            // Guards the fixed array even if the record holds more entries than its header says.
            if (count == kMostFields) {
                tooMany = true;
                return false;
            }
            params[count++] = PlatformAEParam{e.keyword, e.type, record.DataOf(e).data, Size(e.length)};
            return true;
        }) != noErr ||
        tooMany)
        return noErr;
    // The parameters point into the record's own data, and no descriptor is passed, so desc
    // remains the caller's.
    return Append(list, params, count, 0, nullptr, packed);
}

} // namespace platform::events::packed
