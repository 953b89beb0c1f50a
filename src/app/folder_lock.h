#pragma once

// One player per data folder: a lock on a file in the folder that the system lets go of when
// the process ends, however it ends, so a crash never keeps the user out.

#include "app/files.h"

#include <string>
#include <utility>

namespace vorla::app {

class FolderLock {
public:
    // Holds nothing: the folder is used without a lock.
    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(FolderLock const&) = delete;
    FolderLock& operator=(FolderLock const&) = delete;
    ~FolderLock() { release(); }

    // Lets another player take the folder: call only once everything is written.
    void release();
    bool held() const { return m_fd >= 0; }

private:
    friend Result<FolderLock, std::string> lock_data_folder(fs::path const&);
    explicit FolderLock(int fd) : m_fd(fd) { }
    int m_fd { -1 };
};

// Takes the data folder for this process, creating the folder. Fails, with the text to show,
// while another player holds it or while the folder can't be reached (a link that leads
// nowhere). Where no lock can be made (a read-only folder, a file system without locks) the
// folder is used without one, and standard error says so.
Result<FolderLock, std::string> lock_data_folder(fs::path const& folder);

}
