#pragma once
// The Python that runs the file managers' extensions in the tests: the interpreter the build
// found with the GObject bindings (the system's, which the file managers' Python bindings are
// installed for), whatever python3 comes first on PATH.
#include <string>

// Its path.
std::string ExtensionPython();

// Empty when it imports gi and, when a namespace is given, that typelib at that version (a
// file manager's extension types); else one line saying what is missing and what installs it.
std::string ExtensionPythonProblem(std::string const& giNamespace = std::string(),
                                   std::string const& version = std::string());
