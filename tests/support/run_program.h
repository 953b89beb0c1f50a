#pragma once

// Runs a program as a child to its end, with its standard output and error kept apart, for
// tests of what a command line does.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorla::test {

struct ProgramEnd {
    bool exited { false }; // else killed by a signal
    int exit_code { -1 };
    std::string out;
    std::string err;
};

// The texts as a null-terminated list for exec and spawn; they must outlive it.
std::vector<char*> c_strings(std::vector<std::string>& texts);

// `arguments`: the program's path first. Runs in `folder`, which also takes the two streams
// (as "out.log" and "err.log"), with exactly `environment`. None when it cannot be started.
std::optional<ProgramEnd> run_program(std::vector<std::string> arguments, std::vector<std::string> environment, std::filesystem::path const& folder);

}
