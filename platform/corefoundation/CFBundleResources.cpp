// CFBundle's places: the bundle's own URL, its Resources folder and the resources in it (each
// language's in its LANG.lproj folder), and its executable file.
#include "corefoundation/CFBundleObject.h"

#include "carbon/CFArray.h"
#include "corefoundation/CFStringObject.h"
#include "corefoundation/CFURLObject.h"
#include "corefoundation/Localizations.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

using platform::cf::BundleOf;
using platform::cf::UTF8Of;

namespace {

// Follows symbolic links, since stat does, so a link to a folder counts as a folder. On failure
// isDirectory is left untouched, which is why callers start it at false.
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

// The caller owns the reference it gets and must release it. Null comes back when the reference is
// not a bundle or the bundle has no URL.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b && b->url ? static_cast<CFURLRef>(CFRetain(b->url)) : nullptr;
}

// Makes a new URL from the stored path on each call. Nothing here looks at the disk, so a URL does
// not prove that the folder exists.
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b ? platform::cf::MakeFileURL(b->resourcesPath, true) : nullptr;
}

namespace {

// "[subDir/]name[.type]" for a resource, or nothing when a name is not text.
std::optional<std::string> ResourceFileName(CFStringRef resourceName, CFStringRef resourceType,
                                            CFStringRef subDirName)
{
    // Subfolder "icons", name "logo" and type ".png" give "icons/logo.png"; a null type and
    // subfolder give just "logo". A null or empty name is refused, while a null type or subfolder
    // simply drops out of the path.
    std::string name, type, subDir;
    if (!UTF8Of(resourceName, name) || name.empty())
        return std::nullopt;
    if (resourceType && !UTF8Of(resourceType, type))
        return std::nullopt;
    if (subDirName && !UTF8Of(subDirName, subDir))
        return std::nullopt;
    // Callers may pass "png" or ".png" and reach the same file. One leading dot is dropped,
    // because the join below puts its own dot in.
    if (!type.empty() && type[0] == '.')
        type.erase(0, 1);
    std::string path = subDir.empty() ? std::string() : subDir + "/";
    path += name;
    if (!type.empty())
        path += "." + type;
    // A CF string may hold a NUL, but stat takes a C string and would stop there, so the lookup
    // would test a different, shorter path than the one put into the URL.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

// A folder is accepted as a resource too; its URL is then made as a directory URL. The result is a
// new reference for the caller, or null when nothing is at the path.
CFURLRef URLIfExists(std::string const& path)
{
    bool isDirectory = false;
    if (!Exists(path, &isDirectory))
        return nullptr;
    return platform::cf::MakeFileURL(path, isDirectory);
}

// A localization name is one folder name: never a path.
bool IsLocalizationName(std::string const& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// An empty result means that there is no usable region: the value is missing, is not text, or
// could not be one folder name.
std::string DevelopmentRegionOf(CFBundleRef bundle)
{
    std::string region;
    if (!UTF8Of(CFBundleGetDevelopmentRegion(bundle), region) || !IsLocalizationName(region))
        region.clear();
    return region;
}

// The bundle's LANG.lproj folders, sorted.
std::vector<std::string> LocalizationsOf(__CFBundle* bundle)
{
    // The cache may be used from any thread, so it is read under the lock. The result is returned
    // by value, which lets callers walk it and touch the disk after the lock is gone.
    std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
    return bundle->localizations.Of(bundle->resourcesPath);
}

// The bundle's LANG.lproj folders in the order a lookup tries them: the user's languages, then
// the development region.
std::vector<std::string> LookupOrder(__CFBundle* bundle)
{
    std::vector<std::string> const available = LocalizationsOf(bundle);
    if (available.empty())
        return available;
    std::vector<std::string> order =
        platform::cf::MatchLocalizations(platform::cf::PreferredLanguageNames(), available);
    std::string const region = DevelopmentRegionOf(bundle);
    // The region joins the order only when its folder exists under exactly that name and the
    // user's languages have not already brought it in. With folders de, en and fr, a match of fr
    // and the region en, the order is fr, en.
    if (!region.empty() && std::find(available.begin(), available.end(), region) != available.end() &&
        std::find(order.begin(), order.end(), region) == order.end())
        order.push_back(region);
    return order;
}

CFArrayRef MakeStringArray(std::vector<std::string> const& names)
{
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, CFIndex(names.size()), &kCFTypeArrayCallBacks);
    if (!array)
        return nullptr;
    // A name that does not decode as UTF-8 is left out instead of failing the whole list, so the
    // array can be shorter than names.
    for (std::string const& name : names) {
        CFStringRef string = CFStringCreateWithCString(nullptr, name.c_str(), kCFStringEncodingUTF8);
        if (!string)
            continue;
        CFArrayAppendValue(array, string);
        // The array took its own reference through its callbacks, so the one from creation is
        // given back here.
        CFRelease(string);
    }
    return array;
}

} // namespace

CFURLRef CFBundleCopyResourceURL(CFBundleRef bundle, CFStringRef resourceName, CFStringRef resourceType,
                                 CFStringRef subDirName)
{
    auto* b = BundleOf(bundle);
    if (!b)
        return nullptr;
    std::optional<std::string> const file = ResourceFileName(resourceName, resourceType, subDirName);
    if (!file)
        return nullptr;
    // Localized copies win over the common one: with the order fr, en the tries are
    // fr.lproj/logo.png, en.lproj/logo.png and last logo.png directly in the resources folder. The
    // first hit ends the search.
    for (std::string const& localization : LookupOrder(b))
        if (CFURLRef url = URLIfExists(b->resourcesPath + "/" + localization + ".lproj/" + *file))
            return url;
    return URLIfExists(b->resourcesPath + "/" + *file);
}

// Looks in the named localization and nowhere else: neither other languages nor the unlocalized
// file stand in for a missing one.
CFURLRef CFBundleCopyResourceURLForLocalization(CFBundleRef bundle, CFStringRef resourceName,
                                                CFStringRef resourceType, CFStringRef subDirName,
                                                CFStringRef localizationName)
{
    auto* b = BundleOf(bundle);
    std::string localization;
    if (!b || !UTF8Of(localizationName, localization) || !IsLocalizationName(localization))
        return nullptr;
    std::optional<std::string> const file = ResourceFileName(resourceName, resourceType, subDirName);
    if (!file)
        return nullptr;
    return URLIfExists(b->resourcesPath + "/" + localization + ".lproj/" + *file);
}

// A bundle without localizations gives an empty array; null means that the reference is not a
// bundle or that the array could not be made.
CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b ? MakeStringArray(LocalizationsOf(b)) : nullptr;
}

CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray)
{
    std::vector<std::string> available;
    CFIndex const count = locArray ? CFArrayGetCount(locArray) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        std::string name;
        // Entries that are not text or could not name a folder are passed over. A null locArray
        // counts as an empty list, so matching still runs.
        if (UTF8Of(CFArrayGetValueAtIndex(locArray, i), name) && IsLocalizationName(name))
            available.push_back(name);
    }
    return MakeStringArray(platform::cf::MatchLocalizations(platform::cf::PreferredLanguageNames(), available));
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    bool isDirectory = false;
    // The file is looked up on each call, since it may have gone after the bundle was read. A
    // folder at that path is not an executable and gives null.
    if (!b || b->executablePath.empty() || !Exists(b->executablePath, &isDirectory) || isDirectory)
        return nullptr;
    return platform::cf::MakeFileURL(b->executablePath, false);
}
