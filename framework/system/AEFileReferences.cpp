#include "framework/system/AEFileReferences.h"

#include "framework/core/CString.h"
#include "framework/system/StTempBuffer.h"

#include <carbon/CFString.h>
#include <carbon/CFURL.h>
#include <carbon/MacErrors.h>

#include <algorithm>
#include <cstring>

namespace {
// Reported where a CF call signals failure only by null or false and gives no code of its own.
OSStatus const kCoreFoundationUnknownErr = -4960;
// What AEGotRequiredParams answers for a required parameter that the handler did not read.
OSStatus const kRequiredParamMissed = -1708;

// A descriptor created as the null descriptor and disposed of on every path, only when it
// holds data.
class StTempDesc : public AEDesc {
public:
    StTempDesc()
    {
        descriptorType = typeNull;
        dataHandle = nullptr;
    }
    ~StTempDesc()
    {
        // A destructor cannot report, and a descriptor's disposal has nothing to lose.
        if (dataHandle != nullptr)
            static_cast<void>(AEDisposeDesc(this));
    }
    StTempDesc(StTempDesc const&) = delete;
    StTempDesc& operator=(StTempDesc const&) = delete;
};

// A CF object released when the scope ends.
class StCFRelease {
public:
    explicit StCFRelease(CFTypeRef object) : mObject(object) {}
    ~StCFRelease()
    {
        // CFRelease must not be called with null.
        if (mObject)
            CFRelease(mObject);
    }
    StCFRelease(StCFRelease const&) = delete;
    StCFRelease& operator=(StCFRelease const&) = delete;

private:
    CFTypeRef mObject;
};
} // namespace

OSStatus AEGotRequiredParams(AEDesc const& event)
{
    DescType type = typeNull;
    Size size = 0;
    // The attribute exists only while some required parameter is still unread, so finding it means
    // failure and errAEDescNotFound means success. Its value is not needed, hence the null buffer
    // of size 0.
    OSErr err = AEGetAttributePtr(&event, keyMissedKeywordAttr, typeWildCard, &type, nullptr, 0, &size);
    if (err == errAEDescNotFound)
        return noErr;
    if (err == noErr)
        return kRequiredParamMissed;
    return err;
}

OSStatus AECoerceToAEDescList(AEDesc const& desc, AEDesc& list)
{
    // A record keeps its own type here, so list can come back as typeAERecord.
    if (desc.descriptorType == typeAERecord || desc.descriptorType == typeAEList)
        return AEDuplicateDesc(&desc, &list);
    return AECoerceDesc(&desc, typeAEList, &list);
}

OSStatus AECoerceUnicodeToFSRef(AEDesc const& desc, FSRef& ref)
{
    Size size = AEGetDescDataSize(&desc);
    StTempBuffer buffer(size);
    OSErr err = AEGetDescData(&desc, buffer.Get(), size);
    if (err != noErr)
        return err;
    // The size is in bytes and the count in 16-bit units: 10 bytes give a count of 5.
    CFStringRef path = CFStringCreateWithCharacters(kCFAllocatorDefault, reinterpret_cast<UniChar const*>(buffer.Get()),
                                                    size / 2);
    if (path == nullptr)
        return kCoreFoundationUnknownErr;
    StCFRelease releasePath(path);
    CString text(path);
    unsigned char const* bytes = text.GetText();
    long length = text.GetLength();
    // FSPathMakeRef takes a C string; a path with a NUL in it names no file.
    if (length > 0 && std::memchr(bytes, 0, size_t(length)) != nullptr)
        return fnfErr;
    // One byte more than the text leaves room for the terminating NUL: 9 bytes of path need a
    // buffer of 10.
    StTempBuffer posixPath(length + 1);
    std::copy(bytes, bytes + length, posixPath.Get());
    posixPath.Get()[length] = '\0';
    return FSPathMakeRef(reinterpret_cast<UInt8 const*>(posixPath.Get()), &ref, nullptr);
}

OSStatus AECoerceURLToFSRef(AEDesc const& desc, FSRef& ref)
{
    Size size = AEGetDescDataSize(&desc);
    StTempBuffer buffer(size);
    OSErr err = AEGetDescData(&desc, buffer.Get(), size);
    if (err != noErr)
        return err;
    CFURLRef url = CFURLCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<UInt8 const*>(buffer.Get()), size,
                                        kCFStringEncodingUTF8, nullptr);
    if (url == nullptr)
        return kCoreFoundationUnknownErr;
    StCFRelease releaseURL(url);
    return CFURLGetFSRef(url, &ref) ? noErr : kCoreFoundationUnknownErr;
}

OSStatus AEGetFSRef(AEDesc const& desc, FSRef& ref)
{
    switch (desc.descriptorType) {
    case typeFSRef:
        return AEGetDescData(&desc, &ref, sizeof ref);
    case typeFSS: {
        FSSpec spec;
        std::memset(&spec, 0, sizeof spec);
        OSErr err = AEGetDescData(&desc, &spec, sizeof spec);
        if (err != noErr)
            return err;
        return FSpMakeFSRef(&spec, &ref);
    }
    case typeFileURL:
        return AECoerceURLToFSRef(desc, ref);
    case typeAlias: {
        StTempDesc spec;
        OSErr err = AECoerceDesc(&desc, typeFSS, &spec);
        if (err != noErr)
            return err;
        // The coerced descriptor has type typeFSS, so this recursion ends in that branch after one
        // step.
        return AEGetFSRef(spec, ref);
    }
    case typeChar:
    case typeStyledText:
    case typeUnicodeText: {
        StTempDesc unicode;
        StTempDesc url;
        // Text is tried as a POSIX path first and as a URL only when that fails. If both fail, the
        // caller sees the error of the URL attempt.
        if (AECoerceDesc(&desc, typeUnicodeText, &unicode) == noErr && AECoerceUnicodeToFSRef(unicode, ref) == noErr)
            return noErr;
        OSErr err = AECoerceDesc(&desc, typeFileURL, &url);
        if (err != noErr)
            return err;
        return AECoerceURLToFSRef(url, ref);
    }
    default:
        return errAECoercionFail;
    }
}

OSStatus AEGetNthFSRef(AEDesc const& list, long index, FSRef& ref)
{
    StTempDesc item;
    AEKeyword keyword = 0;
    // typeWildCard keeps the item in its stored type, which AEGetFSRef needs to choose its branch.
    OSErr err = AEGetNthDesc(&list, index, typeWildCard, &keyword, &item);
    if (err != noErr)
        return err;
    return AEGetFSRef(item, ref);
}
