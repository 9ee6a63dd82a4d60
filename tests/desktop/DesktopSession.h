#pragma once
// What the desktop tests run on: an X server of their own (Xvfb) and a private session bus
// (dbus-daemon with a configuration of ours, which starts no service), started as child
// processes and stopped with the test; programs run on them in
// the background and are driven with xdotool; screenshots are taken with ImageMagick's import.
#include <map>
#include <optional>
#include <string>
#include <vector>

// A program running in the background; its standard output and error go to files. It ends, with
// the process group it leads, when stopped, and when the thread that started it ends.
class BackgroundProcess {
public:
    BackgroundProcess() = default;
    ~BackgroundProcess();
    BackgroundProcess(BackgroundProcess const&) = delete;
    BackgroundProcess& operator=(BackgroundProcess const&) = delete;

    // arguments[0] is found on PATH when it has no slash. environment entries replace or add
    // variables of this process's environment. extraFd, when given, becomes the child's fd 3.
    bool Start(std::vector<std::string> const& arguments, std::map<std::string, std::string> const& environment,
               std::string const& outPath, std::string const& errPath, int extraFd = -1);
    // The exit status once the program has ended within the time (-1 when it did not exit
    // normally); nothing when it is still running.
    std::optional<int> Wait(int milliseconds);
    void Stop();
    int Pid() const { return mPid; }

private:
    int mPid = -1;
};

// Runs a program to its end (at most the given time) and returns its standard output; nothing
// when it could not run or did not exit with 0.
std::optional<std::string> RunToEnd(std::vector<std::string> const& arguments,
                                    std::map<std::string, std::string> const& environment = {},
                                    int milliseconds = 10000);

// Where a program is on PATH, or empty; and whether it is there.
std::string FoundOnPath(std::string const& program);
bool OnPath(std::string const& program);

class DesktopSession {
public:
    ~DesktopSession();

    // Starts Xvfb (with a white root window) and a session bus; false with the reason when
    // that cannot be done here. The files of both go into folder.
    bool Start(std::string const& folder, std::string& whyNot);
    // Starts the session bus alone, for tests that need no display.
    bool StartBus(std::string const& folder, std::string& whyNot);

    // The variables that put a program on this display and bus.
    std::map<std::string, std::string> Environment() const;
    std::string const& BusAddress() const { return mBusAddress; }

    // xdotool with these arguments on this display; its output, nothing on failure.
    std::optional<std::string> Xdotool(std::vector<std::string> const& arguments) const;
    // Waits until the process has at least count visible windows.
    bool WaitForWindows(int pid, size_t count, int milliseconds = 10000) const;
    // Saves the screen to a PNG file, trimmed to what is drawn on the white root window.
    bool Screenshot(std::string const& path) const;

private:
    BackgroundProcess mServer;
    BackgroundProcess mBus;
    std::string mDisplay;
    std::string mBusAddress;
};

// The folder where the tests leave their screenshots: TEST_BUILD_DIR/screenshots.
std::string ScreenshotFolder();
