#pragma once
// The environment for a child process: this process's variables with changes applied, as
// "NAME=VALUE" entries.
#include <map>
#include <string>
#include <vector>

std::vector<std::string> MergedEnvironment(std::map<std::string, std::string> const& changes);
