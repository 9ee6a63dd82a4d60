#include "PrivateSession.h"
#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

class PrivateSession {
public:
    PrivateSession() : mCreator(getpid()), mFolder(new TempDir)
    {
        TempDir const& t = *mFolder;
        mHome = t / "home";
        t.MakeDir("home");
        t.MakeDir("runtime");
        chmod((t / "runtime").c_str(), 0700);
        setenv("HOME", mHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mHome + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mHome + "/.local/share").c_str(), 1);
        setenv("XDG_STATE_HOME", (mHome + "/.local/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (mHome + "/.cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (t / "runtime").c_str(), 1);
        // A socket path where no bus listens: a client fails at once instead of finding the
        // user's bus or starting one.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (t / "runtime/no-session-bus")).c_str(), 1);
        for (char const* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_STARTER_ADDRESS",
                                 "DBUS_STARTER_BUS_TYPE", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"})
            unsetenv(name);
    }

    ~PrivateSession()
    {
        // A forked child that exits through exit() must not take the folder away from its parent.
        if (getpid() == mCreator)
            delete mFolder;
    }

    std::string const& Home() const { return mHome; }

private:
    pid_t mCreator;
    TempDir* mFolder;
    std::string mHome;
};

PrivateSession const sSession;

} // namespace

std::string const& PrivateHome()
{
    return sSession.Home();
}
