#pragma once
// The program variant's parser log: "xml-log.txt" in the folder that holds the application's
// bundle.
#include "framework/files/UMacFiles.h"
#include "tests/support/PathRef.h"

#include <carbon/Carbon.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace parser_log {

inline std::string ProcessFolder()
{
    FSRef folder;
    UMacFiles::GetProcessFolder(folder);
    return PathOf(folder);
}

inline std::string Path()
{
    return ProcessFolder() + "/xml-log.txt";
}

inline std::string Read()
{
    std::ifstream in(Path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Remove()
{
    std::remove(Path().c_str());
}

} // namespace parser_log
