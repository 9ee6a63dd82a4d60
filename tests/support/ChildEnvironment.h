#pragma once
// The environment for a child process: this process's variables with changes applied, as
// "NAME=VALUE" entries.
#include <map>
#include <string>
#include <vector>

std::vector<std::string> MergedEnvironment(std::map<std::string, std::string> const& changes);

// The strings as an argv or envp for exec and posix_spawn: pointers into STRINGS, which must
// outlive them, and a null pointer last.
std::vector<char*> Pointers(std::vector<std::string>& strings);
