/*
 * Reads the running executable's path from /proc/self/exe and cuts its folder from that.
 */
#include "tools/cmhost/OwnPath.h"

#include <unistd.h>

#include <climits>

std::string CmhostExecutable()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating null, so n gives the length.
    ssize_t const n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string CmhostFolder()
{
    std::string const self = CmhostExecutable();
    return self.empty() ? self : self.substr(0, self.rfind('/'));
}
