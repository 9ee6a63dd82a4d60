#pragma once
// The classic resource-fork format, read from and written to a span of bytes.
//
// Layout: a 16-byte header (data offset, map offset, data length, map length, big-endian), a
// data area of entries that are each a 4-byte length followed by the bytes, and the map: a copy
// of the header, a next-map handle, a file reference number, the file attributes, the offsets of
// the type list and the name list (from the map's start); the type list holds its count minus 1
// and 8-byte entries (type, count minus 1, offset of the reference list from the type list's
// start); a reference list holds 12-byte entries (ID, name offset from the name list's start or
// -1, attributes byte and 24-bit data offset from the data area's start, handle placeholder); the
// name list holds Pascal strings.
#include "carbon/MacTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::resources {

// One resource as it stands in a fork: its bytes are [dataOffset, dataOffset + dataLength) of
// the parsed span (after the length prefix).
struct ForkEntry {
    ResType type = 0;
    SInt16 id = 0;
    bool hasName = false;
    std::string name;
    UInt8 attributes = 0;
    size_t dataOffset = 0;
    size_t dataLength = 0;
};

struct ForkContents {
    UInt16 fileAttributes = 0;
    std::vector<ResType> types;     // in the order of the type list
    std::vector<ForkEntry> entries; // grouped by type, in type-list order, then reference order
};

// Parses a whole fork. Every offset, length and count is checked against the span: anything
// outside it, reference lists that overlap the type list or each other, data entries that
// overlap, duplicate types or IDs give mapReadErr. An empty span is eofErr (no map at all).
[[nodiscard]] OSErr ParseResourceFork(uint8_t const* bytes, size_t count, ForkContents& out);

// One resource to write: its bytes are [data, data + dataLength).
struct ForkWriteEntry {
    ResType type = 0;
    SInt16 id = 0;
    bool hasName = false;
    std::string name; // at most 255 bytes
    UInt8 attributes = 0;
    uint8_t const* data = nullptr;
    size_t dataLength = 0;
};

// Lays out a fork: header, 240 reserved bytes, the data area, then the map. Entries are grouped
// by type in the order of first appearance. Fails with addResFailed when the contents do not fit
// the format's 16- and 24-bit fields.
[[nodiscard]] OSErr SerializeResourceFork(std::vector<ForkWriteEntry> const& entries, UInt16 fileAttributes,
                            std::vector<uint8_t>& out);

} // namespace platform::resources
