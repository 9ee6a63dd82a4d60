// The check a bundle's executable passes before the dynamic loader sees it, on a real shared
// object of this build and on copies of it cut or altered where the loader would go wrong.
#include "corefoundation/ExecutableImage.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A file that cannot be opened gives an empty string, which the size check at the start of the
// test catches.
std::string RealObject()
{
    std::ifstream in(TEST_BUILD_DIR "/lib/libplatform.so", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Overwrites exactly sizeof(Field) bytes, so callers cast the value to the width of the header
// field; a plain int would spill into the next one. The whole field must lie inside bytes.
template <typename Field>
void Poke(std::string& bytes, size_t offset, Field value)
{
    std::memcpy(&bytes[offset], &value, sizeof value);
}

TEST(ExecutableImage, OnlyAWholeSharedObjectOfThisMachineIsLoaded)
{
    std::string const real = RealObject();
    ASSERT_GT(real.size(), size_t(1 << 16));
    Elf64_Ehdr header;
    std::memcpy(&header, real.data(), sizeof header);

    std::string otherMachine = real;
    Poke(otherMachine, offsetof(Elf64_Ehdr, e_machine), uint16_t(EM_SPARC));
    std::string program = real;
    Poke(program, offsetof(Elf64_Ehdr, e_type), uint16_t(ET_EXEC));
    std::string tablePastTheEnd = real;
    Poke(tablePastTheEnd, offsetof(Elf64_Ehdr, e_phoff), uint64_t(real.size() - 8));
    std::string noSegments = real;
    Poke(noSegments, offsetof(Elf64_Ehdr, e_phnum), uint16_t(0));
    std::string segmentPastTheEnd = real;
    bool poked = false;
    // The object cut just after the start of the segment that starts last, inside the last
    // loaded segment: every segment starts within the cut object, one ends past it.
    uint64_t lastStart = 0, loadedEnd = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        size_t const at = header.e_phoff + i * sizeof(Elf64_Phdr);
        Elf64_Phdr p;
        std::memcpy(&p, real.data() + at, sizeof p);
        if (p.p_type == PT_LOAD && !poked) {
            Poke(segmentPastTheEnd, at + offsetof(Elf64_Phdr, p_offset), uint64_t(~0ull - 4));
            poked = true;
        }
        if (p.p_filesz > 0)
            lastStart = std::max<uint64_t>(lastStart, p.p_offset);
        if (p.p_type == PT_LOAD)
            loadedEnd = std::max<uint64_t>(loadedEnd, p.p_offset + p.p_filesz);
    }
    ASSERT_LT(lastStart + 1, loadedEnd);
    std::string const cutInTheLastSegment = real.substr(0, lastStart + 1);

    struct Case {
        char const* name;
        std::string bytes;
        char const* problem; // empty when it may be loaded
    } const cases[] = {
        {"the real object", real, ""},
        {"cut at 64 KiB", real.substr(0, 1 << 16), "is truncated: an ELF segment lies past its end"},
        {"cut inside its last segment", cutInTheLastSegment, "is truncated: an ELF segment lies past its end"},
        {"the header alone", real.substr(0, sizeof(Elf64_Ehdr)),
         "is truncated: its ELF program headers lie past its end"},
        {"a few bytes", real.substr(0, 10), "is too short for an ELF object"},
        {"empty", "", "is too short for an ELF object"},
        {"text", std::string(100, 'x'), "is not an ELF object"},
        {"another machine", otherMachine, "is an ELF object for another machine"},
        {"a program", program, "is not an ELF shared object"},
        {"program headers past the end", tablePastTheEnd, "is truncated: its ELF program headers lie past its end"},
        {"no program headers", noSegments, "has a malformed ELF program header table"},
        {"a segment offset past the end", segmentPastTheEnd, "is truncated: an ELF segment lies past its end"},
    };
    TempDir dir;
    for (auto const& c : cases) {
        std::ofstream(dir / "object", std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(platform::cf::LoadableImageProblem(dir / "object"), c.problem) << c.name;
    }

    // What is no regular file is never opened: a FIFO would block, a device would act.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(platform::cf::LoadableImageProblem(dir / "fifo"), "is not a regular file");
    EXPECT_EQ(platform::cf::LoadableImageProblem("/dev/zero"), "is not a regular file");
    dir.MakeDir("folder");
    EXPECT_EQ(platform::cf::LoadableImageProblem(dir / "folder"), "is not a regular file");
    EXPECT_EQ(platform::cf::LoadableImageProblem(dir / "missing"), std::strerror(ENOENT));
}

} // namespace
