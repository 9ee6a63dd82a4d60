// Filling the resource store from the XML resource files of the deliverable's bundle.
#include "framework/files/CFSObject.h"
#include "framework/files/CFile.h"
#include "framework/system/StTempBuffer.h"
#include "framework/core/UErrors.h"
#include "framework/files/UMacFiles.h"
#include "framework/resources/UResources.h"
#include "framework/resources/XResourceParser.h"

#include <carbon/Carbon.h>

#include <memory>
#include <type_traits>

namespace {

// The largest file read in one transfer: the platform's byte counts are 32-bit.
constexpr long long kLargestResourceFile = 0x7FFFFFFF;

struct ReleaseURL {
    void operator()(CFURLRef url) const { CFRelease(url); }
};
using URLOwner = std::unique_ptr<std::remove_pointer_t<CFURLRef>, ReleaseURL>;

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
    URLOwner url(CFBundleCopyResourceURL(bundle, fileName.GetCFString(), nullptr, nullptr));
    if (!url)
        return false;
    FSRef ref;
    if (!CFURLGetFSRef(url.get(), &ref))
        return false;
    return LoadResource(CFSObject(ref));
}

unsigned char UResources::LoadResource(CFSObject const& file)
{
    unsigned char loaded = false;
    try {
        CFile data(file);
        data.Open(CFile::kReadOnly);
        long long const size = data.GetSize();
        if (size < 0 || size > kLargestResourceFile)
            UErrors::ThrowError(memFullErr);
        StTempBuffer buffer(static_cast<long>(size));
        data.ReadBytes(buffer.Get(), size);
        XResourceParser parser;
        parser.ParseText(sResourceData, reinterpret_cast<unsigned char const*>(buffer.Get()), static_cast<long>(size));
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
