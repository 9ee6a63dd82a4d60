#pragma once
// Small checks for tests of the framework: the error code an operation throws, a string's bytes,
// a string made of given bytes and whether a handle is still live.
#include "framework/core/CException.h"
#include "framework/core/CString.h"

#include <carbon/MacErrors.h>
#include <carbon/MacMemory.h>

#include <functional>
#include <string>

// The code of the CException that f throws; 0 when it throws none.
inline long CodeOf(std::function<void()> const& f)
{
    try {
        f();
    } catch (CException const& e) {
        return e.GetErrorCode();
    }
    return 0;
}

// The UTF-8 bytes of s.
inline std::string Bytes(CString const& s)
{
    return std::string(reinterpret_cast<char const*>(s.GetText()), size_t(s.GetLength()));
}

// The string holding these bytes as they are (a zero byte included).
inline CString Utf8(std::string const& bytes)
{
    return CString(reinterpret_cast<unsigned char const*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Whether h is a live handle: the Memory Manager answers nilHandleErr for one disposed of, or
// for anything it did not make.
inline bool IsLiveHandle(Handle h)
{
    static_cast<void>(GetHandleSize(h));
    return MemError() == noErr;
}
