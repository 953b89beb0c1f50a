#include "app/folder_lock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace vorla::app {

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void FolderLock::release()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

Result<FolderLock, std::string> lock_data_folder(fs::path const& folder)
{
    // A folder on a disk that is not there: the shelf would start empty, and the defaults it
    // writes at the end would replace the user's files should the disk come back meanwhile.
    if (auto reachable = folder_reachable(folder); !reachable)
        return fail(reachable.error());
    std::error_code unmade;
    fs::create_directories(folder, unmade);
    auto path = folder / "vorla.lock";
    auto unlocked = [&](int error) {
        fmt::print(stderr, "vorla: can't lock {}: {}; going on without a lock\n", path_text(folder), missing_folder_cause(error, unmade));
        return FolderLock();
    };
    // A lock file made earlier still locks a folder that has become read-only since.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return unlocked(errno);
    // The lock belongs to this open file, which the system closes when the process ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return FolderLock(fd);
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
        return fail(fmt::format("{} is in use by another Vorla", path_text(folder)));
    return unlocked(error);
}

}
