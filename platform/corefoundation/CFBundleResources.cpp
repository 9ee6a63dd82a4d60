// CFBundle's places: the bundle's own URL, its Resources folder and the resources in it, and its
// executable file.
#include "corefoundation/CFBundleObject.h"

#include "corefoundation/CFStringObject.h"
#include "corefoundation/CFURLObject.h"

#include <sys/stat.h>

using platform::cf::BundleOf;
using platform::cf::UTF8Of;

namespace {

// Follows symbolic links, as stat does. When the answer is false, *isDirectory is left as it was.
bool Exists(std::string const& path, bool* isDirectory = nullptr)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

} // namespace

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    // Hands out the stored URL with a hold of its own, which the caller must release.
    return b && b->url ? static_cast<CFURLRef>(CFRetain(b->url)) : nullptr;
}

CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b ? platform::cf::MakeFileURL(b->resourcesPath, true) : nullptr;
}

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName)
{
    auto* b = BundleOf(bundle);
    std::string name, type, subDir;
    if (!b || !UTF8Of(resourceName, name) || name.empty())
        return nullptr;
    // Type and folder may be null, but one that is given and cannot be converted fails the call
    // rather than being ignored.
    if (resourceType && !UTF8Of(resourceType, type))
        return nullptr;
    if (subDirName && !UTF8Of(subDirName, subDir))
        return nullptr;
    // Both "png" and ".png" are accepted: the dot is dropped here because one is added below, so
    // "icon" becomes "icon.png" and not "icon..png".
    if (!type.empty() && type[0] == '.')
        type.erase(0, 1);
    std::string path = b->resourcesPath;
    if (!subDir.empty())
        path += "/" + subDir;
    path += "/" + name;
    if (!type.empty())
        path += "." + type;
    bool isDirectory = false;
    // With a NUL inside, stat would check a shorter path than the one the URL is made from.
    if (path.find('\0') != std::string::npos || !Exists(path, &isDirectory))
        return nullptr;
    return platform::cf::MakeFileURL(path, isDirectory);
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    bool isDirectory = false;
    // A folder at the executable's path does not count as an executable.
    if (!b || b->executablePath.empty() || !Exists(b->executablePath, &isDirectory) || isDirectory)
        return nullptr;
    return platform::cf::MakeFileURL(b->executablePath, false);
}
