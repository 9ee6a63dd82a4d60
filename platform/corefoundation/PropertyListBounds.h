#pragma once
// Bounds on a property list's shape, checked on its bytes before libplist parses them: the
// parser recurses once per nesting level (a list nested tens of thousands deep overflows the
// stack) and copies an object once per reference to it (a few kilobytes of shared references
// expand into billions of nodes).
//
// A binary property list ("bplist00") ends in a 32-byte trailer: 6 unused bytes, the byte width
// of an offset, the byte width of an object reference, then three 64-bit big-endian values: the
// number of objects, the top object and where the offset table starts. The offset table gives
// each object's position; an object is a marker byte (kind in the high nibble, a count in the
// low one, 0xF meaning that an integer object with the count follows), then its bytes or, for
// arrays, sets and dictionaries, its object references (a dictionary: its keys, then its values).
#include <cstddef>
#include <cstdint>

namespace platform::cf {

// Containers nested deeper than this are refused.
constexpr unsigned kMaxPropertyListDepth = 512;
// A property list is at most this many bytes, objects, and nodes once every reference is
// expanded.
constexpr size_t kMaxPropertyListSize = 16 * 1024 * 1024;
constexpr uint64_t kMaxPropertyListObjects = 1 << 20;

// The reason a binary property list is malformed or out of bounds, or has a dictionary key that
// is no text or holds a NUL character; null when libplist may have it.
[[nodiscard]] char const* CheckBinaryPropertyList(uint8_t const* bytes, size_t count);

// The reason XML text is larger than the bound, nests elements deeper than it (comments, CDATA
// sections and processing instructions skipped) or refers to a NUL character; null when it does
// not. Malformed XML is libplist's to refuse.
[[nodiscard]] char const* CheckXMLPropertyList(char const* text, size_t count);

} // namespace platform::cf
