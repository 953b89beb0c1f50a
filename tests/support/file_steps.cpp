#include "support/file_steps.h"

#include "app/files.h"

#include <fmt/format.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorla::test {

namespace {

// Only ever set in a child, which has the process to itself.
uint64_t steps_taken = 0;
uint64_t kill_at = 0;

void count_step()
{
    if (++steps_taken == kill_at)
        ::raise(SIGKILL);
}

// Forks a child that counts its file steps (and kills itself at `step`, unless 0), runs
// `work` and writes the count to `report` (when given) before it ends.
pid_t start_child(uint64_t step, std::function<void()> const& work, int report)
{
    pid_t child = ::fork();
    if (child != 0)
        return child;
    steps_taken = 0;
    kill_at = step;
    app::set_file_step_hook(count_step);
    // Whatever goes wrong, the child never returns into the test that forked it.
    try {
        work();
    } catch (...) {
        ::_exit(1);
    }
    if (report >= 0)
        static_cast<void>(!::write(report, &steps_taken, sizeof steps_taken));
    ::_exit(0);
}

std::string ending_text(int status)
{
    if (WIFSIGNALED(status))
        return fmt::format("the child ended by signal {}", WTERMSIG(status));
    return fmt::format("the child ended with exit code {}", WEXITSTATUS(status));
}

}

StepRun kill_at_file_step(uint64_t step, std::function<void()> const& work)
{
    pid_t child = start_child(step, work, -1);
    if (child < 0)
        return { false, "no child process" };
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return { false, "lost the child process" };
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return { true, {} };
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return { false, {} };
    return { false, ending_text(status) };
}

std::optional<uint64_t> file_steps_of(std::function<void()> const& work)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return std::nullopt;
    pid_t child = start_child(0, work, ends[1]);
    ::close(ends[1]);
    uint64_t steps = 0;
    bool told = child > 0 && ::read(ends[0], &steps, sizeof steps) == sizeof steps;
    ::close(ends[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    if (!told || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return steps;
}

}
