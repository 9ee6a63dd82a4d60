/*
 * Judges owner and write permission from stat attributes and words the refusal. The path and
 * bundle checks both end in the attribute check, and the first refusal wins.
 */
#include "cmm/PlugInTrust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform::cmm {

std::string UntrustedReason(struct stat const& st)
{
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return "refused: it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    // Either write bit refuses; others are named first, so mode 0777 says "others" and 0775 "its
    // group".
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::string("refused: ") + ((st.st_mode & S_IWOTH) != 0 ? "others" : "its group") + " can write it";
    return std::string();
}

std::string UntrustedReason(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? UntrustedReason(st) : std::string();
}

std::string UntrustedBundleReason(std::string const& bundlePath, struct stat const& bundle, struct stat& info)
{
    // Cleared first, so an early refusal also leaves st_mode 0.
    info = {};
    if (std::string const reason = UntrustedReason(bundle); !reason.empty())
        return reason;
    static char const* const kParts[] = {"Contents", "Contents/Info.plist", "Contents/MacOS", "Contents/Resources"};
    for (char const* part : kParts) {
        struct stat st;
        if (stat((bundlePath + "/" + part).c_str(), &st) != 0)
            continue;
        // Comparing pointers is enough, as part is copied from kParts itself.
        if (part == kParts[1])
            info = st;
        if (std::string const reason = UntrustedReason(st); !reason.empty())
            return std::string(part) + ": " + reason;
    }
    return std::string();
}

} // namespace platform::cmm
