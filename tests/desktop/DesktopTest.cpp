/*
 * Gives a test its own display and session bus, and points the programs it starts at them and at a
 * home in the temporary folder. StartDesktop has to succeed before StartFileManager, which uses
 * desktop unchecked; Environment works with or without it.
 */
#include "tests/desktop/DesktopTest.h"

#include "tests/support/RealPath.h"

#include <cstdlib>

bool DesktopTest::StartDesktop(std::string& whyNot)
{
    desktop = std::make_unique<DesktopSession>();
    if (!desktop->Start(temp.Path(), whyNot)) {
        // Environment takes a non-null desktop as a running one, so a failed start must not leave
        // the object behind.
        desktop.reset();
        return false;
    }
    return true;
}

std::map<std::string, std::string> DesktopTest::Environment(std::map<std::string, std::string> changes) const
{
    // Later layers win: these defaults, then the running desktop's variables, then changes. A test
    // can thus pass an empty DISPLAY to hide a display that is running.
    std::map<std::string, std::string> environment = {
        {"HOME", temp / "home"},
        {"XDG_DATA_HOME", temp / "home/.local/share"},
        {"XDG_CONFIG_HOME", temp / "home/.config"},
        {"XDG_RUNTIME_DIR", temp.Path()},
        {"DISPLAY", ""},
        {"WAYLAND_DISPLAY", ""},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp / "no-session-bus")},
        // In sanitizer builds: the toolkit's caches that live until exit are not leaks.
        {"LSAN_OPTIONS", "suppressions=" TEST_SOURCE_DIR "/tests/desktop/toolkit-leaks.supp:print_suppressions=0"},
    };
    if (desktop) {
        for (auto const& [name, value] : desktop->Environment())
            environment[name] = value;
    }
    for (auto const& [name, value] : changes)
        environment[name] = value;
    return environment;
}

std::string DesktopTest::StartFileManager(BackgroundProcess& process, std::vector<std::string> const& command,
                                          std::string const& typed)
{
    if (!process.Start(command, Environment({{"XDG_CACHE_HOME", temp / "home/.cache"}}), temp / "file-manager.out",
                       temp / "file-manager.err") ||
        !desktop->WaitForWindows(process.Pid(), 1, 30000))
        return "";
    std::optional<std::string> const windows =
        desktop->Xdotool({"search", "--onlyvisible", "--pid", std::to_string(process.Pid())});
    if (!windows || windows->empty())
        return "";
    // xdotool prints one id a line; the first is taken, or the whole output when it has no
    // newline.
    std::string const id = windows->substr(0, windows->find('\n'));
    // Typed keys go to the focused window, so --sync waits for the focus first.
    if (!desktop->Xdotool({"windowfocus", "--sync", id}) || !desktop->Xdotool({"type", "--delay", "80", typed}))
        return "";
    return id;
}

std::string DesktopTest::RealPath(std::string const& relative) const
{
    // Without the leading :: the call would find this member again and never end.
    return ::RealPath(temp / relative);
}

std::string DesktopTest::FileURI(std::string const& path)
{
    static char const kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so that bytes above 127 give valid indexes into kHex: 0xC3 splits into 12 and 3
    // and becomes %C3.
    for (unsigned char c : path) {
        bool const plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri.push_back(char(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}
