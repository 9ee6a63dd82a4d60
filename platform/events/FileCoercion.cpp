/*
 * Converts between descriptor forms that identify a file, and between file URLs and text.
 * CoerceFileForms picks one of three routes: file form to file form goes through an FSRef, with
 * ToRef reading the source and FromRef building the target; text becomes a URL in TextToURL; a URL
 * becomes text by a plain text coercion. FileURLToPath and PathToFileURL do the string work for
 * these routes and keep no state. Helpers return specific errors, which CoerceFileForms reduces to
 * one code.
 */
#include "events/FileCoercion.h"

#include "carbon/Files.h"
#include "carbon/MacErrors.h"
#include "carbon/MacMemory.h"
#include "text/Ascii.h"

#include <cstring>
#include <string>
#include <vector>

namespace platform::events {

namespace {

bool IsFileForm(DescType type)
{
    return type == typeFSRef || type == typeFSS || type == typeAlias || type == typeFileURL;
}

bool IsTextForm(DescType type)
{
    return type == typeChar || type == typeUnicodeText || type == typeUTF8Text;
}

bool HasScheme(std::string const& text)
{
    size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return false;
    }
    return true;
}

[[nodiscard]] OSErr RefFromPath(std::string const& path, FSRef& ref)
{
    return OSErr(FSPathMakeRef(reinterpret_cast<UInt8 const*>(path.c_str()), &ref, nullptr));
}

// Any file form to the reference of the item it names.
[[nodiscard]] OSErr ToRef(DescType from, ByteSpan bytes, FSRef& ref)
{
    switch (from) {
    case typeFSRef:
        // The size must match exactly, since the copy fills the whole structure. Copying also
        // avoids assuming that the bytes are aligned for an FSRef.
        if (bytes.size != sizeof ref)
            return errAECoercionFail;
        std::memcpy(&ref, bytes.data, sizeof ref);
        return noErr;
    case typeFSS: {
        FSSpec spec;
        if (bytes.size != sizeof spec)
            return errAECoercionFail;
        std::memcpy(&spec, bytes.data, sizeof spec);
        return FSpMakeFSRef(&spec, &ref);
    }
    case typeAlias: {
        Handle alias = nullptr;
        // Resolving takes an alias in a handle, so the bytes are copied into a temporary one,
        // disposed of below whether or not resolving succeeds.
        if (PtrToHand(bytes.data, &alias, long(bytes.size)) != noErr)
            return memFullErr;
        Boolean changed = false;
        OSErr err = FSResolveAliasWithMountFlags(nullptr, reinterpret_cast<AliasHandle>(alias), &ref, &changed,
                                                 kResolveAliasFileNoUI);
        DisposeHandle(alias);
        return err;
    }
    case typeFileURL: {
        std::string path;
        // The string is built with an explicit length because descriptor bytes carry no
        // terminating zero.
        if (OSErr err = FileURLToPath(std::string(reinterpret_cast<char const*>(bytes.data), bytes.size), path))
            return err;
        return RefFromPath(path, ref);
    }
    default:
        return errAECoercionFail;
    }
}

[[nodiscard]] OSErr FromRef(FSRef const& ref, DescType to, AEDesc* result)
{
    switch (to) {
    case typeFSRef:
        return MakeDesc(to, &ref, sizeof ref, result);
    case typeFSS: {
        FSSpec spec;
        if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr))
            return err;
        return MakeDesc(to, &spec, sizeof spec, result);
    }
    case typeAlias: {
        AliasHandle alias = nullptr;
        if (OSErr err = FSNewAlias(nullptr, &ref, &alias))
            return err;
        Handle h = reinterpret_cast<Handle>(alias);
        // An alias record varies in length, so its size comes from the handle. MakeDesc gets the
        // record's bytes, and this function still disposes of the handle.
        OSErr err = MakeDesc(to, *h, size_t(GetHandleSize(h)), result);
        DisposeHandle(h);
        return err;
    }
    case typeFileURL: {
        // Bounds the path at 4096 bytes, terminator included; a longer one makes FSRefMakePath
        // fail.
        std::vector<UInt8> path(4096);
        if (OSStatus err = FSRefMakePath(&ref, path.data(), UInt32(path.size())))
            return OSErr(err);
        // The path does not show whether it names a directory, so the catalog is asked; a
        // directory's URL gets a closing slash.
        FSCatalogInfo info;
        if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr))
            return err;
        std::string url = PathToFileURL(reinterpret_cast<char const*>(path.data()),
                                        (info.nodeFlags & kFSNodeIsDirectoryMask) != 0);
        return MakeDesc(to, url.data(), url.size(), result);
    }
    default:
        return errAECoercionFail;
    }
}

// Text that is a URL stays as it is; an absolute path becomes a file URL.
[[nodiscard]] OSErr TextToURL(DescType from, ByteSpan bytes, AEDesc* result)
{
    AEDesc utf8;
    if (AECoercePtr(from, bytes.data, Size(bytes.size), typeUTF8Text, &utf8) != noErr)
        return errAECoercionFail;
    std::string text(size_t(AEGetDescDataSize(&utf8)), '\0');
    OSErr err = AEGetDescData(&utf8, &text[0], Size(text.size()));
    // Disposed of before err is tested, so the failure path releases it too.
    DisposeOwnDesc(&utf8);
    if (err != noErr)
        return errAECoercionFail;
    // Any scheme counts, not just "file", and the text is passed on without encoding or checking
    // the rest.
    if (HasScheme(text))
        return MakeDesc(typeFileURL, text.data(), text.size(), result);
    if (!text.empty() && text[0] == '/') {
        // The disk is not consulted here, so a directory's path gets no slash added; one already
        // at its end is kept.
        std::string url = PathToFileURL(text, false);
        return MakeDesc(typeFileURL, url.data(), url.size(), result);
    }
    return errAECoercionFail;
}

} // namespace

OSErr FileURLToPath(std::string const& url, std::string& path)
{
    if (url.size() < 5 || !(url.compare(0, 5, "file:") == 0 || url.compare(0, 5, "FILE:") == 0))
        return errAECoercionFail;
    size_t pos = 5;
    if (url.compare(pos, 2, "//") == 0) {
        size_t slash = url.find('/', pos + 2);
        if (slash == std::string::npos)
            return errAECoercionFail;
        std::string host = url.substr(pos + 2, slash - pos - 2);
        if (!host.empty() && host != "localhost")
            return errAECoercionFail;
        pos = slash;
    }
    if (pos >= url.size() || url[pos] != '/')
        return errAECoercionFail;
    // A query or fragment is cut off before decoding, so an escaped "%3F" or "%23" remains part of
    // the path.
    size_t end = url.find_first_of("?#", pos);
    std::string encoded = url.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // From here on a failure can leave path partly filled, so callers must use it only on noErr.
    path.clear();
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size())
            return errAECoercionFail;
        int high = text::HexValue(encoded[i + 1]), low = text::HexValue(encoded[i + 2]);
        // "%00" is refused because RefFromPath hands the path over as a C string, which would end
        // at that byte.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return errAECoercionFail;
        path += char(high * 16 + low);
        i += 2;
    }
    // Drops the closing slash of a directory URL, so "/Users/" gives "/Users", but the root "/"
    // stays.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return noErr;
}

std::string PathToFileURL(std::string const& path, bool isDirectory)
{
    static char const kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Bytes are taken as unsigned so that those above 127 give valid indexes into kHex: a space
    // becomes "%20", and the bytes C3 A9 become "%C3%A9".
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    if (isDirectory && (url.empty() || url.back() != '/'))
        url += '/';
    return url;
}

OSErr CoerceFileForms(DescType from, ByteSpan bytes, DescType to, AEDesc* result, bool& handled)
{
    handled = true;
    OSErr err;
    // Equal types take this route too, so even a URL to URL coercion resolves the item and writes
    // its URL anew.
    if (IsFileForm(from) && IsFileForm(to)) {
        FSRef ref;
        err = ToRef(from, bytes, ref);
        if (err == noErr)
            err = FromRef(ref, to, result);
    } else if (IsTextForm(from) && to == typeFileURL) {
        err = TextToURL(from, bytes, result);
    } else if (from == typeFileURL && IsTextForm(to)) {
        // The URL's bytes are treated as UTF-8 text as they stand, with escapes left encoded.
        err = AECoercePtr(typeUTF8Text, bytes.data, Size(bytes.size), to, result);
    } else {
        handled = false;
        return errAECoercionFail;
    }
    if (err != noErr) {
        DisposeOwnDesc(result);
        return errAECoercionFail;
    }
    return noErr;
}

} // namespace platform::events
