#pragma once

// The process entry: screenshot mode or the interactive player.

#include <optional>
#include <string>
#include <vector>

namespace vorla::app {

std::vector<std::string> collect_args(int argc, char** argv);

// Returns the process exit code.
int main_entry(std::vector<std::string> const& args);

struct RunArguments {
    std::optional<std::string> play_id;
    std::vector<std::string> files;
};

// Reads the interactive command line (the executable path first, skipped): "--play ID"
// (a later one replaces an earlier; a trailing "--play" clears it), other "--" options
// ignored, everything else a file to import.
RunArguments parse_run_arguments(std::vector<std::string> const& args);

// The interactive application; returns when the window closes, with the exit code (not 0
// only when the window cannot be opened or a restart of the program failed).
int run(std::vector<std::string> const& args);

}
