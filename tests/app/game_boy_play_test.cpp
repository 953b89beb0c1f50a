// Game Boy games through the player with the real core: imported as .gb, as .gbc and from a
// zip and named from the title tables, their battery RAM kept from one run to the next, and
// the state slot, rewind, fast-forward and run-ahead working on the real machine, and the
// cartridge clock counting the time away only when the game resumes where it was left.

#include "app/app.h"
#include "app/audio_out.h"
#include "gamedb/title_table.h"
#include "gb/lib.h"
#include "gb/rom_builder.h"
#include "session_fixture.h"
#include "support/app_harness.h"
#include "support/game_images.h"
#include "support/zip_builder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::app;
using core::Key;
using core::SystemKind;
using test::AppHarness;

namespace {

// Counts its boots in battery RAM (A000, kept behind the marker 5A at A001) and its frames in
// work RAM (C000-C001), and shows the frame count through BGP, so every frame's picture
// differs from the one before.
constexpr uint8_t counting_program[] = {
    0x3E, 0x0A, 0xEA, 0x00, 0x00, //                   enable cartridge RAM
    0xFA, 0x01, 0xA0, 0xFE, 0x5A, 0x28, 0x09, //       a count kept from before?
    0xAF, 0xEA, 0x00, 0xA0, 0x3E, 0x5A, 0xEA, 0x01, 0xA0, // else start it at 0
    0x21, 0x00, 0xA0, 0x34, //                         one boot more
    0xF0, 0x44, 0xFE, 0x90, 0x20, 0xFA, //             wait for line 144
    0x21, 0x00, 0xC0, 0x34, 0x20, 0x02, 0x2C, 0x34, // one frame more (16 bits)
    0xFA, 0x00, 0xC0, 0xE0, 0x47, //                   shown through BGP
    0xF0, 0x44, 0xFE, 0x90, 0x28, 0xFA, //             wait for line 144 to pass
    0x18, 0xE5,
};

// Line `index` of a built-in title table: its key and its title; none without the tables.
std::optional<std::pair<uint32_t, std::string>> table_line(SystemKind system, size_t index)
{
    std::string_view table = gamedb::title_table(system);
    for (size_t i = 0; i < index && table.find('\n') != std::string_view::npos; ++i)
        table.remove_prefix(table.find('\n') + 1);
    if (table.size() < 9)
        return std::nullopt;
    auto key = uint32_t(std::stoul(std::string(table.substr(0, 8)), nullptr, 16));
    auto line = gamedb::find_title(gamedb::title_table(system), key);
    if (!line)
        return std::nullopt;
    return std::pair { key, std::string(line->title) };
}

// The counting game, an MBC1 cartridge with battery RAM, as the catalogue's line `index`
// when the build has title tables.
struct Game {
    std::vector<uint8_t> bytes;
    std::optional<std::string> title;
};

Game counting_game(uint8_t colour_flag, size_t index)
{
    Game game { test::build_image({ .type = 0x03, .ram_code = 2, .colour_flag = colour_flag, .program = counting_program }), {} };
    // Away from the program, in the last bytes of the second bank.
    test::forge_crc_at(game.bytes, 0x7FF0, 0x1000 + uint32_t(index));
    if (auto line = table_line(colour_flag & 0x80 ? SystemKind::GameBoyColor : SystemKind::GameBoy, index)) {
        test::forge_crc_at(game.bytes, 0x7FF0, line->first);
        game.title = line->second;
    }
    return game;
}

struct GameBoyShelf : AppHarness {
    GameBoyShelf() { cores = create_core; }

    // Imports a file from the Downloads folder; the id of the game it added.
    std::string import(std::string const& name, std::vector<uint8_t> const& bytes)
    {
        auto path = data.path / "Downloads" / name;
        test::write_file(path, bytes);
        app->import_paths({ path });
        return std::string(app->selected_id().value_or(""));
    }
    void play()
    {
        press_key(Key::Enter);
        frames(90);
        ASSERT_EQ(app->mode, UiMode::Playing);
    }
    void put_back()
    {
        press_key(Key::Escape);
        frames(25);
        press_key(Key::Up);
        frames(1);
        ASSERT_EQ(app->menu_label(app->menu_items()[app->menu_cursor]), "Put it back on the shelf");
        press_key(Key::Enter);
        frames(40);
        ASSERT_EQ(app->mode, UiMode::Shelf);
    }
    void menu_item(size_t downs)
    {
        press_key(Key::Escape);
        frames(25);
        ASSERT_EQ(app->mode, UiMode::MenuOpen);
        for (size_t i = 0; i < downs; ++i)
            press_key(Key::Down);
        press_key(Key::Enter);
        frames(1);
    }
    gb::GameBoyCore& machine() { return dynamic_cast<gb::GameBoyCore&>(*app->session->game_core); }
    unsigned frame_count() { return machine().hw.wram[0] | machine().hw.wram[1] << 8; }
    std::string battery_file(std::string const& id) { return test::read_text(dir() / "saves" / (id + ".sav")); }
};

// Sessions of a clock cartridge, on a wall clock the test sets.
struct ClockSessions {
    uint64_t now { 1'700'000'000 };
    std::vector<uint8_t> image = test::build_image({ .type = 0x10, .ram_code = 2 });
    app::CoreFactory factory = [this](app::CoreSource source) -> core::LoadResult {
        auto built = gb::GameBoyCore::build(source.bytes, true, [this] { return std::optional<uint64_t>(now); });
        if (!built)
            return fail(built.error());
        return std::unique_ptr<core::Core>(std::move(*built));
    };
    app::AudioOut audio = app::AudioOut::silent("test");

    static gb::RtcRegisters& clock(app::Session const& session) { return dynamic_cast<gb::GameBoyCore&>(*session.game_core).hw.cart.rtc_live; }
    // Ten frames.
    void run(app::Session& session, bool run_ahead = false)
    {
        for (int i = 0; i < 10; ++i)
            session.tick(1.0 / session.info.fps, {}, audio, 1.0, run_ahead);
    }
};

}

TEST(GameBoyPlayer, ImportsGameBoyFilesAndZipsNamedFromTheTables)
{
    GameBoyShelf h;
    h.build();
    auto plain = counting_game(0x00, 0);
    auto colour = counting_game(0x80, 0);
    auto zipped = counting_game(0x00, 1);
    struct Case {
        char const* file;
        std::vector<uint8_t> bytes;
        std::optional<std::string> title;
        char const* system;
    };
    Case const cases[] = {
        { "Counter.gb", plain.bytes, plain.title, "gb" },
        { "Counter.gbc", colour.bytes, colour.title, "gbc" },
        { "Counter.zip", test::build_zip({ test::ZipMember("notes.txt", { 'h', 'i' }), test::ZipMember("games/Counter.gb", zipped.bytes) }).bytes,
            zipped.title, "gb" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        auto id = h.import(c.file, c.bytes);
        auto const* entry = h.app->game_library.find(id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->system, c.system);
        EXPECT_EQ(entry->file, fmt::format("roms/{}.{}", id, c.system));
        if (c.title) {
            EXPECT_EQ(h.toast_text(), "Added " + *c.title);
            EXPECT_EQ(entry->title, *c.title);
        } else {
            EXPECT_EQ(h.toast_text(), "Added " + entry->title) << "without title tables the game is named otherwise";
        }
    }
    if (!plain.title)
        GTEST_SKIP() << "this build has no title tables: names not checked against them";
}

TEST(GameBoyPlayer, BatteryRamSurvivesPuttingTheGameBack)
{
    GameBoyShelf h;
    h.build();
    auto id = h.import("Counter.gb", counting_game(0x00, 0).bytes);
    h.play();
    EXPECT_EQ(h.machine().hw.cart.ram[0], 1) << "the first boot";
    h.put_back();
    auto saved = h.battery_file(id);
    ASSERT_EQ(saved.size(), 8192u);
    EXPECT_EQ(saved[0], 1);
    EXPECT_EQ(uint8_t(saved[1]), 0x5A);

    // Without the resume state the game boots afresh and finds its count in the battery RAM.
    std::filesystem::remove(h.dir() / "states" / (id + ".resume"));
    h.play();
    EXPECT_EQ(h.machine().hw.cart.ram[0], 2);
    h.put_back();
    EXPECT_EQ(h.battery_file(id)[0], 2);

    // With it the game goes on where it was left, and its battery RAM stays as it was.
    h.play();
    EXPECT_EQ(h.machine().hw.cart.ram[0], 2);
}

TEST(GameBoyPlayer, SlotRewindFastForwardAndRunAhead)
{
    GameBoyShelf h;
    h.build();
    auto game = counting_game(0x00, 0);
    h.import("Counter.gb", game.bytes);
    h.play();
    ASSERT_TRUE(h.app->settings.run_ahead);

    // Run-ahead shows the frame after the one the machine stands at.
    std::vector<uint8_t> state;
    h.machine().save_state(state);
    auto next = std::move(gb::GameBoyCore::build(game.bytes, true).value());
    core::StateReader reader(state);
    ASSERT_TRUE(next->load_state(reader));
    std::vector<float> audio;
    next->run_frame({}, audio);
    auto shown = h.app->session->frame_view();
    auto ahead = next->frame_view();
    ASSERT_EQ(shown.pixel_count, ahead.pixel_count);
    EXPECT_TRUE(std::equal(ahead.pixels, ahead.pixels + ahead.pixel_count, shown.pixels));

    // The state slot, through the pause menu.
    h.menu_item(1);
    EXPECT_EQ(h.toast_text(), "State saved");
    unsigned saved_at = h.frame_count();
    h.press_key(Key::Escape);
    h.frames(60);
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    EXPECT_GT(h.frame_count(), saved_at + 20);
    h.menu_item(2);
    EXPECT_EQ(h.toast_text(), "State loaded");
    EXPECT_EQ(h.frame_count(), saved_at);
    h.frames(30);
    ASSERT_EQ(h.app->mode, UiMode::Playing);

    // Fast-forward runs four frames for every one shown.
    unsigned before = h.frame_count();
    h.app->key(Key::Tab, true, false, false);
    h.frames(20);
    h.app->key(Key::Tab, false, false, false);
    EXPECT_GE(h.frame_count(), before + 60);

    // Rewind walks the machine back.
    before = h.frame_count();
    h.app->key(Key::R, true, false, false);
    h.frames(20);
    h.app->key(Key::R, false, false, false);
    EXPECT_LT(h.frame_count(), before);
    h.frames(5);
    EXPECT_EQ(h.app->overlay, Overlay::None);
}

TEST(GameBoyPlayer, TheCartridgeClockComesBackAsSavedWhateverLoadsFirst)
{
    // A clock cartridge saved to the slot at day 5; two days later the next run loads its
    // battery file (whose clock ran on), then the slot.
    ClockSessions sessions;
    auto& now = sessions.now;
    auto const& image = sessions.image;
    auto const& factory = sessions.factory;
    auto day = [](app::Session const& session) { return ClockSessions::clock(session).day_low; };
    auto run = [&](app::Session& session, bool run_ahead) { sessions.run(session, run_ahead); };
    struct Case {
        char const* name;
        bool run_ahead;
        bool keep_resume;
        uint8_t day_at_start;
    };
    Case const cases[] = {
        { "no resume state", false, false, 7 },
        { "no resume state, run-ahead", true, false, 7 },
        { "resume state", false, true, 7 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        now = 1'700'000'000;
        test::SessionFixture fixture;
        auto entry = fixture.add_game("gb", image);
        {
            auto session = std::move(app::Session::start(fixture.library, entry, factory).value());
            dynamic_cast<gb::GameBoyCore&>(*session.game_core).hw.cart.rtc_live = { .hours = 3, .day_low = 5 };
            run(session, c.run_ahead);
            ASSERT_TRUE(session.save_slot(fixture.library, 1));
            session.leave(fixture.library);
        }
        if (!c.keep_resume)
            std::filesystem::remove(fixture.library.resume_path(entry.id));

        now += 2 * 86400;
        auto session = std::move(app::Session::start(fixture.library, entry, factory).value());
        EXPECT_EQ(day(session), c.day_at_start);
        run(session, c.run_ahead);
        ASSERT_TRUE(session.load_slot(fixture.library, 1));
        EXPECT_EQ(day(session), 5) << "the state as it was saved";
    }
}

TEST(GameBoyPlayer, AStateLoadedJustBeforeTheEndLeavesTheClockOnTime)
{
    // A state saved ten days ago is loaded and the game put back before another frame runs (as
    // when the window closes within the menu's closing animation): ten seconds later the next
    // start finds the clock ten seconds past the state, not ten days.
    ClockSessions sessions;
    auto& now = sessions.now;
    auto const& image = sessions.image;
    auto const& factory = sessions.factory;
    auto registers = [](app::Session const& session) { return ClockSessions::clock(session); };
    auto run = [&](app::Session& session) { sessions.run(session); };
    test::SessionFixture fixture;
    auto entry = fixture.add_game("gb", image);
    {
        auto session = std::move(app::Session::start(fixture.library, entry, factory).value());
        ClockSessions::clock(session) = { .hours = 3, .day_low = 5 };
        run(session);
        ASSERT_TRUE(session.save_slot(fixture.library, 1));
        session.leave(fixture.library);
    }
    now += 10 * 86400;
    {
        auto session = std::move(app::Session::start(fixture.library, entry, factory).value());
        run(session);
        ASSERT_EQ(registers(session).day_low, 15);
        ASSERT_TRUE(session.load_slot(fixture.library, 1));
        session.leave(fixture.library);
    }
    now += 10;
    gb::RtcRegisters const ten_seconds_on { .seconds = 10, .hours = 3, .day_low = 5 };
    {
        auto session = std::move(app::Session::start(fixture.library, entry, factory).value());
        EXPECT_EQ(registers(session), ten_seconds_on) << "from the resume state";
    }
    std::filesystem::remove(fixture.library.resume_path(entry.id));
    auto session = std::move(app::Session::start(fixture.library, entry, factory).value());
    EXPECT_EQ(registers(session), ten_seconds_on) << "from the battery file";
}
