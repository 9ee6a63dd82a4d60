/*
 * Runs the stalling file system as a child process and learns through a pipe on its standard
 * output whether the mount came up. The constructor blocks until the child closes that output; End
 * kills and reaps the child, and a second call, such as the destructor's, does nothing.
 */
#include "tests/support/StallingMount.h"
#include "tests/support/ChildEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

StallingMount::StallingMount(std::string const& mountPoint, std::vector<std::string> const& items)
{
    std::error_code ignored;
    std::filesystem::create_directories(mountPoint, ignored);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    std::vector<std::string> arguments{STALLING_FS_PATH, mountPoint};
    arguments.insert(arguments.end(), items.begin(), items.end());
    std::vector<char*> argv = Pointers(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    int const spawned = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must be closed before the read loop, or the pipe would
    // never reach its end.
    close(fds[1]);
    // posix_spawn returns its error number, and the pid is unspecified after a failure, so it is
    // reset for End.
    if (spawned != 0) {
        close(fds[0]);
        mPid = -1;
        ADD_FAILURE() << "cannot run " << arguments[0] << ": " << std::strerror(spawned);
        return;
    }
    // "ready" once the kernel's first request is answered; the end of the output without it
    // means the mount failed.
    std::string said;
    char buffer[64];
    for (;;) {
        ssize_t const n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buffer, size_t(n));
    }
    close(fds[0]);
    mReady = said == "ready\n";
    if (!mReady)
        ADD_FAILURE() << "the stalling file system did not mount at " << mountPoint;
}

void StallingMount::End()
{
    // kill with -1 would signal every process this one may signal.
    if (mPid <= 0)
        return;
    kill(mPid, SIGKILL);
    int status = 0;
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
    mPid = -1;
}
