#include "app/files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vorla::app;
using vorla::test::read_text;
using vorla::test::TempFolder;
using vorla::test::write_file;

TEST(WriteSafely, CreatesFoldersAndReplacesWholeFiles)
{
    TempFolder data;
    auto target = data.path / "a/b/c.json";
    ASSERT_TRUE(write_safely(target, std::string_view("first")));
    ASSERT_TRUE(write_safely(target, std::string_view("second")));
    EXPECT_EQ(read_text(target), "second");
    EXPECT_FALSE(fs::exists(data.path / "a/b/c.json.tmp"));
    // A companion left by a write that was killed half-way neither blocks nor taints the next.
    write_file(data.path / "a/b/c.json.tmp", std::string("half of a longer fi"));
    ASSERT_TRUE(write_safely(target, std::string_view("third")));
    EXPECT_EQ(read_text(target), "third");
    EXPECT_FALSE(fs::exists(data.path / "a/b/c.json.tmp"));

    // A target whose extension is "tmp" is never its own companion.
    ASSERT_TRUE(write_safely(data.path / "roms/x.tmp", std::string_view("game")));
    EXPECT_EQ(read_text(data.path / "roms/x.tmp"), "game");
    // Targets sharing a stem get companions of their own.
    ASSERT_TRUE(write_safely(data.path / "states/x.resume", std::string_view("r")));
    ASSERT_TRUE(write_safely(data.path / "states/x.thumb", std::string_view("t")));
    EXPECT_EQ(read_text(data.path / "states/x.resume"), "r");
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
    EXPECT_FALSE(fs::exists(data.path / "busy.tmp"));

    // A parent that cannot be made.
    write_file(data.path / "file", std::string("keep"));
    EXPECT_FALSE(write_safely(data.path / "file/child.json", std::string_view("x")));
    EXPECT_EQ(read_text(data.path / "file"), "keep");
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
