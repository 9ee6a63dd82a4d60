#pragma once
// Packed item lists: the storage of a descriptor list that holds only menu item records, as
// contextual-menu plug-ins build them with the platform's record writers
// (PlatformAEPutRecordOfParams, PlatformAEPutRecordAndDisposeDesc) and AEPutDesc. An item
// record in the list layout (ListLayout.h) costs 72 bytes of headers before its title; packed
// it costs a few, so a menu of a million folders takes a fifth of the memory. Host byte order,
// no alignment:
//
//   header  magic 'AEP1', item count, used bytes, depth (1 + the deepest packed submenu's),
//           the size of the list in the list layout
//   item    field count (one byte), then each field: a tag byte and its data
//     title "utxt" of units below 0x100   kNarrowName, varint units, one byte a unit
//     title "utxt"                        kWideName, varint units, two bytes a unit
//     title "TEXT"                        kTextName, varint bytes, the bytes
//     "cmcd" / "cmat" as "long"           kCommand / kAttributes, four bytes
//     "cmsb" as a list                    kSubmenu, a packed list (its header gives its size)
//
// A list is packed only by those writers and only while everything in it can be packed: an
// empty list or a packed one takes a record of distinct keywords among "pnam", "cmcd", "cmat"
// and "cmsb" in the forms above, as long as the list would still fit the list layout. Every
// other call sees the list layout: opening a packed list (ListAccess::Open) or taking its data
// (DataOf) unpacks it in place first, into exactly the bytes that the plain calls would have
// made, so nothing but its size in memory tells the two apart. The host reads packed lists in
// place (PlatformCMReadItems).
#include "events/DescriptorData.h"

#include <cstddef>
#include <cstdint>

namespace platform::events::packed {

enum : uint32_t {
    kMagic = 0x41455031, // 'AEP1'
    kHeaderSize = 20,
    // Submenus nest at most this deep in a packed list, so that reading one recurses within a
    // bounded stack; a deeper submenu is put in the list layout instead.
    kMostDepth = 32,
};

enum Tag : uint8_t { kNarrowName = 1, kWideName, kTextName, kCommand, kAttributes, kSubmenu };

// At most one field of each keyword.
constexpr size_t kMostFields = 4;

struct Header {
    uint32_t count;
    uint32_t used;
    uint32_t depth;
    uint32_t laidOut; // the bytes of the list in the list layout, at most kMaxListBytes
};

struct Field {
    Tag tag;
    uint32_t length; // units for a title, bytes otherwise
    ByteSpan data;   // the field's bytes; a submenu's packed list
};

struct Item {
    Field fields[kMostFields];
    size_t count = 0;
};

// Packed bytes, read in place and checked as they are read: errAECorruptData for anything that
// does not fit them.
class Reader {
public:
    [[nodiscard]] OSErr Open(ByteSpan bytes);
    Header const& Head() const { return mHeader; }
    // The next item; false at the end (after which the item count has been checked).
    [[nodiscard]] OSErr Next(Item& item, bool& more);

private:
    ByteSpan mBytes;
    Header mHeader{};
    size_t mOffset = 0;
    uint32_t mSeen = 0;
};

// Whether desc is a packed list.
bool IsPacked(AEDesc const& desc);
// A packed list's bytes, to be read in place (Reader) until the list next changes.
[[nodiscard]] OSErr Bytes(AEDesc const& desc, ByteSpan& bytes);

// Turns a packed list into the list layout in place (the same handle); noErr, and nothing
// done, for any other descriptor.
[[nodiscard]] OSErr Unpack(AEDesc const& desc);

// Appends a record of the parameters (and of desc under keyword, disposed of) to list, packed,
// when list and record can be packed; packed tells whether it was. On an error nothing has
// changed.
[[nodiscard]] OSErr Append(AEDescList* list, PlatformAEParam const* params, size_t count, uint32_t keyword,
                           AEDesc* desc, bool& packed);

// Appends the record in desc (a record in the list layout) to a packed list at index (0 or one
// past the last item), when it can be packed; packed tells whether it was.
[[nodiscard]] OSErr AppendRecordDesc(AEDescList* list, long index, AEDesc const& desc, bool& packed);

} // namespace platform::events::packed
