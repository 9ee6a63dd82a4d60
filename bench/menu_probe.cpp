// Times a file manager's context menu from the input that asks for it to the moment its window
// is mapped, on an X server (Xvfb) of the caller's. One X connection both sends the input (XTest,
// as a real keyboard or mouse would) and watches the root window's children (SubstructureNotify),
// so the interval is read on one monotonic clock around the server's own ordering of events: no
// program start and no polling sit inside it. The menu is the first override-redirect window
// mapped after the input whose _NET_WM_WINDOW_TYPE is a menu's (GTK 3 menus say POPUP_MENU, GTK 4
// popovers MENU; tooltips, combo-box popups and the toolkits' helper windows do not count) and
// whose _NET_WM_PID, when it carries one, is the file manager's.
//
// Before each round the file manager must be idle: its CPU time (/proc/PID/stat) unchanged for a
// while and no child process of it running, so that work left from the last menu (an extension's
// refresh, a cmhost run) is not counted in the next one. A key press goes down and up at once; a
// click's button stays down until the menu shows (Nautilus, Nemo and Caja open it on the press;
// a release before Nautilus 43 shows its popover makes its next right-click show nothing), or
// goes up after --click-ms if that is sooner (Thunar opens it on the release).
// After the menu is mapped the probe holds it open for a moment, closes it with Escape and waits
// until it is gone.
//
// Usage: menu_probe --pid PID --window WINDOW [--rounds N] [--key shift+F10 | --click X,Y]
//                   [--click-ms MS] [--deselect X,Y] [--hold MS] [--timeout MS] [--menu-timeout MS]
//                   [--quiet MS]
//        menu_probe --pid PID --rounds 0 [--quiet MS] [--timeout MS]   only waits until it is idle
// --click right-clicks at X,Y on the screen instead of pressing keys; --deselect first clicks an
// empty place at X,Y in each round, so that the right-click selects the item as well.
// Prints one line per round: "round N MS WIDTHxHEIGHT TYPE READING", READING "reading" when a
// child of the file manager (a cmhost read) was running as the menu showed, "-" otherwise; MS is
// "none" when no menu showed within --menu-timeout (default 10 s). Exits with 1 when the file
// manager did not become idle or a menu did not go within the time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    long pid = 0;
    Window window = 0;
    int rounds = 1;
    std::string key = "shift+F10";
    bool click = false;
    int x = 0;
    int y = 0;
    int holdMs = 150;
    int timeoutMs = 60000;
    int menuTimeoutMs = 10000;
    int quietMs = 400;
    int clickMs = -1;
    bool deselect = false;
    int deselectX = 0;
    int deselectY = 0;
};

[[noreturn]] void Usage()
{
    std::fprintf(stderr, "usage: menu_probe --pid PID --window WINDOW [--rounds N] [--key KEYS | --click X,Y] "
                         "[--click-ms MS] [--deselect X,Y] [--hold MS] [--timeout MS] [--menu-timeout MS] [--quiet MS]\n");
    std::exit(2);
}

Options Parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (i + 1 >= argc)
            Usage();
        char const* value = argv[++i];
        if (arg == "--pid")
            o.pid = std::strtol(value, nullptr, 10);
        else if (arg == "--window")
            o.window = Window(std::strtoul(value, nullptr, 0));
        else if (arg == "--rounds")
            o.rounds = std::atoi(value);
        else if (arg == "--key")
            o.key = value;
        else if (arg == "--click") {
            o.click = true;
            if (std::sscanf(value, "%d,%d", &o.x, &o.y) != 2)
                Usage();
        } else if (arg == "--deselect") {
            o.deselect = true;
            if (std::sscanf(value, "%d,%d", &o.deselectX, &o.deselectY) != 2)
                Usage();
        } else if (arg == "--click-ms")
            o.clickMs = std::atoi(value);
        else if (arg == "--hold")
            o.holdMs = std::atoi(value);
        else if (arg == "--timeout")
            o.timeoutMs = std::atoi(value);
        else if (arg == "--menu-timeout")
            o.menuTimeoutMs = std::atoi(value);
        else if (arg == "--quiet")
            o.quietMs = std::atoi(value);
        else
            Usage();
    }
    if (o.pid <= 0 || (o.window == 0 && o.rounds > 0) || o.rounds < 0)
        Usage();
    return o;
}

// The process's user and system time in clock ticks; nothing once it is gone.
std::optional<unsigned long long> CpuTicks(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text))
        return std::nullopt;
    // The command name may hold spaces and parentheses: the fields follow the last ')'.
    size_t const close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        else if (n == 15) {
            stime = std::strtoull(field.c_str(), nullptr, 10);
            return utime + stime;
        }
    }
    return std::nullopt;
}

// Whether a process has exited: a zombie, which its parent reaps once every thread has ended.
// A cmhost whose read is stuck on a mount that never answers stays one until the mount answers:
// it has closed its output and does no more work.
bool Exited(std::string const& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t const end = line.rfind(')');
    return end == std::string::npos || (end + 2 < line.size() && line[end + 2] == 'Z');
}

// Whether any thread of the process has a child (a cmhost run, a helper) alive.
bool HasChildren(long pid)
{
    std::string const tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream children(tasks + "/" + entry->d_name + "/children");
        std::string child;
        while (children >> child)
            found = found || !Exited(child);
    }
    closedir(dir);
    return found;
}

// Waits until the process has used no CPU time for quietMs and has no child; false when that
// did not happen within the time.
bool WaitIdle(long pid, int quietMs, int timeoutMs)
{
    auto const end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::optional<unsigned long long> last = CpuTicks(pid);
    auto quietSince = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::optional<unsigned long long> now = CpuTicks(pid);
        if (!now)
            return false;
        if (now != last || HasChildren(pid)) {
            last = now;
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs))
            return true;
    }
    return false;
}

class Probe {
public:
    explicit Probe(Options const& options) : mOptions(options)
    {
        mDisplay = XOpenDisplay(nullptr);
        if (mDisplay == nullptr) {
            std::fprintf(stderr, "menu_probe: cannot open the display\n");
            std::exit(1);
        }
        int event, error, major, minor;
        if (!XTestQueryExtension(mDisplay, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "menu_probe: the X server has no XTest\n");
            std::exit(1);
        }
        mRoot = DefaultRootWindow(mDisplay);
        XSelectInput(mDisplay, mRoot, SubstructureNotifyMask);
        mPidAtom = XInternAtom(mDisplay, "_NET_WM_PID", False);
        mTypeAtom = XInternAtom(mDisplay, "_NET_WM_WINDOW_TYPE", False);
        XSync(mDisplay, False);
    }

    ~Probe() { XCloseDisplay(mDisplay); }

    // One round: the input, the menu's window mapped, held, Escape, the window gone.
    bool Round(int number)
    {
        if (mOptions.deselect) {
            // A click on an empty place, so that the menu's input has to select the folder too.
            XTestFakeMotionEvent(mDisplay, -1, mOptions.deselectX, mOptions.deselectY, CurrentTime);
            XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
            XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
            XSync(mDisplay, False);
        }
        // The pointer rests on the item before the round, so that its hover is not timed.
        if (mOptions.click) {
            XTestFakeMotionEvent(mDisplay, -1, mOptions.x, mOptions.y, CurrentTime);
            XSync(mDisplay, False);
        }
        if (!WaitIdle(mOptions.pid, mOptions.quietMs, mOptions.timeoutMs)) {
            std::fprintf(stderr, "menu_probe: the file manager did not become idle before round %d\n", number);
            return false;
        }
        XSetInputFocus(mDisplay, mOptions.window, RevertToParent, CurrentTime);
        // Everything before the input has reached the server and what it caused is read.
        XSync(mDisplay, False);
        Drain();
        auto const start = Clock::now();
        auto const deadline = start + std::chrono::milliseconds(mOptions.menuTimeoutMs);
        std::optional<Window> menu;
        if (mOptions.click) {
            XTestFakeButtonEvent(mDisplay, 3, True, CurrentTime);
            XFlush(mDisplay);
            // The button goes up when the menu shows, or after clickMs if that is sooner.
            menu = WaitForMenu(mOptions.clickMs < 0 ? deadline : start + std::chrono::milliseconds(mOptions.clickMs));
            auto const mappedEarly = Clock::now();
            XTestFakeButtonEvent(mDisplay, 3, False, CurrentTime);
            XFlush(mDisplay);
            if (menu)
                return Report(number, start, mappedEarly, *menu);
        } else {
            // A keystroke: down and up at once, so that the key cannot repeat however long the
            // file manager takes.
            Keys(True);
            Keys(False);
            XFlush(mDisplay);
        }
        menu = WaitForMenu(deadline);
        auto const mapped = Clock::now();
        if (!menu) {
            // A right-click that shows nothing is a result too; Escape ends whatever the file
            // manager was doing with it, and the next round starts once it is idle.
            Tap(XK_Escape);
            std::printf("round %d none 0x0 - -\n", number);
            std::fflush(stdout);
            return true;
        }
        return Report(number, start, mapped, *menu);
    }

private:
    // Holds the menu open, closes it with Escape, waits until it is gone and prints the round.
    bool Report(int number, Clock::time_point start, Clock::time_point mapped, Window menu)
    {
        double const ms = std::chrono::duration<double, std::milli>(mapped - start).count();
        // A child still running when the menu shows (cmhost reading) means the menu could not
        // hold what that read finds: it shows an older menu or a placeholder.
        bool const reading = HasChildren(mOptions.pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(mOptions.holdMs));
        Window rootReturn;
        int x, y;
        unsigned width = 0, height = 0, border, depth;
        XGetGeometry(mDisplay, menu, &rootReturn, &x, &y, &width, &height, &border, &depth);
        std::string const type = WindowType(menu);
        Tap(XK_Escape);
        if (!WaitGone(menu, Clock::now() + std::chrono::milliseconds(10000))) {
            std::fprintf(stderr, "menu_probe: the menu stayed after Escape in round %d\n", number);
            return false;
        }
        std::printf("round %d %.2f %ux%u %s %s\n", number, ms, width, height, type.c_str(), reading ? "reading" : "-");
        std::fflush(stdout);
        return true;
    }

    void Drain()
    {
        while (XPending(mDisplay) > 0) {
            XEvent event;
            XNextEvent(mDisplay, &event);
        }
    }

    // Waits for the next X event until the deadline; false when none came.
    bool NextEvent(XEvent& event, Clock::time_point deadline)
    {
        while (XPending(mDisplay) == 0) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(mDisplay), POLLIN, 0};
            poll(&p, 1, int(left));
        }
        XNextEvent(mDisplay, &event);
        return true;
    }

    std::optional<Window> WaitForMenu(Clock::time_point deadline)
    {
        XEvent event;
        while (NextEvent(event, deadline)) {
            if (event.type != MapNotify || !event.xmap.override_redirect)
                continue;
            Window const window = event.xmap.window;
            std::string const type = WindowType(window);
            if (type != "POPUP_MENU" && type != "DROPDOWN_MENU" && type != "MENU")
                continue;
            std::optional<long> owner = Pid(window);
            if (owner && *owner != mOptions.pid)
                continue;
            return window;
        }
        return std::nullopt;
    }

    bool WaitGone(Window window, Clock::time_point deadline)
    {
        XEvent event;
        while (NextEvent(event, deadline)) {
            if ((event.type == UnmapNotify && event.xunmap.window == window) ||
                (event.type == DestroyNotify && event.xdestroywindow.window == window))
                return true;
        }
        return false;
    }

    std::optional<long> Pid(Window window)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::optional<long> pid;
        if (XGetWindowProperty(mDisplay, window, mPidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && format == 32 && count == 1)
            pid = *reinterpret_cast<long*>(data);
        if (data != nullptr)
            XFree(data);
        return pid;
    }

    std::string WindowType(Window window)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        std::string name = "-";
        if (XGetWindowProperty(mDisplay, window, mTypeAtom, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && format == 32 && count >= 1) {
            char* atomName = XGetAtomName(mDisplay, *reinterpret_cast<Atom*>(data));
            if (atomName != nullptr) {
                name = atomName;
                XFree(atomName);
                std::string const prefix = "_NET_WM_WINDOW_TYPE_";
                if (name.compare(0, prefix.size(), prefix) == 0)
                    name = name.substr(prefix.size());
            }
        }
        if (data != nullptr)
            XFree(data);
        return name;
    }

    // The keys of mOptions.key ("shift+F10", "Menu"): modifiers down first and up last.
    void Keys(bool press)
    {
        std::vector<KeyCode> codes;
        std::stringstream parts(mOptions.key);
        std::string part;
        while (std::getline(parts, part, '+')) {
            std::string const name = part == "shift" ? "Shift_L" : part == "ctrl" ? "Control_L" : part;
            KeySym const symbol = XStringToKeysym(name.c_str());
            KeyCode const code = symbol == NoSymbol ? 0 : XKeysymToKeycode(mDisplay, symbol);
            if (code == 0) {
                std::fprintf(stderr, "menu_probe: no key for %s\n", part.c_str());
                std::exit(2);
            }
            codes.push_back(code);
        }
        if (press) {
            for (KeyCode code : codes)
                XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
        } else {
            for (auto code = codes.rbegin(); code != codes.rend(); ++code)
                XTestFakeKeyEvent(mDisplay, *code, False, CurrentTime);
        }
    }

    void Tap(KeySym symbol)
    {
        KeyCode const code = XKeysymToKeycode(mDisplay, symbol);
        XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
        XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
        XFlush(mDisplay);
    }

    Options mOptions;
    Display* mDisplay = nullptr;
    Window mRoot = 0;
    Atom mPidAtom = 0;
    Atom mTypeAtom = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options const options = Parse(argc, argv);
    // No rounds: only wait until the file manager is idle (before reading its memory).
    if (options.rounds == 0)
        return WaitIdle(options.pid, options.quietMs, options.timeoutMs) ? 0 : 1;
    Probe probe(options);
    for (int round = 1; round <= options.rounds; ++round) {
        if (!probe.Round(round))
            return 1;
    }
    return 0;
}
