// Prints what the platform says about the main bundle of this program, one value a line:
// bundle path, identifier, executable path, resources path.
#include "carbon/CFBundle.h"

#include <cstdio>
#include <string>

namespace {

std::string Text(CFStringRef s)
{
    char buffer[4096];
    return s && CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "-";
}

std::string PathOf(CFURLRef url)
{
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    std::string text = Text(path);
    CFRelease(path);
    CFRelease(url);
    return text;
}

} // namespace

int main()
{
    CFBundleRef main = CFBundleGetMainBundle();
    std::printf("%s\n", PathOf(CFBundleCopyBundleURL(main)).c_str());
    std::printf("%s\n", Text(CFBundleGetIdentifier(main)).c_str());
    std::printf("%s\n", PathOf(CFBundleCopyExecutableURL(main)).c_str());
    std::printf("%s\n", PathOf(CFBundleCopyResourcesDirectoryURL(main)).c_str());
    return 0;
}
