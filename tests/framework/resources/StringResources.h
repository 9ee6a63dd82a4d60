#pragma once
// Resource files of strings for the loading tests of both framework variants, and what a key
// reads once they are loaded.
#include "framework/core/CString.h"
#include "tests/support/FrameworkChecks.h"
#include "framework/resources/UResources.h"

#include <string>

// The UTF-8 bytes of the loaded string for key (the key itself when no file defines it).
inline std::string Text(char const* key)
{
    return Bytes(UResources::GetString(CString(key)));
}

// A resource file holding these string elements.
inline std::string Strings(std::string const& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<resources>\n<strings>\n" + body +
           "</strings>\n</resources>\n";
}

inline std::string String(char const* key, char const* text)
{
    return std::string("<string name=\"") + key + "\">" + text + "</string>\n";
}
