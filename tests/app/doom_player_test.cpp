// DOOM through the player: the front end with its own cores, driven by keys as a user drives
// it, over the real engine. The engine runs once per process, so every case runs in a
// process of its own (ctest does); a second run of the player is the real executable.

#include "app/app.h"
#include "app/shareware_iwad.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/system/i_video.h"
#include "support/app_harness.h"
#include "support/doom_savegame.h"
#include "support/engine_claim.h"
#include "support/kill_loop.h"
#include "support/shared_data.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;
namespace engine = vorla::doom::engine;

namespace {

// The engine's screen, as the engine's own tests pin it.
uint32_t screen_crc(int first_row = 0, int rows = engine::SCREEN_HEIGHT, int width = engine::SCREEN_WIDTH)
{
    uLong crc = crc32(0, nullptr, 0);
    for (int row = first_row; row < first_row + rows; ++row)
        crc = crc32(crc, engine::screen0 + row * engine::SCREEN_WIDTH, uInt(width));
    return uint32_t(crc);
}

constexpr uint32_t title_crc = 3056143425u;

class DoomPlayer : public testing::Test {
protected:
    void SetUp() override
    {
        if (!vorla::test::claim_engine())
            GTEST_SKIP() << vorla::test::engine_taken;
        h.cores = create_core;
    }

    // A key tapped, then frames for the engine to take it (it runs at 35 frames a second).
    void tap(Key key, int frames = 4)
    {
        h.press_key(key);
        h.frames(frames);
    }

    template<typename Condition>
    int frames_until(Condition reached, int limit = 600)
    {
        for (int count = 0; count < limit; ++count) {
            if (reached())
                return count;
            h.frames(1);
        }
        ADD_FAILURE() << "not reached in " << limit << " frames";
        return limit;
    }

    // Frames until the engine runs tics again: a wipe runs none while it melts. Two displayed
    // frames hold at least one engine frame.
    void finish_wipe()
    {
        frames_until([&] {
            int64_t tic = engine::game_tic;
            h.frames(2);
            return engine::game_tic != tic;
        });
    }

    // Enter on the entry's floppy; returns once it plays, the engine on its title.
    void start(std::string_view id)
    {
        h.play(id);
        ASSERT_EQ(h.app->mode, UiMode::Playing);
        ASSERT_TRUE(h.app->is_doom_running());
        EXPECT_EQ(engine::game_state, engine::GameState::DemoScreen);
        EXPECT_STREQ(engine::title_page, "TITLEPIC");
    }

    // From the title: any key opens the main menu; New Game, the first episode when the game
    // has episodes, and the default skill.
    void new_game()
    {
        tap(Key::Enter);
        ASSERT_TRUE(engine::menu_active);
        ASSERT_EQ(engine::current_page, &engine::MainPage);
        while (engine::current_item != 0)
            tap(Key::Up);
        tap(Key::Enter);
        episode_page_shown = engine::current_page == &engine::EpisodePage;
        if (episode_page_shown)
            tap(Key::Enter);
        ASSERT_EQ(engine::current_page, &engine::SkillPage);
        EXPECT_EQ(engine::current_item, 2);
        tap(Key::Enter);
        frames_until([] { return engine::game_state == engine::GameState::Level && !engine::demo_playback; });
        finish_wipe();
        EXPECT_FALSE(engine::menu_active);
        EXPECT_EQ(engine::game_skill, 2);
    }

    // Escape opens the engine's main menu; Enter on the item at `item`.
    void main_menu_item(int item)
    {
        tap(Key::Escape);
        ASSERT_TRUE(engine::menu_active);
        ASSERT_EQ(engine::current_page, &engine::MainPage);
        while (engine::current_item != item)
            tap(engine::current_item < item ? Key::Down : Key::Up);
        tap(Key::Enter);
    }

    std::vector<uint8_t> blob_file() const
    {
        auto text = read_text(h.dir() / "saves" / "doom-shareware.sav");
        return { text.begin(), text.end() };
    }

    AppHarness h;
    bool episode_page_shown { false };
};

}

// A user's first step on a fresh data folder: Enter on the DOOM floppy, the only thing on
// the shelf, shows the title with the demos behind it; a key opens the engine's menu and a
// new game starts E1M1 with its status bar; Tab shows the automap; the player's own pause
// menu still pauses and leaves the game.
TEST_F(DoomPlayer, FromTheFloppyToE1M1AndBackToTheShelf)
{
    h.build();
    ASSERT_EQ(h.app->selected_id(), std::string(shareware_id));
    start(shareware_id);
    EXPECT_EQ(screen_crc(), title_crc);
    // The television shows the engine's picture.
    auto view = h.app->session->frame_view();
    EXPECT_EQ(view.pixels, engine::frame_rgba);
    EXPECT_EQ(view.width, 320u);

    frames_until([] { return engine::demo_playback; });
    finish_wipe();
    EXPECT_TRUE(engine::demo_playback);
    EXPECT_EQ(engine::game_state, engine::GameState::Level);

    new_game();
    EXPECT_EQ(engine::game_episode, 1);
    EXPECT_EQ(engine::game_map, 1);
    EXPECT_EQ(engine::screenblocks, 10);
    // The bar's ammo and health at the start of a game, with their labels.
    EXPECT_EQ(screen_crc(168, 32, 104), 376112199u);

    tap(Key::Tab);
    EXPECT_TRUE(engine::automap_active);

    // F12 opens the player's menu: three items for DOOM, and the game stands still.
    tap(Key::F12, 1);
    frames_until([&] { return h.app->mode == UiMode::MenuOpen; });
    auto items = h.app->menu_items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], MenuItem::Resume);
    EXPECT_EQ(items[1], MenuItem::Screen);
    EXPECT_EQ(items[2], MenuItem::PutBack);
    int64_t paused_at = engine::game_tic;
    h.frames(30);
    EXPECT_EQ(engine::game_tic, paused_at);

    tap(Key::Enter, 1); // Resume
    frames_until([&] { return h.app->mode == UiMode::Playing; });
    h.frames(10);
    EXPECT_GT(engine::game_tic, paused_at);
    EXPECT_TRUE(engine::automap_active);
    EXPECT_FALSE(engine::menu_active);

    tap(Key::F12, 1);
    frames_until([&] { return h.app->mode == UiMode::MenuOpen; });
    tap(Key::Up, 1);
    tap(Key::Enter, 1); // Put it back on the shelf
    EXPECT_EQ(h.app->mode, UiMode::Leaving);
    frames_until([&] { return h.app->mode == UiMode::Shelf; });
    EXPECT_FALSE(h.app->session);
    EXPECT_TRUE(fs::exists(h.dir() / "states" / "doom-shareware.thumb"));
    EXPECT_GT(h.app->game_library.find(shareware_id)->last_played, 0u);
}

// An IWAD added under a name that does not end in "wad" (a copy named doom2, a backup named
// DOOM2.WAD~) is kept as roms/{id}.bin. It starts all the same: the launch reads it whole,
// past the 8 MiB a cartridge's .bin is kept to, and hands it to the engine under a .wad name,
// which is what makes the engine read its lump directory.
TEST_F(DoomPlayer, AnIwadAddedWithoutAWadNameStarts)
{
    // The shareware IWAD grown past 8 MiB by a gap before its lump directory.
    auto shareware = shareware_iwad();
    std::vector<uint8_t> iwad(shareware.begin(), shareware.end());
    auto u32_at = [&](size_t at) { return uint32_t(iwad[at]) | uint32_t(iwad[at + 1]) << 8 | uint32_t(iwad[at + 2]) << 16 | uint32_t(iwad[at + 3]) << 24; };
    uint32_t directory = u32_at(8);
    ASSERT_LE(directory, iwad.size());
    constexpr uint32_t gap = 5u << 20;
    iwad.insert(iwad.begin() + directory, gap, 0);
    for (int i = 0; i < 4; ++i)
        iwad[8 + size_t(i)] = uint8_t((directory + gap) >> (8 * i));
    ASSERT_GT(iwad.size(), 8u << 20);
    write_file(h.data.path / "doom2", iwad);

    h.build();
    h.app->import_paths({ h.data.path / "doom2" });
    ASSERT_EQ(h.toast_text(), "Added doom2");
    auto id = std::string(h.app->selected_id().value_or(""));
    auto const* entry = h.app->game_library.find(id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->file, "roms/" + id + ".bin");
    start(id);
    EXPECT_EQ(screen_crc(), title_crc);
}

namespace {

// A run of the real player over the data folder: Enter on the floppy, a new game, a walk
// forward, a save named WASD into the first slot through the engine's menu, then the
// cartridge back on the shelf and the player ended.
constexpr char const* save_run = "key Enter; frames 60; key Enter; frames 60; key Enter; frames 4; key Enter; frames 4; "
                                 "key Enter; frames 100; down W; frames 40; up W; frames 30; "
                                 "key Esc; frames 4; key Down; frames 4; key Down; frames 4; key Down; frames 4; "
                                 "key Enter; frames 4; key Enter; frames 4; "
                                 "key W; frames 3; key A; frames 3; key S; frames 3; key D; frames 3; key Enter; frames 10; "
                                 "key F12; frames 25; key Up; frames 2; key Enter; frames 40";

}

// Saved through the engine's menu in one run of the player, loaded through it in the next:
// the savegame lives in the save blob in saves/ in between, and the game is where it was.
TEST_F(DoomPlayer, SavedGamesOutliveThePlayer)
{
    KillLoop player { VORLA_PLAYER, h.dir(), h.data.path };
    auto run = run_player(player, save_run);
    ASSERT_FALSE(run) << *run;
    auto blob = blob_file();
    auto files = read_save_blob(blob);
    ASSERT_TRUE(files) << files.error();
    ASSERT_TRUE(files->contains("doomsav0.dsg"));
    auto saved = read_savegame(files->at("doomsav0.dsg"), shareware_iwad());
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->description, "WASD");
    EXPECT_EQ(saved->map, 1);
    ASSERT_TRUE(saved->player());
    auto start_spot = player_start(shareware_iwad(), "E1M1");
    ASSERT_TRUE(start_spot);
    // The walk took the player off the start spot.
    EXPECT_GT(std::abs((saved->player()->y >> 16) - start_spot->y) + std::abs((saved->player()->x >> 16) - start_spot->x), 64);

    // The next run: the load page lists the slot, and loading it puts the game back.
    h.build();
    start(shareware_id);
    main_menu_item(2);
    ASSERT_EQ(engine::current_page, &engine::LoadPage);
    EXPECT_STREQ(engine::slot_texts[0], "WASD");
    EXPECT_EQ(engine::LoadPage.items[0].status, engine::MENU_NORMAL);
    tap(Key::Enter);
    frames_until([] { return engine::game_state == engine::GameState::Level && !engine::demo_playback; });
    EXPECT_EQ(engine::game_map, 1);
    auto const* body = engine::players[engine::console_player].thing;
    ASSERT_TRUE(body);
    // The tic that loaded the game went on to play it: the player slid on by the momentum
    // the walk had left.
    EXPECT_EQ(engine::level_time, saved->level_time + 1);
    EXPECT_EQ(body->x, saved->player()->x + saved->player()->vel_x);
    EXPECT_EQ(body->y, saved->player()->y + saved->player()->vel_y);
    EXPECT_EQ(body->angle, saved->player()->angle);

    // Loading wrote nothing: the blob is the one the first run left.
    h.app->stop();
    EXPECT_EQ(blob_file(), blob);
}

namespace {

// A save blob of the files given, each record whole.
std::vector<uint8_t> blob_of(std::vector<std::pair<std::string, std::vector<uint8_t>>> const& files)
{
    std::vector<uint8_t> blob { 'V', 'D', 'S', '1' };
    auto put_u32 = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            blob.push_back(uint8_t(value >> (8 * i)));
    };
    put_u32(uint32_t(files.size()));
    for (auto const& [name, bytes] : files) {
        blob.push_back(uint8_t(name.size()));
        blob.insert(blob.end(), name.begin(), name.end());
        put_u32(uint32_t(bytes.size()));
        blob.insert(blob.end(), bytes.begin(), bytes.end());
    }
    return blob;
}

// A savegame of E1M1 whose header is right and which ends inside the player record.
std::vector<uint8_t> cut_savegame(std::string const& description)
{
    std::vector<uint8_t> bytes(50, 0);
    std::copy(description.begin(), description.end(), bytes.begin());
    std::string version = "version 109";
    std::copy(version.begin(), version.end(), bytes.begin() + 24);
    bytes[40] = 2, bytes[41] = 1, bytes[42] = 1, bytes[43] = 1; // skill, episode, map, player 1
    bytes.resize(120);
    return bytes;
}

}

// A damaged savegame inside a whole blob: loading it is reported (by the menu on the title,
// by a message in a game) and leaves the running game, the savegame and the blob file as
// they were.
TEST_F(DoomPlayer, ADamagedSavegameIsReportedAndChangesNothing)
{
    auto blob = blob_of({ { "doomsav0.dsg", cut_savegame("CUT SHORT") } });
    write_file(h.dir() / "saves" / "doom-shareware.sav", blob);
    h.build();
    start(shareware_id);
    EXPECT_EQ(h.toast_text(), "");

    main_menu_item(2);
    ASSERT_EQ(engine::current_page, &engine::LoadPage);
    EXPECT_STREQ(engine::slot_texts[0], "CUT SHORT");
    tap(Key::Enter);
    ASSERT_TRUE(engine::message_box_active);
    EXPECT_STREQ(engine::message_box_text, "bad savegame: not loaded.\n\npress a key.");
    EXPECT_EQ(engine::game_state, engine::GameState::DemoScreen);
    tap(Key::Space);
    EXPECT_FALSE(engine::menu_active);

    new_game();
    h.frames(20);
    auto const* body = engine::players[engine::console_player].thing;
    ASSERT_TRUE(body);
    auto before = std::pair(body->x, body->y);
    int32_t time_before = engine::level_time;
    main_menu_item(2);
    tap(Key::Enter);
    EXPECT_STREQ(engine::message_widget.lines[engine::message_widget.current].text, "bad savegame: not loaded.");
    EXPECT_EQ(engine::game_state, engine::GameState::Level);
    EXPECT_EQ(engine::players[engine::console_player].thing, body);
    EXPECT_EQ(std::pair(body->x, body->y), before);
    EXPECT_GT(engine::level_time, time_before);

    h.app->stop();
    EXPECT_EQ(blob_file(), blob);
}

// A damaged blob: the savegames before the damage are loaded, the player is told, and the
// file stays as it was, with a copy that no later save replaces.
TEST_F(DoomPlayer, ADamagedBlobIsReportedAndKept)
{
    auto whole = cut_savegame("FIRST");
    auto blob = blob_of({ { "doomsav1.dsg", whole }, { "doomsav2.dsg", cut_savegame("SECOND") } });
    blob.resize(blob.size() - 10);
    write_file(h.dir() / "saves" / "doom-shareware.sav", blob);
    h.build();
    h.app->put_cursor_on(shareware_id);
    h.press_key(Key::Enter);
    h.frames(1);
    ASSERT_EQ(h.app->mode, UiMode::Launching);
    EXPECT_EQ(h.toast_text(), "saves/doom-shareware.sav is damaged; a copy is kept as saves/doom-shareware.sav.damaged");
    EXPECT_EQ(read_text(h.dir() / "saves" / "doom-shareware.sav.damaged"), std::string(blob.begin(), blob.end()));
    h.frames(80);

    main_menu_item(2);
    ASSERT_EQ(engine::current_page, &engine::LoadPage);
    EXPECT_STREQ(engine::slot_texts[1], "FIRST");
    EXPECT_STREQ(engine::slot_texts[2], "empty slot");
    tap(Key::Escape);
    h.frames(200);
    h.app->stop();
    EXPECT_EQ(blob_file(), blob);
}

namespace {

struct FreedoomCase {
    char const* file;
    engine::GameMode mode;
    char const* first_map; // the map New Game starts
};

void PrintTo(FreedoomCase const& c, std::ostream* out) { *out << c.file; }

}

// The Freedoom IWADs come in through the Add road (here a file picked or dropped) and play
// under their own game's rules: phase 1 with its episodes, phase 2 as the commercial game
// with its single run of maps and no episode page.
class FreedoomThroughThePlayer : public DoomPlayer, public testing::WithParamInterface<FreedoomCase> { };

TEST_P(FreedoomThroughThePlayer, ImportedStartsAndBeginsItsFirstMap)
{
    auto const& c = GetParam();
    auto folder = freedoom_dir();
    if (!folder || !fs::is_regular_file(*folder / c.file))
        GTEST_SKIP() << "no " << c.file;
    h.build();
    h.app->import_paths({ *folder / c.file });
    auto stem = std::string(c.file).substr(0, std::string(c.file).find('.'));
    ASSERT_EQ(h.toast_text(), "Added " + stem);
    auto id = std::string(h.app->selected_id().value_or(""));
    ASSERT_NE(id, shareware_id);

    start(id);
    EXPECT_EQ(engine::game_mode, c.mode);
    // The title, then the first demo behind it.
    frames_until([] { return engine::demo_playback; }, 900);
    finish_wipe();

    new_game();
    char name[9] {};
    if (engine::game_mode == engine::GameMode::Commercial)
        fmt::format_to_n(name, 8, "MAP{:02}", engine::game_map);
    else
        fmt::format_to_n(name, 8, "E{}M{}", engine::game_episode, engine::game_map);
    EXPECT_STREQ(name, c.first_map);
    EXPECT_EQ(episode_page_shown, c.mode != engine::GameMode::Commercial);
    EXPECT_EQ(engine::screenblocks, 10);
    h.frames(30);
    EXPECT_EQ(engine::game_state, engine::GameState::Level);
}

INSTANTIATE_TEST_SUITE_P(Phases, FreedoomThroughThePlayer,
    testing::Values(FreedoomCase { "freedoom1.wad", engine::GameMode::Retail, "E1M1" },
        FreedoomCase { "freedoom2.wad", engine::GameMode::Commercial, "MAP01" }),
    [](testing::TestParamInfo<FreedoomCase> const& info) { return info.index == 0 ? "Phase1" : "Phase2"; });
