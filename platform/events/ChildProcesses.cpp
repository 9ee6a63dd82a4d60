// Child processes: posix_spawn and a wait, never through a shell; finding the copy tool beside
// the platform library.
#include "carbon/ChildProcesses.h"
#include "carbon/MacErrors.h"
#include "host/LibraryFolder.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

SInt32 PlatformSpawnAndWait(char const* path, char const* const* argv)
{
    if (path == nullptr || argv == nullptr || argv[0] == nullptr)
        return -1;
    pid_t pid = 0;
    // posix_spawn takes char* const[]; the arguments are not changed.
    if (posix_spawn(&pid, path, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return SInt32(status);
}

OSStatus PlatformCopyToolPath(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return paramErr;
    std::string folder;
    if (!platform::host::LibraryFolder(folder))
        return fnfErr;
    std::string const path = folder + "/ditto";
    if (path.size() + 1 > size)
        return errFSBadBuffer;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return noErr;
}
