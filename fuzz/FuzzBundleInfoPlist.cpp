// A bundle's information property list from arbitrary bytes: the bundle is made over a
// temporary folder whose Contents/Info.plist holds the input, then asked everything the host
// asks of a plug-in bundle, then released.
#include "FuzzInput.h"

#include "carbon/CFArray.h"
#include "carbon/CFBundle.h"
#include "carbon/CFPlugIn.h"
#include "carbon/CFString.h"
#include "carbon/CFURL.h"
#include "carbon/CFUUID.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

std::string sBundle;
CFURLRef sBundleURL = nullptr;
CFUUIDRef sMenuPlugInType = nullptr;

void RemoveBundle()
{
    std::error_code ignored;
    std::filesystem::remove_all(sBundle, ignored);
}

void WriteInfoPlist(uint8_t const* data, size_t size)
{
    std::string const path = sBundle + "/Contents/Info.plist";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        FuzzFail("cannot write the bundle's Info.plist");
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            FuzzFail("cannot write the bundle's Info.plist");
        written += size_t(n);
    }
    close(fd);
}

void Release(CFTypeRef object)
{
    if (object)
        CFRelease(object);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char const* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-bundle-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr)
        FuzzFail("cannot make a temporary folder");
    sBundle = pattern + "/Fixture.plugin";
    std::filesystem::create_directories(sBundle + "/Contents/MacOS");
    std::atexit([] {
        RemoveBundle();
        rmdir(std::filesystem::path(sBundle).parent_path().c_str());
    });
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
    WriteInfoPlist(data, size);
    CFBundleRef bundle = CFBundleCreate(nullptr, sBundleURL);
    if (!bundle)
        return 0;
    CFBundleGetIdentifier(bundle);
    CFBundleGetInfoDictionary(bundle);
    CFBundleGetValueForInfoDictionaryKey(bundle, kCFBundleNameKey);
    CFBundleGetVersionNumber(bundle);
    Release(CFBundleCopyExecutableURL(bundle));
    Release(CFBundleCopyResourcesDirectoryURL(bundle));
    CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(sMenuPlugInType, bundle);
    if (factories) {
        for (CFIndex i = 0; i < CFArrayGetCount(factories); ++i)
            if (CFGetTypeID(CFArrayGetValueAtIndex(factories, i)) != CFUUIDGetTypeID())
                FuzzFail("a factory that is not a UUID");
        CFRelease(factories);
    }
    CFRelease(bundle);
    return 0;
}
