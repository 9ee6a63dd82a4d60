#include "corefoundation/PropertyListBounds.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform::cf {

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// Every nesting level of an XML property list is at least one element: the bound leaves room
// for the plist element itself and the leaves.
constexpr unsigned kMaxXMLDepth = kMaxPropertyListDepth + 2;

uint64_t ReadBigEndian(uint8_t const* p, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value << 8 | p[i];
    return value;
}

// A character reference to NUL ("&#0;", "&#x00;"): no XML character, and libplist would put it
// into keys that cannot hold it.
char const* NulReference(std::string_view xml)
{
    for (size_t at = xml.find("&#"); at != std::string_view::npos; at = xml.find("&#", at + 2)) {
        size_t digits = at + 2;
        bool const hex = digits < xml.size() && (xml[digits] == 'x' || xml[digits] == 'X');
        if (hex)
            ++digits;
        size_t end = digits;
        while (end < xml.size() && xml[end] == '0')
            ++end;
        if (end > digits && end < xml.size() && xml[end] == ';')
            return "the property list holds a NUL character reference";
    }
    return nullptr;
}

bool IsWidth(size_t width)
{
    return width == 1 || width == 2 || width == 4 || width == 8;
}

struct BinaryList {
    uint8_t const* bytes;
    size_t objectsEnd; // where the offset table starts
    size_t refWidth;
    uint64_t objectCount;
    std::vector<uint64_t> offsets;
};

// One object's references: where they start and how many (0 for a leaf); false when its
// marker, count or bytes do not fit.
bool ObjectReferences(BinaryList const& list, uint64_t object, size_t& first, uint64_t& count)
{
    size_t at = size_t(list.offsets[object]);
    size_t const end = list.objectsEnd;
    uint8_t const marker = list.bytes[at++];
    unsigned const kind = marker >> 4;
    uint64_t length = marker & 0x0F;
    first = at;
    count = 0;
    auto fits = [&](uint64_t need) { return need <= end - at; };
    switch (kind) {
    case 0x0: // null, booleans, fill
        return length == 0 || length == 8 || length == 9 || length == 0x0F;
    case 0x1: // integer, real, date: 2^n bytes
    case 0x2:
    case 0x3:
        return length <= 4 && fits(uint64_t(1) << length);
    case 0x8: // UID: n + 1 bytes
        return fits(length + 1);
    case 0x4:
    case 0x5:
    case 0x6:
    case 0xA:
    case 0xB:
    case 0xC:
    case 0xD:
        break;
    default:
        return false;
    }
    if (length == 0x0F) {
        if (!fits(1) || (list.bytes[at] >> 4) != 0x1 || (list.bytes[at] & 0x0F) > 3)
            return false;
        size_t const width = size_t(1) << (list.bytes[at] & 0x0F);
        ++at;
        if (!fits(width))
            return false;
        length = ReadBigEndian(list.bytes + at, width);
        at += width;
    }
    first = at;
    switch (kind) {
    case 0x4: // data and ASCII text: n bytes
    case 0x5:
        return fits(length);
    case 0x6: // UTF-16 text: n units
        return length <= (end - at) / 2;
    case 0xD: // dictionary: n keys and n values
        if (length > (end - at) / list.refWidth / 2)
            return false;
        count = length * 2;
        return true;
    default: // array and sets
        if (length > (end - at) / list.refWidth)
            return false;
        count = length;
        return true;
    }
}

// Whether an object can be a dictionary key: text (ASCII or UTF-16) without a NUL character,
// which libplist's keys cannot hold.
bool IsKey(BinaryList const& list, uint64_t object)
{
    size_t first;
    uint64_t references;
    if (!ObjectReferences(list, object, first, references))
        return false;
    uint8_t const* marker = list.bytes + list.offsets[size_t(object)];
    unsigned const kind = *marker >> 4;
    if (kind != 0x5 && kind != 0x6)
        return false;
    // The count sits in the marker or in the integer after it; the text ends at the next object
    // at the latest, and ObjectReferences has checked that it fits.
    uint64_t length = *marker & 0x0F;
    if (length == 0x0F)
        length = ReadBigEndian(marker + 2, size_t(1) << (marker[1] & 0x0F));
    uint8_t const* text = list.bytes + first;
    if (kind == 0x5)
        return std::memchr(text, 0, size_t(length)) == nullptr;
    for (uint64_t i = 0; i < length; ++i)
        if (text[2 * i] == 0 && text[2 * i + 1] == 0)
            return false;
    return true;
}

} // namespace

char const* CheckBinaryPropertyList(uint8_t const* bytes, size_t count)
{
    if (bytes == nullptr || count < kHeaderSize + kTrailerSize || std::memcmp(bytes, "bplist", 6) != 0)
        return "the binary property list is truncated";
    if (count > kMaxPropertyListSize)
        return "the property list is too large";
    uint8_t const* trailer = bytes + count - kTrailerSize;
    size_t const offsetWidth = trailer[6];
    BinaryList list{bytes, 0, trailer[7], ReadBigEndian(trailer + 8, 8), {}};
    uint64_t const top = ReadBigEndian(trailer + 16, 8);
    uint64_t const tableStart = ReadBigEndian(trailer + 24, 8);
    if (!IsWidth(offsetWidth) || !IsWidth(list.refWidth))
        return "the binary property list has malformed widths";
    if (list.objectCount == 0 || list.objectCount > kMaxPropertyListObjects)
        return "the binary property list has too many objects";
    if (top >= list.objectCount)
        return "the binary property list's top object is missing";
    size_t const tableEnd = count - kTrailerSize;
    if (tableStart < kHeaderSize || tableStart > tableEnd || list.objectCount > (tableEnd - tableStart) / offsetWidth)
        return "the binary property list's offset table lies outside it";
    list.objectsEnd = size_t(tableStart);
    list.offsets.resize(size_t(list.objectCount));
    for (uint64_t i = 0; i < list.objectCount; ++i) {
        uint64_t const offset = ReadBigEndian(bytes + tableStart + i * offsetWidth, offsetWidth);
        if (offset < kHeaderSize || offset >= list.objectsEnd)
            return "the binary property list has an object outside it";
        list.offsets[size_t(i)] = offset;
    }

    // Depth first from the top object, each object once: its nesting depth and the number of
    // nodes it expands into. An object met again while it is being walked is a cycle.
    enum : uint8_t { kUnseen, kWalking, kDone };
    std::vector<uint8_t> state(size_t(list.objectCount), kUnseen);
    std::vector<uint32_t> depth(size_t(list.objectCount), 0);
    std::vector<uint64_t> nodes(size_t(list.objectCount), 0);
    struct Frame {
        uint64_t object;
        size_t first;
        uint64_t count;
        uint64_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](uint64_t object) -> char const* {
        Frame frame{object, 0, 0, 0};
        if (!ObjectReferences(list, object, frame.first, frame.count))
            return "the binary property list has a malformed object";
        if (stack.size() >= kMaxPropertyListDepth)
            return "the property list is nested too deeply";
        state[size_t(object)] = kWalking;
        nodes[size_t(object)] = 1;
        stack.push_back(frame);
        return nullptr;
    };
    // A finished child's depth and nodes count towards its parent; false past the node bound.
    auto absorb = [&](uint64_t parent, uint64_t child) {
        depth[size_t(parent)] = std::max(depth[size_t(parent)], depth[size_t(child)] + 1);
        nodes[size_t(parent)] += nodes[size_t(child)];
        return nodes[size_t(parent)] <= kMaxPropertyListObjects;
    };
    if (char const* why = enter(top))
        return why;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.count) {
            uint64_t const done = frame.object;
            stack.pop_back();
            state[size_t(done)] = kDone;
            if (!stack.empty() && !absorb(stack.back().object, done))
                return "the property list expands into too many objects";
            continue;
        }
        uint64_t const child = ReadBigEndian(bytes + frame.first + frame.next * list.refWidth, list.refWidth);
        bool const isKey = (bytes[list.offsets[size_t(frame.object)]] >> 4) == 0xD && frame.next < frame.count / 2;
        ++frame.next;
        if (child >= list.objectCount)
            return "the binary property list refers to a missing object";
        if (isKey && !IsKey(list, child))
            return "the binary property list has a dictionary key that is no text or holds a NUL character";
        switch (state[size_t(child)]) {
        case kWalking:
            return "the binary property list refers to itself";
        case kDone:
            if (!absorb(frame.object, child))
                return "the property list expands into too many objects";
            break;
        default:
            if (char const* why = enter(child))
                return why;
            break;
        }
    }
    return depth[size_t(top)] >= kMaxPropertyListDepth ? "the property list is nested too deeply" : nullptr;
}

char const* CheckXMLPropertyList(char const* text, size_t count)
{
    if (text == nullptr)
        return nullptr;
    if (count > kMaxPropertyListSize)
        return "the property list is too large";
    std::string_view const xml(text, count);
    if (char const* why = NulReference(xml))
        return why;
    unsigned depth = 0;
    for (size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
        std::string_view const rest = xml.substr(at);
        size_t end;
        if (rest.compare(0, 4, "<!--") == 0) {
            end = xml.find("-->", at + 4);
            at = end == std::string_view::npos ? count : end + 3;
        } else if (rest.compare(0, 9, "<![CDATA[") == 0) {
            end = xml.find("]]>", at + 9);
            at = end == std::string_view::npos ? count : end + 3;
        } else if (rest.size() > 1 && (rest[1] == '?' || rest[1] == '!')) {
            end = xml.find('>', at);
            at = end == std::string_view::npos ? count : end + 1;
        } else if (rest.size() > 1 && rest[1] == '/') {
            if (depth > 0)
                --depth;
            at += 2;
        } else {
            end = xml.find('>', at);
            if (end == std::string_view::npos)
                return nullptr;
            if (xml[end - 1] != '/' && ++depth > kMaxXMLDepth)
                return "the property list is nested too deeply";
            at = end + 1;
        }
    }
    return nullptr;
}

} // namespace platform::cf
