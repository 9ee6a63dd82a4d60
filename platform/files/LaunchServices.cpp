// Launch Services: display names and item information.
#include "carbon/LaunchServices.h"

#include "carbon/MacErrors.h"
#include "corefoundation/CFStringObject.h"
#include "files/CatalogNames.h"
#include "files/CatalogNodes.h"
#include "files/FileNames.h"
#include "files/LaunchServicesItems.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace platform::files {

// Tries a 4096-byte buffer first and, only when the path does not fit, once more with 65536 bytes.
// On failure the status is returned and path keeps its old value.
OSStatus PathOfRef(FSRef const* ref, std::string& path)
{
    std::vector<UInt8> buffer(4096);
    OSStatus status = FSRefMakePath(ref, buffer.data(), UInt32(buffer.size()));
    if (status == errFSBadBuffer || status == pathTooLongErr) {
        buffer.resize(65536);
        status = FSRefMakePath(ref, buffer.data(), UInt32(buffer.size()));
    }
    if (status == noErr)
        path.assign(reinterpret_cast<char const*>(buffer.data()));
    return status;
}

// A bundle object alone is not enough: one without an information dictionary is released again and
// reported as null.
CFBundleRef CopyBundleWithInfo(std::string const& folder)
{
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<UInt8 const*>(folder.data()), CFIndex(folder.size()), true);
    if (url == nullptr)
        return nullptr;
    CFBundleRef bundle = CFBundleCreate(kCFAllocatorDefault, url);
    CFRelease(url);
    if (bundle != nullptr && CFBundleGetInfoDictionary(bundle) == nullptr) {
        CFRelease(bundle);
        bundle = nullptr;
    }
    return bundle;
}

// Judges by what the path leads to, since stat follows symbolic links. A path that cannot be
// looked at is kNone.
ApplicationKind KindOfApplication(std::string const& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return ApplicationKind::kNone;
    if (S_ISDIR(st.st_mode)) {
        CFBundleRef bundle = CopyBundleWithInfo(path);
        if (bundle == nullptr)
            return ApplicationKind::kNone;
        CFRelease(bundle);
        return ApplicationKind::kBundle;
    }
    // FIFOs, sockets and devices end here, whatever their permission bits say.
    if (!S_ISREG(st.st_mode))
        return ApplicationKind::kNone;
    static char const kDesktopSuffix[] = ".desktop";
    size_t const suffixLength = sizeof kDesktopSuffix - 1;
    // Tested before the execute permission, so a desktop entry marked executable is still
    // kDesktopEntry. The comparison is case-sensitive.
    if (path.size() > suffixLength && path.compare(path.size() - suffixLength, suffixLength, kDesktopSuffix) == 0)
        return ApplicationKind::kDesktopEntry;
    if (access(path.c_str(), X_OK) == 0)
        return ApplicationKind::kExecutable;
    return ApplicationKind::kNone;
}

} // namespace platform::files

using namespace platform::files;

namespace {

// A four-character code from a string of exactly four Mac OS Roman characters, else 0.
OSType CodeFromString(CFTypeRef value)
{
    // A property list may hold a number or an array under the key, so the type is checked before
    // the cast.
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID())
        return 0;
    // Room for four characters and the zero, and some over: a string of five to seven converts and
    // fails the length test, a longer one fails to convert.
    char text[8] = {};
    if (!CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text, kCFStringEncodingMacRoman) ||
        std::strlen(text) != 4)
        return 0;
    // The first character becomes the highest byte: "APPL" (41 50 50 4C in hex) gives 0x4150504C.
    // The UInt8 casts keep characters above 0x7F from being sign-extended over the other bytes.
    return (OSType(UInt8(text[0])) << 24) | (OSType(UInt8(text[1])) << 16) | (OSType(UInt8(text[2])) << 8) |
           OSType(UInt8(text[3]));
}

// The text after the last dot of the name, when there is some and the dot is not the first
// character.
CFStringRef CopyExtension(HFSUniStr255 const& name)
{
    // Searching from the end finds the last dot: in "archive.tar.gz" (14 units) it is at 11, so 14
    // - 11 - 1 = 2 units, "gz", are copied. Index 0 is never looked at, so ".profile" has no
    // extension.
    for (int i = int(name.length) - 1; i > 0; --i) {
        if (name.unicode[i] != '.')
            continue;
        // A trailing dot ends the search, so "a.b." has no extension rather than "b".
        if (i == int(name.length) - 1)
            return nullptr;
        return CFStringCreateWithCharacters(kCFAllocatorDefault, name.unicode + i + 1, name.length - i - 1);
    }
    return nullptr;
}

// The code under key in the bundle's information dictionary, or 0 when it is absent or malformed.
// The value is borrowed from the bundle, so only the key string is released.
OSType InfoCode(CFBundleRef bundle, char const* key)
{
    CFStringRef keyString = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingASCII);
    OSType const code = CodeFromString(CFBundleGetValueForInfoDictionaryKey(bundle, keyString));
    CFRelease(keyString);
    return code;
}

} // namespace

// The caller releases the string. The output is set to null before anything can fail, so it never
// holds a stale pointer after an error.
OSStatus LSCopyDisplayNameForRef(FSRef const* inRef, CFStringRef* outDisplayName)
{
    if (outDisplayName == nullptr)
        return paramErr;
    *outDisplayName = nullptr;
    std::string_view bytes;
    bool ascii = false;
    OSErr err = NameOfRefForName(inRef, bytes, ascii);
    if (err != noErr)
        return err;
    // The whole name as a person reads it: bytes that are not UTF-8 show as U+FFFD.
    if (ascii && bytes.size() <= 255) {
        // An ASCII byte has the same value as its UTF-16 unit, so widening is the whole
        // conversion. The size test above keeps the name within this array.
        UniChar units[255];
        for (size_t i = 0; i < bytes.size(); ++i)
            units[i] = UniChar(UInt8(bytes[i]));
        *outDisplayName = CFStringCreateWithCharacters(kCFAllocatorDefault, units, CFIndex(bytes.size()));
    } else {
        // The converted name becomes the string's own text, without another copy.
        *outDisplayName = platform::cf::MakeString(DisplayNameFromBytes(bytes));
    }
    return *outDisplayName ? OSStatus(noErr) : OSStatus(memFullErr);
}

// Flags are filled in whatever was asked for; type, creator and extension only on request,
// otherwise they stay zero from the memset. The caller releases the extension.
OSStatus LSCopyItemInfoForRef(FSRef const* inItemRef, LSRequestedInfo inWhichInfo, LSItemInfoRecord* outItemInfo)
{
    if (inItemRef == nullptr || outItemInfo == nullptr)
        return paramErr;
    std::memset(outItemInfo, 0, sizeof *outItemInfo);
    FSCatalogInfo info;
    HFSUniStr255 name;
    OSErr err = FSGetCatalogInfo(inItemRef, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, &name, nullptr, nullptr);
    if (err != noErr)
        return err;
    std::string path;
    if (OSStatus status = PathOfRef(inItemRef, path))
        return status;

    FileInfo finder;
    // A folder's record has a different layout, but its finderFlags lie at the same offset, so the
    // invisible bit can be read for both kinds.
    std::memcpy(&finder, info.finderInfo, sizeof finder);
    bool const isFolder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
    LSItemInfoFlags flags = isFolder ? kLSItemInfoIsContainer : kLSItemInfoIsPlainFile;
    struct stat st;
    // lstat looks at the link itself, where KindOfApplication below follows it: a link to an
    // executable file gets both the alias and the application flags.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        flags |= kLSItemInfoIsAliasFile | kLSItemInfoIsSymlink;
    if (finder.finderFlags & kIsInvisible)
        flags |= kLSItemInfoIsInvisible;

    // In a folder's Finder information these eight bytes hold the window's bounds, not codes, so a
    // folder starts from 0 and takes its codes from its bundle, if it is one.
    OSType type = isFolder ? 0 : finder.fileType;
    OSType creator = isFolder ? 0 : finder.fileCreator;
    if (isFolder) {
        // An information dictionary makes the folder a package; only the package type 'APPL' makes
        // it an application too.
        if (CFBundleRef bundle = CopyBundleWithInfo(path)) {
            flags |= kLSItemInfoIsPackage;
            type = InfoCode(bundle, "CFBundlePackageType");
            creator = InfoCode(bundle, "CFBundleSignature");
            if (type == 0x4150504C) // 'APPL'
                flags |= kLSItemInfoIsApplication | kLSItemInfoIsNativeApp;
            CFRelease(bundle);
        }
    } else {
        ApplicationKind const kind = KindOfApplication(path);
        // kBundle sets no flag here: it can only come from a path that stat resolves to a folder
        // although the catalog did not call the item one.
        if (kind == ApplicationKind::kDesktopEntry || kind == ApplicationKind::kExecutable)
            flags |= kLSItemInfoIsApplication | kLSItemInfoIsNativeApp;
    }

    outItemInfo->flags = flags;
    if (inWhichInfo & kLSRequestTypeCreator) {
        outItemInfo->filetype = type;
        outItemInfo->creator = creator;
    }
    if (inWhichInfo & kLSRequestExtension)
        outItemInfo->extension = CopyExtension(name);
    return noErr;
}
