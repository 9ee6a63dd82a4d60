// Filling the resource store from the XML resource files of the deliverable's bundle: each
// file's base form in Resources, then the same file of each of the user's languages over it.
#include "framework/files/CFSObject.h"
#include "framework/files/CFile.h"
#include "framework/system/StTempBuffer.h"
#include "framework/core/UErrors.h"
#include "framework/files/UMacFiles.h"
#include "framework/resources/UResources.h"
#include "framework/resources/XResourceParser.h"

#include <carbon/Carbon.h>

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The largest file read in one transfer: the platform's byte counts are 32-bit.
constexpr long long kLargestResourceFile = 0x7FFFFFFF;

struct ReleaseCF {
    void operator()(void const* object) const { CFRelease(object); }
};
using URLOwner = std::unique_ptr<std::remove_pointer_t<CFURLRef>, ReleaseCF>;
using ArrayOwner = std::unique_ptr<std::remove_pointer_t<CFArrayRef>, ReleaseCF>;

// Reads the whole file and parses it into data. Throws what reading or parsing throws.
void ParseFile(CFSObject const& file, XResourceParser& parser, XResourceData& data)
{
    CFile contents(file);
    contents.Open(CFile::kReadOnly);
    long long const size = contents.GetSize();
    if (size < 0 || size > kLargestResourceFile)
        UErrors::ThrowError(memFullErr);
    StTempBuffer buffer(static_cast<long>(size));
    contents.ReadBytes(buffer.Get(), size);
    parser.ParseText(data, reinterpret_cast<unsigned char const*>(buffer.Get()), static_cast<long>(size));
}

// One language's file: parsed on its own, then taken over text by text, so that an empty text
// or one that lost its "%s" or "%d" leaves the base text in place (and is logged as the
// parser logs any fault of a file).
unsigned char LoadTranslation(CFSObject const& file)
{
    try {
        XResourceData translation;
        XResourceParser parser;
        ParseFile(file, parser, translation);
        for (CString const& key : sResourceData.AddTranslation(translation))
            parser.LogError(CString("translation of ") + key + " is empty or lacks the base text's %s or %d");
        return true;
    } catch (...) {
        // As for any file: one that cannot be read or parsed is left out.
        return false;
    }
}

// The bundle's languages whose files go over the base file, in the order they are loaded: the
// least preferred first, so that the user's first language comes last and wins. The
// development region closes the user's list when the bundle has a folder for it.
std::vector<CFStringRef> LoadOrder(CFBundleRef bundle, ArrayOwner& holder)
{
    std::vector<CFStringRef> order;
    ArrayOwner all(CFBundleCopyBundleLocalizations(bundle));
    if (!all || CFArrayGetCount(all.get()) == 0)
        return order;
    holder.reset(CFBundleCopyPreferredLocalizationsFromArray(all.get()));
    CFIndex const count = holder ? CFArrayGetCount(holder.get()) : 0;
    for (CFIndex i = 0; i < count; ++i)
        order.push_back(static_cast<CFStringRef>(CFArrayGetValueAtIndex(holder.get(), i)));
    CFStringRef const region = CFBundleGetDevelopmentRegion(bundle);
    if (region && CFArrayContainsValue(all.get(), CFRangeMake(0, CFArrayGetCount(all.get())), region) &&
        (count == 0 || !CFArrayContainsValue(holder.get(), CFRangeMake(0, count), region)))
        order.push_back(region);
    std::reverse(order.begin(), order.end());
    return order;
}

// Loads the file at url, taking the URL over; a null URL or a missing file is no file.
unsigned char LoadURL(CFURLRef url, bool& found, unsigned char (*load)(CFSObject const&))
{
    URLOwner owner(url);
    FSRef ref;
    if (!owner || !CFURLGetFSRef(owner.get(), &ref))
        return true;
    found = true;
    return load(CFSObject(ref));
}

} // namespace

void UResources::LoadResources()
{
    for (short i = 0; sPreloadedResourceNames[i] != nullptr; ++i)
        LoadResource(CString(sPreloadedResourceNames[i]));
}

unsigned char UResources::LoadResource(CString const& name)
{
    CString const fileName = name + ".xml";
    CFBundleRef bundle = UMacFiles::GetProcessBundle();
    if (!bundle)
        return false;
    bool found = false;
    unsigned char loaded = true;
    URLOwner resources(CFBundleCopyResourcesDirectoryURL(bundle));
    if (resources)
        loaded = LoadURL(CFURLCreateCopyAppendingPathComponent(nullptr, resources.get(), fileName.GetCFString(), false),
                         found, &UResources::LoadResource);
    ArrayOwner holder;
    for (CFStringRef localization : LoadOrder(bundle, holder)) {
        CFURLRef url =
            CFBundleCopyResourceURLForLocalization(bundle, fileName.GetCFString(), nullptr, nullptr, localization);
        loaded = LoadURL(url, found, &LoadTranslation) && loaded;
    }
    return found && loaded;
}

unsigned char UResources::LoadResource(CFSObject const& file)
{
    unsigned char loaded = false;
    try {
        XResourceParser parser;
        ParseFile(file, parser, sResourceData);
        loaded = true;
    } catch (...) {
        // A file that cannot be read or parsed is skipped; what was parsed stays stored.
    }
    return loaded;
}

XWindow UResources::GetWindow(CString const& name)
{
    XWindow window = sResourceData.GetWindow(name);
    if (window.kind.GetLength() > 0)
        return window;
    LoadResource(name);
    return sResourceData.GetWindow(name);
}
