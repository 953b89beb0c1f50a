#include "app/files.h"
#include "support/small_file_system.h"
#include "support/temp_folder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorla::app;
using vorla::test::read_text;
using vorla::test::SmallFileSystem;
using vorla::test::TempFolder;
using vorla::test::write_file;

namespace {

std::set<std::string> names_in(fs::path const& folder)
{
    std::set<std::string> names;
    for (auto const& item : fs::directory_iterator(folder))
        names.insert(item.path().filename().string());
    return names;
}

// The id of a process that has ended.
pid_t ended_process()
{
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

}

TEST(WriteSafely, CreatesFoldersAndReplacesWholeFiles)
{
    TempFolder data;
    auto target = data.path / "a/b/c.json";
    ASSERT_TRUE(write_safely(target, std::string_view("first")));
    ASSERT_TRUE(write_safely(target, std::string_view("second")));
    EXPECT_EQ(read_text(target), "second");
    EXPECT_EQ(names_in(data.path / "a/b"), (std::set<std::string> { "c.json" }));
    // A companion left by a writer that was killed half-way neither blocks nor taints the next
    // write, which clears it away.
    auto killed = ended_process();
    write_file(data.path / fmt::format("a/b/c.json.{}.tmp", killed), std::string("half of a longer fi"));
    ASSERT_TRUE(write_safely(target, std::string_view("third")));
    EXPECT_EQ(read_text(target), "third");
    EXPECT_EQ(names_in(data.path / "a/b"), (std::set<std::string> { "c.json" }));

    // A target whose extension is "tmp" is never its own companion.
    ASSERT_TRUE(write_safely(data.path / "roms/x.tmp", std::string_view("game")));
    EXPECT_EQ(read_text(data.path / "roms/x.tmp"), "game");
    // Targets sharing a stem get companions of their own.
    ASSERT_TRUE(write_safely(data.path / "states/x.resume", std::string_view("r")));
    ASSERT_TRUE(write_safely(data.path / "states/x.thumb", std::string_view("t")));
    EXPECT_EQ(read_text(data.path / "states/x.resume"), "r");
}

// A write into a folder swept elsewhere (the games' copies) never looks through it: only a
// companion of its own process id, which would block it, goes; other leftovers stay for the sweep.
TEST(WriteSafely, AWriteLeftToASweepClearsOnlyItsOwnCompanion)
{
    TempFolder data;
    auto roms = data.path / "roms";
    auto own = fmt::format("x.nes.{}.tmp", ::getpid());
    auto killed = fmt::format("x.nes.{}.tmp", ended_process());
    write_file(roms / own, std::string("half of an earlier process's"));
    write_file(roms / killed, std::string("half of a killed one's"));
    std::string_view game = "game";
    auto written = write_safely(roms / "x.nes", std::span(reinterpret_cast<uint8_t const*>(game.data()), game.size()),
        [] { return vorla::Status<std::string>(); }, Leftovers::LeftToSweep);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_text(roms / "x.nes"), "game");
    EXPECT_EQ(names_in(roms), (std::set<std::string> { "x.nes", killed }));
}

// Every name the folder takes is written, however close to its longest, and leaves only
// itself behind.
TEST(WriteSafely, TheLongestNamesAreWritten)
{
    TempFolder data;
    auto longest = size_t(::pathconf(data.path.c_str(), _PC_NAME_MAX));
    std::string const accent = "\xC3\xA9";
    std::string const cases[] {
        std::string(longest, 'a'),
        std::string(longest - 4, 'b') + ".tmp",
        std::string(longest - 14, 'c') + accent + accent + accent + accent + accent + accent + accent,
        std::string(longest - 15, 'd') + accent + accent + accent + accent + accent + accent + accent,
        "x." + std::string(longest - 2, 'e'),
    };
    std::set<std::string> written;
    for (auto const& name : cases) {
        ASSERT_EQ(name.size(), longest - (name[0] == 'd'));
        auto status = write_safely(data.path / name, std::string_view(name));
        ASSERT_TRUE(status) << name << ": " << status.error();
        EXPECT_EQ(read_text(data.path / name), name);
        written.insert(name);
        EXPECT_EQ(names_in(data.path), written);
    }
    EXPECT_FALSE(write_safely(data.path / std::string(longest + 1, 'f'), std::string_view("x")));
}

// Two processes writing one file at once, as two players on one data folder would: every
// write of both goes through, and the file is always one of them whole.
TEST(WriteSafely, TwoWritersNeverTakeEachOthersCompanion)
{
    TempFolder data;
    auto target = data.path / "library.json";
    constexpr size_t size = 64 << 10;
    auto writer = [&](char fill) {
        pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        std::string text(size, fill);
        int failures = 0;
        for (int write = 0; write < 200; ++write)
            failures += !write_safely(target, text);
        ::_exit(failures == 0 ? 0 : 1);
    };
    pid_t writers[] { writer('a'), writer('b') };
    int running = 2;
    int torn = 0;
    int statuses[2] {};
    while (running > 0) {
        auto text = read_text(target);
        if (!text.empty() && (text.size() != size || text.find_first_not_of(text[0]) != std::string::npos))
            ++torn;
        for (int i = 0; i < 2; ++i) {
            if (writers[i] > 0 && ::waitpid(writers[i], &statuses[i], WNOHANG) == writers[i]) {
                writers[i] = -1;
                --running;
            }
        }
    }
    EXPECT_EQ(torn, 0);
    for (int status : statuses)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer saw a write fail";
    EXPECT_EQ(names_in(data.path), (std::set<std::string> { "library.json" }));
}

TEST(WriteSafely, FailureLeavesTheTargetAndReportsIt)
{
    TempFolder data;
    // A folder in the way of the rename.
    fs::create_directories(data.path / "busy/inside");
    auto status = write_safely(data.path / "busy", std::string_view("x"));
    ASSERT_FALSE(status);
    EXPECT_FALSE(status.error().empty());
    EXPECT_TRUE(fs::is_directory(data.path / "busy/inside"));
    EXPECT_EQ(names_in(data.path), (std::set<std::string> { "busy" }));

    // A parent that cannot be made.
    write_file(data.path / "file", std::string("keep"));
    EXPECT_FALSE(write_safely(data.path / "file/child.json", std::string_view("x")));
    EXPECT_EQ(read_text(data.path / "file"), "keep");
}

// A write into a data folder that cannot be made tells why it could not be made, not that
// the folder is missing; a folder whose name leads nowhere is still told as missing.
TEST(WriteSafely, AFolderThatCannotBeMadeSaysWhy)
{
    auto unavailable = vorla::test::run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        fs::create_directories(disk.path() / "Kept");
        fs::create_symlink(disk.path() / "gone" / "disk", disk.path() / "Linked");
        disk.make_read_only();
        struct Case {
            fs::path target;
            int error;
        };
        for (auto const& [target, error] : { Case { disk.path() / "Vorla" / "library.json", EROFS },
                 Case { disk.path() / "Vorla" / "saves" / "doom-shareware.sav", EROFS },
                 Case { disk.path() / "Kept" / "library.json", EROFS },
                 Case { disk.path() / "Linked" / "library.json", ENOENT } }) {
            auto status = write_safely(target, std::string_view("[]"));
            ASSERT_FALSE(status) << target;
            EXPECT_EQ(status.error(), system_text(error)) << target;
        }
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

// A folder not made yet can be reached when the folder it goes in can; one inside a link that
// leads nowhere (the data folder itself on a disk taken away) cannot, and the link is named.
TEST(FolderReachable, AMissingFolderIsReachedThroughWhatHoldsIt)
{
    TempFolder temp;
    fs::create_directories(temp.path / "data");
    fs::create_directory_symlink(temp.path / "away", temp.path / "linked");
    write_file(temp.path / "file", std::string("x"));
    auto nowhere = path_text(temp.path / "linked") + " can't be reached: No such file or directory";
    struct Case {
        fs::path folder;
        std::string error; // empty: reachable
    };
    for (auto const& [folder, error] : { Case { temp.path / "data", "" }, Case { temp.path / "data" / "roms", "" },
             Case { temp.path / "fresh" / "Vorla" / "roms", "" }, Case { fs::path("Vorla") / "roms", "" },
             Case { temp.path / "linked", nowhere }, Case { temp.path / "linked" / "roms", nowhere },
             Case { temp.path / "linked" / "Vorla" / "saves", nowhere },
             Case { temp.path / "file" / "roms", path_text(temp.path / "file" / "roms") + " can't be reached: Not a directory" } }) {
        auto reachable = folder_reachable(folder);
        EXPECT_EQ(reachable ? std::string() : reachable.error(), error) << folder;
    }
}

TEST(ReadFile, TakesRegularFilesUpToTheLimit)
{
    TempFolder data;
    write_file(data.path / "game.nes", std::string(100, 'x'));
    EXPECT_EQ(read_file(data.path / "game.nes", 100)->size(), 100u);
    EXPECT_EQ(read_file(data.path / "game.nes", 99).error(), "larger than 99 bytes");
    EXPECT_EQ(read_file(data.path / "none.nes", 100).error(), "No such file or directory");
    EXPECT_EQ(read_file(data.path, 100).error(), "Is a directory");
    // A pipe with no writer would block a plain read forever.
    ASSERT_EQ(mkfifo((data.path / "pipe.nes").c_str(), 0600), 0);
    EXPECT_EQ(read_file(data.path / "pipe.nes", 100).error(), "not a regular file");
    fs::create_symlink(data.path / "game.nes", data.path / "link.nes");
    EXPECT_EQ(read_file(data.path / "link.nes", 100)->size(), 100u);
}
