#pragma once

// A real full disk or read-only folder for one scenario: a small tmpfs mounted in a child
// process with a mount namespace of its own (and, without root, a user namespace), so the
// test needs no privileges where the system allows such namespaces, and the mount goes away
// with the child.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorla::test {

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::filesystem::path path) : m_path(std::move(path)) { }

    std::filesystem::path const& path() const { return m_path; }
    // Fills it with padding until no more than `bytes` (rounded up to whole pages) stay free.
    void leave_free(uint64_t bytes);
    // Drops the padding again.
    void drop_padding();
    void make_read_only();
    void make_writable();

private:
    void remount(unsigned long flags);
    std::filesystem::path m_path;
};

// Runs `scenario` in a child process over a fresh file system of `bytes`. The scenario's
// gtest checks print as usual and a failed one fails the calling test. None when it ran;
// otherwise why no such file system can be mounted here (the caller skips).
std::optional<std::string> run_on_small_file_system(uint64_t bytes, std::function<void(SmallFileSystem&)> const& scenario);

}
