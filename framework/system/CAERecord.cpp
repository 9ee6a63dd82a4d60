/*
 * Reads and writes keyed parameters of the inherited descriptor. The numeric overloads pass
 * through the buffer forms with a 32-bit variable, and the text overloads ask for a coercion to
 * typeChar. A default-constructed record is a null descriptor, so Create has to run before
 * PutParam can add anything. Failures are thrown, except in GetParamInfo, which returns the
 * platform's code.
 */
#include "framework/system/CAERecord.h"

#include "framework/core/CString.h"
#include "framework/system/StTempBuffer.h"
#include "framework/core/UErrors.h"

#include <carbon/CFString.h>

#include <algorithm>

void CAERecord::Create()
{
    Dispose();
    // The true argument asks for a keyed record instead of a plain list.
    OSErr err = AECreateList(nullptr, 0, true, this);
    if (err != noErr) {
        Reset();
        UErrors::ThrowError(err);
    }
}

OSErr CAERecord::GetParamInfo(unsigned long keyword, unsigned long* type, long* size) const
{
    DescType paramType = typeNull;
    Size paramSize = 0;
    OSErr err = AESizeOfParam(this, AEKeyword(keyword), &paramType, &paramSize);
    if (err == noErr) {
        if (type)
            *type = paramType;
        if (size)
            *size = paramSize;
    }
    return err;
}

void CAERecord::GetParam(unsigned long keyword, unsigned long desiredType, void* buffer, long maxSize) const
{
    DescType actualType = typeNull;
    Size actualSize = 0;
    UErrors::ThrowIfError(
        AEGetParamPtr(this, AEKeyword(keyword), DescType(desiredType), &actualType, buffer, maxSize, &actualSize));
}

void CAERecord::GetParam(unsigned long keyword, unsigned long desiredType, AEDesc& result) const
{
    UErrors::ThrowIfError(AEGetParamDesc(this, AEKeyword(keyword), DescType(desiredType), &result));
}

void CAERecord::GetParam(unsigned long keyword, long& value) const
{
    // Four bytes are written, so a wider long must not be passed as the buffer.
    SInt32 number = 0;
    GetParam(keyword, typeSInt32, &number, 4);
    value = number;
}

void CAERecord::GetParam(unsigned long keyword, unsigned long& value) const
{
    UInt32 code = 0;
    GetParam(keyword, typeType, &code, 4);
    value = code;
}

void CAERecord::GetParam(unsigned long keyword, unsigned char* text) const
{
    DescType type = typeNull;
    Size size = 0;
    UErrors::ThrowIfError(AESizeOfParam(this, AEKeyword(keyword), &type, &size));
    Size actualSize = 0;
    UErrors::ThrowIfError(AEGetParamPtr(this, AEKeyword(keyword), typeChar, &type, text + 1, 255, &actualSize));
    // actualSize is the full length even when only 255 bytes were copied. Without the limit, 400
    // would become a length byte of 400 - 256 = 144.
    text[0] = static_cast<unsigned char>(std::min<Size>(actualSize, 255));
}

void CAERecord::GetParam(unsigned long keyword, CString& text) const
{
    DescType type = typeNull;
    Size size = 0;
    UErrors::ThrowIfError(AESizeOfParam(this, AEKeyword(keyword), &type, &size));
    // The text can be longer than the parameter itself (a number's digits): fetch again when
    // the first buffer was too small.
    for (;;) {
        StTempBuffer buffer(size);
        Size actualSize = 0;
        UErrors::ThrowIfError(
            AEGetParamPtr(this, AEKeyword(keyword), typeChar, &type, buffer.Get(), size, &actualSize));
        // For a 32-bit integer 1234567 the first size is 4 but its text has 7 characters, so
        // actualSize comes back as 7 and the second pass reads it whole.
        if (actualSize > size) {
            size = actualSize;
            continue;
        }
        CFStringRef s = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<UInt8 const*>(buffer.Get()),
                                                actualSize, kCFStringEncodingMacRoman, false);
        UErrors::ThrowIfNilMem(s);
        // Assign may throw, and s has to be released on that path as well as on the normal one.
        try {
            text.Assign(s);
        } catch (...) {
            CFRelease(s);
            throw;
        }
        CFRelease(s);
        return;
    }
}

void CAERecord::PutParam(unsigned long keyword, unsigned long type, void const* data, long size)
{
    UErrors::ThrowIfError(AEPutParamPtr(this, AEKeyword(keyword), DescType(type), data, size));
}

void CAERecord::PutParam(unsigned long keyword, AEDesc const& value)
{
    UErrors::ThrowIfError(AEPutParamDesc(this, AEKeyword(keyword), &value));
}

void CAERecord::PutParam(unsigned long keyword, unsigned long value)
{
    // Narrowed first because the size of 4 must match the variable: which half of a wider value
    // its first four bytes hold depends on byte order.
    UInt32 code = static_cast<UInt32>(value);
    PutParam(keyword, typeType, &code, 4);
}
