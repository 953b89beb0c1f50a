#include "app/folder_lock.h"
#include "support/small_file_system.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorla::app;
using vorla::test::SmallFileSystem;
using vorla::test::TempFolder;

namespace {

// Another process that takes the folder and keeps it until it is killed (at the latest when
// the test ends).
class OtherProcess {
public:
    explicit OtherProcess(fs::path const& folder)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            auto lock = lock_data_folder(folder);
            char held = lock && lock->held() ? 'y' : 'n';
            [[maybe_unused]] auto written = ::write(ready[1], &held, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 0;
        m_held = m_pid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~OtherProcess() { kill(); }

    bool held() const { return m_held; }
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid { -1 };
    bool m_held { false };
};

}

// While one player holds the folder every other taker is refused, in another process or in
// the same one; the folder is free again once the holder lets go, or its process is killed.
TEST(FolderLock, OneHolderUntilItLetsGoOrItsProcessEnds)
{
    TempFolder temp;
    auto folder = temp.path / "Vorla";
    OtherProcess other(folder);
    ASSERT_TRUE(other.held());

    auto refused = lock_data_folder(folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), folder.string() + " is in use by another Vorla");

    other.kill();
    auto lock = lock_data_folder(folder);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_TRUE(lock->held());
    EXPECT_FALSE(lock_data_folder(folder));
    lock->release();
    EXPECT_TRUE(lock_data_folder(folder));
}

// A data folder that is a link leading nowhere (a disk taken away), or a folder inside one, is
// refused with the reason, and nothing is made where the link leads: a start would show an
// empty shelf and its writes could replace the user's files once the disk is back.
TEST(FolderLock, AFolderThatLeadsNowhereIsRefused)
{
    TempFolder temp;
    auto disk = temp.path / "disk";
    fs::create_directory_symlink(disk / "Vorla", temp.path / "Vorla");
    fs::create_directory_symlink(disk, temp.path / "share");
    struct Case {
        fs::path folder;
        fs::path named;
    };
    for (auto const& [folder, named] : { Case { temp.path / "Vorla", temp.path / "Vorla" }, Case { temp.path / "share" / "Vorla", temp.path / "share" } }) {
        auto refused = lock_data_folder(folder);
        ASSERT_FALSE(refused) << folder;
        EXPECT_EQ(refused.error(), named.string() + " can't be reached: No such file or directory");
    }
    fs::create_directories(disk);
    EXPECT_TRUE(fs::is_empty(disk)) << "nothing made where the links lead";

    // With the disk back, the folder is taken as any other.
    auto lock = lock_data_folder(temp.path / "share" / "Vorla");
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_TRUE(lock->held());
}

// A read-only data folder still starts: with the lock file it already has, which still keeps a
// second player out, or without one where none can be made.
TEST(FolderLock, AReadOnlyFolderStillStarts)
{
    auto unavailable = vorla::test::run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        lock_data_folder(disk.path() / "Vorla").value().release();
        disk.make_read_only();
        auto lock = lock_data_folder(disk.path() / "Vorla");
        ASSERT_TRUE(lock) << lock.error();
        EXPECT_TRUE(lock->held());
        EXPECT_FALSE(lock_data_folder(disk.path() / "Vorla"));

        testing::internal::CaptureStderr();
        auto unlocked = lock_data_folder(disk.path() / "Fresh");
        auto said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(unlocked) << unlocked.error();
        EXPECT_FALSE(unlocked->held());
        // Why the folder could not be made, not that it is missing.
        EXPECT_EQ(said, "vorla: can't lock " + (disk.path() / "Fresh").string() + ": Read-only file system; going on without a lock\n");
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}
