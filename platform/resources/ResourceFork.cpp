// Reading and writing the classic resource-fork format. The reader trusts nothing in the span:
// all arithmetic is done in 64 bits and every range is checked before it is read.
#include "resources/ResourceFork.h"

#include "carbon/MacErrors.h"
#include "host/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

namespace platform::resources {

namespace {

// Sizes in bytes. The header is four 32-bit numbers. A type entry is the type, its count less one
// and a list offset, 4 + 2 + 2. A reference is an ID, a name offset, attributes, a 24-bit data
// offset and four reserved bytes, 2 + 2 + 1 + 3 + 4.
constexpr size_t kHeaderSize = 16;
constexpr size_t kReservedSize = 240; // system and application bytes after the header
constexpr size_t kMapHeaderSize = 28;
constexpr size_t kTypeEntrySize = 8;
constexpr size_t kReferenceSize = 12;
constexpr UInt16 kNoName = 0xFFFF;
constexpr uint64_t kMax24 = 0xFFFFFF;

// True when [start, start + length) lies within [0, limit).
bool Within(uint64_t start, uint64_t length, uint64_t limit)
{
    // Subtracting after the first test cannot go below zero, whereas start + length could wrap
    // around. With limit 12, start 8 and length 4 fit, start 9 does not, and an empty range at 12
    // does.
    return start <= limit && length <= limit - start;
}

// True when no two of the half-open ranges overlap.
bool Disjoint(std::vector<std::pair<uint64_t, uint64_t>> ranges)
{
    // Once sorted by start, only neighbours need comparing. Ranges that touch are allowed: {0, 5}
    // and {5, 3} pass, {0, 5} and {4, 3} do not.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].first + ranges[i - 1].second)
            return false;
    }
    return true;
}

} // namespace

// Checks the header, then the map header, then each type with its references, using no offset
// before its range has been checked. An empty span gives eofErr and a malformed one mapReadErr.
// The contents of out count only when noErr is returned.
OSErr ParseResourceFork(uint8_t const* bytes, size_t count, ForkContents& out)
{
    out = ForkContents{};
    if (count == 0)
        return eofErr;
    if (bytes == nullptr || count < kHeaderSize)
        return mapReadErr;

    uint64_t const size = count;
    uint64_t const dataStart = host::GetBig32(bytes);
    uint64_t const mapStart = host::GetBig32(bytes + 4);
    uint64_t const dataLength = host::GetBig32(bytes + 8);
    uint64_t const mapLength = host::GetBig32(bytes + 12);
    if (dataStart < kHeaderSize || mapStart < kHeaderSize)
        return mapReadErr;
    if (!Within(dataStart, dataLength, size) || !Within(mapStart, mapLength, size))
        return mapReadErr;
    // An empty data area holds no bytes, so its start may fall anywhere, even inside the map.
    if (dataLength > 0 && !Disjoint({{dataStart, dataLength}, {mapStart, mapLength}}))
        return mapReadErr;
    // The two extra bytes are the type count, which is present even when there are no types.
    if (mapLength < kMapHeaderSize + 2)
        return mapReadErr;

    uint8_t const* map = bytes + mapStart;
    uint8_t const* data = bytes + dataStart;
    // Both offsets count from the start of the map, not of the fork.
    uint64_t const typeListStart = host::GetBig16(map + 24);
    uint64_t const nameListStart = host::GetBig16(map + 26);
    if (typeListStart < kMapHeaderSize || !Within(typeListStart, 2, mapLength))
        return mapReadErr;
    // The name list may start exactly at the end of the map, as it does when no resource has a
    // name.
    if (nameListStart < kMapHeaderSize || nameListStart > mapLength)
        return mapReadErr;

    out.fileAttributes = host::GetBig16(map + 22);
    uint16_t const rawTypeCount = host::GetBig16(map + typeListStart);
    // The count is stored less one, so 0 means one type and 0xFFFF means none.
    uint64_t const typeCount = rawTypeCount == 0xFFFF ? 0 : uint64_t(rawTypeCount) + 1;
    uint64_t const typeEntriesEnd = 2 + typeCount * kTypeEntrySize; // from the type list's start
    if (!Within(typeListStart, typeEntriesEnd, mapLength))
        return mapReadErr;

    // Collected over all types and compared after the loop, because an overlap can lie between
    // entries of different types. Reference ranges count from the type list and data ranges from
    // the data area, so the two are checked apart.
    std::vector<std::pair<uint64_t, uint64_t>> referenceRanges;
    std::vector<std::pair<uint64_t, uint64_t>> dataRanges;
    std::set<ResType> seenTypes;
    for (uint64_t t = 0; t < typeCount; ++t) {
        uint8_t const* typeEntry = map + typeListStart + 2 + t * kTypeEntrySize;
        ResType const type = host::GetBig32(typeEntry);
        uint64_t const refCount = uint64_t(host::GetBig16(typeEntry + 4)) + 1;
        uint64_t const refListStart = host::GetBig16(typeEntry + 6); // from the type list's start
        if (!seenTypes.insert(type).second)
            return mapReadErr;
        // A reference list may not lie inside the type list itself, nor overlap another list:
        // either would make one walk over the map visit the same entry twice.
        if (refListStart < typeEntriesEnd)
            return mapReadErr;
        if (!Within(typeListStart + refListStart, refCount * kReferenceSize, mapLength))
            return mapReadErr;
        referenceRanges.emplace_back(refListStart, refCount * kReferenceSize);

        out.types.push_back(type);
        // IDs must be unique within one type only; two types may use the same ID, so the set
        // starts afresh for each.
        std::set<SInt16> seenIDs;
        for (uint64_t r = 0; r < refCount; ++r) {
            uint8_t const* ref = map + typeListStart + refListStart + r * kReferenceSize;
            ForkEntry entry;
            entry.type = type;
            entry.id = static_cast<SInt16>(host::GetBig16(ref));
            if (!seenIDs.insert(entry.id).second)
                return mapReadErr;
            uint16_t const nameOffset = host::GetBig16(ref + 2);
            // A name is a length byte followed by that many characters. hasName keeps a resource
            // with a zero-length name apart from one with no name.
            if (nameOffset != kNoName) {
                uint64_t const nameAt = nameListStart + nameOffset;
                if (!Within(nameAt, 1, mapLength))
                    return mapReadErr;
                uint64_t const nameLength = map[nameAt];
                if (!Within(nameAt + 1, nameLength, mapLength))
                    return mapReadErr;
                entry.hasName = true;
                entry.name.assign(reinterpret_cast<char const*>(map + nameAt + 1), size_t(nameLength));
            }
            entry.attributes = ref[4];
            // Counts from the start of the data area, where a 32-bit length stands before the
            // bytes. With dataStart 256 and dataAt 10, the length is at 266 and dataOffset is 270.
            uint64_t const dataAt = host::GetBig24(ref + 5);
            if (!Within(dataAt, 4, dataLength))
                return mapReadErr;
            uint64_t const length = host::GetBig32(data + dataAt);
            if (!Within(dataAt + 4, length, dataLength))
                return mapReadErr;
            // The range includes the length prefix, so two references to the same data are
            // refused, even if that data is empty.
            dataRanges.emplace_back(dataAt, 4 + length);
            entry.dataOffset = size_t(dataStart + dataAt + 4);
            entry.dataLength = size_t(length);
            out.entries.push_back(std::move(entry));
        }
    }
    if (!Disjoint(referenceRanges) || !Disjoint(dataRanges)) {
        out = ForkContents{};
        return mapReadErr;
    }
    return noErr;
}

// Lays out header, reserved bytes, data and map in that order. A first pass measures everything so
// the buffer gets its exact size, and a second fills it. One resource of 10 bytes named "Hi" gives
// dataLength 14, mapStart 270, nameListStart 50, mapLength 53 and a fork of 323 bytes.
OSErr SerializeResourceFork(std::vector<ForkWriteEntry> const& entries, UInt16 fileAttributes,
                            std::vector<uint8_t>& out)
{
    // Group by type in the order of first appearance, keeping the entries' order within a type.
    std::vector<ResType> types;
    // Runs parallel to types: byType[i] holds the resources of types[i]. The pointers lead into
    // entries, which must stay unchanged during the call.
    std::vector<std::vector<ForkWriteEntry const*>> byType;
    for (ForkWriteEntry const& entry : entries) {
        auto it = std::find(types.begin(), types.end(), entry.type);
        size_t index = size_t(it - types.begin());
        if (it == types.end()) {
            types.push_back(entry.type);
            byType.emplace_back();
        }
        byType[index].push_back(&entry);
    }

    uint64_t dataLength = 0;
    uint64_t nameListLength = 0;
    for (ForkWriteEntry const& entry : entries) {
        // The length of a name is stored in one byte.
        if (entry.hasName && entry.name.size() > 255)
            return addResFailed;
        if (dataLength > kMax24)
            return addResFailed;
        dataLength += 4 + uint64_t(entry.dataLength);
        if (entry.hasName)
            nameListLength += 1 + entry.name.size();
    }
    uint64_t const typeListLength = 2 + types.size() * kTypeEntrySize + entries.size() * kReferenceSize;
    uint64_t const nameListStart = kMapHeaderSize + typeListLength;
    uint64_t const mapLength = nameListStart + nameListLength;
    uint64_t const dataStart = kHeaderSize + kReservedSize;
    uint64_t const mapStart = dataStart + dataLength;
    // The name list's offset has 16 bits, and as the reference lists lie before it, their offsets
    // fit too. With one type, 5458 resources put the names at 65534 and pass; one more gives 65546
    // and fails. The header's offsets have 32 bits.
    if (nameListStart > 0xFFFF || mapStart + mapLength > 0xFFFFFFFFull)
        return addResFailed;
    for (auto const& list : byType) {
        if (list.size() > 0x10000)
            return addResFailed;
    }

    // Filling with zeros takes care of the reserved bytes and every map field not set below.
    out.assign(size_t(mapStart + mapLength), 0);
    host::PutBig32(out.data() + 0, uint32_t(dataStart));
    host::PutBig32(out.data() + 4, uint32_t(mapStart));
    host::PutBig32(out.data() + 8, uint32_t(dataLength));
    host::PutBig32(out.data() + 12, uint32_t(mapLength));
    // The map begins with a copy of the header, so the header has to be complete by now.
    std::memcpy(out.data() + mapStart, out.data(), kHeaderSize);

    size_t const map = size_t(mapStart);
    size_t const typeList = map + kMapHeaderSize;
    host::PutBig16(out.data() + map + 22, fileAttributes);
    host::PutBig16(out.data() + map + 24, uint16_t(kMapHeaderSize));
    host::PutBig16(out.data() + map + 26, uint16_t(nameListStart));
    host::PutBig16(out.data() + typeList, types.empty() ? 0xFFFF : uint16_t(types.size() - 1));

    uint64_t dataAt = 0;
    uint64_t nameAt = 0;
    // Counts from the type list and starts behind its entries. With two types the first reference
    // list is at 18, and if it holds three references the second is at 54.
    uint64_t refListAt = 2 + types.size() * kTypeEntrySize;
    for (size_t t = 0; t < types.size(); ++t) {
        size_t const typeEntry = typeList + 2 + t * kTypeEntrySize;
        host::PutBig32(out.data() + typeEntry, types[t]);
        host::PutBig16(out.data() + typeEntry + 4, uint16_t(byType[t].size() - 1));
        host::PutBig16(out.data() + typeEntry + 6, uint16_t(refListAt));
        for (ForkWriteEntry const* entry : byType[t]) {
            size_t const ref = size_t(typeList + refListAt);
            // The cast keeps the bits of a negative ID, and ParseResourceFork casts them back.
            host::PutBig16(out.data() + ref, uint16_t(entry->id));
            if (entry->hasName) {
                if (nameAt > 0xFFFF)
                    return addResFailed;
                host::PutBig16(out.data() + ref + 2, uint16_t(nameAt));
                size_t const name = size_t(map + nameListStart + nameAt);
                out[name] = uint8_t(entry->name.size());
                std::memcpy(out.data() + name + 1, entry->name.data(), entry->name.size());
                nameAt += 1 + entry->name.size();
            } else {
                host::PutBig16(out.data() + ref + 2, kNoName);
            }
            out[ref + 4] = entry->attributes;
            out[ref + 5] = uint8_t(dataAt >> 16);
            out[ref + 6] = uint8_t(dataAt >> 8);
            out[ref + 7] = uint8_t(dataAt);
            size_t const at = size_t(dataStart + dataAt);
            host::PutBig32(out.data() + at, uint32_t(entry->dataLength));
            // The data pointer of an empty resource may be null, which memcpy does not allow even
            // for zero bytes.
            if (entry->dataLength > 0)
                std::memcpy(out.data() + at + 4, entry->data, entry->dataLength);
            // Moves past the length prefix and the data; no padding is put between resources, so
            // this matches the sum made in the first pass.
            dataAt += 4 + entry->dataLength;
            refListAt += kReferenceSize;
        }
    }
    return noErr;
}

} // namespace platform::resources
