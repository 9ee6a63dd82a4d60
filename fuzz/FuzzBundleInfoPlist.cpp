// A bundle's information property list from arbitrary bytes: the bundle is made over a
// temporary folder whose Contents/Info.plist holds the input, then asked everything the host
// asks of a plug-in bundle, then released.
#include "fuzz/FuzzInput.h"

#include "carbon/CFArray.h"
#include "carbon/CFBundle.h"
#include "carbon/CFPlugIn.h"
#include "carbon/CFString.h"
#include "carbon/CFURL.h"
#include "carbon/CFUUID.h"

#include <filesystem>
#include <string>

namespace {

std::string sBundle;
CFURLRef sBundleURL = nullptr;
CFUUIDRef sMenuPlugInType = nullptr;

void Release(CFTypeRef object)
{
    // CFRelease must not be given null, and the Copy calls below may return it.
    if (object)
        CFRelease(object);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    sBundle = FuzzTemporaryFolder("fuzz-bundle") + "/Fixture.plugin";
    // Also creates Contents, which FuzzWriteFile needs because opening a file does not create its
    // folder.
    std::filesystem::create_directories(sBundle + "/Contents/MacOS");
    sBundleURL = CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<UInt8 const*>(sBundle.data()),
                                                         CFIndex(sBundle.size()), true);
    CFStringRef type = CFStringCreateWithCString(nullptr, "2F6522E9-3E66-11D5-80A7-003065B300BC",
                                                 kCFStringEncodingUTF8);
    sMenuPlugInType = CFUUIDCreateFromString(nullptr, type);
    CFRelease(type);
    if (!sBundleURL || !sMenuPlugInType)
        FuzzFail("cannot set up the fixture bundle");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // Must come before the bundle is made, so that the queries below see this input and not the
    // previous one.
    FuzzWriteFile(sBundle + "/Contents/Info.plist", data, size);
    CFBundleRef bundle = CFBundleCreate(nullptr, sBundleURL);
    if (!bundle)
        return 0;
    // Results of the Get calls are borrowed and must not be released; those of the Copy calls are
    // owned and go through Release.
    CFBundleGetIdentifier(bundle);
    CFBundleGetInfoDictionary(bundle);
    CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleNameKey);
    CFBundleGetVersionNumber(bundle);
    Release(CFBundleCopyExecutableURL(bundle));
    Release(CFBundleCopyResourcesDirectoryURL(bundle));
    CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(sMenuPlugInType, bundle);
    if (factories) {
        // The elements belong to the array, so they are only inspected, and before the array is
        // released.
        for (CFIndex i = 0; i < CFArrayGetCount(factories); ++i)
            if (CFGetTypeID(CFArrayGetValueAtIndex(factories, i)) != CFUUIDGetTypeID())
                FuzzFail("a factory that is not a UUID");
        CFRelease(factories);
    }
    // Released last, since the borrowed results above depend on it.
    CFRelease(bundle);
    return 0;
}
