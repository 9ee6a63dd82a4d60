/*
 * Keeps one descriptor and its data handle under a single owner. Dispose frees the data and Reset
 * sets the empty state; copying, moving and the PutData overloads build on them, and typed GetData
 * calls coerce into a temporary when the stored type differs. Platform errors are thrown, except
 * in Dispose, which returns its code.
 */
#include "framework/system/CAEDesc.h"

#include "framework/core/UErrors.h"

#include <carbon/MacMemory.h>

#include <algorithm>
#include <cstdint>

CAEDesc::CAEDesc() { Reset(); }

CAEDesc::CAEDesc(AEDesc const& d)
{
    Reset();
    UErrors::ThrowIfError(AEDuplicateDesc(&d, this));
}

CAEDesc::CAEDesc(CAEDesc const& d) : CAEDesc(static_cast<AEDesc const&>(d)) {}

CAEDesc& CAEDesc::operator=(CAEDesc const& d)
{
    // Assigning to itself must do nothing, since Dispose would destroy the source before it is
    // duplicated.
    if (this != &d) {
        Dispose();
        OSErr err = AEDuplicateDesc(&d, this);
        if (err != noErr) {
            Reset();
            UErrors::ThrowError(err);
        }
    }
    return *this;
}

CAEDesc::CAEDesc(CAEDesc&& d) noexcept : AEDesc(d) { d.Reset(); }

CAEDesc& CAEDesc::operator=(CAEDesc&& d) noexcept
{
    if (this != &d) {
        Dispose();
        descriptorType = d.descriptorType;
        dataHandle = d.dataHandle;
        d.Reset();
    }
    return *this;
}

CAEDesc::~CAEDesc() { Dispose(); }

// Only overwrites the fields and frees nothing, so data still held at this point would leak.
void CAEDesc::Reset()
{
    descriptorType = typeNull;
    dataHandle = nullptr;
}

OSErr CAEDesc::Dispose()
{
    OSErr err = noErr;
    if (dataHandle != nullptr)
        err = AEDisposeDesc(this);
    Reset();
    return err;
}

long CAEDesc::GetDataSize() const { return AEGetDescDataSize(this); }

void CAEDesc::GetData(unsigned long type, void* buffer, long size) const
{
    if (descriptorType == type) {
        UErrors::ThrowIfError(AEGetDescData(this, buffer, size));
        return;
    }
    CAEDesc coerced;
    UErrors::ThrowIfError(AECoerceDesc(this, DescType(type), &coerced));
    UErrors::ThrowIfError(AEGetDescData(&coerced, buffer, size));
}

void CAEDesc::GetData(unsigned char* text) const
{
    // Declared outside the block below because source may point to it until the data is read.
    CAEDesc coerced;
    AEDesc const* source = this;
    if (descriptorType != typeChar) {
        UErrors::ThrowIfError(AECoerceDesc(this, typeChar, &coerced));
        source = &coerced;
    }
    // The length byte holds at most 255, so 300 characters are cut to the first 255.
    long length = std::min<long>(AEGetDescDataSize(source), 255);
    UErrors::ThrowIfError(AEGetDescData(source, text + 1, length));
    text[0] = static_cast<unsigned char>(length);
}

void CAEDesc::GetData(Rect& rect) const { GetData(typeQDRectangle, &rect, 8); }

void CAEDesc::GetData(Point& point) const { GetData(typeQDPoint, &point, 4); }

void CAEDesc::GetData(long& value) const
{
    // long may be wider than the four bytes delivered, so they go through a 32-bit variable.
    SInt32 number = 0;
    GetData(typeSInt32, &number, 4);
    value = number;
}

void CAEDesc::PutData(unsigned long type, void const* data, long size)
{
    Dispose();
    OSErr err = AECreateDesc(DescType(type), data, size, this);
    if (err != noErr) {
        Reset();
        UErrors::ThrowError(err);
    }
}

void CAEDesc::PutData(FSRef const& file)
{
    Dispose();
    AliasHandle alias = nullptr;
    UErrors::ThrowIfError(FSNewAlias(nullptr, &file, &alias));
    Handle bytes = reinterpret_cast<Handle>(alias);
    OSErr err = AECreateDesc(typeAlias, *bytes, GetHandleSize(bytes), this);
    // AECreateDesc has copied the alias by now, and disposing before the error test frees the
    // handle on both paths.
    DisposeHandle(bytes);
    if (err != noErr) {
        Reset();
        UErrors::ThrowError(err);
    }
}

void CAEDesc::PutData(unsigned char const* text) { PutData(typeChar, text + 1, text[0]); }

void CAEDesc::PutData(unsigned long value)
{
    UInt32 code = static_cast<UInt32>(value);
    PutData(typeType, &code, 4);
}

void CAEDesc::PutData(long value)
{
    SInt32 number = static_cast<SInt32>(value);
    PutData(typeSInt32, &number, 4);
}
