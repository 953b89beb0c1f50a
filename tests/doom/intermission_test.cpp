/*
 * Tests the intermission screen: single-player, cooperative and deathmatch counting with their
 * stages and sounds, skipping by attack or use, the map screen's splats and blinking pointer,
 * background animation rows, number placement, and screenshots checked by CRC. The
 * IntermissionScreen fixture begins a shareware game at E1M1 with zeroed tallies and frags and
 * records sound effects. Some tests enter the intermission through the game (G_LeaveLevel or
 * G_FinishLevel, then run_tic). Others drive WI_Begin and WI_Tick directly with a hand-built
 * LevelSummary. Each call to sounds() takes what was recorded since the last one, so tests call it
 * between phases to isolate each phase's effects.
 */
#include "doom/engine/game/d_ticcmd.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/wi_intermission.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/system/i_clock.h"

#include "screen_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace vorla::doom::engine {

using vorla::test::engine_error;
using vorla::test::run_tic;

namespace {

// The shareware game at E1M1, the intermission's sounds recorded.
class IntermissionScreen : public vorla::test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // When the base fixture has skipped the test, no game is begun and no recorder is made.
        if (IsSkipped())
            return;
        // The mode is set before the defaults and G_BeginGame, so the game begins as the shareware
        // game.
        game_mode = GameMode::Shareware;
        G_SinglePlayerDefaults();
        G_BeginGame(2, 1, 1);
        // Tallies and frags start at zero so each test sets only the counts it checks.
        for (Player& player : players) {
            player.kill_count = player.item_count = player.secret_count = 0;
            std::memset(player.frags, 0, sizeof player.frags);
        }
        // Built only once the game has begun; sounds() reads it.
        m_recorder.emplace();
    }

    void TearDown() override
    {
        // Tests change net_game, deathmatch_mode and player_in_game, so single-player defaults are
        // put back for the next test.
        G_SinglePlayerDefaults();
        // A button left in a command would otherwise reach the next test's first tic.
        for (Player& player : players)
            player.cmd = {};
    }

    // A single player's summary of episode 1.
    static LevelSummary summary_of(int32_t last_map, int32_t next_map)
    {
        LevelSummary summary {};
        summary.last_map = last_map;
        summary.next_map = next_map;
        // Maxima of 1 with zero tallies give 0 % in every column unless a test sets more.
        summary.max_kills = summary.max_items = summary.max_secrets = 1;
        // A par of 30 seconds, in tics.
        summary.par_time = 30 * TICRATE;
        // Only player 0 takes part; the other entries stay zeroed.
        summary.players[0].in_game = 1;
        return summary;
    }

    // Runs the intermission's own tic (as the game tick would) `count` times.
    static void tick(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
            WI_Tick();
    }

    // Sets the buttons for exactly one WI_Tick and then clears them, so the following tic sees the
    // button released and a later press counts as a new one.
    static void press(int32_t player, uint8_t buttons)
    {
        players[player].cmd.buttons = buttons;
        WI_Tick();
        players[player].cmd.buttons = 0;
    }

    std::vector<int32_t> sounds() { return m_recorder->take(); }

    std::optional<vorla::test::EffectRecorder> m_recorder;
};

// How many times one effect appears among the recorded sounds.
int32_t count_of(std::vector<int32_t> const& sounds, int32_t effect)
{
    return int32_t(std::count(sounds.begin(), sounds.end(), effect));
}

}

TEST_F(IntermissionScreen, FinishingE1M1CountsUpShowsTheMapAndStartsE1M2)
{
    Player& player = players[console_player];
    // Every kill, no item and every secret, so the table should read 100, 0 and 100.
    player.kill_count = total_kills;
    player.item_count = 0;
    player.secret_count = total_secrets;
    level_time = 65 * TICRATE;
    // Hold counts of two face pictures that the status bar also uses, read before the intermission
    // loads its own copies.
    auto face_holds = [] {
        std::vector<int32_t> holds;
        for (char const* face : { "STFST01", "STFDEAD0" })
            holds.push_back(lump_info[W_GetNumForName(face)].holds);
        return holds;
    };
    std::vector<int32_t> const bar_holds = face_holds();
    // Leaving the level takes one more tic before the game state becomes Intermission.
    G_LeaveLevel();
    run_tic();
    ASSERT_EQ(game_state, GameState::Intermission);
    EXPECT_EQ(music_playing, &music_tracks[MUSIC_INTERMISSION]);
    EXPECT_EQ(intermission.state, IntermissionState::Counting);
    // -1 is the undrawn value that the kills column holds before its counting starts.
    EXPECT_EQ(intermission.kills, -1);

    // Left alone, the table counts to its end and waits there.
    int32_t tics = 0;
    // The 1000-tic limit makes a counter that never finishes fail the test instead of hanging it.
    while (intermission.stage != SOLO_LAST_STAGE && tics < 1000) {
        run_tic();
        ++tics;
    }
    run_tic(); // the last stage holds without a press
    EXPECT_EQ(intermission.state, IntermissionState::Counting);
    EXPECT_EQ(intermission.kills, 100);
    EXPECT_EQ(intermission.items, 0);
    EXPECT_EQ(intermission.secrets, 100);
    EXPECT_EQ(intermission.time, 65);
    EXPECT_EQ(intermission.par, 30);
    auto counted = sounds();
    // The bar explosion closes each counted column once, so four columns give four explosions.
    EXPECT_EQ(count_of(counted, SFX_BAREXP), 4); // kills, items, secrets, time

    TicCommand fire {};
    fire.buttons = BTN_ATTACK;
    // Attack leaves the finished table for the map screen with a single shotgun-cock sound.
    run_tic(fire);
    EXPECT_EQ(intermission.state, IntermissionState::ShowMap);
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_SGCOCK });

    // The pointer blinks, 20 tics of every 32 on: from 139 tics left, 12 on, 12 off, 16 on.
    std::vector<bool> blink;
    for (int32_t i = 0; i < 40; ++i) {
        run_tic();
        blink.push_back(intermission.pointer_visible);
    }
    EXPECT_EQ(std::count(blink.begin(), blink.begin() + 12, true), 12);
    EXPECT_EQ(std::count(blink.begin() + 12, blink.begin() + 24, true), 0);
    EXPECT_EQ(std::count(blink.begin() + 24, blink.end(), true), 16);

    TicCommand use {};
    use.buttons = BTN_USE;
    // Use leaves the map screen; WorldDone comes only after WAITING_TICS more tics.
    run_tic(use);
    EXPECT_EQ(intermission.state, IntermissionState::Waiting);
    for (int32_t i = 0; i < WAITING_TICS; ++i)
        run_tic();
    EXPECT_EQ(game_action, GameAction::WorldDone);
    // Looked up before the next tic, which starts E1M2.
    int32_t name_lump = W_GetNumForName("WILV00");
    run_tic();
    EXPECT_EQ(game_state, GameState::Level);
    EXPECT_EQ(game_map, 2);
    // The tic after the intermission gave its graphics back to the cache.
    EXPECT_EQ(Z_HeaderOf(lump_info[name_lump].cache).tag, PU_CACHE);
    // Except the faces it shares with the status bar, which keeps drawing them.
    for (char const* face : { "STFST01", "STFDEAD0" })
        EXPECT_EQ(Z_HeaderOf(lump_info[W_GetNumForName(face)].cache).tag, PU_STATIC) << face;
    // Every load was given back: the bar's holds are as they were.
    EXPECT_EQ(face_holds(), bar_holds);
}

// Stage numbers are read before and after each tick. A change is logged at the tic that caused it.
TEST_F(IntermissionScreen, SoloCountingRunsItsStagesWithTheirSounds)
{
    LevelSummary summary = summary_of(0, 1);
    summary.max_kills = 20;
    summary.players[0].kills = 20;
    summary.max_items = 0;
    summary.max_secrets = 3;
    summary.players[0].secrets = 1;
    summary.players[0].time = 65 * TICRATE;
    WI_Begin(&summary);
    // WI_Begin raised the zero item maximum to 1 in the caller's own summary.
    EXPECT_EQ(summary.max_items, 1);

    // The tics at which each stage begins, and those of the explosions that close a column.
    std::vector<int32_t> stage_starts;
    std::vector<int32_t> explosions;
    std::vector<int32_t> kills_shown;
    int32_t pistol_shots = 0;
    // 280 tics take the table through all its stages. Each pause between columns lasts 35 tics: 86
    // to 121, 122 to 157, 174 to 209, 231 to 266.
    for (int32_t tic = 1; tic <= 280; ++tic) {
        int32_t stage = intermission.stage;
        tick();
        if (intermission.stage != stage)
            stage_starts.push_back(tic);
        // The stage is read before the tick. So the tic that ends stage 2 is logged too, and its
        // clamped 100 becomes the 51st sample.
        if (stage == 2)
            kills_shown.push_back(intermission.kills);
        for (int32_t effect : sounds()) {
            if (effect == SFX_BAREXP)
                explosions.push_back(tic);
            if (effect == SFX_PISTOL) {
                // Pistol clicks during counting fall only on tics that are multiples of 4.
                EXPECT_EQ(tic % 4, 0) << tic;
                ++pistol_shots;
            }
        }
    }
    // Items at 0 of 1 close in one tic (121 to 122). Secrets at 33 % take 17 tics from -1 in steps
    // of 2 (157 to 174).
    EXPECT_EQ(stage_starts, (std::vector<int32_t> { 35, 86, 121, 122, 157, 174, 209, 231, 266 }));
    EXPECT_EQ(explosions, (std::vector<int32_t> { 86, 122, 174, 231 }));
    // Kills from the undrawn -1 by two a tic to 100 %.
    ASSERT_EQ(kills_shown.size(), 51u);
    // From -1, two a tic gives 1 on the first tic and 99 on the fiftieth; the fifty-first would
    // pass 100 and is held at 100.
    EXPECT_EQ(kills_shown[0], 1);
    EXPECT_EQ(kills_shown[49], 99);
    EXPECT_EQ(kills_shown[50], 100);
    // 1 secret of 3 gives 100 * 1 / 3 = 33, the fraction dropped.
    EXPECT_EQ(intermission.secrets, 33);
    EXPECT_EQ(intermission.time, 65);
    EXPECT_EQ(intermission.par, 30);
    EXPECT_EQ(intermission.stage, SOLO_LAST_STAGE);
    EXPECT_GT(pistol_shots, 20);
}

TEST_F(IntermissionScreen, ASkipShowsTheFinalValues)
{
    struct Case {
        char const* name;
        int32_t kills, max_kills, items, max_items, secrets, max_secrets, time_tics, par_tics;
        int32_t want_kills, want_items, want_secrets, want_time, want_par;
    };
    // No maximum yields 0 %, not a division fault. 7 of 9 gives 77 and 754 s plus 20 tics shows
    // 754. 65 minutes shows 3900 seconds. In the last case 100 * 25 000 000 passes 32 bits, yet 2
    // 500 000 comes out. The 3 000 000 000 % for secrets is held at INT32_MAX.
    Case const cases[] = {
        { "no monsters", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
        { "a part of each", 7, 9, 1, 3, 2, 3, 754 * TICRATE + 20, 90 * TICRATE, 77, 33, 66, 754, 90 },
        { "over an hour", 5, 5, 0, 4, 0, 1, 65 * 60 * TICRATE, 30 * TICRATE, 100, 0, 0, 3900, 30 },
        // A hundred times these overflows 32 bits.
        { "tallies beyond 21 million", 25000000, 1000, 24000000, 3, 30000000, 1, 0, 0, 2500000, 800000000, INT32_MAX, 0, 0 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSummary summary = summary_of(0, 1);
        summary.players[0].kills = c.kills;
        summary.max_kills = c.max_kills;
        summary.players[0].items = c.items;
        summary.max_items = c.max_items;
        summary.players[0].secrets = c.secrets;
        summary.max_secrets = c.max_secrets;
        summary.players[0].time = c.time_tics;
        summary.par_time = c.par_tics;
        WI_Begin(&summary);
        // 40 tics pass the opening pause, so the press lands during counting; sounds() then drops
        // the clicks so far.
        tick(40);
        sounds();
        press(0, BTN_ATTACK);
        EXPECT_EQ(intermission.stage, SOLO_LAST_STAGE);
        EXPECT_EQ(intermission.kills, c.want_kills);
        EXPECT_EQ(intermission.items, c.want_items);
        EXPECT_EQ(intermission.secrets, c.want_secrets);
        EXPECT_EQ(intermission.time, c.want_time);
        EXPECT_EQ(intermission.par, c.want_par);
        // A skip plays one explosion, not one per column.
        EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_BAREXP });
        WI_Draw(); // the too-long picture and every value fit the screen
    }
}

TEST_F(IntermissionScreen, EachPressOfAttackOrUseSkipsOnce)
{
    // A second player in game, so another player's press can be tried.
    player_in_game[1] = true;
    LevelSummary summary = summary_of(0, 1);
    summary.players[0].kills = 1;
    WI_Begin(&summary);
    tick(40);

    // Held from before, the button does not count until it is let go and pressed again.
    players[0].attack_down = true;
    players[0].cmd.buttons = BTN_ATTACK;
    tick(3);
    EXPECT_EQ(intermission.stage, 2);
    // One tic with the button up clears the held state, so the following press skips to the end.
    players[0].cmd.buttons = 0;
    tick();
    press(0, BTN_ATTACK);
    EXPECT_EQ(intermission.stage, SOLO_LAST_STAGE);
    EXPECT_EQ(intermission.state, IntermissionState::Counting);

    // Another player's use leaves the table; the map screen leaves on the next press.
    press(1, BTN_USE);
    EXPECT_EQ(intermission.state, IntermissionState::ShowMap);
    // Entering the map screen sets its countdown to SHOW_MAP_TICS.
    EXPECT_EQ(intermission.state_count, SHOW_MAP_TICS);
    tick(5);
    press(0, BTN_USE);
    EXPECT_EQ(intermission.state, IntermissionState::Waiting);
    // The wait cannot be cut short.
    game_action = GameAction::None;
    press(0, BTN_ATTACK);
    // The press tic plus WAITING_TICS - 2 tics is one short of WAITING_TICS, and the attack did
    // not shorten it.
    tick(WAITING_TICS - 2);
    EXPECT_EQ(game_action, GameAction::None);
    tick();
    EXPECT_EQ(game_action, GameAction::WorldDone);
    game_action = GameAction::None;

    // Left alone, the map shows for four seconds.
    WI_GoShowMap();
    tick(SHOW_MAP_TICS - 1);
    EXPECT_EQ(intermission.state, IntermissionState::ShowMap);
    tick();
    EXPECT_EQ(intermission.state, IntermissionState::Waiting);
}

TEST_F(IntermissionScreen, TheMapSplatsFinishedLevelsAndPointsAtTheNext)
{
    // What is drawn near each level's spot, compared with the map alone.
    constexpr int32_t spots[9][2] = { { 185, 164 }, { 148, 143 }, { 69, 122 }, { 209, 102 }, { 116, 89 }, { 166, 55 },
        { 71, 56 }, { 135, 29 }, { 71, 24 } };
    struct Case {
        char const* name;
        int32_t last, next;
        bool did_secret;
        std::set<int32_t> splats;
    };
    // Each set lists the levels whose spots are splatted. Index 8 is the secret level, splatted
    // once did_secret is set. Levels up to last_map are splatted too.
    Case const cases[] = {
        { "the first level", 0, 1, false, { 0 } },
        { "a secret exit", 2, 8, false, { 0, 1, 2 } },
        { "back from the secret level", 8, 3, true, { 0, 1, 2, 8 } },
        { "later, secret visited", 5, 6, true, { 0, 1, 2, 3, 4, 5, 8 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        LevelSummary summary = summary_of(c.last, c.next);
        summary.did_secret = c.did_secret;
        // The reference frame has no finished level (last_map -1) and no secret, so only the map
        // and background are drawn.
        LevelSummary alone_summary = summary;
        alone_summary.last_map = -1;
        alone_summary.did_secret = 0;
        WI_Begin(&alone_summary);
        WI_GoShowMap();
        intermission.pointer_visible = false;
        WI_DrawMapScreen();
        std::vector<uint8_t> alone(vorla::test::test_screen, vorla::test::test_screen + SCREEN_BYTES);
        // Compares a 5 by 5 box centred on a level's spot against the reference frame.
        auto differs_near = [&](int32_t level) {
            for (int32_t y = spots[level][1] - 2; y <= spots[level][1] + 2; ++y) {
                for (int32_t x = spots[level][0] - 2; x <= spots[level][0] + 2; ++x) {
                    // Rows of the test screen are 320 bytes wide.
                    if (vorla::test::test_screen[y * 320 + x] != alone[size_t(y * 320 + x)])
                        return true;
                }
            }
            return false;
        };

        // The summary is swapped in without WI_Begin, so the state stays ShowMap.
        intermission.summary = &summary;
        WI_DrawMapScreen();
        std::set<int32_t> splats;
        for (int32_t level = 0; level < 9; ++level) {
            if (differs_near(level))
                splats.insert(level);
        }
        EXPECT_EQ(splats, c.splats);

        // The pointer's tip stands a little above the spot; its words run off to the right.
        std::vector<uint8_t> splatted(vorla::test::test_screen, vorla::test::test_screen + SCREEN_BYTES);
        // The blinking pointer is drawn on top of the splatted frame. Only the pixels it changes
        // are examined.
        intermission.pointer_visible = true;
        WI_DrawMapScreen();
        int32_t nearest = 320;
        for (int32_t y = 0; y < 200; ++y) {
            for (int32_t x = 0; x < 320; ++x) {
                if (vorla::test::test_screen[y * 320 + x] == splatted[size_t(y * 320 + x)])
                    continue;
                // Chebyshev distance from the spot of the level entered next.
                int32_t distance = std::max(std::abs(x - spots[c.next][0]), std::abs(y - spots[c.next][1]));
                nearest = std::min(nearest, distance);
                EXPECT_LT(distance, 80);
            }
        }
        // Some changed pixel lies within 16 of the spot, and none is 80 or more away.
        EXPECT_LE(nearest, 16);
    }
}

TEST_F(IntermissionScreen, BackgroundAnimationsRunByTheirKind)
{
    // The rows are set up by hand: the shareware IWAD has only the first episode's pictures.
    LevelSummary summary = summary_of(3, 4);
    summary.episode = 1;
    // State is cleared and count set to 100 by hand instead of through WI_Begin.
    intermission = {};
    intermission.summary = &summary;
    intermission.count = 100;
    background_anim_count = 4;
    background_anims[0] = { AnimKind::Always, 11, 3, 0, 0, 0, 0, {}, 0, 0 };
    background_anims[1] = { AnimKind::Level, 11, 1, 0, 0, 4, 0, {}, 0, 0 };
    background_anims[2] = { AnimKind::Level, 11, 1, 0, 0, 5, 0, {}, 0, 0 };
    background_anims[3] = { AnimKind::Random, 5, 2, 0, 0, 10, 20, {}, 0, 0 };
    misc_random_index = 0;
    // Every row starts hidden at -1. Level rows start on the next count, 101.
    WI_InitBackground();
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(background_anims[i].counter, -1) << i;
    // With misc_random_index at 0, the first draw reads random_table[1] for the Always row. The
    // second reads random_table[2] for the Random row, so Level rows draw nothing.
    EXPECT_EQ(background_anims[0].next_tic, 101 + random_table[1] % 11);
    EXPECT_EQ(background_anims[1].next_tic, 101);
    EXPECT_EQ(background_anims[3].next_tic, 101 + 20 + random_table[2] % 10);

    // Sample i is taken when count is 101 + i, so index `first` is the tic the Always row starts.
    int32_t const first = background_anims[0].next_tic - 101;
    std::vector<int32_t> always, random;
    for (int32_t tic = 0; tic < 80; ++tic) {
        ++intermission.count;
        WI_UpdateBackground();
        always.push_back(background_anims[0].counter);
        random.push_back(background_anims[3].counter);
    }
    // Always: every frame in turn for `period` tics, round and round.
    EXPECT_EQ(always[size_t(first)], 0);
    // Frames change every 11 tics: 0 up to first + 10, 1 from first + 11, 2 from first + 22, back
    // to 0 at first + 33.
    EXPECT_EQ(always[size_t(first + 10)], 0);
    EXPECT_EQ(always[size_t(first + 11)], 1);
    EXPECT_EQ(always[size_t(first + 22)], 2);
    EXPECT_EQ(always[size_t(first + 33)], 0);
    // Random: both frames, then hidden until the next random start.
    EXPECT_NE(std::count(random.begin(), random.end(), 1), 0);
    EXPECT_NE(std::count(random.begin() + 30, random.end(), -1), 0);
    // Level: only the row of the level entered next shows, and stays on its last frame.
    EXPECT_EQ(background_anims[1].counter, 0);
    EXPECT_EQ(background_anims[2].counter, -1);

    // The tower's last row waits for the map screen.
    summary.next_map = 8;
    // Eight rows all for level 8; only the eighth must wait for the map screen.
    background_anim_count = 8;
    for (int32_t i = 0; i < 8; ++i)
        background_anims[i] = { AnimKind::Level, 11, 3, 0, 0, 8, 0, {}, 0, 0 };
    intermission.state = IntermissionState::Counting;
    // Rows are set up again after each state change so the check applies to the new state.
    WI_InitBackground();
    ++intermission.count;
    WI_UpdateBackground();
    EXPECT_EQ(background_anims[6].counter, 0);
    EXPECT_EQ(background_anims[7].counter, -1);
    intermission.state = IntermissionState::ShowMap;
    WI_InitBackground();
    for (int32_t i = 0; i < 40; ++i) {
        ++intermission.count;
        WI_UpdateBackground();
    }
    // Within 40 tics on the map screen the last row reached its last frame, 2.
    EXPECT_EQ(background_anims[7].counter, 2);
    // Emptied so later tests do not draw these hand-made rows.
    background_anim_count = 0;
}

TEST_F(IntermissionScreen, CooperativeTableCountsEveryPlayer)
{
    net_game = true;
    player_in_game[1] = true;
    player_in_game[2] = true;
    // Players 0, 1 and 2 get kills 0, 2 and 4 of 4 and items 0, 1 and 2 of 2. Player 1 shows 50 %
    // kills and 50 % items; player 2 shows 100 %.
    auto finish = [](int32_t frags_1_against_0) {
        for (int32_t i = 0; i < 3; ++i) {
            players[i].kill_count = 2 * i;
            players[i].item_count = i;
            players[i].secret_count = 0;
            std::memset(players[i].frags, 0, sizeof players[i].frags);
        }
        players[1].frags[0] = frags_1_against_0;
        total_kills = 4;
        total_items = 2;
        total_secrets = 0;
        game_state = GameState::Level;
        game_map = 1;
        // G_FinishLevel goes straight into the intermission with no extra tic.
        G_FinishLevel();
        ASSERT_EQ(game_state, GameState::Intermission);
    };

    finish(3);
    EXPECT_TRUE(intermission.show_frags);
    // Nothing has been counted before the first tick.
    EXPECT_EQ(intermission.net_kills[2], 0);
    std::vector<int32_t> stages;
    // Stops once the last stage is reached; 400 tics bound a table that never finishes.
    for (int32_t tic = 0; tic < 400 && intermission.stage != NET_LAST_STAGE; ++tic) {
        tick();
        if (stages.empty() || stages.back() != intermission.stage)
            stages.push_back(intermission.stage);
    }
    EXPECT_EQ(stages, (std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }));
    EXPECT_EQ(intermission.net_kills[1], 50);
    EXPECT_EQ(intermission.net_kills[2], 100);
    EXPECT_EQ(intermission.net_items[1], 50);
    EXPECT_EQ(intermission.net_secrets[0], 0);
    EXPECT_EQ(intermission.net_frags[1], 3);
    EXPECT_EQ(intermission.net_frags[0], 0);
    auto played = sounds();
    // Kills, items and secrets each end with an explosion. The frag column ends with a death sound
    // instead.
    EXPECT_EQ(count_of(played, SFX_BAREXP), 3);
    EXPECT_EQ(count_of(played, SFX_PLDETH), 1);
    press(2, BTN_ATTACK);
    EXPECT_EQ(intermission.state, IntermissionState::ShowMap);
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_SGCOCK });

    // Once frags were shown in this run they stay; frag sums that cancel that out hide them.
    finish(0);
    // All frags are zero, yet show_frags holds from the earlier finish.
    EXPECT_TRUE(intermission.show_frags);
    finish(-1);
    EXPECT_FALSE(intermission.show_frags);
    // Without frags the counting passes over their stage and its pause.
    stages.clear();
    for (int32_t tic = 0; tic < 400 && intermission.stage != NET_LAST_STAGE; ++tic) {
        tick();
        if (stages.empty() || stages.back() != intermission.stage)
            stages.push_back(intermission.stage);
    }
    // Stages 7 and 8, the frag column and its pause, are passed over.
    EXPECT_EQ(stages, (std::vector<int32_t> { 1, 2, 3, 4, 5, 6, 9, 10 }));
    EXPECT_EQ(count_of(sounds(), SFX_PLDETH), 0);

    // A skip fills in every player's values at once.
    finish(4);
    // 40 tics pass the opening pause. sounds() then drops what played before the skip.
    tick(40);
    sounds();
    press(1, BTN_USE);
    EXPECT_EQ(intermission.stage, NET_LAST_STAGE);
    EXPECT_EQ(intermission.net_kills[2], 100);
    EXPECT_EQ(intermission.net_items[2], 100);
    // The skip fills in player 1's frags against player 0 at their value of 4.
    EXPECT_EQ(intermission.net_frags[1], 4);
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_BAREXP });
}

TEST_F(IntermissionScreen, DeathmatchTableCountsFragsByKillerAndVictim)
{
    net_game = true;
    deathmatch_mode = 1;
    player_in_game[1] = true;
    player_in_game[2] = true;
    auto finish = [] {
        // Row i holds player i's frags against each player. Player 0's total is 3 + 120 = 123.
        // Player 1's is its 2 less its own -1 entry, 3.
        int32_t const frags[3][4] = { { 0, 3, 120, 0 }, { 2, -1, 0, 0 }, { 0, 0, 0, 0 } };
        for (int32_t i = 0; i < 3; ++i)
            std::memcpy(players[i].frags, frags[i], sizeof frags[i]);
        game_state = GameState::Level;
        game_map = 1;
        G_FinishLevel();
        ASSERT_EQ(game_state, GameState::Intermission);
    };

    finish();
    // The opening pause ends with the frag column (stage 2) just started.
    tick(STAGE_PAUSE_TICS);
    ASSERT_EQ(intermission.stage, 2);
    sounds();
    tick();
    // After one counting tic, positive entries show 1. The -1 entry shows at once, and zero
    // entries stay 0.
    EXPECT_EQ(intermission.table_frags[0][1], 1);
    EXPECT_EQ(intermission.table_frags[0][2], 1);
    EXPECT_EQ(intermission.table_frags[1][0], 1);
    EXPECT_EQ(intermission.table_frags[1][1], -1);
    EXPECT_EQ(intermission.table_frags[2][0], 0);
    EXPECT_EQ(intermission.table_totals[0], 99); // 123, within the table's two digits
    EXPECT_EQ(intermission.table_totals[1], 3);
    // An entry stops at 99; then the column is done.
    int32_t tics = 1;
    // The first counting tic already ran, so counting starts at 1.
    while (intermission.stage == 2 && tics < 200) {
        tick();
        ++tics;
    }
    // Entries rise one a tic from 1 and stop at 99 on tic 99; tic 100 closes the column.
    EXPECT_EQ(tics, 100);
    EXPECT_EQ(intermission.table_frags[0][1], 3);
    EXPECT_EQ(intermission.table_frags[0][2], 99);
    auto played = sounds();
    EXPECT_EQ(count_of(played, SFX_BAREXP), 1);
    EXPECT_EQ(played.back(), SFX_BAREXP);
    // 100 tics with a click every fourth tic give 25 clicks.
    EXPECT_EQ(count_of(played, SFX_PISTOL), 25);
    // The table stays until a press.
    tick(STAGE_PAUSE_TICS + 20);
    EXPECT_EQ(intermission.stage, DEATHMATCH_LAST_STAGE);
    EXPECT_EQ(intermission.state, IntermissionState::Counting);
    press(2, BTN_ATTACK);
    EXPECT_EQ(intermission.state, IntermissionState::ShowMap);
    // Leaving the deathmatch table plays SFX_SLOP, not the shotgun cock of the other tables.
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_SLOP });

    // A skip shows the frags as they are.
    finish();
    tick(40);
    sounds();
    press(0, BTN_USE);
    EXPECT_EQ(intermission.stage, DEATHMATCH_LAST_STAGE);
    // A skip shows 120 and 123 in full, past the 99 that counting stops at.
    EXPECT_EQ(intermission.table_frags[0][2], 120);
    EXPECT_EQ(intermission.table_totals[0], 123);
    EXPECT_EQ(intermission.table_totals[1], 3);
    EXPECT_EQ(sounds(), std::vector<int32_t> { SFX_BAREXP });
}

TEST_F(IntermissionScreen, NumbersEndAtTheirPlace)
{
    LevelSummary summary = summary_of(0, 1);
    WI_Begin(&summary);
    // Every case measures with the width of digit 0.
    int32_t const width = intermission_graphics.digits[0]->width;
    struct Case {
        int32_t number, digits, left;
    };
    // WI_DrawNumber draws right-aligned to x 200 and returns the left edge. A count of 2 widens 7
    // to two digits. A minus sign adds 8. 1994 is not drawn and gives 0.
    Case const cases[] = {
        { 0, -1, 200 - width },
        { 7, 2, 200 - 2 * width },
        { 123, -1, 200 - 3 * width },
        { -5, -1, 200 - width - 8 },
        { -42, 2, 200 - 2 * width - 8 },
        { 1994, -1, 0 }, // never drawn
    };
    for (Case const& c : cases)
        EXPECT_EQ(WI_DrawNumber(200, 100, c.number, c.digits), c.left) << c.number;
}

TEST_F(IntermissionScreen, PicturesOfTheE1M1Intermission)
{
    // Fixed counts and a fixed misc random start, so the animations are the same every run.
    Player& player = players[console_player];
    // Half the items and one secret, so the counted shot shows part-filled columns.
    player.kill_count = total_kills;
    player.item_count = total_items / 2;
    player.secret_count = 1;
    level_time = 65 * TICRATE;
    // Resetting the misc random index makes background animation starts the same on each run.
    misc_random_index = 0;
    G_LeaveLevel();
    run_tic();
    ASSERT_EQ(game_state, GameState::Intermission);
    struct Shot {
        char const* name;
        std::function<void()> reach;
        uint32_t crc;
    };
    // Each reach continues from where the previous shot left the intermission. The map shot is
    // taken 12 tics into the blink, while the pointer is still on.
    Shot const shots[] = {
        { "intermission_e1m1_counting", [] { for (int32_t i = 0; i < 44; ++i) run_tic(); }, 1915377476u },
        { "intermission_e1m1_counted",
            [] {
                while (intermission.stage != SOLO_LAST_STAGE)
                    run_tic();
            },
            413717992u },
        { "intermission_e1m1_map",
            [] {
                TicCommand fire {};
                fire.buttons = BTN_ATTACK;
                run_tic(fire);
                for (int32_t i = 0; i < 12; ++i)
                    run_tic();
            },
            2290560781u },
    };
    for (Shot const& shot : shots) {
        shot.reach();
        WI_Draw();
        // The picture is written before the CRC is compared.
        vorla::test::write_screen_png(shot.name);
        EXPECT_EQ(vorla::test::screen_crc(), shot.crc) << shot.name;
    }
}

TEST_F(IntermissionScreen, PicturesOfTheNetTables)
{
    net_game = true;
    player_in_game[1] = true;
    player_in_game[2] = true;
    players[0].kill_count = 3;
    players[1].kill_count = 1;
    players[2].item_count = 2;
    // Player 1 has 2 frags against player 0 and player 0 has 1 against player 2, so the frag
    // column is shown.
    players[1].frags[0] = 2;
    players[0].frags[2] = 1;
    misc_random_index = 0;
    game_state = GameState::Level;
    G_FinishLevel();
    tick(); // the fire held into the intermission must be let go first
    // The fresh press skips to the final values, so the picture shows the finished table.
    press(0, BTN_ATTACK);
    WI_Draw();
    vorla::test::write_screen_png("intermission_cooperative");
    EXPECT_EQ(vorla::test::screen_crc(), 546274896u);

    deathmatch_mode = 1;
    // A negative entry is added so the deathmatch table draws a minus sign.
    players[2].frags[1] = -3;
    // Reset again so the second table's background matches on each run.
    misc_random_index = 0;
    game_state = GameState::Level;
    G_FinishLevel();
    tick();
    press(0, BTN_ATTACK);
    WI_Draw();
    vorla::test::write_screen_png("intermission_deathmatch");
    EXPECT_EQ(vorla::test::screen_crc(), 1173469452u);
}

}
