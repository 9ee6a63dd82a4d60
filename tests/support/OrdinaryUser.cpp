#include "tests/support/OrdinaryUser.h"
#include "tests/support/SessionFolders.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;
constexpr uid_t kOther = 65533;

void WriteAll(int fd, std::string const& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, size_t(n));
    }
}

// A failure travels as "file\0line\0message\0".
void SendFailure(int fd, char const* file, int line, std::string const& message)
{
    std::string record = file ? file : "";
    record += '\0';
    record += std::to_string(line);
    record += '\0';
    record += message;
    record += '\0';
    WriteAll(fd, record);
}

// In the child: sends each failure to the parent as it is recorded, so that failures before a
// crash are not lost, and remembers whether there was one.
class FailureSender : public testing::ScopedFakeTestPartResultReporter {
public:
    explicit FailureSender(int fd)
        : ScopedFakeTestPartResultReporter(INTERCEPT_ONLY_CURRENT_THREAD, &mUnused), mFd(fd)
    {
    }
    void ReportTestPartResult(testing::TestPartResult const& result) override
    {
        if (!result.failed())
            return;
        sFailed = true;
        SendFailure(mFd, result.file_name(), result.line_number(), result.message());
    }

    static bool sFailed;

private:
    testing::TestPartResultArray mUnused;
    int mFd;
};

bool FailureSender::sFailed = false;
bool sInPiece = false;

// Runs PREPARE then PIECE in a forked child and records in the calling test whatever failed
// there. PREPARE gives an error text when the child cannot be set up.
void RunInChild(std::function<std::string()> const& prepare, std::function<void()> const& piece)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0) << std::strerror(errno);
    std::fflush(nullptr);
    pid_t const pid = fork();
    ASSERT_GE(pid, 0) << std::strerror(errno);
    if (pid == 0) {
        close(fds[0]);
        std::string const why = prepare();
        if (!why.empty()) {
            SendFailure(fds[1], __FILE__, __LINE__, "the child could not be set up: " + why);
            _exit(0);
        }
        {
            FailureSender sender(fds[1]);
            FailureSender::sFailed = false;
            sInPiece = true;
            try {
                piece();
            } catch (std::exception const& e) {
                SendFailure(fds[1], __FILE__, __LINE__, std::string("the piece threw: ") + e.what());
            } catch (...) {
                SendFailure(fds[1], __FILE__, __LINE__, "the piece threw");
            }
        }
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    std::string const records = ReadAll(fds[0]);
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    size_t at = 0;
    while (at < records.size()) {
        std::string parts[3];
        for (auto& part : parts) {
            size_t end = records.find('\0', at);
            if (end == std::string::npos)
                end = records.size();
            part = records.substr(at, end - at);
            at = end + 1;
        }
        ADD_FAILURE_AT(parts[0].c_str(), std::atoi(parts[1].c_str())) << parts[2];
    }
    if (WIFSIGNALED(status))
        ADD_FAILURE() << "the child died of signal " << WTERMSIG(status);
    else if (WEXITSTATUS(status) != 0)
        ADD_FAILURE() << "the child exited with " << WEXITSTATUS(status);
}

std::string Errno(char const* what) { return std::string(what) + ": " + std::strerror(errno); }

// The first folder on the way to PATH that others cannot pass through, or "" when there is none.
std::string ClosedFolderAbove(std::string const& path)
{
    fs::path at = "/";
    for (auto const& part : fs::path(path).relative_path()) {
        at /= part;
        struct stat st;
        if (stat(at.c_str(), &st) != 0)
            return {};
        if (S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0)
            return at.string();
    }
    return {};
}

// The checkout, the build and the temporary folder may lie below a folder closed to others (a
// clone in /root). In the piece's own mount namespace each such folder is covered by an empty
// tmpfs that holds only the way down to them, bound to the real folders, so that the piece's user
// reaches them at their usual paths and nothing else of the closed folder.
std::string OpenTheWayIn()
{
    std::vector<std::string> const places = {DELVETREE_SOURCE_DIR, DELVETREE_BUILD_DIR,
                                             fs::temp_directory_path().string()};
    std::vector<std::pair<std::string, std::string>> binds; // closed folder, place below it
    for (auto const& place : places) {
        std::string const closed = ClosedFolderAbove(place);
        if (!closed.empty())
            binds.emplace_back(closed, place);
    }
    if (binds.empty())
        return {};
    if (unshare(CLONE_NEWNS) != 0)
        return Errno("unshare(CLONE_NEWNS)");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Errno("making / private");
    // Opened in the new namespace (a bind takes its source from the namespace it is made in),
    // before the cover hides them.
    std::vector<int> fds;
    for (auto const& bind : binds) {
        int fd = open(bind.second.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return Errno(bind.second.c_str());
        fds.push_back(fd);
    }
    std::vector<std::string> covered;
    for (size_t i = 0; i < binds.size(); ++i) {
        auto const& [closed, place] = binds[i];
        if (std::find(covered.begin(), covered.end(), closed) == covered.end()) {
            if (mount("tmpfs", closed.c_str(), "tmpfs", 0, "mode=0755,size=64k") != 0)
                return Errno("covering a closed folder");
            covered.push_back(closed);
        }
        std::error_code ec;
        fs::create_directories(place, ec);
        std::string const source = "/proc/self/fd/" + std::to_string(fds[i]);
        if (mount(source.c_str(), place.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return Errno("binding a folder into the way in");
        close(fds[i]);
    }
    return {};
}

} // namespace

bool PieceHasFailed()
{
    return sInPiece ? FailureSender::sFailed : testing::Test::HasFailure();
}

TestUser OrdinaryUser() { return {kNobody, kNobody}; }

TestUser OtherUser() { return {kOther, kOther}; }

void GiveTo(TestUser user, std::string const& path)
{
    // Only root can hand files to another user; the suite runs as root, as in CI.
    auto give = [&user](fs::path const& item) {
        if (lchown(item.c_str(), user.uid, user.gid) != 0) {
            ADD_FAILURE() << "handing " << item << " to uid " << user.uid << ": " << std::strerror(errno)
                          << " (the suite runs as root, as in CI)";
            return false;
        }
        return true;
    };
    if (!give(path))
        return;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!give(it->path()))
            return;
    // The test's temporary folders above PATH are root's and private; let others pass through
    // them. Nothing outside the temporary folder is changed: the way in covers closed folders there.
    std::string const temporary = fs::temp_directory_path().string() + "/";
    for (fs::path up = fs::path(path).parent_path(); up.string().rfind(temporary, 0) == 0; up = up.parent_path()) {
        struct stat st;
        if (stat(up.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0)
            chmod(up.c_str(), (st.st_mode & 07777) | S_IXOTH);
    }
}

void RunAsUser(TestUser user, std::function<void()> const& piece)
{
    // The program's own home is root's and closed to others: the user gets one for the piece.
    TempDir session;
    GiveTo(user, session.Path());
    RunInChild(
        [user, &session]() -> std::string {
            if (std::string why = OpenTheWayIn(); !why.empty())
                return why;
            if (setgroups(0, nullptr) != 0)
                return Errno("setgroups");
            if (setgid(user.gid) != 0)
                return Errno("setgid");
            if (setuid(user.uid) != 0)
                return Errno("setuid");
            if (setuid(0) == 0)
                return "root could be regained";
            UseSessionFolders(session.Path());
            return {};
        },
        piece);
}

void RunInPrivateMounts(std::function<void()> const& piece)
{
    RunInChild(
        []() -> std::string {
            if (unshare(CLONE_NEWNS) != 0)
                return Errno("unshare(CLONE_NEWNS)");
            // Mounts made here must not propagate back to the machine's namespace.
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return Errno("making / private");
            return {};
        },
        piece);
}

std::string MountTmpfs(std::string const& path, std::string const& options)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return Errno("mount tmpfs");
    return {};
}
