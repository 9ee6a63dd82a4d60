// The folder listing's sidecar reader over arbitrary bytes: the summary made from the first
// bytes of a sidecar, and the one read from a sidecar file, agree with what the whole-sidecar
// reader makes of all of it. The first input byte says how much of the rest the summary is
// given (255: all of it); the rest is the sidecar.
#include "fuzz/FuzzInput.h"
#include "carbon/MacErrors.h"
#include "files/AppleDouble.h"

#include <cstring>
#include <string>

using namespace platform::files;

namespace {

std::string sSidecar;

// The readers, each reduced to "read, and what it read" so that how they report a failure
// matters only here.
bool ReadWhole(std::string const& bytes, AppleDouble& out)
{
    return ParseAppleDouble(reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size(), out) == noErr;
}

// noErr, ioErr (malformed) or eofErr (the bytes given are not enough).
OSErr Summarize(std::string const& bytes, size_t available, SidecarSummary& out)
{
    return SummarizeAppleDouble(reinterpret_cast<uint8_t const*>(bytes.data()), available, bytes.size(), out);
}

bool ReadFromFile(SidecarSummary& out)
{
    return ReadSidecarSummary(sSidecar.c_str(), out) == noErr;
}

bool Agrees(SidecarSummary const& summary, AppleDouble const& whole)
{
    return summary.hasFinderInfo == whole.hasFinderInfo &&
           std::memcmp(summary.finderInfo, whole.finderInfo, sizeof summary.finderInfo) == 0 &&
           summary.resourceForkLength == whole.resourceFork.size();
}

bool Empty(SidecarSummary const& summary)
{
    return Agrees(summary, AppleDouble());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sSidecar = FuzzTemporaryFolder("fuzz-sidecar") + "/._item";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t const share = in.Byte();
    std::string const bytes = in.Rest();
    AppleDouble whole;
    bool const valid = ReadWhole(bytes, whole);

    SidecarSummary summary;
    OSErr result = Summarize(bytes, bytes.size(), summary);
    if (result == eofErr)
        FuzzFail("the whole sidecar is not enough for its summary");
    if (result != noErr && result != ioErr)
        FuzzFail("the summary answers neither valid nor malformed");
    if ((result == noErr) != valid)
        FuzzFail("the summary of the whole sidecar and the whole reader disagree on its validity");
    if (valid ? !Agrees(summary, whole) : !Empty(summary))
        FuzzFail("the summary of the whole sidecar differs from the whole reader's");

    // From a prefix, the summary may ask for more, but never answers otherwise than for the whole.
    size_t const available = bytes.size() * share / 255;
    result = Summarize(bytes, available, summary);
    if (result != eofErr) {
        if ((result == noErr) != valid)
            FuzzFail("the summary of a prefix and the whole reader disagree on validity");
        if (valid ? !Agrees(summary, whole) : !Empty(summary))
            FuzzFail("the summary of a prefix differs from the whole reader's");
    } else if (!Empty(summary)) {
        FuzzFail("a summary that asks for more left information behind");
    }

    FuzzWriteFile(sSidecar, bytes.data(), bytes.size());
    bool const read = ReadFromFile(summary);
    if (read != valid)
        FuzzFail("the sidecar file's summary and the whole reader disagree on validity");
    if (read ? !Agrees(summary, whole) : !Empty(summary))
        FuzzFail("the sidecar file's summary differs from the whole reader's");
    return 0;
}
