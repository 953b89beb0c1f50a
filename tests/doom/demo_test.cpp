#include "doom/engine/g_demo.h"
#include "doom/engine/m_random.h"
#include "doom/engine/p_maputl.h"
#include "doom/engine/p_mobj.h"
#include "doom/engine/tables.h"

#include "game_support.h"
#include "support/doom_ui_fakes.h"

#include <gtest/gtest.h>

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

}
