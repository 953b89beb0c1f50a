#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/mf_file.h"
#include "doom/host.h"

#include "game_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vorla::doom::engine {

namespace {

using Checkpoints = std::vector<std::pair<int32_t, int32_t>>;

struct DemoRun {
    int32_t tics = 0;
    std::vector<int32_t> deaths; // tics at which the console player died
    bool left_level = false;
    Checkpoints specials_used; // (tic, line special) of use presses that reach one
    int32_t kills = 0;
    int32_t items = 0;
    int32_t secrets = 0;
    int32_t random_index = 0;
};

// A demo of E1M1 for player 1 alone: the header with `version`, `tics` copies of `command`
// (forward, side, turn, buttons) and the end marker.
std::vector<uint8_t> one_command_demo(uint8_t version, int32_t tics, std::array<uint8_t, 4> command)
{
    std::vector<uint8_t> demo { version, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0 };
    for (int32_t tic = 0; tic < tics; ++tic)
        demo.insert(demo.end(), command.begin(), command.end());
    demo.push_back(DEMO_END_MARKER);
    return demo;
}

int32_t special_found;

// The special of the first line the console player's use would reach now, or 0.
int32_t special_in_reach(MapObject const* thing)
{
    special_found = 0;
    int32_t fine = int32_t(thing->angle >> ANGLE_TO_FINE_SHIFT);
    P_TracePath(thing->x, thing->y, thing->x + 64 * fine_cosine[fine], thing->y + 64 * fine_sine[fine], TRACE_LINES,
        [](Intercept* intercept) {
            if (intercept->line->special) {
                special_found = intercept->line->special;
                return false;
            }
            P_ComputeOpening(intercept->line);
            return opening_range > 0;
        });
    return special_found;
}

// Plays a demo lump through the game flow, one tic at a time as the tic loop runs them.
DemoRun play_demo(char const* name)
{
    DemoRun run;
    title_advance_requested = false;
    G_RequestDemo(name);
    vorla::test::run_tic(); // starts playback and runs the first command
    while (demo_playback) {
        ++run.tics;
        Player const& player = players[console_player];
        int32_t reach = player.thing && player.health > 0 && !player.use_down ? special_in_reach(player.thing) : 0;
        int32_t health = player.health;
        vorla::test::run_tic();
        if ((player.cmd.buttons & (BTN_USE | BTN_SPECIAL)) == BTN_USE && reach)
            run.specials_used.emplace_back(run.tics, reach);
        if (health > 0 && player.health <= 0)
            run.deaths.push_back(run.tics);
        if (game_state == GameState::Intermission || game_state == GameState::Finale)
            run.left_level = true;
    }
    Player const& player = players[console_player];
    run.kills = player.kill_count;
    run.items = player.item_count;
    run.secrets = player.secret_count;
    run.random_index = play_random_index;
    return run;
}

}

// The IWAD's three demos replay in step with their recording to the very end: every use
// press reaches the door, switch or lift the recording player aimed for, and the player's
// only death comes in the last two seconds, after which the recording was stopped. A single
// wrong random draw, rounding or table entry anywhere in the engine sends the player into
// walls and to an early death instead.
TEST(DemoPlayback, ShareWareDemosStayInStepToTheirEnd)
{
    if (!vorla::test::start_shareware_game())
        GTEST_SKIP() << "no shared doom1.wad";
    vorla::test::FatalTrap trap;
    struct Case {
        char const* name;
        int32_t tics;
        Checkpoints specials_used;
        int32_t kills, items, secrets, random_index;
    };
    Case const cases[] = {
        { "demo1", 5026, { { 1424, 1 }, { 2031, 27 }, { 2148, 88 }, { 3489, 103 }, { 4019, 27 } }, 61, 7, 1, 181 },
        { "demo2", 3836,
            { { 53, 31 }, { 321, 1 }, { 659, 103 }, { 1604, 1 }, { 1962, 20 }, { 2943, 1 }, { 3071, 1 }, { 3345, 26 },
                { 3658, 90 } },
            41, 14, 0, 77 },
        { "demo3", 2134, { { 72, 31 }, { 611, 62 }, { 1096, 27 }, { 1614, 1 }, { 1664, 1 } }, 20, 9, 0, 207 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        DemoRun run = play_demo(c.name);
        EXPECT_EQ(run.tics, c.tics);
        ASSERT_EQ(run.deaths.size(), 1u);
        EXPECT_GT(run.deaths[0], c.tics - 70);
        EXPECT_FALSE(run.left_level);
        EXPECT_EQ(run.specials_used, c.specials_used);
        EXPECT_EQ(run.kills, c.kills);
        EXPECT_EQ(run.items, c.items);
        EXPECT_EQ(run.secrets, c.secrets);
        EXPECT_EQ(run.random_index, c.random_index);
    }
}

namespace {

struct GameSnapshot {
    Fixed x, y;
    Angle angle;
    int32_t health, kills, random_index;
    bool operator==(GameSnapshot const&) const = default;
};

GameSnapshot console_player_state()
{
    Player const& player = players[console_player];
    return { player.thing->x, player.thing->y, player.thing->angle, player.health, player.kill_count, play_random_index };
}

// A walk through E1M1: forward and turning, some strafing, shots and use presses.
TicCommand scripted(int32_t tic)
{
    TicCommand command {};
    command.forward = int8_t(tic % 90 < 60 ? 50 : -25);
    command.side = int8_t(tic % 40 < 10 ? 24 : 0);
    command.turn = int16_t(tic % 30 < 5 ? 0x0380 : 0);
    command.buttons = uint8_t((tic % 17 == 0 ? BTN_ATTACK : 0) | (tic % 23 == 0 ? BTN_USE : 0));
    return command;
}

std::vector<uint8_t> file_bytes(char const* name)
{
    MemFile const* file = MF_Find(name);
    if (!file)
        return {};
    return { MF_Data(file), MF_Data(file) + file->length };
}

void use_arguments(std::vector<char const*> const& entries)
{
    static std::vector<char const*> kept;
    kept = entries;
    arg_count = int32_t(kept.size());
    arg_values = const_cast<char**>(kept.data());
}

// Plays the demo lump `name` to its end; the state after its last command.
GameSnapshot replay(char const* name)
{
    title_advance_requested = false;
    G_RequestDemo(name);
    GameSnapshot last {};
    do {
        vorla::test::run_tic();
        if (demo_playback)
            last = console_player_state();
    } while (demo_playback);
    return last;
}

class DemoFiles : public vorla::test::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        use_arguments({ "doom" });
    }
    void TearDown() override
    {
        arg_count = 0;
        arg_values = nullptr;
        davevir_demo_limit = 0;
        demo_recording = false;
    }
};

}

TEST_F(DemoFiles, ARecordedGameReplaysTheSame)
{
    constexpr int32_t TICS = 300;
    G_PrepareDemoRecording("walk");
    EXPECT_TRUE(demo_recording);
    G_BeginGame(2, 1, 1);
    G_WriteDemoHeader();
    EXPECT_TRUE(low_res_turn);
    for (int32_t tic = 0; tic < TICS; ++tic)
        vorla::test::run_tic(scripted(tic));
    GameSnapshot recorded = console_player_state();
    // Only the high byte of a turn is kept, and play went on with what was kept.
    EXPECT_EQ(players[console_player].cmd.turn, 0);
    EXPECT_EQ(vorla::test::engine_error([] { G_EndDemo(); }), "DOOM error: Demo walk.lmp recorded");
    EXPECT_FALSE(demo_recording);

    std::vector<uint8_t> bytes = file_bytes("walk.lmp");
    ASSERT_EQ(bytes.size(), size_t(DEMO_HEADER_SIZE + 4 * TICS + 1));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + DEMO_HEADER_SIZE),
        (std::vector<uint8_t> { 109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0 }));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + DEMO_HEADER_SIZE, bytes.begin() + DEMO_HEADER_SIZE + 4),
        (std::vector<uint8_t> { 50, 24, 3, BTN_ATTACK | BTN_USE }));
    EXPECT_EQ(bytes.back(), DEMO_END_MARKER);

    ASSERT_NE(W_AddWadFile("walk.lmp"), nullptr);
    EXPECT_EQ(replay("walk"), recorded);
}

TEST_F(DemoFiles, ASmallBufferGrowsOrEndsTheRecording)
{
    use_arguments({ "doom", "-maxdemo", "0" });
    davevir_demo_limit = 0;
    G_PrepareDemoRecording("grown");
    G_BeginGame(2, 1, 1);
    G_WriteDemoHeader();
    for (int32_t tic = 0; tic < 200; ++tic)
        vorla::test::run_tic(scripted(tic));
    EXPECT_EQ(vorla::test::engine_error([] { G_EndDemo(); }), "DOOM error: Demo grown.lmp recorded");
    EXPECT_EQ(file_bytes("grown.lmp").size(), size_t(DEMO_HEADER_SIZE + 4 * 200 + 1));

    davevir_demo_limit = 1;
    G_PrepareDemoRecording("capped");
    G_BeginGame(2, 1, 1);
    G_WriteDemoHeader();
    std::string stopped = vorla::test::engine_error([] {
        for (int32_t tic = 0; tic < 200; ++tic)
            vorla::test::run_tic(scripted(tic));
    });
    EXPECT_EQ(stopped, "DOOM error: Demo capped.lmp recorded");
    std::vector<uint8_t> bytes = file_bytes("capped.lmp");
    EXPECT_LT(bytes.size(), 64u);
    EXPECT_EQ(bytes.back(), DEMO_END_MARKER);
}

TEST_F(DemoFiles, OddDemosPlayOrEndQuietly)
{
    vorla::test::register_file("other.lmp", one_command_demo(110, 10, { 25, 0, 0, 0 }));
    vorla::test::register_file("empty.lmp", { 109, 2, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, DEMO_END_MARKER });
    vorla::test::register_file("stub.lmp", { 109, 2, 1 });
    vorla::test::register_file("crowd.lmp", { 109, 2, 1, 1, 0, 0, 0, 0, 7, 1, 0, 0, 0, DEMO_END_MARKER });
    for (char const* name : { "other.lmp", "empty.lmp", "stub.lmp", "crowd.lmp" })
        ASSERT_NE(W_AddWadFile(name), nullptr) << name;

    // Another version: a console message, then the demo plays with one-byte turns.
    host_take_log();
    G_RequestDemo("other");
    vorla::test::run_tic();
    EXPECT_TRUE(demo_playback);
    EXPECT_NE(host_take_log().find("Demo is from a different game version!\n(read 110, should be 109)"), std::string::npos);
    for (int32_t tic = 0; tic < 10; ++tic)
        vorla::test::run_tic();
    EXPECT_FALSE(demo_playback);

    // A demo that ends where its first command would start ends on its first tic.
    title_advance_requested = false;
    G_RequestDemo("empty");
    vorla::test::run_tic();
    EXPECT_FALSE(demo_playback);
    EXPECT_EQ(game_state, GameState::Level);

    // Too short for a header, or naming a fifth player: not played.
    for (char const* name : { "stub", "crowd" }) {
        host_take_log();
        title_advance_requested = false;
        G_RequestDemo(name);
        vorla::test::run_tic();
        EXPECT_FALSE(demo_playback) << name;
        EXPECT_NE(host_take_log().find(std::string("Demo ") + name), std::string::npos) << name;
    }
}

// A demo playing back holds its lump; a game started over it gives the lump back as the
// demo's end would, so demos cut short do not stay pinned in the zone.
TEST_F(DemoFiles, AGameStartedOverADemoGivesItsLumpBack)
{
    vorla::test::register_file("cut.lmp", one_command_demo(109, 100, { 25, 0, 0, 0 }));
    ASSERT_NE(W_AddWadFile("cut.lmp"), nullptr);
    int32_t const lump = W_GetNumForName("cut");
    auto tag = [lump] { return lump_info[lump].cache ? Z_HeaderOf(lump_info[lump].cache).tag : 0; };
    for (int32_t round = 0; round < 2; ++round) {
        title_advance_requested = false;
        G_RequestDemo("cut");
        vorla::test::run_tic();
        ASSERT_TRUE(demo_playback);
        EXPECT_EQ(tag(), PU_STATIC) << round;
        G_RequestNewGame(2, 1, 1);
        vorla::test::run_tic();
        EXPECT_FALSE(demo_playback);
        EXPECT_NE(tag(), PU_STATIC) << round;
    }
}

// A demo whose commands carry the save special (as a recorded net game's may) plays without
// touching the user's savegame in that slot.
TEST_F(DemoFiles, ADemoDoesNotSaveOverTheUsersGame)
{
    vorla::test::register_file(
        "saver.lmp", one_command_demo(109, 10, { 25, 0, 0, uint8_t(BTN_SPECIAL | BTN_SAVE_GAME | 3 << BTN_SAVE_SHIFT) }));
    ASSERT_NE(W_AddWadFile("saver.lmp"), nullptr);
    std::vector<uint8_t> const users { 'k', 'e', 'e', 'p' };
    MF_WriteFile(P_SlotSaveName(3), users.data(), users.size());

    G_RequestDemo("saver");
    vorla::test::run_tic();
    ASSERT_TRUE(demo_playback);
    for (int32_t tic = 0; tic < 20 && demo_playback; ++tic)
        vorla::test::run_tic();
    EXPECT_FALSE(demo_playback);
    EXPECT_EQ(file_bytes(P_SlotSaveName(3)), users);
    EXPECT_EQ(game_action, GameAction::None);
}

}
