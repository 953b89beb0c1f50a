/*
 * Runs other programs through posix_spawn with an explicit argument vector. find_program walks
 * $PATH itself, start launches a child and leaves it running, and run captures the child's
 * standard output through a pipe and then waits for it to exit. SpawnSetup gives each child
 * default signal handling and an empty signal mask.
 */
#include "app/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorla::app {

namespace fs = std::filesystem;

namespace {

// The pointers borrow from program and arguments, so both must outlive the returned vector; the
// trailing nullptr ends argv as exec requires.
std::vector<char*> argv_for(std::string const& program, std::vector<std::string> const& arguments)
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto const& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// The child starts with default signal handling and mask, and none of this process's
// descriptors beyond the three standard ones (the window system's socket, audio devices).
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // Without these flags a child would inherit the caller's blocked signals and any it
        // ignores.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(SpawnSetup const&) = delete;
    SpawnSetup& operator=(SpawnSetup const&) = delete;

    void close_the_rest()
    {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        // Only glibc 2.34 or later gets this close action; elsewhere the call adds nothing.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

class SystemProcessRunner final : public ProcessRunner {
public:
    std::optional<fs::path> find_program(std::string_view name) const override
    {
        char const* path = std::getenv("PATH");
        // A name holding a slash is a path, not a lookup, so it finds nothing here; an unset PATH
        // also finds nothing.
        if (!path || name.empty() || name.find('/') != std::string_view::npos)
            return std::nullopt;
        std::string_view folders = path;
        while (!folders.empty()) {
            auto end = folders.find(':');
            auto folder = folders.substr(0, end);
            // When no ':' is left, find gives npos, so substr takes the rest and the loop ends
            // after it. For example, "/usr/bin:/bin" tries "/usr/bin" and then "/bin".
            folders = end == std::string_view::npos ? std::string_view {} : folders.substr(end + 1);
            // An empty entry would mean the current folder; never run programs from there.
            if (folder.empty() || folder[0] != '/')
                continue;
            fs::path candidate = fs::path(folder) / name;
            struct stat info;
            // The candidate must be a regular executable file; a directory with the execute bit
            // passes access() but fails S_ISREG.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return std::nullopt;
    }

    Status<std::string> start(fs::path const& program, std::vector<std::string> const& arguments) override
    {
        std::string path = program.string();
        auto argv = argv_for(path, arguments);
        SpawnSetup setup;
        setup.close_the_rest();
        pid_t pid;
        int error = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
        if (error != 0)
            return fmt::format("cannot start {}: {}", path, std::strerror(error));
        return {};
    }

    Result<ProcessOutput, std::string> run(fs::path const& program, std::vector<std::string> const& arguments) override
    {
        std::string path = program.string();
        int pipe_ends[2];
        // O_CLOEXEC keeps both ends out of the child, except where dup2 places the write end on
        // descriptor 1.
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
            return fail(fmt::format("cannot start {}: {}", path, std::strerror(errno)));
        auto argv = argv_for(path, arguments);
        SpawnSetup setup;
        posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.actions, pipe_ends[1], 1);
        // Toolkit warnings are not ours to show.
        posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
        setup.close_the_rest();
        pid_t pid;
        // The parent then closes its own write end; while it stays open, the pipe keeps a writer
        // and read never sees end of file.
        int error = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
        ::close(pipe_ends[1]);
        if (error != 0) {
            ::close(pipe_ends[0]);
            return fail(fmt::format("cannot start {}: {}", path, std::strerror(error)));
        }
        ProcessOutput output;
        char buffer[4096];
        // Reads to end of file and retries on EINTR; any other read error stops with the output
        // read so far.
        for (;;) {
            ssize_t count = ::read(pipe_ends[0], buffer, sizeof buffer);
            if (count > 0)
                output.out.append(buffer, size_t(count));
            else if (count == 0 || errno != EINTR)
                break;
        }
        ::close(pipe_ends[0]);
        int status = 0;
        // Retried on EINTR; any other failure sets status to -1, which becomes exit code -1.
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
        // A child ended by a signal also gives -1, because WIFEXITED is false for it.
        output.exit_code = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return output;
    }
};

}

std::unique_ptr<ProcessRunner> system_process_runner()
{
    return std::make_unique<SystemProcessRunner>();
}

}
