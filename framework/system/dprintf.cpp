/*
 * Formats into a stack buffer, puts the product name in front and converts last, because DebugStr
 * takes a Pascal string, at most 255 bytes.
 */
#include "framework/system/dprintf.h"

#include "framework/core/CString.h"
#include "framework/system/UGlobals.h"

#include <carbon/Carbon.h>

#include <cstdarg>
#include <cstdio>

void dprintf(char const* format, ...)
{
    // Longer output is cut at the buffer's end.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    CString line = UGlobals::GetProductName() + ": " + CString(buffer);
    DebugStr(line.GetPString());
}
