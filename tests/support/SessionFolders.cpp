#include "tests/support/SessionFolders.h"

#include <sys/stat.h>

#include <cstdlib>

void UseSessionFolders(std::string const& folder)
{
    std::string const home = folder + "/home";
    std::string const runtime = folder + "/runtime";
    mkdir(home.c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A socket path where no bus listens: a client fails at once instead of finding the user's
    // bus or starting one.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime + "/no-session-bus").c_str(), 1);
    // The user's languages are part of the session too: the tests read the English texts
    // unless a test asks for a language itself.
    setenv("LANG", "C.UTF-8", 1);
    for (char const* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    for (char const* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE",
                             "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"})
        unsetenv(name);
}
