// File URLs to and from catalog references, through the File Manager's path calls.
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "corefoundation/CFURLObject.h"

#include <sys/stat.h>

#include <vector>

Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef)
{
    // path is null when url is no file URL with a local path, so such a URL gives false here.
    auto const* path = platform::cf::FilePathOf(url);
    if (!path || !fsRef)
        return false;
    return FSPathMakeRef(reinterpret_cast<UInt8 const*>(path->c_str()), fsRef, nullptr) == noErr;
}

CFURLRef CFURLCreateFromFSRef(CFAllocatorRef, FSRef const* fsRef)
{
    if (!fsRef)
        return nullptr;
    std::vector<UInt8> path(4096);
    // The buffer doubles from 4096 bytes while the path is too long. A 1 MiB buffer is the last
    // one tried, after eight doublings; other errors end the loop at once.
    for (;;) {
        OSStatus err = FSRefMakePath(fsRef, path.data(), static_cast<UInt32>(path.size()));
        if (err == noErr)
            break;
        if (err != pathTooLongErr || path.size() >= (1u << 20))
            return nullptr;
        path.resize(path.size() * 2);
    }
    auto const* text = reinterpret_cast<char const*>(path.data());
    struct stat st;
    // A path that stat cannot reach counts as no directory.
    bool isDirectory = stat(text, &st) == 0 && S_ISDIR(st.st_mode);
    return platform::cf::MakeFileURL(text, isDirectory);
}
