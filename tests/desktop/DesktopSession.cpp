#include "tests/desktop/DesktopSession.h"
#include "tests/support/ChildEnvironment.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>


namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(std::string const& path)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Reads one line from fd within the time; nothing when none came.
std::optional<std::string> ReadLineFrom(int fd, int milliseconds)
{
    std::string line;
    auto const end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        // A poll that times out or is interrupted goes back to the clock check. The wait is
        // clamped at 0 because a negative timeout would make poll block without limit.
        pollfd p{fd, POLLIN, 0};
        int const left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (poll(&p, 1, left > 0 ? left : 0) <= 0)
            continue;
        char c;
        // Reading byte by byte leaves whatever follows the newline in the pipe. End of file before
        // a newline gives nothing, even if part of a line had arrived.
        ssize_t const n = read(fd, &c, 1);
        if (n <= 0)
            return std::nullopt;
        if (c == '\n')
            return line;
        line.push_back(c);
    }
    return std::nullopt;
}

// Escapes text for the XML of the bus configuration, where an ampersand or angle bracket in a path
// would break the parse.
std::string MarkupText(std::string const& text)
{
    gchar* escaped = g_markup_escape_text(text.c_str(), gssize(text.size()));
    std::string out = escaped;
    g_free(escaped);
    return out;
}

// Escapes a value for a D-Bus address, in which commas and semicolons are separators; a space, for
// example, becomes %20.
std::string BusAddressValue(std::string const& text)
{
    gchar* escaped = g_dbus_address_escape_value(text.c_str());
    std::string out = escaped;
    g_free(escaped);
    return out;
}

// Starts the program with a pipe as its fd 3 and returns the first line it writes there.
std::optional<std::string> StartAndReadLine(BackgroundProcess& process, std::vector<std::string> const& arguments,
                                            std::string const& errPath)
{
    int fds[2];
    // With close-on-exec the child keeps neither original pipe end, only the duplicate that Start
    // makes as fd 3.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    bool const started = process.Start(arguments, {}, "/dev/null", errPath, fds[1]);
    // The parent's write end has to go before reading: once the child exits, no writer is left and
    // the read sees end of file at once instead of waiting out the 10 seconds.
    close(fds[1]);
    std::optional<std::string> line = started ? ReadLineFrom(fds[0], 10000) : std::nullopt;
    close(fds[0]);
    if (line && line->empty())
        line.reset();
    return line;
}

} // namespace

BackgroundProcess::~BackgroundProcess()
{
    Stop();
}

bool BackgroundProcess::Start(std::vector<std::string> const& arguments,
                              std::map<std::string, std::string> const& environment, std::string const& outPath,
                              std::string const& errPath, int extraFd)
{
    if (arguments.empty())
        return false;
    std::string const program = arguments[0].find('/') != std::string::npos ? arguments[0] : FoundOnPath(arguments[0]);
    if (program.empty() || access(program.c_str(), X_OK) != 0)
        return false;
    std::vector<std::string> argv = arguments;
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);
    pid_t const parent = getpid();
    pid_t const pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Only calls that are safe between fork and exec from here on. The program ends with
        // the thread that started it, however that ends (a failed assertion, a crash, a kill at
        // the time limit), so that no test leaves its bus, display or file manager running.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        // A session of its own: no controlling terminal, so that nothing prompts on the tester's.
        setsid();
        if (extraFd >= 0 && (extraFd == 3 ? fcntl(3, F_SETFD, 0) : dup2(extraFd, 3)) < 0)
            _exit(127);
        int const in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        int const out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int const err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execve(program.c_str(), argvPointers.data(), envPointers.data());
        _exit(127);
    }
    mPid = pid;
    return true;
}

// Polls every 10 ms without blocking, and checks at least once even when the time is 0. With no
// child held it answers -1 immediately.
std::optional<int> BackgroundProcess::Wait(int milliseconds)
{
    if (mPid < 0)
        return -1;
    auto const end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        int status = 0;
        pid_t const done = waitpid(mPid, &status, WNOHANG);
        if (done == mPid) {
            // Once reaped, the pid may be reused by the system, so it is forgotten here and a
            // later Stop cannot signal a stranger.
            mPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (done < 0 && errno != EINTR) {
            mPid = -1;
            return -1;
        }
        if (Clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void BackgroundProcess::Stop()
{
    if (mPid < 0)
        return;
    // The program leads a process group of its own (Start): what it started goes with it.
    pid_t const group = mPid;
    kill(-group, SIGTERM);
    if (!Wait(3000)) {
        kill(-group, SIGKILL);
        Wait(3000);
    }
}

std::optional<std::string> RunToEnd(std::vector<std::string> const& arguments,
                                    std::map<std::string, std::string> const& environment, int milliseconds)
{
    char outTemplate[] = "/tmp/desktop-test-out-XXXXXX";
    int const fd = mkstemp(outTemplate);
    if (fd < 0)
        return std::nullopt;
    // Only the unique name is needed: Start opens the file again by path for the child's output.
    close(fd);
    std::optional<std::string> result;
    {
        // The inner scope ends a program that overran its time, through the destructor, before the
        // output file is removed.
        BackgroundProcess process;
        if (process.Start(arguments, environment, outTemplate, "/dev/null")) {
            std::optional<int> status = process.Wait(milliseconds);
            // A program that succeeds silently yields an empty string, which still counts as a
            // result; callers can test has_value alone.
            if (status && *status == 0)
                result = ReadAll(outTemplate);
        }
    }
    unlink(outTemplate);
    return result;
}

std::string FoundOnPath(std::string const& program)
{
    char const* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        std::string const candidate = folder + "/" + program;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

bool OnPath(std::string const& program)
{
    return !FoundOnPath(program).empty();
}

DesktopSession::~DesktopSession()
{
    mBus.Stop();
    mServer.Stop();
}

// The bus comes up before the X server. If the server then fails, the bus keeps running until this
// object is destroyed.
bool DesktopSession::Start(std::string const& folder, std::string& whyNot)
{
    for (char const* program : {"Xvfb", "xdotool", "import"}) {
        if (!OnPath(program)) {
            whyNot = std::string(program) + " is not installed (scripts/bootstrap installs it)";
            return false;
        }
    }
    if (!StartBus(folder, whyNot))
        return false;
    // Xvfb picks a free display and writes its number to fd 3.
    std::optional<std::string> number = StartAndReadLine(
        mServer,
        {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-wr", "-nolisten", "tcp", "-noreset"},
        folder + "/xvfb.log");
    if (!number) {
        whyNot = "Xvfb did not start: " + ReadAll(folder + "/xvfb.log");
        return false;
    }
    // A reported number of 99 becomes the display name ":99".
    mDisplay = ":" + *number;
    return true;
}

bool DesktopSession::StartBus(std::string const& folder, std::string& whyNot)
{
    if (!OnPath("dbus-daemon")) {
        whyNot = "dbus-daemon is not installed (scripts/bootstrap installs it)";
        return false;
    }
    // A bus of this test's own: its socket in the test's folder, and no service folders but an
    // empty one, so that nothing installed on the machine (a real file manager, gvfs) is started
    // for a name; only the stand-ins that a test puts on it answer.
    std::string const services = folder + "/bus-services";
    mkdir(services.c_str(), 0700);
    std::string const config = folder + "/bus.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before dbus-daemon reads it. The socket folder is escaped first as an address value and then
    // as XML, the reverse of the order in which they are decoded.
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:dir=" << MarkupText(BusAddressValue(folder)) << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <servicedir>" << MarkupText(services) << "</servicedir>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // The bus prints its address to fd 3.
    std::optional<std::string> address = StartAndReadLine(
        mBus, {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=3"},
        folder + "/dbus.log");
    if (!address) {
        whyNot = "dbus-daemon did not start: " + ReadAll(folder + "/dbus.log");
        return false;
    }
    mBusAddress = *address;
    return true;
}

std::map<std::string, std::string> DesktopSession::Environment() const
{
    // The empty WAYLAND_DISPLAY overrides a value inherited from the tester's session. After
    // StartBus alone, DISPLAY is empty too.
    return {
        {"DISPLAY", mDisplay},
        {"WAYLAND_DISPLAY", ""},
        {"GDK_BACKEND", "x11"},
        {"DBUS_SESSION_BUS_ADDRESS", mBusAddress},
        // No accessibility bus and no settings daemon on this desktop: say so instead of
        // letting the toolkit look for them.
        {"NO_AT_BRIDGE", "1"},
        {"GSETTINGS_BACKEND", "memory"},
    };
}

std::optional<std::string> DesktopSession::Xdotool(std::vector<std::string> const& arguments) const
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunToEnd(command, Environment());
}

bool DesktopSession::WaitForWindows(int pid, size_t count, int milliseconds) const
{
    auto const end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        // xdotool search exits with 1 when it finds nothing.
        std::optional<std::string> found =
            RunToEnd({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, Environment());
        // xdotool prints one window id per line, so newlines are counted; a failed search counts
        // as zero windows.
        size_t lines = 0;
        if (found) {
            for (char c : *found)
                lines += c == '\n';
        }
        if (lines >= count) {
            // Mapped is not yet drawn: give the toolkit a moment to paint.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool DesktopSession::Screenshot(std::string const& path) const
{
    // Trimming keeps the old canvas size and offset in the image; +repage drops them.
    return RunToEnd({"import", "-window", "root", "-trim", "+repage", path}, Environment()).has_value();
}

std::string ScreenshotFolder()
{
    std::string const folder = std::string(TEST_BUILD_DIR) + "/screenshots";
    // An existing folder is fine, so the result is not checked. Only the last level is created:
    // TEST_BUILD_DIR must already exist.
    mkdir(folder.c_str(), 0755);
    return folder;
}
