/*
 * Stands between the tests and the C interfaces: paths, strings and bytes go in, and FSRefs,
 * Pascal strings, handles and reference numbers come out. A second set works on raw big-endian
 * bytes, so that a test can lay out a resource fork by hand or check a written file without the
 * Resource Manager. Failed conversions are recorded as test failures but do not stop the caller.
 */
#include "tests/platform/resources/ResourceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

// The path must exist, since an FSRef stands for a real file.
FSRef RefOfPath(std::string const& path)
{
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr), noErr) << path;
    return ref;
}

// Length byte first, then the characters: "keep" becomes 4, k, e, e, p. One byte holds the length,
// so text may have at most 255 characters.
std::basic_string<unsigned char> PStr(std::string const& text)
{
    std::basic_string<unsigned char> out(1, static_cast<unsigned char>(text.size()));
    out.append(text.begin(), text.end());
    return out;
}

std::string BytesOf(Handle h)
{
    Size size = GetHandleSize(h);
    // An empty handle gives an empty string without its pointer being read.
    return size > 0 ? std::string(*h, size_t(size)) : std::string();
}

Handle HandleWith(std::string const& bytes)
{
    Handle h = nullptr;
    EXPECT_EQ(PtrToHand(bytes.data(), &h, long(bytes.size())), noErr);
    return h;
}

ResFileRefNum OpenDataFork(std::string const& path, SInt8 permission)
{
    FSRef ref = RefOfPath(path);
    ResFileRefNum refNum = -1;
    // A fork name of length 0 selects the data fork. refNum stays -1 if the open fails.
    static_cast<void>(FSOpenResourceFile(&ref, 0, nullptr, permission, &refNum)); // the caller reads ResError
    return refNum;
}

OSErr CreateDataForkResourceFile(std::string const& path)
{
    size_t slash = path.rfind('/');
    FSRef parent = RefOfPath(path.substr(0, slash));
    std::string const name = path.substr(slash + 1);
    // Widens char by char, which is right for ASCII names only.
    std::u16string const uname(name.begin(), name.end());
    return FSCreateResourceFile(&parent, UniCharCount(uname.size()), reinterpret_cast<UniChar const*>(uname.data()),
                                kFSCatInfoNone, nullptr, 0, nullptr, nullptr, nullptr);
}

uint32_t Get32(std::vector<uint8_t> const& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

uint16_t Get16(std::vector<uint8_t> const& b, size_t at)
{
    return uint16_t((b[at] << 8) | b[at + 1]);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

std::vector<uint8_t> EncodeFork(std::vector<RawResource> const& resources, uint16_t fileAttributes)
{
    std::vector<ResType> types;
    for (auto const& r : resources) {
        if (std::find(types.begin(), types.end(), r.type) == types.end())
            types.push_back(r.type);
    }
    std::vector<uint8_t> data;
    std::vector<uint8_t> refs;
    std::vector<uint8_t> names;
    std::vector<uint8_t> typeList(2 + 8 * types.size());
    // Counts are stored less one, so a single type is written as 0.
    Put16(typeList, 0, uint16_t(types.size() - 1));
    // Counted from the start of the type list: with one type the references begin at 2 + 8 = 10.
    size_t refOffset = typeList.size();
    for (size_t t = 0; t < types.size(); ++t) {
        size_t count = 0;
        for (auto const& r : resources) {
            if (r.type != types[t])
                continue;
            std::vector<uint8_t> ref(12);
            Put16(ref, 0, uint16_t(r.id));
            if (r.hasName) {
                Put16(ref, 2, uint16_t(names.size()));
                names.push_back(uint8_t(r.name.size()));
                names.insert(names.end(), r.name.begin(), r.name.end());
            } else {
                Put16(ref, 2, 0xFFFF);
            }
            Put32(ref, 4, uint32_t(data.size()));
            // Replaces the top byte of the data offset just written, so it must follow Put32 and
            // leaves 24 bits for the offset.
            ref[4] = r.attributes;
            refs.insert(refs.end(), ref.begin(), ref.end());
            std::vector<uint8_t> length(4);
            Put32(length, 0, uint32_t(r.data.size()));
            data.insert(data.end(), length.begin(), length.end());
            data.insert(data.end(), r.data.begin(), r.data.end());
            ++count;
        }
        Put32(typeList, 2 + 8 * t, types[t]);
        Put16(typeList, 2 + 8 * t + 4, uint16_t(count - 1));
        Put16(typeList, 2 + 8 * t + 6, uint16_t(refOffset));
        refOffset += 12 * count;
    }
    std::vector<uint8_t> map(28);
    map.insert(map.end(), typeList.begin(), typeList.end());
    map.insert(map.end(), refs.begin(), refs.end());
    Put16(map, 22, fileAttributes);
    Put16(map, 24, 28);
    // The names start where the map ends so far, so this comes before they are appended: 28 + 10 +
    // 12 = 50 for one resource.
    Put16(map, 26, uint16_t(map.size()));
    map.insert(map.end(), names.begin(), names.end());

    std::vector<uint8_t> out(256);
    Put32(out, 0, 256);
    Put32(out, 4, uint32_t(256 + data.size()));
    Put32(out, 8, uint32_t(data.size()));
    Put32(out, 12, uint32_t(map.size()));
    // The map opens with a copy of the 16-byte header, which is complete only now.
    std::copy(out.begin(), out.begin() + 16, map.begin());
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), map.begin(), map.end());
    return out;
}

void WriteBytes(std::string const& path, std::vector<uint8_t> const& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> ReadBytes(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
