// CFBundle: the bundle object and the registry of the bundles that live in this process (one
// object per bundle folder, found again by folder or identifier), the main bundle among them.
// Its information dictionary, places and executable code are read and loaded in
// CFBundleInfoPlist.cpp, CFBundleResources.cpp and CFBundleLoading.cpp.
#include "corefoundation/CFBundleObject.h"

#include "carbon/CFString.h"
#include "corefoundation/CFURLObject.h"
#include "host/Paths.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>

namespace {

bool IsDirectory(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Retains a bundle unless it is already on its way out (count 0).
bool TryRetain(__CFBundle* bundle)
{
    long count = bundle->refCount.load(std::memory_order_relaxed);
    while (count > 0)
        if (bundle->refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

__CFBundle* FindLiveBundle(std::string const& path)
{
    for (auto* bundle : platform::cf::LiveBundles())
        if (bundle->path == path)
            return bundle;
    return nullptr;
}

// A new bundle for a canonical folder path, registered.
// For the main bundle, executable is the program's own file; flat marks a program that is not
// inside a bundle, whose folder is its bundle.
__CFBundle* MakeBundle(std::string const& path, bool isMain, std::string const& executable, bool flat)
{
    auto* bundle = new (std::nothrow) __CFBundle();
    if (!bundle)
        return nullptr;
    bundle->path = path;
    bundle->isMain = isMain;
    bundle->url = platform::cf::MakeFileURL(path, true);
    if (flat) {
        bundle->resourcesPath = path;
        bundle->executablePath = executable;
    } else {
        bundle->resourcesPath = path + "/Contents/Resources";
        if (isMain)
            bundle->executablePath = executable;
        platform::cf::ReadBundleInfo(bundle);
        platform::cf::ReadPlugInInfo(bundle);
    }
    platform::cf::LiveBundles().push_back(bundle);
    return bundle;
}

} // namespace

namespace platform::cf {

std::recursive_mutex& BundleLock()
{
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

std::vector<__CFBundle*>& LiveBundles()
{
    static auto* bundles = new std::vector<__CFBundle*>();
    return *bundles;
}

} // namespace platform::cf

__CFBundle::~__CFBundle()
{
    {
        std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
        auto& live = platform::cf::LiveBundles();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    if (handle)
        dlclose(handle);
    for (auto const& f : factories)
        CFRelease(f.factory);
    for (auto const& t : types) {
        CFRelease(t.type);
        for (auto const* f : t.factories)
            CFRelease(f);
    }
    CFRelease(info);
    CFRelease(url);
}

CFTypeID CFBundleGetTypeID(void)
{
    return platform::cf::kBundleTypeID;
}

CFBundleRef CFBundleGetMainBundle(void)
{
    static __CFBundle* mainBundle = [] {
        std::string exe = platform::host::ResolvedPath("/proc/self/exe");
        if (exe.empty())
            return static_cast<__CFBundle*>(nullptr);
        std::string macOS = platform::host::ParentPath(exe);
        std::string contents = platform::host::ParentPath(macOS);
        bool inBundle = platform::host::LastPathComponent(macOS) == "MacOS" &&
                        platform::host::LastPathComponent(contents) == "Contents" && contents != "/";
        std::string path = inBundle ? platform::host::ParentPath(contents) : macOS;
        std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
        __CFBundle* bundle = MakeBundle(path, true, exe, !inBundle);
        if (bundle)
            platform::cf::MakeImmortal(bundle);
        return bundle;
    }();
    return mainBundle;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    auto const* requested = platform::cf::FilePathOf(bundleURL);
    if (!requested)
        return nullptr;
    std::string path = platform::host::ResolvedPath(*requested);
    if (path.empty() || !IsDirectory(path))
        return nullptr;
    platform::cf::ReleaseIdlePlugIns();
    CFBundleGetMainBundle();
    std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
    if (auto* existing = FindLiveBundle(path))
        if (TryRetain(existing))
            return existing;
    return MakeBundle(path, false, std::string(), false);
}

CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID)
{
    if (CFGetTypeID(bundleID) != CFStringGetTypeID())
        return nullptr;
    CFBundleGetMainBundle();
    std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
    for (auto* bundle : platform::cf::LiveBundles())
        if (bundle->identifier && CFEqual(bundle->identifier, bundleID) &&
            bundle->refCount.load(std::memory_order_relaxed) > 0)
            return bundle;
    return nullptr;
}

