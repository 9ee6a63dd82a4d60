#pragma once
// AppleDouble version 2 sidecars ("._NAME" beside the item), as Mac OS X writes them on volumes
// without native Finder information and resource forks. All values are big-endian:
//
//   magic 0x00051607, version 0x00020000, 16 filler bytes, entry count (16 bits),
//   then per entry: ID, offset, length (32 bits each), then the entries' data.
//
// Entry 9 holds the 32 bytes of Finder information, entry 2 the resource fork. Other entries
// are kept as they are when the sidecar is rewritten.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::files {

struct AppleDouble {
    bool hasFinderInfo = false;
    uint8_t finderInfo[32] = {};
    bool hasResourceFork = false;
    std::vector<uint8_t> resourceFork;
    struct OtherEntry {
        uint32_t id;
        std::vector<uint8_t> data;
    };
    std::vector<OtherEntry> others;
};

// Parses a sidecar; false (and no information) when the bytes are not a well-formed one.
bool ParseAppleDouble(uint8_t const* bytes, size_t count, AppleDouble& out);

std::vector<uint8_t> SerializeAppleDouble(AppleDouble const& sidecar);

// The sidecar path of an item path ("dir/._name").
std::string SidecarPath(std::string const& itemPath);

// Reads the sidecar at path. False when it is missing, unreadable or malformed.
bool ReadSidecar(std::string const& path, AppleDouble& out);

// Writes the sidecar through a temporary file renamed into place; an errno value or 0.
int WriteSidecar(std::string const& path, AppleDouble const& sidecar);

} // namespace platform::files
