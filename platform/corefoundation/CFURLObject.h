#pragma once
// The URL object and the helpers that bundles use to build and read file URLs.
#include "carbon/CFURL.h"
#include "corefoundation/CFRuntime.h"

#include <functional>
#include <string>

struct __CFURL : platform::cf::Object {
    __CFURL() : Object(platform::cf::kURLTypeID) {}
    ~__CFURL() override;
    bool Equal(Object const& other) const override { return text == static_cast<__CFURL const&>(other).text; }
    CFHashCode Hash() const override { return std::hash<std::string>()(text); }

    std::string text;          // the URL as written, percent-encoded
    bool hasPath = false;      // a file URL with a local path
    std::string path;          // decoded POSIX path, no trailing "/" except for the root
    bool isDirectory = false;
    mutable CFStringRef cachedString = nullptr;
};

namespace platform::cf {

inline __CFURL const* URLOf(CFTypeRef cf) { return ObjectOf<__CFURL>(cf, kURLTypeID); }

// A file URL for an absolute path (relative paths are taken from the current directory); null
// when the path is empty or holds a NUL byte.
CFURLRef MakeFileURL(std::string const& path, bool isDirectory);

// The decoded path of a file URL, or null.
inline std::string const* FilePathOf(CFURLRef url)
{
    auto const* u = URLOf(url);
    return u && u->hasPath ? &u->path : nullptr;
}

} // namespace platform::cf
