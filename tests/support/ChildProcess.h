#pragma once
// Runs a program as a child process, without a shell, and collects what it wrote.
#include <map>
#include <string>
#include <vector>

struct ChildResult {
    int exitStatus = -1; // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// arguments[0] is the program's path. environment entries replace or add variables of this
// process's environment; input is the child's whole standard input (closed at its end).
ChildResult RunChild(std::vector<std::string> const& arguments, std::string const& input = std::string(),
                     std::map<std::string, std::string> const& environment = {});
