/*
 * Starts a program with posix_spawn, waits for it to end, and returns how it ended along with
 * everything it wrote. c_strings builds the argv and envp arrays, which point into the caller's
 * strings. The spawn's file actions move the child into the folder and send its standard output
 * and error to out.log and err.log there. After waitpid, both files are read back whole.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

namespace vorla::test {

std::vector<char*> c_strings(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (auto& text : texts)
        list.push_back(text.data());
    // The closing null marks the end of the list for spawn and exec.
    list.push_back(nullptr);
    return list;
}

namespace {

std::string read_all(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}

std::optional<ProgramEnd> run_program(std::vector<std::string> arguments, std::vector<std::string> environment, std::filesystem::path const& folder)
{
    auto out = folder / "out.log";
    auto err = folder / "err.log";
    auto argv = c_strings(arguments);
    auto envp = c_strings(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn takes argv[0] as a path without searching PATH, and envp becomes the child's
    // whole environment.
    int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return std::nullopt;
    ProgramEnd end;
    end.exited = WIFEXITED(status);
    // A child ended by a signal has no exit status, so the code stays at -1.
    end.exit_code = end.exited ? WEXITSTATUS(status) : -1;
    end.out = read_all(out);
    end.err = read_all(err);
    return end;
}

}
