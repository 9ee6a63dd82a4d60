/*
 * Checks whether the configured Python can import what an extension test needs by running a short
 * script in it; an empty answer means yes, anything else is a message to show.
 */
#include "tests/support/ExtensionPython.h"

#include "tests/support/ChildProcess.h"

#include <unistd.h>

#include <stdexcept>

std::string ExtensionPython() { return EXTENSION_PYTHON; }

std::string ExtensionPythonProblem(std::string const& giNamespace, std::string const& version)
{
    std::string const python = ExtensionPython();
    if (python.empty() || access(python.c_str(), X_OK) != 0)
        return "no Python for the extensions (\"" + python +
               "\"): scripts/bootstrap --test installs python3 and python3-gi";
    std::string script = "import gi\n";
    if (!giNamespace.empty())
        script += "gi.require_version('" + giNamespace + "', '" + version + "')\nfrom gi.repository import " +
                  giNamespace + "\n";
    ChildResult result;
    try {
        // A program that cannot be started makes RunChild throw; the error's text becomes the
        // answer, so the caller gets a string either way.
        result = RunChild({python, "-c", script});
    } catch (std::runtime_error const& error) {
        return error.what();
    }
    if (result.exitStatus == 0)
        return std::string();
    std::string const what = giNamespace.empty() ? "gi (python3-gi)" : giNamespace + " " + version;
    std::string last = result.err;
    // A Python traceback ends with the error itself, so only the last line is quoted. If there is
    // just one line, rfind gives npos and npos + 1 wraps to 0, which keeps it whole.
    while (!last.empty() && last.back() == '\n')
        last.pop_back();
    last = last.substr(last.rfind('\n') + 1);
    return python + " cannot import " + what + " (" + last + "): scripts/bootstrap --test installs it";
}
