/*
 * Builds binary property lists byte by byte in shapes that strain a reader: deep nesting, heavily
 * shared references and a cycle. Each builder lists encoded objects in index order, and Assemble
 * adds the header, offset table and trailer. References are plain indexes into that list, so
 * inserting an object shifts the later ones.
 */
#include "tests/support/PropertyListFixtures.h"

#include <cstdint>
#include <vector>

namespace {

void PutBigEndian(std::string& out, uint64_t value, size_t width)
{
    for (size_t i = width; i-- > 0;)
        out += char((value >> (8 * i)) & 0xFF);
}

// Objects are given as their bytes; references and offsets are 4 bytes wide, object 0 is the top.
std::string Assemble(std::vector<std::string> const& objects)
{
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (std::string const& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    uint64_t const table = out.size();
    for (uint64_t offset : offsets)
        PutBigEndian(out, offset, 4);
    // These six bytes, the two widths and three 8-byte numbers make up the 32-byte trailer.
    out += std::string(6, '\0');
    out += char(4); // offset width
    out += char(4); // reference width
    PutBigEndian(out, objects.size(), 8);
    PutBigEndian(out, 0, 8);
    PutBigEndian(out, table, 8);
    return out;
}

// A container marker with its count, then the references.
std::string Container(unsigned kind, std::vector<uint64_t> const& references, size_t countOverride = SIZE_MAX)
{
    size_t const count = countOverride != SIZE_MAX ? countOverride : references.size();
    std::string out;
    // The low four bits hold counts up to 14: three references of kind 0xA give 0xA3, while twenty
    // give 0xAF 0x12 and then 00 00 00 14.
    if (count < 15) {
        out += char(kind << 4 | count);
    } else {
        out += char(kind << 4 | 0x0F);
        out += char(0x12); // a 4-byte integer follows
        PutBigEndian(out, count, 4);
    }
    for (uint64_t reference : references)
        PutBigEndian(out, reference, 4);
    return out;
}

std::string AsciiString(std::string const& text)
{
    // The length shares the marker byte, so text must stay under 15 characters; "Deep" gives 0x54.
    return char(0x50 | text.size()) + text;
}

} // namespace

std::string NestedBinaryPlist(size_t depth)
{
    // The count is 1 because a dictionary counts pairs, while its references list key 1 and value
    // 2.
    std::vector<std::string> objects{Container(0xD, {1, 2}, 1), AsciiString("Deep")};
    for (size_t level = 0; level + 1 < depth; ++level)
        objects.push_back(Container(0xA, {objects.size() + 1}));
    objects.push_back(Container(0xA, {}));
    return Assemble(objects);
}

std::string SharedReferencesBinaryPlist(size_t levels, size_t fanOut)
{
    std::vector<std::string> objects{Container(0xD, {1, 2}, 1), AsciiString("Wide")};
    // The file grows by one array per level but the paths multiply: 3 levels with a fan-out of 2
    // reach the last array in 4 ways.
    for (size_t level = 0; level + 1 < levels; ++level)
        objects.push_back(Container(0xA, std::vector<uint64_t>(fanOut, objects.size() + 1)));
    objects.push_back(Container(0xA, {}));
    return Assemble(objects);
}

std::string SelfReferencingBinaryPlist()
{
    return Assemble({Container(0xA, {0})});
}
