#pragma once

// A file its mode forbids reading that stays unreadable to a test run as root (or as the owner
// of a user namespace): while a HeldToFileModes lives, the calling thread has dropped the
// capabilities that read past a file's mode, and takes them up again at its end.

#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorla::test {

class HeldToFileModes {
public:
    HeldToFileModes()
    {
        if (::syscall(SYS_capget, &m_header, m_saved.data()) != 0) {
            ADD_FAILURE() << "capget: " << std::strerror(errno);
            return;
        }
        auto held = m_saved;
        for (int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            held[capability / 32].effective &= ~(1u << (capability % 32));
        // Dropping an effective capability is always allowed; the permitted set keeps it.
        if (::syscall(SYS_capset, &m_header, held.data()) != 0)
            ADD_FAILURE() << "capset: " << std::strerror(errno);
    }
    ~HeldToFileModes() { ::syscall(SYS_capset, &m_header, m_saved.data()); }
    HeldToFileModes(HeldToFileModes const&) = delete;
    HeldToFileModes& operator=(HeldToFileModes const&) = delete;

private:
    __user_cap_header_struct m_header { _LINUX_CAPABILITY_VERSION_3, 0 };
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> m_saved {};
};

// Takes every permission from the file: unreadable while a HeldToFileModes lives.
inline void forbid_reading(std::filesystem::path const& path)
{
    std::filesystem::permissions(path, std::filesystem::perms::none);
}

}
