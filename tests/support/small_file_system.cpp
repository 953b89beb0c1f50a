/*
 * Gives a scenario a small tmpfs of its own by forking. The child enters a private mount
 * namespace, with a user namespace first where it can, and mounts the tmpfs on a temporary folder.
 * It then runs the scenario and exits with its gtest result. The parent collects the child's
 * failure text over a pipe, then its exit status. SmallFileSystem works on that mount from inside
 * the child, filling it with a padding file or remounting it read-only and back. Exit code 77
 * tells a mount that could not be made apart from a scenario that failed.
 */
#include "support/small_file_system.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorla::test {

namespace {

// The child's exit code when it could not mount: the test skips.
constexpr int cannot_mount = 77;

// Succeeds only when the whole text goes out in one write call.
bool write_proc(char const* file, std::string const& text)
{
    int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool done = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return done;
}

// A mount namespace where this process may mount; empty, or why not.
std::string enter_private_mounts()
{
    // The ids are read before unshare, because inside a new user namespace they read as unmapped
    // until the maps are written.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        // setgroups must be denied before an unprivileged process may write gid_map. Each map
        // sends id 0 inside to the caller's own id outside, for a range of one id.
        if (!write_proc("/proc/self/setgroups", "deny") || !write_proc("/proc/self/uid_map", fmt::format("0 {} 1", uid))
            || !write_proc("/proc/self/gid_map", fmt::format("0 {} 1", gid)))
            return fmt::format("cannot map the user into a namespace: {}", std::strerror(errno));
    } else {
        // The first errno is kept because the fallback unshare overwrites it. A plain mount
        // namespace still works where the process already has the privilege.
        int user_error = errno;
        if (::unshare(CLONE_NEWNS) != 0)
            return fmt::format("no user namespace ({}) and no mount namespace ({})", std::strerror(user_error), std::strerror(errno));
    }
    // Nothing mounted here may reach the parent's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fmt::format("cannot make the mounts private: {}", std::strerror(errno));
    return {};
}

void report(int fd, std::string const& text)
{
    // A short or failed write is dropped; the parent then just reads less text.
    [[maybe_unused]] auto written = ::write(fd, text.data(), text.size());
}

}

void SmallFileSystem::leave_free(uint64_t bytes)
{
    struct statvfs status {};
    ASSERT_EQ(::statvfs(m_path.c_str(), &status), 0);
    // f_bavail counts fragments of f_frsize bytes, so free space and the amount to keep are both
    // measured in that unit.
    uint64_t page = status.f_frsize;
    uint64_t free = uint64_t(status.f_bavail) * page;
    // Rounds up to whole fragments: with 4096-byte fragments, 5000 bytes keeps 8192.
    uint64_t keep = (bytes + page - 1) / page * page;
    ASSERT_GE(free, keep);
    int fd = ::open((m_path / "padding").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<char> zeros(page, 0);
    // free - keep is a multiple of page, so left reaches exactly zero.
    for (uint64_t left = free - keep; left > 0; left -= page)
        ASSERT_EQ(::write(fd, zeros.data(), page), ssize_t(page)) << std::strerror(errno);
    ::close(fd);
}

void SmallFileSystem::drop_padding() { std::filesystem::remove(m_path / "padding"); }

void SmallFileSystem::remount(unsigned long flags)
{
    // The given flags replace the mount's flags, so passing 0 makes it writable again.
    ASSERT_EQ(::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | flags, nullptr), 0) << std::strerror(errno);
}

void SmallFileSystem::make_read_only() { remount(MS_RDONLY); }
void SmallFileSystem::make_writable() { remount(0); }

std::optional<std::string> run_on_small_file_system(uint64_t bytes, std::function<void(SmallFileSystem&)> const& scenario)
{
    // The folder is made before the fork. The child leaves through _exit, which skips destructors,
    // so only the parent removes it.
    TempFolder mount_point;
    int pipe_ends[2];
    // Close-on-exec keeps the pipe out of any program a scenario spawns.
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return fmt::format("no pipe: {}", std::strerror(errno));
    // Flushing before fork keeps buffered output from being printed twice, once by each process.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0)
        return fmt::format("cannot fork: {}", std::strerror(errno));
    if (pid == 0) {
        ::close(pipe_ends[0]);
        if (auto why = enter_private_mounts(); !why.empty()) {
            report(pipe_ends[1], why);
            ::_exit(cannot_mount);
        }
        // The tmpfs is capped at `bytes`, and mode 0700 leaves it to the mounting user.
        auto options = fmt::format("size={},mode=0700", bytes);
        if (::mount("vorla-test", mount_point.path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            report(pipe_ends[1], fmt::format("cannot mount a tmpfs: {}", std::strerror(errno)));
            ::_exit(cannot_mount);
        }
        SmallFileSystem file_system(mount_point.path);
        scenario(file_system);
        // _exit does not flush stdio, so the scenario's output is flushed by hand.
        std::fflush(nullptr);
        ::_exit(testing::Test::HasFailure() ? 1 : 0);
    }
    ::close(pipe_ends[1]);
    std::string why;
    char chunk[256];
    // Reading until end of file also waits for the child to exit. The parent closed its own write
    // end above; otherwise this read would never see the end.
    for (ssize_t got; (got = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0;)
        why.append(chunk, size_t(got));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Code 77 returns the child's reason so the caller can skip. Any other result but a clean exit
    // 0 fails the test: for example exit 1 after a failed check, or a signal.
    if (WIFEXITED(status) && WEXITSTATUS(status) == cannot_mount)
        return why;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the scenario on the small file system failed (above)";
    return std::nullopt;
}

}
