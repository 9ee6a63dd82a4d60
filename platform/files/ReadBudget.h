#pragma once
// Reads with a budget. A call on a file system that may stall (MountKinds.h) runs on a reading
// thread of this layer while the platform's thread waits for it at most the read budget: 250
// milliseconds, or PLATFORM_READ_BUDGET milliseconds (1 to 60000). A call that has not answered
// by then is left running (a thread in the kernel cannot be stopped; it ends when the file
// system answers, or with the process) and its caller gets ETIMEDOUT, which the catalog reports
// as volOffLinErr: a folder that cannot be read lists no items, an item that cannot be looked at
// is not found.
//
// What did not answer is remembered for the rest of the process, so that it costs the budget
// once: the path asked and everything below it are not asked again, and a mount with three
// calls past their budget and still running is not asked again at all (a hung server answers
// nothing). At most eight calls may be left running at once; with that many, calls on file
// systems that may stall fail at once. Calls on local file systems run directly on the
// platform's thread, as they always did.
//
// The platform's thread calls these. A job runs on a reading thread and may outlive its caller:
// it touches nothing but what it owns (its captured copies and shared results), and whatever it
// opens it closes itself.
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace platform::files {

// The budget of one call, in milliseconds.
int ReadBudgetMilliseconds();

// Runs job on a reading thread and waits for it at most the budget: true when it finished.
// path is what the job asks (remembered when it does not answer), mount the mount point that
// holds it (MountThatMayStall). False at once, without running job, when path lies below what
// did not answer before, its mount answers nothing, or too many calls are left running.
[[nodiscard]] bool RunWithinBudget(std::string const& path, std::string const& mount, std::function<void()> job);

// RunWithinBudget for a job that fills in an answer: ask(answer) runs on an Answer that the job
// owns, which is moved into out once it finished. ask is copied into the job, and so must hold
// copies of what it reads.
template <class Answer, class Ask>
[[nodiscard]] bool AnswerWithinBudget(std::string const& path, std::string const& mount, Answer& out, Ask ask)
{
    auto answer = std::make_shared<Answer>();
    if (!RunWithinBudget(path, mount, [answer, ask] { ask(*answer); }))
        return false;
    out = std::move(*answer);
    return true;
}

// Calls on paths: made directly on local file systems, else within the budget. Each answers 0
// or an errno value, ETIMEDOUT when the path did not answer.
[[nodiscard]] int BudgetedLstat(char const* path, struct stat& st);
[[nodiscard]] int BudgetedReadlink(char const* path, std::string& target);
// host::CanonicalPath; within the budget whenever any mount may stall, as links may lead there.
[[nodiscard]] int BudgetedCanonicalPath(std::string const& path, std::string& out);

// The paths that did not answer within the budget, in the order they were asked.
std::vector<std::string> const& UnansweredPaths();
// How many calls are left running past their budget.
size_t CallsLeftRunning();

} // namespace platform::files
