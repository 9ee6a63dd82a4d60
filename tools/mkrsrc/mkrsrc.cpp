// mkrsrc OUTPUT TYPE ID FILE [TYPE ID FILE ...]: writes a data-fork resource file holding each
// FILE's bytes as the resource TYPE (four characters) and ID, through the platform's Resource
// Manager. The file is written beside OUTPUT first and then renamed over it, so a failed run
// leaves no half-written file. Failures give a one-line message and exit status 1; bad usage 2.
#include <carbon/Carbon.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One TYPE ID FILE triple from the command line, with type and id already converted to the form
// AddResource takes.
struct Entry {
    ResType type;
    ResID id;
    std::string file;
};

int Usage()
{
    std::fprintf(stderr, "usage: mkrsrc OUTPUT TYPE ID FILE [TYPE ID FILE ...]\n");
    return 2;
}

int Fail(std::string const& what, long code)
{
    std::fprintf(stderr, "mkrsrc: %s (error %ld)\n", what.c_str(), code);
    return 1;
}

// Accepts a whole decimal number in the signed 16-bit range and leaves id untouched on failure.
bool ParseID(char const* text, ResID& id)
{
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // An empty string leaves end at text, "12x" stops at the x, and a number too big for long sets
    // errno, which is why errno is cleared first.
    if (errno != 0 || end == text || *end != '\0' || value < -32768 || value > 32767)
        return false;
    id = ResID(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Past the program name and OUTPUT the arguments must form whole triples: argc 5 gives one, 8
    // gives two, 6 is refused.
    if (argc < 5 || (argc - 2) % 3 != 0)
        return Usage();
    std::string const output = argv[1];
    // All triples are parsed before any file is created, so bad usage leaves the disk untouched.
    std::vector<Entry> entries;
    for (int i = 2; i < argc; i += 3) {
        Entry entry;
        // strlen counts bytes, so a type with a multi-byte UTF-8 character needs fewer than four
        // characters.
        if (std::strlen(argv[i]) != 4 || !ParseID(argv[i + 1], entry.id))
            return Usage();
        // Reading through unsigned char keeps bytes above 0x7F from sign-extending into the higher
        // bytes of the type.
        auto const* code = reinterpret_cast<unsigned char const*>(argv[i]);
        // The first character lands in the top byte: "TEXT" becomes 0x54455854.
        entry.type = (ResType(code[0]) << 24) | (ResType(code[1]) << 16) | (ResType(code[2]) << 8) | code[3];
        entry.file = argv[i + 2];
        entries.push_back(entry);
    }

    std::string const temporary = output + ".tmp";
    // FSPathMakeRef needs an existing file, so an empty one is made first; "wb" also truncates any
    // leftover.
    if (FILE* created = std::fopen(temporary.c_str(), "wb"))
        std::fclose(created);
    else
        return Fail("cannot create " + temporary + ": " + std::strerror(errno), -1);
    FSRef ref;
    OSStatus status = FSPathMakeRef(reinterpret_cast<UInt8 const*>(temporary.c_str()), &ref, nullptr);
    ResFileRefNum refNum = -1;
    // The zero-length fork name selects the data fork.
    if (status == noErr)
        status = FSOpenResourceFile(&ref, 0, nullptr, fsRdWrPerm, &refNum);
    if (status != noErr) {
        std::remove(temporary.c_str());
        return Fail("cannot open " + temporary, status);
    }
    for (Entry const& entry : entries) {
        std::ifstream in(entry.file, std::ios::binary);
        if (!in) {
            CloseResFile(refNum);
            std::remove(temporary.c_str());
            return Fail("cannot read " + entry.file, -1);
        }
        std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Handle h = nullptr;
        OSErr err = PtrToHand(bytes.data(), &h, long(bytes.size()));
        if (err == noErr) {
            // Once added, the handle belongs to the open resource file and CloseResFile releases
            // it; only a failed add leaves it for this code to dispose.
            AddResource(h, entry.type, entry.id, nullptr);
            err = ResError();
            if (err != noErr)
                DisposeHandle(h);
        }
        if (err == noErr) {
            WriteResource(h);
            err = ResError();
        }
        if (err != noErr) {
            CloseResFile(refNum);
            std::remove(temporary.c_str());
            return Fail("cannot add " + entry.file, err);
        }
    }
    // Closing writes out the resource map, so its error must be checked before the rename replaces
    // OUTPUT.
    CloseResFile(refNum);
    if (OSErr err = ResError()) {
        std::remove(temporary.c_str());
        return Fail("cannot write " + temporary, err);
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::remove(temporary.c_str());
        return Fail("cannot rename " + temporary + " to " + output + ": " + std::strerror(errno), -1);
    }
    return 0;
}
