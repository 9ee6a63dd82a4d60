#include "installer/FileManagers.h"

#include <carbon/ChildProcesses.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// A program this user may run with trust: a regular executable file of the user or root that
// no one else can change.
bool Trusted(std::string const& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    if (info.st_uid != 0 && info.st_uid != getuid())
        return false;
    return access(path.c_str(), X_OK) == 0;
}

// The places of the Installer's cmhost, in the order they are tried.
std::vector<std::string> CmhostCandidates(std::string const& bundlePath)
{
    return {bundlePath + "/../bin/cmhost", bundlePath + "/../../../bin/cmhost"};
}

} // namespace

FileManagerSetUp SetUpFileManagers(std::string const& bundlePath)
{
    for (std::string const& cmhost : CmhostCandidates(bundlePath)) {
        if (!Trusted(cmhost))
            continue;
        char const* const arguments[] = {"cmhost", "integrate", nullptr};
        return PlatformSpawnAndWait(cmhost.c_str(), arguments) == 0 ? FileManagerSetUp::kDone
                                                                      : FileManagerSetUp::kFailed;
    }
    return FileManagerSetUp::kNoHost;
}
