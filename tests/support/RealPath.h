#pragma once
// A path as the system gives it back, links and "." and ".." resolved; the path itself when it
// cannot be resolved (it does not exist, for instance).
#include <climits>
#include <cstdlib>
#include <string>

inline std::string RealPath(std::string const& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}
