#pragma once
// Folders by the dozen for the tests of long menus.
#include "tests/support/TempDir.h"

#include <cstdio>
#include <string>

// COUNT folders PREFIX1…PREFIXcount inside TEMP, their numbers DIGITS wide with leading zeros
// ("Wide/w" gives Wide/w001, Wide/w002…); parents are made as needed.
inline void MakeNumberedFolders(TempDir const& temp, std::string const& prefix, int count, int digits = 3)
{
    char number[16];
    for (int n = 1; n <= count; ++n) {
        std::snprintf(number, sizeof number, "%0*d", digits, n);
        temp.MakeDir(prefix + number);
    }
}

// A folder too wide for one submenu: NAME holds 120 subfolders w001…w120, and the first of them
// 60 more, s001…s060.
inline void MakeWideTree(TempDir const& temp, std::string const& name)
{
    MakeNumberedFolders(temp, name + "/w", 120);
    MakeNumberedFolders(temp, name + "/w001/s", 60);
}
