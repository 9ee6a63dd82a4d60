// The AppleDouble sidecar reader over arbitrary bytes: what it accepts writes back and reads
// again to the same entries, and what it rejects leaves no information behind.
#include "fuzz/FuzzInput.h"
#include "carbon/MacErrors.h"
#include "files/AppleDouble.h"

#include <cstring>
#include <vector>

using namespace platform::files;

namespace {

constexpr uint32_t kFinderInfoID = 9;

// What a sidecar reads back as after it was written: the writer always writes Finder
// information (zero when there was none), with whatever followed it, first, and a resource
// fork (empty when there was none) last.
AppleDouble Normalized(AppleDouble const& sidecar)
{
    AppleDouble out = sidecar;
    out.hasFinderInfo = true;
    out.hasResourceFork = true;
    out.others.clear();
    std::vector<uint8_t> afterFinderInfo;
    for (auto const& other : sidecar.others)
        if (other.id == kFinderInfoID)
            afterFinderInfo.insert(afterFinderInfo.end(), other.data.begin(), other.data.end());
    if (!afterFinderInfo.empty())
        out.others.push_back({kFinderInfoID, afterFinderInfo});
    for (auto const& other : sidecar.others)
        if (other.id != kFinderInfoID)
            out.others.push_back(other);
    return out;
}

bool Same(AppleDouble const& a, AppleDouble const& b)
{
    if (a.hasFinderInfo != b.hasFinderInfo || a.hasResourceFork != b.hasResourceFork ||
        a.resourceFork != b.resourceFork || a.others.size() != b.others.size())
        return false;
    if (std::memcmp(a.finderInfo, b.finderInfo, sizeof a.finderInfo) != 0)
        return false;
    for (size_t i = 0; i < a.others.size(); ++i)
        if (a.others[i].id != b.others[i].id || a.others[i].data != b.others[i].data)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    AppleDouble sidecar;
    if (ParseAppleDouble(data, size, sidecar) != noErr) {
        if (sidecar.hasFinderInfo || sidecar.hasResourceFork || !sidecar.others.empty())
            FuzzFail("a rejected sidecar left information behind");
        return 0;
    }
    std::vector<uint8_t> rewritten = SerializeAppleDouble(sidecar);
    AppleDouble again;
    if (ParseAppleDouble(rewritten.data(), rewritten.size(), again) != noErr)
        FuzzFail("a sidecar written from parsed contents does not read back");
    if (!Same(Normalized(sidecar), again))
        FuzzFail("a rewritten sidecar reads back different");
    return 0;
}
