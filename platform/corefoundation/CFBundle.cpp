// CFBundle: bundle folders, their information dictionaries and executables, and the registry
// of the bundles that live in this process.
#include "corefoundation/CFBundleObject.h"

#include "carbon/CFData.h"
#include "carbon/CFDictionary.h"
#include "carbon/CFNumber.h"
#include "carbon/CFPropertyList.h"
#include "corefoundation/CFStringObject.h"
#include "corefoundation/CFURLObject.h"
#include "corefoundation/ExecutableImage.h"
#include "corefoundation/PropertyListBounds.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

using platform::cf::BundleOf;
using platform::cf::MakeConstantString;
using platform::cf::UTF8Of;

namespace {

// Larger information dictionaries are refused rather than read.
constexpr off_t kMaxInfoPlistSize = off_t(platform::cf::kMaxPropertyListSize);

// The keys the bundle code reads, usable before this file's constants are initialised.
CFStringRef IdentifierKey()
{
    static CFStringRef const key = MakeConstantString(u"CFBundleIdentifier");
    return key;
}

CFStringRef ExecutableKey()
{
    static CFStringRef const key = MakeConstantString(u"CFBundleExecutable");
    return key;
}

CFStringRef VersionKey()
{
    static CFStringRef const key = MakeConstantString(u"CFBundleVersion");
    return key;
}

bool IsDirectory(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(std::string const& path, bool* isDirectory = nullptr)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

std::string CanonicalPath(std::string const& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

std::string Parent(std::string const& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Name(std::string const& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A plain file name: no folder separators, not "." or "..", no NUL.
bool IsPlainName(std::string const& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// The whole file, or false when it is missing, unreadable, too large or no regular file (a FIFO
// or a device is never opened, and never waited for should one take the file's place).
bool ReadSmallFile(std::string const& path, std::string& out)
{
    struct stat named;
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxInfoPlistSize;
    out.clear();
    char buffer[65536];
    while (ok) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            out.append(buffer, static_cast<size_t>(n));
            ok = out.size() <= static_cast<size_t>(kMaxInfoPlistSize);
        }
    }
    close(fd);
    return ok;
}

CFDictionaryRef ReadInfoDictionary(std::string const& path)
{
    std::string bytes;
    if (!ReadSmallFile(path, bytes) || bytes.empty())
        return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    CFPropertyListRef plist = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
    CFRelease(data);
    if (plist && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
        CFRelease(plist);
        return nullptr;
    }
    return static_cast<CFDictionaryRef>(plist);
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
        bundle->info = ReadInfoDictionary(path + "/Contents/Info.plist");
        auto id = static_cast<CFStringRef>(CFDictionaryGetValue(bundle->info, IdentifierKey()));
        if (CFGetTypeID(id) == CFStringGetTypeID())
            bundle->identifier = id;
        std::string name;
        auto exe = static_cast<CFStringRef>(CFDictionaryGetValue(bundle->info, ExecutableKey()));
        if (isMain)
            bundle->executablePath = executable;
        else if (UTF8Of(exe, name) && IsPlainName(name))
            bundle->executablePath = path + "/Contents/MacOS/" + name;
        platform::cf::ReadPlugInInfo(bundle);
    }
    platform::cf::LiveBundles().push_back(bundle);
    return bundle;
}

// Parses "1", "1.2", "1.2.3", each optionally followed by d, a, b or f and a number.
UInt32 ParseVersion(std::string const& text)
{
    size_t i = 0;
    auto number = [&](unsigned& value, unsigned limit, size_t maxDigits) {
        size_t start = i;
        value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < maxDigits)
            value = value * 10 + static_cast<unsigned>(text[i++] - '0');
        return i > start && value <= limit && !(i < text.size() && text[i] >= '0' && text[i] <= '9');
    };
    unsigned major = 0, minor = 0, bug = 0, nonRelease = 0;
    if (!number(major, 99, 2))
        return 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!number(minor, 9, 1))
            return 0;
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (!number(bug, 9, 1))
                return 0;
        }
    }
    unsigned stage = 0x80;
    if (i < text.size()) {
        switch (text[i]) {
        case 'd':
            stage = 0x20;
            break;
        case 'a':
            stage = 0x40;
            break;
        case 'b':
            stage = 0x60;
            break;
        case 'f':
            stage = 0x80;
            break;
        default:
            return 0;
        }
        ++i;
        if (i < text.size() && !number(nonRelease, 255, 3))
            return 0;
    }
    if (i != text.size())
        return 0;
    UInt32 bcdMajor = (major / 10) << 4 | (major % 10);
    return bcdMajor << 24 | (minor << 4 | bug) << 16 | stage << 8 | nonRelease;
}

} // namespace

CFStringRef const kCFBundleInfoDictionaryVersionKey = MakeConstantString(u"CFBundleInfoDictionaryVersion");
CFStringRef const kCFBundleExecutableKey = ExecutableKey();
CFStringRef const kCFBundleIdentifierKey = IdentifierKey();
CFStringRef const kCFBundleVersionKey = VersionKey();
CFStringRef const kCFBundleNameKey = MakeConstantString(u"CFBundleName");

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
        std::string exe = CanonicalPath("/proc/self/exe");
        if (exe.empty())
            return static_cast<__CFBundle*>(nullptr);
        std::string macOS = Parent(exe);
        std::string contents = Parent(macOS);
        bool inBundle = Name(macOS) == "MacOS" && Name(contents) == "Contents" && contents != "/";
        std::string path = inBundle ? Parent(contents) : macOS;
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
    std::string path = CanonicalPath(*requested);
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

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b ? b->identifier : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b ? b->info : nullptr;
}

CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    auto* b = BundleOf(bundle);
    return b ? CFDictionaryGetValue(b->info, key) : nullptr;
}

UInt32 CFBundleGetVersionNumber(CFBundleRef bundle)
{
    auto version = static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, VersionKey()));
    std::string text;
    return UTF8Of(version, text) ? ParseVersion(text) : 0;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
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
    if (resourceType && !UTF8Of(resourceType, type))
        return nullptr;
    if (subDirName && !UTF8Of(subDirName, subDir))
        return nullptr;
    if (!type.empty() && type[0] == '.')
        type.erase(0, 1);
    std::string path = b->resourcesPath;
    if (!subDir.empty())
        path += "/" + subDir;
    path += "/" + name;
    if (!type.empty())
        path += "." + type;
    bool isDirectory = false;
    if (path.find('\0') != std::string::npos || !Exists(path, &isDirectory))
        return nullptr;
    return platform::cf::MakeFileURL(path, isDirectory);
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    bool isDirectory = false;
    if (!b || b->executablePath.empty() || !Exists(b->executablePath, &isDirectory) || isDirectory)
        return nullptr;
    return platform::cf::MakeFileURL(b->executablePath, false);
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    if (!b)
        return false;
    std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
    if (b->handle)
        return true;
    if (b->isMain) {
        b->handle = dlopen(nullptr, RTLD_NOW);
        return b->handle != nullptr;
    }
    b->loadProblem.clear();
    if (b->executablePath.empty()) {
        b->loadProblem = "is missing";
        return false;
    }
    b->loadProblem = platform::cf::LoadableImageProblem(b->executablePath);
    if (!b->loadProblem.empty())
        return false;
    b->handle = dlopen(b->executablePath.c_str(), RTLD_LOCAL | RTLD_NOW);
    return b->handle != nullptr;
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    return b && b->handle;
}

void CFBundleUnloadExecutable(CFBundleRef bundle)
{
    auto* b = BundleOf(bundle);
    if (!b)
        return;
    std::lock_guard<std::recursive_mutex> lock(platform::cf::BundleLock());
    if (!b->handle || b->instanceCount > 0)
        return;
    dlclose(b->handle);
    b->handle = nullptr;
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName)
{
    std::string name;
    if (!UTF8Of(functionName, name) || name.empty() || name.find('\0') != std::string::npos)
        return nullptr;
    if (!CFBundleLoadExecutable(bundle))
        return nullptr;
    return dlsym(BundleOf(bundle)->handle, name.c_str());
}

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName)
{
    return CFBundleGetFunctionPointerForName(bundle, symbolName);
}
