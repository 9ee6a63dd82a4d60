/*
 * Judges a path by the owner and mode bits that stat gives and answers with text ready to report,
 * empty when there is no objection. The bundle check puts a fixed list of parts through the same
 * test and stops at the first objection.
 */
#include "cmm/PlugInTrust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform::cmm {

std::string UntrustedReason(std::string const& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::string();
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return "refused: it belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return std::string("refused: ") + ((st.st_mode & S_IWOTH) != 0 ? "others" : "its group") + " can write it";
    return std::string();
}

std::string UntrustedBundleReason(std::string const& bundlePath)
{
    static char const* const kParts[] = {"", "/Contents", "/Contents/Info.plist", "/Contents/MacOS",
                                         "/Contents/Resources"};
    for (char const* part : kParts) {
        std::string const reason = UntrustedReason(bundlePath + part);
        // The empty part is the bundle itself and gets no prefix; "/Contents" is reported as
        // "Contents: refused: ...".
        if (!reason.empty())
            return *part != 0 ? std::string(part + 1) + ": " + reason : reason;
    }
    return std::string();
}

} // namespace platform::cmm
