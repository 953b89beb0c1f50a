#include "app/shot.h"
#include "app/folder_lock.h"
#include "support/test_card.h"
#include "support/png_file.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vorla::app;
using vorla::test::read_png;
namespace fs = std::filesystem;

namespace {

// A front end that logs what the runner asks of it and draws one red square.
class LoggingFrontEnd final : public FrontEnd {
public:
    explicit LoggingFrontEnd(std::vector<std::string>& log) : m_log(log) { }

    void poll_pads() override { m_log.push_back("poll"); }
    void update(float dt) override { m_log.push_back(fmt::format("update {}", dt == 1.0f / 60.0f ? "1/60" : "?")); }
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
};

class Shot : public testing::Test {
protected:

    FrontEndFactory logging_factory()
    {
        return [this](fs::path const& data) -> vorla::Result<std::unique_ptr<FrontEnd>, std::string> {
            log.push_back(fmt::format("new {}", data == folder / "data" ? "over data" : data.string()));
            return std::unique_ptr<FrontEnd>(std::make_unique<LoggingFrontEnd>(log));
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

    // An output folder that does not exist: the system's text, no temporary left over, no stop.
    log.clear();
    auto unwritable = run_shot({ (folder / "missing" / "out.png").string(), "--data", (folder / "data").string(), "--size", "8x8" }, logging_factory());
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error(), "No such file or directory");
    EXPECT_NE(log.back(), "stop");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "the data folder only";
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
