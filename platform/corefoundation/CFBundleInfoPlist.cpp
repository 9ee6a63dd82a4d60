// CFBundle's information dictionary: reading Contents/Info.plist (bounded, regular files only),
// the keys it defines, and what the bundle takes from it (identifier, executable name, version).
#include "corefoundation/CFBundleObject.h"

#include "carbon/CFData.h"
#include "carbon/CFDictionary.h"
#include "carbon/CFPropertyList.h"
#include "corefoundation/CFStringObject.h"
#include "corefoundation/PropertyListBounds.h"
#include "host/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


using platform::cf::BundleOf;
using platform::cf::MakeConstantString;
using platform::cf::UTF8Of;

namespace {

// Larger information dictionaries are refused rather than read.
constexpr off_t kMaxInfoPlistSize = off_t(platform::cf::kMaxPropertyListSize);

// The keys the bundle code reads, usable before this file's constants are initialised.
CFStringRef IdentifierKey()
{
    // Created on the first call, so a bundle made during another file's static initialisation
    // already finds a valid key; the same holds for the three functions below.
    static CFStringRef const key = MakeConstantString(u"CFBundleIdentifier");
    return key;
}

CFStringRef ExecutableKey()
{
    static CFStringRef const key = MakeConstantString(u"CFBundleExecutable");
    return key;
}

CFStringRef DevelopmentRegionKey()
{
    static CFStringRef const key = MakeConstantString(u"CFBundleDevelopmentRegion");
    return key;
}

CFStringRef VersionKey()
{
    static CFStringRef const key = MakeConstantString(u"CFBundleVersion");
    return key;
}

// A plain file name: no folder separators, not "." or "..", no NUL.
bool IsPlainName(std::string const& name)
{
    // The name comes from the bundle's Info.plist and is joined to Contents/MacOS, so a separator
    // or ".." could lead out of that folder.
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
    // O_NONBLOCK keeps open from waiting if a FIFO has replaced the file since stat, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    // Checks the file actually opened, which may not be the one stat saw.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxInfoPlistSize;
    out.clear();
    char buffer[65536];
    while (ok) {
        size_t n = 0;
        if (platform::host::ReadFully(fd, buffer, sizeof buffer, n) != 0) {
            ok = false;
            break;
        }
        out.append(buffer, n);
        // The size is checked again while reading because the file may grow after fstat; out
        // exceeds the limit by one buffer at most before the loop ends.
        ok = out.size() <= static_cast<size_t>(kMaxInfoPlistSize);
        if (n < sizeof buffer)
            break; // the end of the file
    }
    close(fd);
    return ok;
}

// The caller owns the result. Null stands for an unreadable, empty or malformed file and for a
// property list whose root is not a dictionary, such as an array.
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

// Parses "1", "1.2", "1.2.3", each optionally followed by d, a, b or f and a number.
UInt32 ParseVersion(std::string const& text)
{
    size_t i = 0;
    // Reads up to maxDigits digits at i and moves i past them. It fails when there is no digit,
    // when the value is over the limit, or when one more digit follows: in "1.10" the minor part
    // stops at 1, sees the 0 and fails.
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
    // A version without a letter counts as a final one, the same as with "f".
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
        // The number after the letter may be left out, so "1.0b" is valid with 0, while "1.0b256"
        // is over the limit and gives 0 for the whole version.
        if (i < text.size() && !number(nonRelease, 255, 3))
            return 0;
    }
    if (i != text.size())
        return 0;
    // The major part takes one hex digit per decimal digit, and minor and bug share a byte.
    // "10.2.3b4" gives 0x10, 0x23, 0x60 and 0x04, so 0x10236004; "1.2.3" gives 0x01238000. Numbers
    // built this way compare in version order.
    UInt32 bcdMajor = (major / 10) << 4 | (major % 10);
    return bcdMajor << 24 | (minor << 4 | bug) << 16 | stage << 8 | nonRelease;
}

} // namespace

CFStringRef const kCFBundleInfoDictionaryVersionKey = MakeConstantString(u"CFBundleInfoDictionaryVersion");
// Taken from the functions above, so the public constant and the key used in this file are one
// object.
CFStringRef const kCFBundleExecutableKey = ExecutableKey();
CFStringRef const kCFBundleIdentifierKey = IdentifierKey();
CFStringRef const kCFBundleVersionKey = VersionKey();
CFStringRef const kCFBundleNameKey = MakeConstantString(u"CFBundleName");
CFStringRef const kCFBundleDevelopmentRegionKey = DevelopmentRegionKey();

namespace platform::cf {

void ReadBundleInfo(__CFBundle* bundle)
{
    // The bundle owns info from here on and releases it in its destructor.
    bundle->info = ReadInfoDictionary(bundle->path + "/Contents/Info.plist");
    auto id = static_cast<CFStringRef>(CFDictionaryGetValue(bundle->info, IdentifierKey()));
    // Borrowed from info, so it lives as long as the bundle. A value of another type leaves the
    // identifier unset.
    if (CFGetTypeID(id) == CFStringGetTypeID())
        bundle->identifier = id;
    std::string name;
    auto exe = static_cast<CFStringRef>(CFDictionaryGetValue(bundle->info, ExecutableKey()));
    // The main bundle keeps the path of the running program that it was given before. For others
    // an unusable name leaves the path empty, which loading reports as missing; whether the file
    // exists is not looked at here.
    if (!bundle->isMain && UTF8Of(exe, name) && IsPlainName(name))
        bundle->executablePath = bundle->path + "/Contents/MacOS/" + name;
}

} // namespace platform::cf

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

// The value is borrowed from the dictionary and can be of any property list type, so callers check
// its type before they cast it.
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef bundle, CFStringRef key)
{
    auto* b = BundleOf(bundle);
    return b ? CFDictionaryGetValue(b->info, key) : nullptr;
}

CFStringRef CFBundleGetDevelopmentRegion(CFBundleRef bundle)
{
    auto region = static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, DevelopmentRegionKey()));
    return CFGetTypeID(region) == CFStringGetTypeID() ? region : nullptr;
}

UInt32 CFBundleGetVersionNumber(CFBundleRef bundle)
{
    auto version = static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle, VersionKey()));
    std::string text;
    // 0 means either that there is no readable version or that its text does not parse.
    return UTF8Of(version, text) ? ParseVersion(text) : 0;
}
