/*
 * Decides whether a file can be handed to the dynamic loader, and gives the reason when it cannot.
 * LoadableImageProblem opens the file and reads the ELF header, which CheckElfHeader tests and
 * turns into the place of the program header table; that table is then read and passed to
 * CheckProgramHeaders. The two checks work on bytes in memory and do no I/O. They return null for
 * success, while LoadableImageProblem returns an empty string. The order matters, because the
 * table's size is bounded by the first check before memory is allocated for it.
 */
#include "corefoundation/ExecutableImage.h"

#include "host/FileIO.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform::cf {

namespace {

#if defined(__x86_64__)
// The machine this code is compiled for; an object must name the same one.
constexpr uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kMachine = EM_AARCH64;
#elif defined(__riscv)
constexpr uint16_t kMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr uint16_t kMachine = EM_PPC64;
#elif defined(__s390x__)
constexpr uint16_t kMachine = EM_S390;
#else
#error "the ELF machine of this architecture is not known here"
#endif

static_assert(sizeof(void*) == 8, "bundles hold 64-bit ELF objects");
// A table larger than this describes no real object.
constexpr uint64_t kMaxProgramHeaders = 4096;

bool ReadAt(int fd, uint64_t offset, std::vector<uint8_t>& bytes)
{
    // Succeeds only when the whole vector is filled, so a read that stops early without an error
    // still fails.
    size_t done = 0;
    return host::ReadFullyAt(fd, bytes.data(), bytes.size(), off_t(offset), done) == 0 && done == bytes.size();
}

} // namespace

char const* CheckElfHeader(uint8_t const* header, size_t count, uint64_t fileSize, ProgramHeaderTable& table)
{
    // Cleared first, so a refused header leaves offset and size at zero.
    table = ProgramHeaderTable();
    Elf64_Ehdr h;
    if (header == nullptr || count < sizeof h || fileSize < sizeof h)
        return "is too short for an ELF object";
    // Copied out because the bytes need not be aligned for the struct.
    std::memcpy(&h, header, sizeof h);
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0)
        return "is not an ELF object";
    // The fields are read without byte swapping, so the object's byte order must be the host's.
    bool const littleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != (littleEndian ? ELFDATA2LSB : ELFDATA2MSB) ||
        h.e_ident[EI_VERSION] != EV_CURRENT || h.e_machine != kMachine)
        return "is an ELF object for another machine";
    if (h.e_type != ET_DYN)
        return "is not an ELF shared object";
    // The entry size must match the struct, since the table is later walked in steps of that size.
    if (h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 || h.e_phnum > kMaxProgramHeaders)
        return "has a malformed ELF program header table";
    uint64_t const size = uint64_t(h.e_phnum) * sizeof(Elf64_Phdr);
    // Comparing the offset first keeps the subtraction from wrapping. In a file of 1000 bytes, two
    // 56-byte headers at 900 need 112 bytes where 100 remain, and are refused.
    if (h.e_phoff > fileSize || size > fileSize - h.e_phoff)
        return "is truncated: its ELF program headers lie past its end";
    table.offset = h.e_phoff;
    table.size = size;
    return nullptr;
}

char const* CheckProgramHeaders(uint8_t const* table, size_t count, uint64_t fileSize)
{
    if ((table == nullptr && count > 0) || count % sizeof(Elf64_Phdr) != 0)
        return "has a malformed ELF program header table";
    bool loadable = false;
    for (size_t at = 0; at < count; at += sizeof(Elf64_Phdr)) {
        Elf64_Phdr p;
        std::memcpy(&p, table + at, sizeof p);
        if (p.p_type == PT_LOAD) {
            loadable = true;
            // The reverse is legal: memory beyond the file bytes is zero-filled.
            if (p.p_filesz > p.p_memsz)
                return "has a malformed ELF segment";
        }
        // Applies to segments of all types, but one without file bytes may carry any offset.
        if (p.p_filesz > 0 && (p.p_offset > fileSize || p.p_filesz > fileSize - p.p_offset))
            return "is truncated: an ELF segment lies past its end";
    }
    return loadable ? nullptr : "has no loadable ELF segment";
}

std::string LoadableImageProblem(std::string const& path)
{
    // Only a regular file is opened at all, and without blocking in case it changes in between.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return "is not a regular file";
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::strerror(errno);
    std::string problem;
    struct stat opened;
    ProgramHeaderTable table;
    std::vector<uint8_t> header(sizeof(Elf64_Ehdr));
    // The path may name another file by now, so the type and size are taken from the open
    // descriptor.
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        problem = "is not a regular file";
    } else {
        uint64_t const size = uint64_t(opened.st_size);
        char const* why = size < header.size()       ? "is too short for an ELF object"
                          : !ReadAt(fd, 0, header) ? "cannot be read"
                                                   : CheckElfHeader(header.data(), header.size(), size, table);
        std::vector<uint8_t> headers;
        if (why == nullptr) {
            headers.resize(size_t(table.size));
            why = !ReadAt(fd, table.offset, headers) ? "cannot be read" : CheckProgramHeaders(headers.data(), headers.size(), size);
        }
        if (why != nullptr)
            problem = why;
    }
    close(fd);
    return problem;
}

} // namespace platform::cf
