#include "tools/dolphin/CmhostRead.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

// Processes whose runs are over but which may not have ended yet: each is reaped (with WNOHANG,
// never waiting) until it has. Qt reaps only the processes it started itself, so these stay
// ours. Belongs to the GUI thread.
std::vector<pid_t>& Unreaped()
{
    static std::vector<pid_t> pids;
    return pids;
}

void ReapEnded();

void ReapLater(pid_t pid)
{
    Unreaped().push_back(pid);
    if (Unreaped().size() == 1)
        QTimer::singleShot(100, ReapEnded);
}

void ReapEnded()
{
    std::vector<pid_t>& pids = Unreaped();
    for (auto pid = pids.begin(); pid != pids.end();) {
        pid_t const done = waitpid(*pid, nullptr, WNOHANG);
        pid = done == 0 ? pid + 1 : pids.erase(pid);
    }
    if (!pids.empty())
        QTimer::singleShot(1000, ReapEnded);
}

} // namespace

CmhostRead::CmhostRead(QString const& cmhost, QStringList const& arguments, QObject* parent) : QObject(parent)
{
    std::vector<std::string> words{QFile::encodeName(cmhost).toStdString()};
    for (QString const& argument : arguments)
        words.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        QTimer::singleShot(0, this, [this]() { Q_EMIT ended(QByteArray()); });
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int const failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe[1]);
    if (failed != 0) {
        close(pipe[0]);
        QTimer::singleShot(0, this, [this]() { Q_EMIT ended(QByteArray()); });
        return;
    }
    mPid = pid;
    mOutput = pipe[0];
    fcntl(mOutput, F_SETFL, fcntl(mOutput, F_GETFL) | O_NONBLOCK);
    mNotifier = new QSocketNotifier(mOutput, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &CmhostRead::Readable);
}

CmhostRead::~CmhostRead()
{
    if (mOutput >= 0) {
        delete mNotifier;
        close(mOutput);
    }
    // A run that goes on is not needed any more: it is stopped, not waited for, and reaped
    // whenever it ends.
    if (mPid > 0 && waitpid(mPid, nullptr, WNOHANG) != mPid) {
        kill(mPid, SIGKILL);
        ReapLater(mPid);
    }
}

void CmhostRead::Readable()
{
    char buffer[65536];
    for (;;) {
        ssize_t const n = read(mOutput, buffer, sizeof buffer);
        if (n > 0) {
            mRead.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        End();
        return;
    }
}

void CmhostRead::End()
{
    delete mNotifier;
    mNotifier = nullptr;
    close(mOutput);
    mOutput = -1;
    // The process may go on for a while after its output; it is stopped with the run.
    if (waitpid(mPid, nullptr, WNOHANG) == mPid)
        mPid = -1;
    Q_EMIT ended(mRead);
}
