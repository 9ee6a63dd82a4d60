#pragma once
// Runs a program as a child process, without a shell, and collects what it wrote.
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

struct ChildResult {
    int exitStatus = -1; // -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// arguments[0] is the program's path. environment entries replace or add variables of this
// process's environment; input is the child's whole standard input (closed at its end).
ChildResult RunChild(std::vector<std::string> const& arguments, std::string const& input = std::string(),
                     std::map<std::string, std::string> const& environment = {});

// The same without input, returning as soon as the child has closed its standard output and
// error, which it may do before it can end (a thread of it waiting in the kernel); exitStatus is
// -1 and the child is left for ReapChild.
ChildResult RunChildUntilOutputEnds(std::vector<std::string> const& arguments, pid_t& child,
                                    std::map<std::string, std::string> const& environment = {});
// Waits for a child to end: its exit status, -1 when it did not exit normally.
int ReapChild(pid_t child);
