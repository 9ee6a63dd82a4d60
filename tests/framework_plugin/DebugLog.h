#pragma once
// The plug-in's parser messages arrive through the debugger output, which the platform writes
// to the file named by PLATFORM_DEBUG_LOG, one line each.
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class DebugLog {
public:
    DebugLog() : mPath(mDir / "debug.log"), mSetting("PLATFORM_DEBUG_LOG", mPath) {}

    std::vector<std::string> Lines() const
    {
        std::ifstream in(mPath, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    void Clear() const { std::remove(mPath.c_str()); }

private:
    TempDir mDir;
    std::string mPath;
    ScopedEnv mSetting;
};
