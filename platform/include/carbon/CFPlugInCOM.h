/*
 * Lays out the binary contract between a host and a plug-in's interfaces: result codes, the tests
 * that read them, and the function table entries through which interfaces are queried and
 * reference-counted.
 */
#pragma once
// The COM-style interfaces of plug-ins: an interface is a pointer to a pointer to a function
// table that starts with the IUnknown entries.
#include "carbon/CFPlugIn.h"
#include "carbon/CFUUID.h"

typedef SInt32 HRESULT;
typedef UInt32 ULONG;
typedef void* LPVOID;
typedef CFUUIDBytes REFIID;

#define S_OK ((HRESULT)0x00000000)
#define S_FALSE ((HRESULT)0x00000001)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_NOTIMPL ((HRESULT)0x80000001)
#define E_OUTOFMEMORY ((HRESULT)0x80000002)
#define E_INVALIDARG ((HRESULT)0x80000003)
#define E_NOINTERFACE ((HRESULT)0x80000004)
#define E_POINTER ((HRESULT)0x80000005)
#define E_FAIL ((HRESULT)0x80000008)

// Only the sign bit decides: S_FALSE is 1 and so counts as success, while E_NOINTERFACE,
// 0x80000004, turns negative as a 32-bit signed value and counts as failure.
#define SUCCEEDED(result) ((HRESULT)(result) >= 0)
#define FAILED(result) ((HRESULT)(result) < 0)

// Callers find these functions by position, so the order must stay fixed; the last entry has no
// semicolon because the user of the macro writes it.
#define IUNKNOWN_C_GUTS                                                   \
    void* _reserved;                                                      \
    HRESULT (*QueryInterface)(void* thisPointer, REFIID iid, LPVOID* ppv); \
    ULONG (*AddRef)(void* thisPointer);                                   \
    ULONG (*Release)(void* thisPointer)

struct IUnknownVTbl {
    IUNKNOWN_C_GUTS;
};

// 00000000-0000-0000-C000-000000000046
#define IUnknownUUID                                                                                          \
    CFUUIDGetConstantUUIDWithBytes(nullptr, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, \
                                   0x00, 0x00, 0x00, 0x00, 0x46)
