/*
 * Builds the whole line first, then writes it in one call and flushes.
 */
#include "tools/cmhost/Diagnostics.h"

#include "tools/cmhost/OutputText.h"

#include <cstdio>

void Diagnose(std::string const& message)
{
    std::string const line = "cmhost: " + TerminalText(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
