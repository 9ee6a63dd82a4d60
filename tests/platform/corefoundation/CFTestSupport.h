#pragma once
// Helpers for the Core Foundation tests: an owner that releases, strings from UTF-8 and
// bundles built in temporary folders.
#include "carbon/Carbon.h"

#include "tests/support/TempDir.h"

#include <string>

// Owns one CF reference (Create/Copy rule) and releases it.
template <typename T>
class CFHolder {
public:
    explicit CFHolder(T ref = nullptr) : mRef(ref) {}
    ~CFHolder() { CFRelease(mRef); }
    CFHolder(CFHolder const&) = delete;
    CFHolder& operator=(CFHolder const&) = delete;
    T get() const { return mRef; }
    explicit operator bool() const { return mRef != nullptr; }

private:
    T mRef;
};

inline CFStringRef MakeCFString(std::string const& utf8)
{
    return CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8);
}

inline std::string ToUTF8(CFStringRef s)
{
    if (!s)
        return "<null>";
    char buffer[4096];
    return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<unconvertible>";
}

// The URL's path, or "<null>".
inline std::string PathOf(CFURLRef url)
{
    CFHolder<CFStringRef> path(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle));
    return ToUTF8(path.get());
}

inline CFURLRef MakeDirectoryURL(std::string const& path)
{
    CFHolder<CFStringRef> s(MakeCFString(path));
    return CFURLCreateWithFileSystemPath(nullptr, s.get(), kCFURLPOSIXPathStyle, true);
}

// An XML information dictionary from the body of its <dict> element.
inline std::string InfoPlist(std::string const& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

// Makes NAME with Contents/Info.plist holding infoPlist (none when empty) and an empty
// Contents/Resources; returns its path.
inline std::string MakeBundleFolder(TempDir const& dir, std::string const& name, std::string const& infoPlist)
{
    dir.MakeDir(name + "/Contents/Resources");
    dir.MakeDir(name + "/Contents/MacOS");
    if (!infoPlist.empty())
        dir.WriteFile(name + "/Contents/Info.plist", infoPlist);
    return dir / name;
}
