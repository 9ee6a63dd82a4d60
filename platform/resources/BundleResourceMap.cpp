// A bundle's resource file, found in its Resources folder and opened as a data-fork resource
// file.
#include "carbon/CFBundle.h"
#include "carbon/CFString.h"
#include "carbon/CFURL.h"
#include "carbon/MacErrors.h"
#include "carbon/Resources.h"
#include "host/Paths.h"
#include "resources/ResourceState.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform::resources;

namespace {

// An empty string stands for each failure, a null URL or a path that does not fit the buffer, so
// callers can pass a Copy result unchecked. The URL stays the caller's to release.
std::string PathOf(CFURLRef url)
{
    char buffer[4096];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(buffer), sizeof buffer))
        return {};
    return buffer;
}

std::string ExecutableName(CFBundleRef bundle)
{
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleExecutableKey);
    // A property list value can be of another type, so the type is checked before the cast. The
    // value follows the Get rule and is not released here.
    if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
        char buffer[1024];
        if (CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8))
            return buffer;
    }
    // Reached when the key is missing, is not a string, or does not fit the buffer as UTF-8.
    CFURLRef executable = CFBundleCopyExecutableURL(bundle);
    std::string path = PathOf(executable);
    if (executable)
        CFRelease(executable);
    return platform::host::LastPathComponent(path);
}

// The resource file of a bundle's Resources folder, or empty.
std::string ResourceFilePath(std::string const& resources, std::string const& executable)
{
    // The file named after the executable wins over the others; without a name the folder is
    // searched.
    if (!executable.empty() && platform::host::IsFile(resources + "/" + executable + ".rsrc"))
        return resources + "/" + executable + ".rsrc";
    std::vector<std::string> found;
    if (DIR* dir = opendir(resources.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string const name = entry->d_name;
            // The size and dot tests drop a bare ".rsrc" and hidden files.
            if (name.size() > 5 && name[0] != '.' && name.compare(name.size() - 5, 5, ".rsrc") == 0 &&
                platform::host::IsFile(resources + "/" + name))
                found.push_back(name);
        }
        closedir(dir);
    }
    if (found.empty())
        return {};
    // readdir promises no order, so the smallest name by byte value is taken: "B.rsrc" comes
    // before "a.rsrc".
    return resources + "/" + *std::min_element(found.begin(), found.end());
}

} // namespace

ResFileRefNum CFBundleOpenBundleResourceMap(CFBundleRef bundle)
{
    EnsureApplicationResourceFile();
    if (!bundle) {
        SetResError(paramErr);
        return kResFileNotOpened;
    }
    CFURLRef resourcesURL = CFBundleCopyResourcesDirectoryURL(bundle);
    std::string const resources = PathOf(resourcesURL);
    // CFRelease must not be given null, and the path has already been copied out.
    if (resourcesURL)
        CFRelease(resourcesURL);
    std::string const path = resources.empty() ? std::string() : ResourceFilePath(resources, ExecutableName(bundle));
    FSRef ref;
    if (path.empty() || FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr) != noErr) {
        SetResError(resFNotFound);
        return kResFileNotOpened;
    }
    // Holds the failure value in case the open sets no number.
    SInt16 refNum = kResFileNotOpened;
    SetResError(OpenResourceFork(&ref, std::u16string(), fsRdPerm, refNum));
    return refNum;
}

void CFBundleCloseBundleResourceMap(CFBundleRef, ResFileRefNum refNum)
{
    CloseResFile(refNum);
}
