// CFURL for file URLs: a URL keeps its percent-encoded text and, for local file URLs, the
// decoded POSIX path it names.
#include "corefoundation/CFURLObject.h"

#include "corefoundation/CFStringObject.h"
#include "host/Paths.h"
#include "text/Ascii.h"
#include "text/Unicode.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

using platform::cf::URLOf;
using platform::cf::UTF8Of;

// Builds URL objects from bytes, strings and POSIX paths, and reads their parts back. Local file
// input ends in MakeFileURL, which tidies the path and derives the text from it; other input is
// kept as written by MakeGenericURL, with hasPath false. The readers branch on hasPath, and those
// that need a path return null or false without one. A base URL is used up at creation and not
// stored. Create and Copy functions hand the caller a reference to release, while CFURLGetString
// lends one that the URL keeps until this destructor.
__CFURL::~__CFURL()
{
    CFRelease(cachedString);
}

namespace {

// "%", "?" and "#" are left out, so a file name holding them survives a trip through
// CFURLCreateWithBytes, which cuts at "?" and "#" and decodes "%".
bool IsUnreservedPathByte(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also matches the NUL that ends its list, hence the extra test against a zero byte.
    return std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr && c != '\0';
}

std::string PercentEncodePath(std::string const& path)
{
    static char const kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // Unsigned bytes keep c >> 4 between 0 and 15, a valid index into kHex: a space, 0x20, gives
    // "%20" and the byte 0xC3 gives "%C3".
    for (unsigned char c : path) {
        if (IsUnreservedPathByte(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

// False on a "%" that is not followed by two hexadecimal digits.
bool PercentDecode(std::string const& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        // "%41" passes, since 2 is less than its size of 3, and yields 4 * 16 + 1 = 65, "A". "%4"
        // stops here, before the reads below would pass its end.
        if (i + 2 >= in.size())
            return false;
        int hi = platform::text::HexValue(in[i + 1]);
        int lo = platform::text::HexValue(in[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

// Drops trailing slashes (keeping a lone root) and collapses runs of slashes.
std::string TidyPath(std::string const& path)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        // "/a//b/" leaves this loop as "/a/b/" and the next one as "/a/b". Components "." and ".."
        // are kept as they are.
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string CurrentDirectory()
{
    std::vector<char> buffer(4096);
    // ERANGE means the buffer was too small, so it doubles, up to a last attempt with 2 MiB.
    // Failure gives an empty string, which MakeFileURL turns into null.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

__CFURL* MakeGenericURL(std::string text)
{
    auto* url = new (std::nothrow) __CFURL();
    if (url)
        url->text = std::move(text);
    return url;
}

// The caller owns the new string. Null comes back for bytes that do not decode, which a POSIX path
// may well hold.
CFStringRef StringFromUTF8(std::string const& bytes)
{
    std::u16string units;
    if (platform::text::DecodeUTF8(reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size(), units) != noErr)
        return nullptr;
    return platform::cf::MakeString(std::move(units));
}

} // namespace

namespace platform::cf {

CFURLRef MakeFileURL(std::string const& rawPath, bool isDirectory)
{
    if (rawPath.empty() || rawPath.find('\0') != std::string::npos)
        return nullptr;
    std::string path = rawPath;
    if (path[0] != '/') {
        std::string cwd = CurrentDirectory();
        if (cwd.empty())
            return nullptr;
        path = cwd + "/" + path;
    }
    // This drops the trailing slash, so a caller that derives isDirectory from that slash has to
    // look at it before calling.
    path = TidyPath(path);
    auto* url = new (std::nothrow) __CFURL();
    if (!url)
        return nullptr;
    url->hasPath = true;
    url->path = path;
    url->isDirectory = isDirectory || path == "/";
    url->text = "file://" + PercentEncodePath(path);
    if (url->isDirectory && path != "/")
        url->text.push_back('/');
    return url;
}

} // namespace platform::cf

CFTypeID CFURLGetTypeID(void)
{
    return platform::cf::kURLTypeID;
}

CFURLRef CFURLCreateWithBytes(CFAllocatorRef, UInt8 const* URLBytes, CFIndex length, CFStringEncoding encoding,
                              CFURLRef baseURL)
{
    if (length < 0 || (URLBytes == nullptr && length > 0))
        return nullptr;
    std::string text;
    if (encoding == kCFStringEncodingUTF8 || encoding == kCFStringEncodingASCII) {
        text.assign(reinterpret_cast<char const*>(URLBytes), static_cast<size_t>(length));
    } else {
        CFStringRef s = CFStringCreateWithBytes(nullptr, URLBytes, length, encoding, false);
        bool ok = UTF8Of(s, text);
        CFRelease(s);
        if (!ok)
            return nullptr;
    }
    if (text.find('\0') != std::string::npos)
        return nullptr;

    // Scheme: letters, digits, "+", "-", "." up to the first ":" before any "/".
    size_t colon = text.find(':');
    // The first character outside the scheme set must be the colon itself. In "a/b:c" it is the
    // slash at 1, not the colon at 3, so that text is a relative reference.
    bool hasScheme = colon != std::string::npos && colon > 0 &&
                     text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.") ==
                         colon;
    std::string rest = hasScheme ? text.substr(colon + 1) : text;
    size_t end = rest.find_first_of("?#");
    std::string pathPart = rest.substr(0, end);

    if (hasScheme) {
        std::string scheme = text.substr(0, colon);
        for (auto& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The lowercased scheme serves just this comparison; a generic URL keeps its original
        // spelling. "file:/tmp" lacks the "//" and becomes generic too.
        if (scheme != "file" || pathPart.compare(0, 2, "//") != 0)
            return MakeGenericURL(text);
        size_t pathStart = pathPart.find('/', 2);
        std::string host = pathPart.substr(2, pathStart == std::string::npos ? std::string::npos : pathStart - 2);
        if (!host.empty() && host != "localhost")
            return MakeGenericURL(text);
        std::string decoded;
        // A URL with a host part but no path names the root. The decoded path therefore starts
        // with "/" and back() below has a character to read.
        if (!PercentDecode(pathStart == std::string::npos ? std::string("/") : pathPart.substr(pathStart), decoded))
            return nullptr;
        bool isDirectory = decoded.back() == '/';
        return platform::cf::MakeFileURL(decoded, isDirectory);
    }

    // A relative reference: resolved against a file base URL's folder.
    auto const* base = URLOf(baseURL);
    std::string decoded;
    // Decoding comes before the base is looked at, so a malformed escape gives null even when
    // there is no file base.
    if (!PercentDecode(pathPart, decoded))
        return nullptr;
    if (!base || !base->hasPath)
        return MakeGenericURL(text);
    // An empty path, as in "" or "#top", names the base itself, which is returned with an extra
    // reference for the caller to release.
    if (decoded.empty())
        return static_cast<CFURLRef>(CFRetain(baseURL));
    bool isDirectory = decoded.back() == '/';
    if (decoded[0] == '/')
        return platform::cf::MakeFileURL(decoded, isDirectory);
    // With a directory base "/a/b", "c" becomes "/a/b/c"; a base that is no directory gives its
    // parent path instead.
    std::string folder = base->isDirectory ? base->path : platform::host::ParentPath(base->path);
    return platform::cf::MakeFileURL(folder + "/" + decoded, isDirectory);
}

CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL)
{
    std::string text;
    if (!UTF8Of(URLString, text))
        return nullptr;
    return CFURLCreateWithBytes(allocator, reinterpret_cast<UInt8 const*>(text.data()),
                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, baseURL);
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory)
{
    std::string path;
    if (pathStyle != kCFURLPOSIXPathStyle || !UTF8Of(filePath, path))
        return nullptr;
    return platform::cf::MakeFileURL(path, isDirectory);
}

CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, UInt8 const* buffer, CFIndex bufLen,
                                                 Boolean isDirectory)
{
    if (!buffer || bufLen <= 0)
        return nullptr;
    auto const* bytes = reinterpret_cast<char const*>(buffer);
    // Stops at the first NUL or at bufLen, so the buffer may be terminated or not. A NUL left in
    // the string would make MakeFileURL refuse it.
    size_t length = strnlen(bytes, static_cast<size_t>(bufLen));
    return platform::cf::MakeFileURL(std::string(bytes, length), isDirectory);
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory)
{
    auto const* u = URLOf(url);
    std::string component;
    if (!u || !u->hasPath || !UTF8Of(pathComponent, component))
        return nullptr;
    // The component is plain text, not percent-encoded: "%20" in it ends up as "%2520" in the URL.
    // The double slash that a root path produces here is collapsed by TidyPath.
    return platform::cf::MakeFileURL(u->path + "/" + component, isDirectory);
}

CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef url)
{
    auto const* u = URLOf(url);
    if (!u || !u->hasPath)
        return nullptr;
    return platform::cf::MakeFileURL(platform::host::ParentPath(u->path), true);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL)
{
    // References are resolved against their base at creation, so the same object is returned,
    // retained.
    return URLOf(relativeURL) ? static_cast<CFURLRef>(CFRetain(relativeURL)) : nullptr;
}

CFURLRef CFURLGetBaseURL(CFURLRef)
{
    return nullptr;
}

CFStringRef CFURLGetString(CFURLRef anURL)
{
    auto const* u = URLOf(anURL);
    if (!u)
        return nullptr;
    // Made on first use and kept, so later calls return the same string; the caller must not
    // release it.
    if (!u->cachedString)
        u->cachedString = StringFromUTF8(u->text);
    return u->cachedString;
}

CFIndex CFURLGetBytes(CFURLRef url, UInt8* buffer, CFIndex bufferLength)
{
    auto const* u = URLOf(url);
    if (!u)
        return -1;
    auto const length = static_cast<CFIndex>(u->text.size());
    // A null buffer asks for the size needed. The bytes are copied without a terminating NUL, and
    // a buffer that is too short is left untouched.
    if (!buffer)
        return length;
    if (bufferLength < length)
        return -1;
    std::memcpy(buffer, u->text.data(), u->text.size());
    return length;
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle)
{
    auto const* path = platform::cf::FilePathOf(anURL);
    if (!path || pathStyle != kCFURLPOSIXPathStyle)
        return nullptr;
    return StringFromUTF8(*path);
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean, UInt8* buffer, CFIndex maxBufLen)
{
    auto const* path = platform::cf::FilePathOf(url);
    // The extra byte is for the NUL: the path "/tmp" needs maxBufLen of at least 5.
    if (!path || !buffer || maxBufLen < 0 || path->size() + 1 > static_cast<size_t>(maxBufLen))
        return false;
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return true;
}

CFStringRef CFURLCopyScheme(CFURLRef anURL)
{
    auto const* u = URLOf(anURL);
    if (!u)
        return nullptr;
    if (u->hasPath)
        return StringFromUTF8("file");
    size_t colon = u->text.find(':');
    // A slash before the colon means the colon belongs to a path, so "a/b:c" has no scheme, while
    // "mailto:x" gives "mailto".
    if (colon == std::string::npos || u->text.find('/') < colon)
        return nullptr;
    return StringFromUTF8(u->text.substr(0, colon));
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url)
{
    auto const* path = platform::cf::FilePathOf(url);
    return path ? StringFromUTF8(platform::host::LastPathComponent(*path)) : nullptr;
}

CFStringRef CFURLCopyPathExtension(CFURLRef url)
{
    auto const* path = platform::cf::FilePathOf(url);
    if (!path)
        return nullptr;
    std::string name = platform::host::LastPathComponent(*path);
    auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz"; a leading dot alone, as in ".profile", or a final one, as in "name.",
    // counts as no extension.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return nullptr;
    return StringFromUTF8(name.substr(dot + 1));
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL)
{
    auto const* u = URLOf(anURL);
    if (!u)
        return false;
    // A generic URL has no directory flag, so the last character of its text decides.
    return u->hasPath ? u->isDirectory : !u->text.empty() && u->text.back() == '/';
}
