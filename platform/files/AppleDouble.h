#pragma once
// AppleDouble version 2 sidecars ("._NAME" beside the item), as Mac OS X writes them on volumes
// without native Finder information and resource forks. All values are big-endian:
//
//   magic 0x00051607, version 0x00020000, 16 filler bytes, entry count (16 bits),
//   then per entry: ID, offset, length (32 bits each), then the entries' data.
//
// Entry 9 holds the 32 bytes of Finder information, entry 2 the resource fork. Other entries
// are kept as they are when the sidecar is rewritten, so a sidecar is rewritten only after it
// was read whole: what could not be read would otherwise be lost.
//
// A sidecar is read only from a regular file: an item named like one that is a FIFO or a device
// is never opened.
#include "carbon/MacTypes.h"
#include "files/ErrnoTable.h"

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

// Parses a sidecar; ioErr (and no information) when the bytes are not a well-formed one.
[[nodiscard]] OSErr ParseAppleDouble(uint8_t const* bytes, size_t count, AppleDouble& out);

std::vector<uint8_t> SerializeAppleDouble(AppleDouble const& sidecar);

// The sidecar path of an item path ("dir/._name").
std::string SidecarPath(std::string const& itemPath);

// Reads the sidecar at path whole, of any size the format allows (its offsets and lengths are
// 32-bit). noErr with its contents; fnfErr (and no information) when there is none; otherwise
// the reason it cannot be read whole: notAFileErr when it is no regular file, the error of the
// failed read, or ioErr when it is malformed or changed while it was read.
[[nodiscard]] OSErr ReadSidecar(std::string const& path, AppleDouble& out);

// Reads only the resource fork of the sidecar at path, with the header and the entry table that
// locate it: what a reader of the fork holds is the fork. noErr with the fork (empty when the
// sidecar has none); otherwise an empty fork and the error as ReadSidecar gives it, for a
// sidecar that ReadSidecar would refuse too.
[[nodiscard]] OSErr ReadSidecarResourceFork(std::string const& path, std::vector<uint8_t>& fork);

// What a listing needs of a sidecar: its Finder information and its resource fork's length.
struct SidecarSummary {
    bool hasFinderInfo = false;
    uint8_t finderInfo[32] = {};
    uint64_t resourceForkLength = 0;
};

// Checks a sidecar from its first `available` bytes, `total` being its whole size: the header,
// the entry table and the Finder information must lie within the bytes given, every entry
// within the whole. Answers as ParseAppleDouble does for the whole sidecar (noErr or ioErr);
// eofErr (and no information) when the bytes given end before what is needed.
[[nodiscard]] OSErr SummarizeAppleDouble(uint8_t const* bytes, size_t available, uint64_t total, SidecarSummary& out);

// Reads that summary from the sidecar at path (a null-terminated path): only its header, its
// entry table and its Finder information, each where it lies, never the resource fork or the
// other entries, so that what it holds is bounded (the table of at most 65,535 entries) however
// large the sidecar says it is. Otherwise no information, and the error as ReadSidecar gives it.
[[nodiscard]] OSErr ReadSidecarSummary(char const* path, SidecarSummary& out);
// The same for a sidecar that a reading of its folder just listed as a regular file: name in
// the open folder dirFD (AT_FDCWD: name is the path). The listing stands for the look at the
// name before it is opened; what is opened is still read only when it is a regular file.
[[nodiscard]] OSErr ReadListedSidecarSummary(int dirFD, char const* name, SidecarSummary& out);

// Writes the sidecar through a temporary file, synced and renamed into place. A failed system
// call's errno becomes the code through fromErrno: the catalog's mapping, or the fork's for a
// resource-fork write.
[[nodiscard]] OSErr WriteSidecar(std::string const& path, AppleDouble const& sidecar,
                                 OSErr (*fromErrno)(int) = OSErrFromErrno);

} // namespace platform::files
