#include "app/shot.h"
#include "app/folder_lock.h"
#include "doom/host.h"
#include "support/test_card.h"
#include "support/png_file.h"
#include "support/temp_folder.h"

#include <csignal>
#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorla::app;
using vorla::test::read_png;
namespace fs = std::filesystem;

namespace {

// A front end that logs what the runner asks of it and draws one red square.
class LoggingFrontEnd : public FrontEnd {
public:
    // `on_update` runs after every update is logged, with the number of updates so far.
    LoggingFrontEnd(std::vector<std::string>& log, std::function<void(int)> on_update = {})
        : m_log(log)
        , m_on_update(std::move(on_update))
    {
    }

    void poll_pads() override { m_log.push_back("poll"); }
    void update(float dt) override
    {
        m_log.push_back(fmt::format("update {}", dt == 1.0f / 60.0f ? "1/60" : "?"));
        if (m_on_update)
            m_on_update(++m_updates);
    }
    void draw(Renderer& renderer) override
    {
        m_log.push_back(fmt::format("draw {}x{} at {:.4f}", renderer.screen_size[0], renderer.screen_size[1], renderer.time));
        renderer.fill({ 0, 0, 4, 4 }, Color { 1, 0, 0, 0.5f }, 0);
    }
    void key(vorla::core::Key key, bool pressed, bool repeat, bool alt) override
    {
        m_log.push_back(fmt::format("key {} {}{}{}", vorla::core::key_variant_name(key), pressed ? "down" : "up", repeat ? " repeat" : "", alt ? " alt" : ""));
    }
    void pointer_down(uint64_t id, float x, float y) override { m_log.push_back(fmt::format("pointer down {} {}:{}", id, x, y)); }
    void pointer_up(uint64_t id, float x, float y) override { m_log.push_back(fmt::format("pointer up {} {}:{}", id, x, y)); }
    void import_paths(std::vector<fs::path> const& paths) override { m_log.push_back(fmt::format("import {}", paths.at(0).string())); }
    void stop() override { m_log.push_back("stop"); }
    void save_all() override { m_log.push_back("save all"); }
    void set_display_scale(float scale) override { m_log.push_back(fmt::format("scale {}", scale)); }
    void set_input_mode(InputMode mode) override { m_log.push_back(fmt::format("mode {}", int(mode))); }

private:
    std::vector<std::string>& m_log;
    std::function<void(int)> m_on_update;
    int m_updates { 0 };
};

class Shot : public testing::Test {
protected:

    FrontEndFactory logging_factory(std::function<void(int)> on_update = {})
    {
        return [this, on_update](fs::path const& data) -> vorla::Result<std::unique_ptr<FrontEnd>, std::string> {
            log.push_back(fmt::format("new {}", data == folder / "data" ? "over data" : data.string()));
            return std::unique_ptr<FrontEnd>(std::make_unique<LoggingFrontEnd>(log, on_update));
        };
    }

    std::vector<std::string> arguments(std::vector<std::string> extra)
    {
        std::vector<std::string> all { (folder / "out.png").string(), "--data", (folder / "data").string() };
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    }

    vorla::test::TempFolder temp;
    fs::path folder { temp.path };
    std::vector<std::string> log;
};

}

TEST_F(Shot, RunsTheScriptAgainstTheFrontEndAndWritesThePicture)
{
    auto result = run_shot(arguments({ "--size", "32x16", "--dpi", "2", "--touch", "--script", "key=Enter, frames 2; tap 100:200, import /a b.nes" }), logging_factory());
    ASSERT_TRUE(result) << result.error();
    std::vector<std::string> const expected {
        "new over data",
        "scale 2",
        "mode 2",
        "key Enter down",
        "key Enter up",
        "poll",
        "update 1/60",
        "draw 32x16 at 0.0167",
        "poll",
        "update 1/60",
        "draw 32x16 at 0.0333",
        "pointer down 1 100:200",
        "pointer up 1 100:200",
        "import /a b.nes",
        "draw 32x16 at 0.0333", // the final frame, without an update
        "stop",
    };
    EXPECT_EQ(log, expected);

    auto png = read_png(folder / "out.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 32u);
    EXPECT_EQ(png->height, 16u);
    EXPECT_TRUE(png->rgba8);
    // Half-transparent red over black at the top-left; every alpha byte is 255.
    EXPECT_NEAR(png->pixels[0], 128, 1);
    EXPECT_EQ(png->pixels[4 * 4], 0);
    for (size_t i = 3; i < png->pixels.size(); i += 4)
        ASSERT_EQ(png->pixels[i], 255);
    EXPECT_FALSE(fs::exists(folder / "out.png.tmp"));
}

TEST_F(Shot, SavesEveryNthFrameOnlyWhenATestAsks)
{
    auto count = [&](std::string_view entry) { return std::count(log.begin(), log.end(), entry); };
    ::setenv(shot_save_every_variable, "2", 1);
    auto result = run_shot(arguments({ "--size", "8x8", "--script", "frames 5" }), logging_factory());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(count("save all"), 2);
    // After the fourth frame is drawn; not after the fifth, nor the final frame.
    std::vector<std::string> const tail { "save all", "poll", "update 1/60", "draw 8x8 at 0.0833", "draw 8x8 at 0.0833", "stop" };
    EXPECT_EQ(std::vector<std::string>(log.end() - 6, log.end()), tail);

    log.clear();
    ::setenv(shot_save_every_variable, "often", 1);
    result = run_shot(arguments({ "--script", "frames 5" }), logging_factory());
    ::unsetenv(shot_save_every_variable);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "VORLA_SHOT_SAVE_EVERY must be a frame count");
    EXPECT_TRUE(log.empty());

    result = run_shot(arguments({ "--size", "8x8", "--script", "frames 5" }), logging_factory());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(count("save all"), 0);
}

TEST_F(Shot, TestCardAtFullHd)
{
    auto result = run_shot({ (folder / "card.png").string(), "--data", folder.string(), "--script", "frames 0" }, test_card_factory());
    ASSERT_TRUE(result) << result.error();
    auto png = read_png(folder / "card.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 1920u);
    EXPECT_EQ(png->height, 1080u);
}

TEST_F(Shot, FailuresLeaveNoPicture)
{
    struct Case {
        std::vector<std::string> extra;
        std::string error;
    };
    Case const cases[] = {
        { { "--size", "0x10" }, "bad width" },
        { { "--script", "key F1" }, "unknown key F1" },
        { { "--script", "frames 1; jump" }, "unknown script command jump" },
    };
    for (auto const& test : cases) {
        log.clear();
        auto result = run_shot(arguments(test.extra), logging_factory());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), test.error);
        // Arguments are checked before anything runs.
        EXPECT_TRUE(log.empty());
    }

    auto failing = [](fs::path const&) -> vorla::Result<std::unique_ptr<FrontEnd>, std::string> { return vorla::fail(std::string("library broke")); };
    auto result = run_shot(arguments({}), failing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "library broke");

}

// Where the picture cannot go is found before the script plays, and nothing at the path is
// replaced but a plain file. A folder that takes no new files whatever its permissions say
// (/proc, even to root) is found by trying.
TEST_F(Shot, AnOutputThatCannotBeWrittenFailsBeforeTheScript)
{
    fs::create_directory(folder / "a folder");
    vorla::test::write_file(folder / "a file", std::string("keep"));
    ASSERT_EQ(::mkfifo((folder / "a pipe").c_str(), 0600), 0);
    fs::create_symlink(folder / "a file", folder / "a link");
    struct Case {
        fs::path output;
        std::string error; // empty: the system's own words, which differ between users
    };
    Case const cases[] = {
        { folder / "missing" / "out.png", "No such file or directory" },
        { folder / "a file" / "out.png", "Not a directory" },
        { folder / "a folder", (folder / "a folder").string() + " is not a regular file" },
        { folder / "a pipe", (folder / "a pipe").string() + " is not a regular file" },
        { folder / "a link", (folder / "a link").string() + " is not a regular file" },
        { "", "the output's name is empty" },
        { "/proc/version", "" },
    };
    for (auto const& c : cases) {
        log.clear();
        auto result = run_shot({ c.output.string(), "--data", (folder / "data").string(), "--size", "8x8" }, logging_factory());
        ASSERT_FALSE(result) << c.output;
        if (c.error.empty())
            EXPECT_FALSE(result.error().empty()) << c.output;
        else
            EXPECT_EQ(result.error(), c.error);
        EXPECT_TRUE(log.empty()) << c.output << ": nothing ran";
    }
    // Nothing is left of the tries.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "a pipe")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "a link")));
    EXPECT_EQ(vorla::test::read_text(folder / "a file"), "keep");
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

// The picture goes through a companion file of this process's own, created afresh: links
// planted at the names a writer might use are never followed.
TEST_F(Shot, LinksBesideTheOutputAreNotFollowed)
{
    vorla::test::write_file(folder / "victim", std::string("keep"));
    auto output = folder / "out.png";
    for (auto name : { std::string("out.png.tmp"), fmt::format("out.png.{}.tmp", ::getpid()) })
        fs::create_symlink(folder / "victim", folder / name);
    vorla::test::write_file(output, std::string("an older picture"));
    auto result = run_shot(arguments({ "--size", "8x8" }), logging_factory());
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(vorla::test::read_text(folder / "victim"), "keep");
    auto png = read_png(output);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 8u);
}

// A picture that cannot be written still leaves the game put back: here a pipe takes the
// output's place while the script runs.
TEST_F(Shot, TheGameGoesBackWhateverBecomesOfThePicture)
{
    auto output = folder / "out.png";
    auto pipe_appears = [&](int update) {
        if (update == 2) {
            ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
        }
    };
    auto result = run_shot(arguments({ "--size", "8x8", "--script", "frames 3" }), logging_factory(pipe_appears));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), output.string() + " is not a regular file");
    EXPECT_EQ(log.back(), "stop");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(output)));
}

// SIGTERM and SIGINT end the run at the next frame, with the game put back and no picture;
// the handlers before the run come back after it.
TEST_F(Shot, StopSignalsEndTheRunWithTheGamePutBack)
{
    for (int signal : { SIGTERM, SIGINT }) {
        log.clear();
        auto signal_at_second_update = [signal](int update) {
            if (update == 2)
                std::raise(signal);
        };
        auto result = run_shot(arguments({ "--size", "8x8", "--script", "frames 5; key Enter" }), logging_factory(signal_at_second_update));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT");
        EXPECT_EQ(std::count(log.begin(), log.end(), "update 1/60"), 2) << "no frame after the signal";
        EXPECT_EQ(std::count(log.begin(), log.end(), "key Enter down"), 0);
        EXPECT_EQ(log.back(), "stop");
        EXPECT_FALSE(fs::exists(folder / "out.png"));
        struct sigaction after {};
        ::sigaction(signal, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_DFL);
    }
}

// A DOOM engine error ends the program, as in the window, only once the game is put back.
TEST_F(Shot, AnEngineErrorPutsTheGameBackFirst)
{
    // The child runs this test again from its start, with a folder of its own: the parent's
    // marker path is handed down (an inherited value is kept).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr char marker_variable[] = "VORLA_TEST_STOPPED_MARKER";
    ::setenv(marker_variable, (folder / "stopped").c_str(), 0);
    fs::path stopped = std::getenv(marker_variable);
    auto factory = [&](fs::path const&) -> vorla::Result<std::unique_ptr<FrontEnd>, std::string> {
        class Failing final : public LoggingFrontEnd {
        public:
            Failing(std::vector<std::string>& log, fs::path marker)
                : LoggingFrontEnd(log, [](int update) {
                    if (update == 3)
                        vorla::doom::host_fatal("R_DrawSpan: 0 to 400 at 12");
                })
                , m_marker(std::move(marker))
            {
            }
            void stop() override { vorla::test::write_file(m_marker, std::string("stopped")); }

        private:
            fs::path m_marker;
        };
        return std::unique_ptr<FrontEnd>(std::make_unique<Failing>(log, stopped));
    };
    EXPECT_EXIT((void)run_shot(arguments({ "--size", "8x8", "--script", "frames 10" }), factory), testing::ExitedWithCode(1),
        "DOOM error: R_DrawSpan: 0 to 400 at 12");
    ::unsetenv(marker_variable);
    EXPECT_TRUE(fs::exists(stopped)) << "the front end stopped before the end";
    EXPECT_FALSE(fs::exists(folder / "out.png"));
}

// A data folder another player holds is left alone: the run ends before a front end exists.
TEST_F(Shot, ADataFolderInUseIsLeftAlone)
{
    auto held = lock_data_folder(folder / "data");
    ASSERT_TRUE(held && held->held());
    auto result = run_shot(arguments({}), logging_factory());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (folder / "data").string() + " is in use by another Vorla");
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(fs::exists(folder / "out.png"));
}

TEST_F(Shot, DefaultDataFolderIsPrivateToTheUser)
{
    auto made = shot_data_folder(folder);
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, folder / fmt::format("vorla-shot-{}", getuid()));
    struct stat status {};
    ASSERT_EQ(lstat(made->c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(shot_data_folder(folder)) << "the user's own folder is used again";

    // Someone else's plant: a link, or a folder others may write to.
    fs::remove(*made);
    fs::create_directory(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", *made);
    EXPECT_FALSE(shot_data_folder(folder));
    fs::remove(*made);
    fs::create_directory(*made);
    fs::permissions(*made, fs::perms::all);
    auto open = shot_data_folder(folder);
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error(), fmt::format("{} is not a private folder of this user", made->string()));
}
