// The host side of the Contextual Menu Manager: finds the plug-in bundles of a folder (or of the
// user's and the system's plug-in folders), makes an instance of each contextual-menu factory
// through CFPlugIn, asks it for the contextual-menu interface and calls it. A bundle that cannot
// be used is reported in one line and skipped; a bundle whose identifier was loaded from an
// earlier folder is left out, so that a user's copy wins over the system's.
#include "carbon/CFBundle.h"
#include "carbon/CFDictionary.h"
#include "carbon/CFPlugIn.h"
#include "carbon/CFURL.h"
#include "carbon/ContextualMenuPlugins.h"
#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "cmm/PlugInFolders.h"
#include "cmm/PlugInTrust.h"
#include "corefoundation/CFBundleObject.h"
#include "files/CatalogListings.h"
#include "platform/StagedItems.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Interface = ContextualMenuInterfaceStruct**;

// One entry per factory instance, not per bundle: a bundle that declares two usable factories
// fills two entries with the same plugIn, and each entry holds a retain of its own on it.
struct LoadedPlugIn {
    CFPlugInRef plugIn;
    // Not retained here; it stays valid because the retain on plugIn keeps the bundle. It is null
    // when the bundle names no identifier.
    CFStringRef identifier; // owned by the bundle
    // Holds one reference on the instance. AddInstance stores it after checking that the pointer
    // and its function table are not null, so later calls check just the single function they
    // need.
    Interface interface;
};

// The text as UTF-8, or an empty string for null and for text that cannot be converted, so callers
// cannot tell those cases from an empty text.
std::string UTF8(CFStringRef text)
{
    if (text == nullptr)
        return std::string();
    CFIndex length = CFStringGetLength(text);
    // The maximum size leaves out the terminating NUL, hence the one byte more; it also keeps
    // &buffer[0] usable for an empty text.
    std::string buffer(size_t(CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8)) + 1, '\0');
    if (!CFStringGetCString(text, &buffer[0], CFIndex(buffer.size()), kCFStringEncodingUTF8))
        return std::string();
    // The buffer was sized for the worst case, so it is cut back to what was written, up to the
    // first NUL.
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::string UUIDText(CFUUIDRef uuid)
{
    CFStringRef text = CFUUIDCreateString(nullptr, uuid);
    std::string result = UTF8(text);
    if (text != nullptr)
        CFRelease(text);
    return result;
}

// The attributes of the bundle's executable, looked at once for what CFBundleCopyExecutableURL
// tells (named, there, no folder) and for the trust rule; false when it is missing.
bool ExecutableFile(CFBundleRef bundle, struct stat& st)
{
    std::string const& path = platform::cf::BundleOf(bundle)->executablePath;
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsBundleName(std::string const& name)
{
    // The size of the array counts its NUL, so 1 is taken off. The comparison is case-sensitive,
    // and a bare ".plugin" is no bundle name.
    static char const kExtension[] = ".plugin";
    size_t const extensionLength = sizeof kExtension - 1;
    return !name.empty() && name[0] != '.' && name.size() > extensionLength &&
           name.compare(name.size() - extensionLength, extensionLength, kExtension) == 0;
}

// The "*.plugin" entries of a folder, sorted by name; fnfErr when the folder cannot be read. A
// bundle name that is missing while the copy tool replaces it has a complete copy standing for
// it, its ready copy or else its old one, each in a private folder of the tool's (see
// platform/StagedItems.h): that copy ("FOLDER/NAME") is listed in its place, when the private
// folder may be trusted.
[[nodiscard]] OSErr ListBundles(std::string const& folder, std::vector<std::string>& names)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return fnfErr;
    // Names are gathered first and the directory is closed before any copy is checked, because
    // whether a copy is needed depends on the whole listing, whose order is arbitrary.
    std::set<std::string> bundles;
    std::map<std::string, std::string> ready, old;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        std::string standsFor;
        if (IsBundleName(name))
            bundles.insert(name);
        else if (auto kind = platform::staged::KindOf(name, &standsFor);
                 (kind == platform::staged::Kind::ready || kind == platform::staged::Kind::old) &&
                 IsBundleName(standsFor)) {
            auto& copies = kind == platform::staged::Kind::ready ? ready : old;
            // When several private folders hold a copy for the same bundle, the smallest folder
            // name wins, so the choice does not depend on the order of readdir.
            if (copies.count(standsFor) == 0 || name < copies[standsFor])
                copies[standsFor] = name;
        }
    }
    closedir(dir);
    // Keyed by the bundle's own name, so a copy sorts where the bundle would. With A.plugin
    // missing and its ready copy in folder R, the entry is A.plugin -> R/A.plugin.
    std::map<std::string, std::string> entries;
    // Later assignments overwrite earlier ones, so this order is the preference: an old copy, over
    // it a ready one, and over both the bundle itself in the loop below. A ready copy in a refused
    // folder leaves the old one in place.
    for (auto const* copies : {&old, &ready})
        for (auto const& [standsFor, name] : *copies)
            if (platform::cmm::UntrustedReason(folder + "/" + name).empty())
                entries[standsFor] = name + "/" + standsFor;
    for (std::string const& name : bundles)
        entries[name] = name;
    for (auto const& [name, entry] : entries)
        names.push_back(entry);
    return noErr;
}

} // namespace

struct OpaqueCMPlugInSet {
    PlatformCMDiagnosticProc diagnostics;
    void* refCon;
    std::vector<LoadedPlugIn> plugIns;
    std::vector<std::string> folders; // searched, in order
    // Set before each folder's bundles are loaded. If the first folder gave 3 instances, it is 3
    // throughout the second, and instances added meanwhile are not compared against.
    size_t fromEarlierFolders = 0;     // how many of plugIns came from the folders before this one

    // Two bundles in one folder may share an identifier and both load. As plugIns holds usable
    // instances alone, a user's bundle that failed to load does not keep the system's copy out.
    bool LoadedFromAnEarlierFolder(CFStringRef identifier) const
    {
        for (size_t i = 0; i < fromEarlierFolders; ++i)
            if (plugIns[i].identifier != nullptr && CFEqual(plugIns[i].identifier, identifier))
                return true;
        return false;
    }

    // The text passed to the callback is a temporary that dies when the call returns, so a
    // callback that wants to keep it must copy it.
    void Report(std::string const& bundlePath, std::string const& reason) const
    {
        if (diagnostics != nullptr)
            diagnostics((bundlePath + ": " + reason).c_str(), refCon);
    }

    void LoadBundle(std::string const& path);
    void AddInstance(std::string const& path, CFPlugInRef plugIn, CFUUIDRef factory);

    // Indexes count from 0; one past the end gives null. The pointer leads into the vector and
    // would dangle if an entry were added, which happens during loading alone.
    LoadedPlugIn const* At(ItemCount index) const
    {
        return index < plugIns.size() ? &plugIns[index] : nullptr;
    }
};

// Why a bundle has no usable information dictionary, told apart so that the line says what to
// fix; then the factories, each one's instance and interface.
void OpaqueCMPlugInSet::LoadBundle(std::string const& path)
{
    // The checks run from cheap to costly: attributes first, then the property list, then the
    // executable. Each failure ends in one reported line.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Report(path, "not a bundle folder");
        return;
    }
    struct stat info;
    // Comes before the bundle is opened, so the property list of a refused bundle is never parsed.
    // The call also fills info, which the next check reads.
    if (std::string const reason = platform::cmm::UntrustedBundleReason(path, st, info); !reason.empty()) {
        Report(path, reason);
        return;
    }
    // A missing file leaves st_mode 0, which is no regular file, so this covers both a missing
    // Info.plist and a folder or device of that name.
    if (!S_ISREG(info.st_mode)) {
        Report(path, "no Contents/Info.plist");
        return;
    }
    CFURLRef url = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<UInt8 const*>(path.data()),
                                                           CFIndex(path.size()), true);
    CFPlugInRef plugIn = url != nullptr ? CFPlugInCreate(nullptr, url) : nullptr;
    // The plug-in does not need this reference to the URL; from here on plugIn is the one object
    // each early return has to release.
    if (url != nullptr)
        CFRelease(url);
    if (plugIn == nullptr) {
        Report(path, "cannot be opened as a plug-in bundle");
        return;
    }
    CFBundleRef bundle = CFPlugInGetBundle(plugIn);
    if (CFBundleGetInfoDictionary(bundle) == nullptr) {
        Report(path, "Contents/Info.plist is not a valid property list dictionary");
        CFRelease(plugIn);
        return;
    }
    // A duplicate is left out without a report, since it is the expected outcome when a user's
    // copy replaces the system's. A bundle without an identifier is never taken for a duplicate.
    if (CFStringRef identifier = CFBundleGetIdentifier(bundle); identifier != nullptr && LoadedFromAnEarlierFolder(identifier)) {
        CFRelease(plugIn);
        return;
    }
    CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(kContextualMenuTypeID, plugIn);
    CFIndex const count = factories != nullptr ? CFArrayGetCount(factories) : 0;
    // One chain, so that one reason at most is reported here. The executable's attributes are
    // checked just before loading because its name is known once Info.plist has been read.
    if (count == 0) {
        Report(path, "declares no contextual-menu factory in Contents/Info.plist");
    } else if (struct stat executable; !ExecutableFile(bundle, executable)) {
        Report(path, "its executable (CFBundleExecutable in Contents/MacOS) is missing");
    } else if (std::string const untrusted = platform::cmm::UntrustedReason(executable); !untrusted.empty()) {
        Report(path, "its executable: " + untrusted);
    } else if (!CFBundleLoadExecutable(bundle)) {
        // Either the check before loading said why, or the loader did.
        std::string const& problem = platform::cf::BundleOf(bundle)->loadProblem;
        // Asked for at once, since dlerror gives the latest loader error and forgets it when read.
        // It is used when loadProblem is empty, which means that dlopen itself failed.
        char const* why = dlerror();
        Report(path, !problem.empty()   ? "its executable " + problem
                     : why != nullptr ? std::string("its executable cannot be loaded: ") + why
                                      : std::string("its executable cannot be loaded"));
    } else {
        // A factory that fails is reported by AddInstance and does not stop the ones after it.
        for (CFIndex i = 0; i < count; ++i)
            AddInstance(path, plugIn, static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, i)));
    }
    if (factories != nullptr)
        CFRelease(factories);
    // Gives up the reference from CFPlugInCreate. Each instance that was added has its own retain,
    // so the plug-in outlives this line if at least one factory succeeded.
    CFRelease(plugIn);
}

// Turns one factory into an entry of plugIns, or reports why it cannot. The executable must
// already be loaded and the caller must hold plugIn during the call.
void OpaqueCMPlugInSet::AddInstance(std::string const& path, CFPlugInRef plugIn, CFUUIDRef factory)
{
    std::string const factoryText = UUIDText(factory);
    auto* unknown = static_cast<IUnknownVTbl**>(CFPlugInInstanceCreate(nullptr, factory, kContextualMenuTypeID));
    // The instance creation gives no reason for a failure, so this branch works it out afterwards
    // from the information dictionary and the executable's symbols.
    if (unknown == nullptr || *unknown == nullptr || (*unknown)->QueryInterface == nullptr) {
        CFBundleRef bundle = CFPlugInGetBundle(plugIn);
        CFStringRef factoriesKey = CFStringCreateWithCString(nullptr, "CFPlugInFactories", kCFStringEncodingASCII);
        // Borrowed from the information dictionary, like name below, so neither is released; the
        // two keys were created here and are.
        CFTypeRef names = CFBundleGetValueForInfoDictionaryKey(bundle, factoriesKey);
        CFRelease(factoriesKey);
        if (names != nullptr && CFGetTypeID(names) != CFDictionaryGetTypeID())
            names = nullptr;
        CFStringRef key = CFUUIDCreateString(nullptr, factory);
        CFTypeRef name = names != nullptr && key != nullptr
                             ? CFDictionaryGetValue(static_cast<CFDictionaryRef>(names), key)
                             : nullptr;
        if (key != nullptr)
            CFRelease(key);
        bool const isName = name != nullptr && CFGetTypeID(name) == CFStringGetTypeID();
        std::string const function = isName ? UTF8(static_cast<CFStringRef>(name)) : std::string();
        // The order narrows the cause down: no name in the dictionary, a name without a symbol, a
        // function that gave null, and last an instance that cannot be called.
        if (!isName)
            Report(path, "factory " + factoryText + " names no function");
        else if (CFBundleGetFunctionPointerForName(bundle, static_cast<CFStringRef>(name)) == nullptr)
            Report(path, "factory function " + function + " is not in its executable");
        else if (unknown == nullptr)
            Report(path, "factory function " + function + " returned no instance");
        else
            Report(path, "factory function " + function + " returned an instance without a function table");
        return;
    }
    void* result = nullptr;
    // The contextual-menu interface comes with its own reference. The one on unknown is therefore
    // released right after, whatever the answer, and the instance lives on through the interface.
    HRESULT const answer = (*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kContextualMenuInterfaceID),
                                                      &result);
    (*unknown)->Release(unknown);
    auto interface = static_cast<Interface>(result);
    // A plug-in may answer success and still hand back null or an empty table; both are refused
    // here because later calls dereference them unchecked.
    if (FAILED(answer) || interface == nullptr || *interface == nullptr) {
        Report(path, "factory " + factoryText + " made an instance without the contextual-menu interface");
        return;
    }
    // Keeps the bundle, and with it the instance's code and the borrowed identifier, until
    // PlatformCMUnloadPlugIns.
    CFRetain(plugIn);
    plugIns.push_back({plugIn, CFBundleGetIdentifier(CFPlugInGetBundle(plugIn)), interface});
}

// Bundles that fail do not make the call fail: a folder with nothing usable gives noErr and an
// empty set. The caller ends the set with PlatformCMUnloadPlugIns.
OSStatus PlatformCMLoadPlugIns(char const* folderPath, PlatformCMDiagnosticProc diagnostics, void* refCon,
                               PlatformCMPlugInSetRef* outSet)
{
    if (outSet == nullptr)
        return paramErr;
    *outSet = nullptr;
    auto set = std::make_unique<OpaqueCMPlugInSet>();
    set->diagnostics = diagnostics;
    set->refCon = refCon;
    if (folderPath != nullptr)
        set->folders.push_back(folderPath);
    else
        set->folders = platform::cmm::PlugInSearchFolders();
    for (std::string const& folder : set->folders) {
        std::vector<std::string> names;
        // The early return can happen just for a single named folder, before any bundle of it was
        // loaded, so deleting the set leaves no instance behind.
        if (OSErr err = ListBundles(folder, names)) {
            // Of the folders searched by default, one that cannot be read is skipped.
            if (folderPath != nullptr)
                return err;
            continue;
        }
        // A refused folder is reported and skipped even when the caller named it, so the result is
        // then noErr with no plug-ins.
        if (std::string const reason = platform::cmm::UntrustedReason(folder); !reason.empty()) {
            set->Report(folder, reason);
            continue;
        }
        set->fromEarlierFolders = set->plugIns.size();
        for (std::string const& name : names)
            set->LoadBundle(folder + "/" + name);
    }
    *outSet = set.release();
    return noErr;
}

// The verdict is in the return value and does not depend on the buffer, which may be null. A path
// that does not exist gives noErr, as there is nothing to refuse.
OSStatus PlatformCMCheckPlugInFolder(char const* path, char* reason, size_t reasonSize)
{
    if (path == nullptr)
        return paramErr;
    std::string const why = platform::cmm::UntrustedReason(path);
    if (reason != nullptr && reasonSize > 0) {
        // Leaves room for the NUL: with a reasonSize of 8, at most 7 bytes of the reason are
        // copied. An allowed folder gets an empty string.
        size_t const length = std::min(why.size(), reasonSize - 1);
        why.copy(reason, length);
        reason[length] = '\0';
    }
    return why.empty() ? OSStatus(noErr) : OSStatus(afpAccessDenied);
}

void PlatformCMUnloadPlugIns(PlatformCMPlugInSetRef plugIns)
{
    if (plugIns == nullptr)
        return;
    // Instances go first, in a loop of their own, because Release runs code inside the bundles;
    // dropping a plug-in earlier could unload code that is still to be called.
    for (LoadedPlugIn& loaded : plugIns->plugIns)
        (*loaded.interface)->Release(loaded.interface);
    for (LoadedPlugIn& loaded : plugIns->plugIns)
        CFRelease(loaded.plugIn);
    delete plugIns;
}

ItemCount PlatformCMCountPlugIns(PlatformCMPlugInSetRef plugIns)
{
    return plugIns != nullptr ? ItemCount(plugIns->plugIns.size()) : 0;
}

ItemCount PlatformCMCountPlugInFolders(PlatformCMPlugInSetRef plugIns)
{
    return plugIns != nullptr ? ItemCount(plugIns->folders.size()) : 0;
}

// The string belongs to the set and is valid until the set is unloaded.
char const* PlatformCMGetPlugInFolder(PlatformCMPlugInSetRef plugIns, ItemCount index)
{
    return plugIns != nullptr && index < plugIns->folders.size() ? plugIns->folders[index].c_str() : nullptr;
}

// Borrowed: the caller must retain the identifier to use it after unloading. Null means a bad
// index as well as a bundle without an identifier.
CFStringRef PlatformCMGetPlugInIdentifier(PlatformCMPlugInSetRef plugIns, ItemCount index)
{
    LoadedPlugIn const* loaded = plugIns != nullptr ? plugIns->At(index) : nullptr;
    return loaded != nullptr ? loaded->identifier : nullptr;
}

OSStatus PlatformCMExamineContext(PlatformCMPlugInSetRef plugIns, ItemCount index, AEDesc const* context,
                                  AEDescList* outItems)
{
    if (outItems == nullptr)
        return paramErr;
    // Done before the other arguments are checked, so that on paramErr the caller still finds a
    // descriptor it can dispose of.
    AEInitializeDesc(outItems);
    LoadedPlugIn const* loaded = plugIns != nullptr ? plugIns->At(index) : nullptr;
    if (loaded == nullptr || context == nullptr)
        return paramErr;
    OSErr err = AECreateList(nullptr, 0, false, outItems);
    if (err != noErr)
        return err;
    // A plug-in without this function counts as one that offers no items: success with an empty
    // list.
    if ((*loaded->interface)->ExamineContext == nullptr)
        return noErr;
    OSStatus const status = (*loaded->interface)->ExamineContext(loaded->interface, context, outItems);
    // No folder the plug-in listed stays open while its menu is shown.
    platform::files::ReleaseHeldFolders();
    // The list is not disposed of here even when the plug-in reports an error; it stays with the
    // caller, along with any items already added.
    return status;
}

OSStatus PlatformCMHandleSelection(PlatformCMPlugInSetRef plugIns, ItemCount index, AEDesc* context,
                                   long commandID)
{
    LoadedPlugIn const* loaded = plugIns != nullptr ? plugIns->At(index) : nullptr;
    if (loaded == nullptr || context == nullptr)
        return paramErr;
    // Nothing to call is success, as in PlatformCMExamineContext. Otherwise commandID goes to the
    // plug-in unchanged.
    if ((*loaded->interface)->HandleSelection == nullptr)
        return noErr;
    return (*loaded->interface)->HandleSelection(loaded->interface, context, commandID);
}

// Has no result to give: a null set, a bad index and a plug-in without the function all do
// nothing.
void PlatformCMPostMenuCleanup(PlatformCMPlugInSetRef plugIns, ItemCount index)
{
    LoadedPlugIn const* loaded = plugIns != nullptr ? plugIns->At(index) : nullptr;
    if (loaded != nullptr && (*loaded->interface)->PostMenuCleanup != nullptr)
        (*loaded->interface)->PostMenuCleanup(loaded->interface);
}
