#pragma once
// Helpers for the Resource Manager tests: file references, Pascal strings, four-character codes
// and an independent encoder of the classic resource-fork format.
#include "carbon/Carbon.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr ResType Code(char const (&c)[5])
{
    return (ResType(uint8_t(c[0])) << 24) | (ResType(uint8_t(c[1])) << 16) | (ResType(uint8_t(c[2])) << 8) |
           ResType(uint8_t(c[3]));
}

FSRef RefOfPath(std::string const& path);
// A Pascal string (at most 255 bytes).
std::basic_string<unsigned char> PStr(std::string const& text);
std::string BytesOf(Handle h);
Handle HandleWith(std::string const& bytes);

// Opens a data-fork resource file; returns -1 and leaves the error in ResError on failure.
ResFileRefNum OpenDataFork(std::string const& path, SInt8 permission);
// Creates an empty data-fork resource file at path.
OSErr CreateDataForkResourceFile(std::string const& path);

struct RawResource {
    ResType type;
    SInt16 id;
    bool hasName;
    std::string name;
    uint8_t attributes;
    std::string data;
};

// Encodes resources into fork bytes by the published layout: header, 240 reserved bytes, data,
// map; resources grouped by type in order of first appearance.
std::vector<uint8_t> EncodeFork(std::vector<RawResource> const& resources, uint16_t fileAttributes = 0);

uint32_t Get32(std::vector<uint8_t> const& b, size_t at);
uint16_t Get16(std::vector<uint8_t> const& b, size_t at);
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v);
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v);
void WriteBytes(std::string const& path, std::vector<uint8_t> const& bytes);
std::vector<uint8_t> ReadBytes(std::string const& path);
