// The process's location as File Manager references.
#include "carbon/MacErrors.h"
#include "carbon/Processes.h"
#include "events/ProcessLocation.h"

#include <string>

namespace platform::events {

namespace {

// For an unbundled program this yields the folder holding the executable, not the executable
// itself.
[[nodiscard]] OSErr MainBundleRef(FSRef* ref)
{
    std::string executable = ExecutablePath();
    if (executable.empty())
        return fnfErr;
    std::string bundle = MainBundlePath(executable);
    return OSErr(FSPathMakeRef(reinterpret_cast<UInt8 const*>(bundle.c_str()), ref, nullptr));
}

} // namespace

OSErr OwnApplicationSpec(FSSpec* spec)
{
    std::string executable = ExecutablePath();
    if (executable.empty())
        return fnfErr;
    bool bundled = false;
    std::string bundle = MainBundlePath(executable, &bundled);
    // /opt/X.app/Contents/MacOS/X selects /opt/X.app, while /usr/bin/x selects itself, since its
    // bundle path would be just /usr/bin.
    std::string const& path = bundled ? bundle : executable;
    FSRef ref;
    if (OSErr err = OSErr(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr)))
        return err;
    // No catalog fields are requested; the call serves only to turn the reference into an FSSpec.
    return FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr);
}

} // namespace platform::events

OSStatus GetProcessBundleLocation(ProcessSerialNumber const* psn, FSRef* location)
{
    if (psn == nullptr || location == nullptr)
        return paramErr;
    // The record is filled only to learn whether psn is listed, and its contents are then dropped.
    // Its zeroed pointers ask for no name or FSSpec, so OwnApplicationSpec is not run.
    ProcessInfoRec info{};
    info.processInfoLength = sizeof info;
    if (OSErr err = GetProcessInformation(psn, &info))
        return err;
    // Every process listed here is served by this program, so all share its bundle.
    return platform::events::MainBundleRef(location);
}
