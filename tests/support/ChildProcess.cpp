/*
 * Starts a program with its three standard streams on pipes, feeds it input and gathers both
 * outputs until it has closed them. RunChild then waits for the exit status, while
 * RunChildUntilOutputEnds hands back the process ID, which the caller must pass to ReapChild or a
 * zombie stays behind. A program that cannot be started raises an exception, and then there is
 * nothing to reap.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/ChildEnvironment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>


namespace {

// Both ends close on exec, so the child keeps only the copies that the spawn actions make as 0, 1
// and 2. There is no destructor: closing the ends is left to CollectOutput.
struct Pipe {
    int read = -1, write = -1;
    Pipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        read = fds[0];
        write = fds[1];
    }
};

// Starts the child and collects its output until it closes both; the child is left unreaped.
ChildResult CollectOutput(std::vector<std::string> const& arguments, std::string const& input,
                          std::map<std::string, std::string> const& environment, pid_t& child)
{
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);

    // Pointers needs strings it can point into and that may be modified, so the arguments are
    // copied; args and env must live until the spawn has returned.
    std::vector<std::string> args = arguments;
    std::vector<char*> argv = Pointers(args);
    std::vector<std::string> env = MergedEnvironment(environment);
    std::vector<char*> envp = Pointers(env);

    child = 0;
    int const spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: while this process held a write end of out or err,
    // read would never report the end of that output.
    close(in.read);
    close(out.write);
    close(err.write);
    if (spawned != 0) {
        close(in.write);
        close(out.read);
        close(err.read);
        throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(spawned));
    }

    // Feed the input and drain both outputs together, so that no pipe fills up and blocks.
    signal(SIGPIPE, SIG_IGN);
    ChildResult result;
    size_t written = 0;
    if (input.empty()) {
        close(in.write);
        in.write = -1;
    }
    while (out.read >= 0 || err.read >= 0) {
        pollfd fds[3];
        int count = 0;
        if (in.write >= 0)
            fds[count++] = {in.write, POLLOUT, 0};
        if (out.read >= 0)
            fds[count++] = {out.read, POLLIN, 0};
        if (err.read >= 0)
            fds[count++] = {err.read, POLLIN, 0};
        if (poll(fds, nfds_t(count), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            // A pipe whose writer has gone can report POLLHUP without POLLIN, so any event leads
            // to a read, which then returns 0.
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in.write) {
                ssize_t n = write(in.write, input.data() + written, input.size() - written);
                if (n > 0)
                    written += size_t(n);
                if (n < 0 || written == input.size()) {
                    close(in.write);
                    in.write = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == out.read ? result.out : result.err;
            if (n > 0) {
                target.append(buffer, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                (fds[i].fd == out.read ? out.read : err.read) = -1;
            }
        }
    }
    if (in.write >= 0)
        close(in.write);
    return result;
}

} // namespace

int ReapChild(pid_t child)
{
    int status = 0;
    // A signal can interrupt the wait; only then is it repeated.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildResult RunChild(std::vector<std::string> const& arguments, std::string const& input,
                     std::map<std::string, std::string> const& environment)
{
    pid_t child = 0;
    ChildResult result = CollectOutput(arguments, input, environment, child);
    result.exitStatus = ReapChild(child);
    return result;
}

ChildResult RunChildUntilOutputEnds(std::vector<std::string> const& arguments, pid_t& child,
                                    std::map<std::string, std::string> const& environment)
{
    return CollectOutput(arguments, std::string(), environment, child);
}
