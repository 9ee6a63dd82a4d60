#pragma once
// Small checks for tests of the framework: the error code an operation throws, and a string's
// bytes.
#include "CException.h"
#include "CString.h"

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
inline std::string Text(CString const& s)
{
    return std::string(reinterpret_cast<char const*>(s.GetText()), size_t(s.GetLength()));
}
