// Reads with a budget: the reading threads, the wait for them and the memory of what did not
// answer. A reading thread takes one job at a time; a thread whose job ran out of its caller's
// budget goes on with it and takes the next job once it answers, so that threads are made only
// when none is free: none for a process that reads local file systems only, one for a process
// whose other file systems all answer.
#include "files/ReadBudget.h"

#include "carbon/Files.h"
#include "files/MountKinds.h"
#include "host/Paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace platform::files {

namespace {

// A folder that keeps the menu longer than a quarter of a second is felt as a stall, and a
// network answer rarely takes longer.
constexpr int kDefaultBudget = 250;
// PLATFORM_READ_BUDGET up to a minute: a longer wait is no budget.
constexpr int kLongestBudget = 60000;
// Each call left running holds a thread (and what it opened) inside a mount that does not
// answer; past a few, new calls are refused at once rather than adding threads without bound.
constexpr size_t kMostCallsLeftRunning = 8;
// A mount on which three calls ran out of budget is taken not to answer: further calls on it
// fail at once instead of each costing the menu a whole budget.
constexpr int kCallsThatStopAMount = 3;

struct Job {
    std::function<void()> work;
    std::string mount;
    bool done = false;
    bool leftRunning = false;
};

// Shared with the reading threads, under lock.
struct Pool {
    std::mutex lock;
    std::condition_variable jobs;     // a reading thread waits for a job
    std::condition_variable finished; // the caller waits for its job
    std::deque<std::shared_ptr<Job>> queue;
    size_t idle = 0;
    size_t leftRunning = 0;
    std::map<std::string, int> leftRunningOnMount;
};

// The platform's thread only: what did not answer.
struct Unanswered {
    std::vector<std::string> paths;
    std::vector<std::string> mounts;
};

// Both made on first use and never destroyed: reading threads may still run at exit. A forked
// child has none of the parent's threads and starts a pool of its own.
Pool* gPool = nullptr;

void ForgetPoolInChild() { gPool = nullptr; }

Pool& ThePool()
{
    if (gPool == nullptr) {
        static bool const registered = pthread_atfork(nullptr, nullptr, ForgetPoolInChild) == 0;
        static_cast<void>(registered);
        gPool = new Pool;
    }
    return *gPool;
}

Unanswered& TheUnanswered()
{
    static Unanswered* unanswered = new Unanswered;
    return *unanswered;
}

bool KnownNotToAnswer(std::string const& path, std::string const& mount)
{
    Unanswered const& unanswered = TheUnanswered();
    for (std::string const& folder : unanswered.paths)
        if (host::PathIsWithin(path, folder))
            return true;
    for (std::string const& stopped : unanswered.mounts)
        if (stopped == mount)
            return true;
    return false;
}

void ReadJobs(Pool* pool)
{
    std::unique_lock<std::mutex> hold(pool->lock);
    for (;;) {
        ++pool->idle;
        pool->jobs.wait(hold, [pool] { return !pool->queue.empty(); });
        --pool->idle;
        std::shared_ptr<Job> job = std::move(pool->queue.front());
        pool->queue.pop_front();
        hold.unlock();
        try {
            job->work();
        } catch (...) {
            // A job that cannot finish its answer leaves it as it was: its caller checks it.
        }
        // What the job owns goes here, on this thread, also when its caller has gone on.
        job->work = nullptr;
        hold.lock();
        job->done = true;
        if (job->leftRunning) {
            --pool->leftRunning;
            auto const on = pool->leftRunningOnMount.find(job->mount);
            if (on != pool->leftRunningOnMount.end() && --on->second == 0)
                pool->leftRunningOnMount.erase(on);
        }
        pool->finished.notify_all();
    }
}

int ParseBudget(char const* text)
{
    if (text == nullptr || *text == '\0')
        return kDefaultBudget;
    char* end = nullptr;
    errno = 0;
    long const value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value > kLongestBudget)
        return kDefaultBudget;
    return int(value);
}

} // namespace

int ReadBudgetMilliseconds()
{
    static int const budget = ParseBudget(std::getenv("PLATFORM_READ_BUDGET"));
    return budget;
}

bool RunWithinBudget(std::string const& path, std::string const& mount, std::function<void()> work)
{
    if (KnownNotToAnswer(path, mount))
        return false;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadBudgetMilliseconds());
    auto job = std::make_shared<Job>();
    job->work = std::move(work);
    job->mount = mount;
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> hold(pool.lock);
    bool ran = true;
    if (pool.idle == 0) {
        if (pool.leftRunning >= kMostCallsLeftRunning) {
            ran = false;
        } else {
            try {
                std::thread(ReadJobs, &pool).detach();
            } catch (std::system_error const&) {
                ran = false;
            }
        }
    }
    if (ran) {
        pool.queue.push_back(job);
        pool.jobs.notify_one();
        if (pool.finished.wait_until(hold, deadline, [&job] { return job->done; }))
            return true;
        job->leftRunning = true;
        ++pool.leftRunning;
        if (++pool.leftRunningOnMount[mount] >= kCallsThatStopAMount)
            TheUnanswered().mounts.push_back(mount);
    }
    hold.unlock();
    TheUnanswered().paths.push_back(path);
    return false;
}

int BudgetedLstat(char const* path, struct stat& st)
{
    std::string const* mount = MountThatMayStall(path);
    if (__builtin_expect(mount == nullptr, 1))
        return lstat(path, &st) == 0 ? 0 : errno;
    struct Answer {
        struct stat st = {};
        int error = ETIMEDOUT;
    } answer;
    std::string asked(path);
    if (!AnswerWithinBudget(asked, *mount, answer, [asked](Answer& a) {
            a.error = lstat(asked.c_str(), &a.st) == 0 ? 0 : errno;
        }))
        return ETIMEDOUT;
    st = answer.st;
    return answer.error;
}

int BudgetedReadlink(char const* path, std::string& target)
{
    auto readLink = [](char const* link, std::string& out) {
        char buffer[PATH_MAX];
        ssize_t const n = readlink(link, buffer, sizeof buffer - 1);
        if (n < 0)
            return errno;
        out.assign(buffer, size_t(n));
        return 0;
    };
    std::string const* mount = MountThatMayStall(path);
    if (__builtin_expect(mount == nullptr, 1))
        return readLink(path, target);
    struct Answer {
        std::string target;
        int error = ETIMEDOUT;
    } answer;
    std::string asked(path);
    if (!AnswerWithinBudget(asked, *mount, answer, [asked, readLink](Answer& a) { a.error = readLink(asked.c_str(), a.target); }))
        return ETIMEDOUT;
    target = std::move(answer.target);
    return answer.error;
}

int BudgetedCanonicalPath(std::string const& path, std::string& out)
{
    if (__builtin_expect(!AnyMountMayStall(), 1))
        return host::CanonicalPath(path, out);
    std::string const* mount = MountThatMayStall(path);
    struct Answer {
        std::string path;
        int error = ETIMEDOUT;
    } answer;
    if (!AnswerWithinBudget(path, mount != nullptr ? *mount : std::string(), answer,
                            [path](Answer& a) { a.error = host::CanonicalPath(path, a.path); }))
        return ETIMEDOUT;
    out = std::move(answer.path);
    return answer.error;
}

std::vector<std::string> const& UnansweredPaths() { return TheUnanswered().paths; }

size_t CallsLeftRunning()
{
    if (gPool == nullptr)
        return 0;
    std::lock_guard<std::mutex> hold(gPool->lock);
    return gPool->leftRunning;
}

} // namespace platform::files

UInt32 PlatformReadBudget(void) { return UInt32(platform::files::ReadBudgetMilliseconds()); }

size_t PlatformGetUnansweredPath(ItemCount index, char* path, size_t size)
{
    std::vector<std::string> const& paths = platform::files::UnansweredPaths();
    if (index >= paths.size())
        return 0;
    std::string const& found = paths[index];
    if (path != nullptr && size > 0) {
        size_t const copied = std::min(found.size(), size - 1);
        std::memcpy(path, found.data(), copied);
        path[copied] = 0;
    }
    return found.size();
}

Boolean PlatformReadsLeftRunning(void) { return platform::files::CallsLeftRunning() > 0; }
