#pragma once

// Starting other programs, always with an argument list (no shell ever parses a command
// line), so a file name or an id can never change what runs.

#include "core/result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::app {

struct ProcessOutput {
    int exit_code { 0 }; // -1 when the program ended by a signal
    std::string out;     // everything it wrote to standard output
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // The program's executable on $PATH, when there is one.
    virtual std::optional<std::filesystem::path> find_program(std::string_view name) const = 0;
    // Starts a program that may outlive this process. `arguments` follow the program path,
    // which is passed as the first argument.
    virtual Status<std::string> start(std::filesystem::path const& program, std::vector<std::string> const& arguments) = 0;
    // Runs a program to its end and collects its standard output.
    virtual Result<ProcessOutput, std::string> run(std::filesystem::path const& program, std::vector<std::string> const& arguments) = 0;
};

std::unique_ptr<ProcessRunner> system_process_runner();

}
