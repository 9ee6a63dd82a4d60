#pragma once
// Checks a bundle's executable before the dynamic loader sees it. The loader maps an object's
// segments as the ELF program headers say; a segment that runs past the end of the file faults
// inside the loader (SIGBUS), and opening a FIFO or a device blocks or acts on it. So an
// executable is loaded only when it is a regular file holding an ELF shared object for this
// machine whose header, program header table and every segment with file bytes lie within it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::cf {

// Where the program header table of an ELF object lies in its file.
struct ProgramHeaderTable {
    uint64_t offset = 0;
    uint64_t size = 0;
};
// The reason an ELF header (the file's first `count` bytes) does not describe a shared object
// for this machine within a file of `fileSize` bytes; null when it does, with `table` filled.
[[nodiscard]] char const* CheckElfHeader(uint8_t const* header, size_t count, uint64_t fileSize, ProgramHeaderTable& table);
// The reason the program header table (`count` bytes, as located by CheckElfHeader) names a segment
// outside a file of `fileSize` bytes or no loadable segment at all; null when it is sound.
[[nodiscard]] char const* CheckProgramHeaders(uint8_t const* table, size_t count, uint64_t fileSize);

// Opens the file at path (following links) and checks it as above; empty when it may be
// loaded, else the reason in a few words.
std::string LoadableImageProblem(std::string const& path);

} // namespace platform::cf
