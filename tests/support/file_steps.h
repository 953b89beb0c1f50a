#pragma once

// Runs a piece of work in a child process that kills itself after a chosen step of its
// changes to files (a companion made, made whole or renamed, a record written, a file
// renamed or removed): the kill lands where the work itself got to, whatever the scheduler
// does, so a test can go through the moments a kill can leave one by one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vorla::test {

// How the child ended.
struct StepRun {
    bool killed { false }; // at the chosen step; false: the work ended before it
    std::string failure;   // empty unless the child ended in any other way, or could not start
};

// Runs `work` in a child that kills itself (SIGKILL) right after its `step`-th file step
// (counted from 1).
StepRun kill_at_file_step(uint64_t step, std::function<void()> const& work);

// The file steps that `work` takes when it runs to its end, in a child: none when it could
// not be counted.
std::optional<uint64_t> file_steps_of(std::function<void()> const& work);

}
