#include "doom/engine/game/d_loop.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/system/i_clock.h"
#include "doom/host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::doom::engine {

namespace {

int tics_run = 0;
int64_t most_ahead = 0;

void no_events() {}
void build(TicCommand* command, int64_t tic)
{
    most_ahead = std::max(most_ahead, make_tic - game_tic);
    command->forward = int8_t(tic);
    command->chat_char = 'x';
    command->buttons = BTN_SPECIAL | BTN_PAUSE;
}
void run(TicCommand* commands, int32_t* in_game)
{
    EXPECT_EQ(commands[0].forward, int8_t(game_tic));
    EXPECT_EQ(in_game[0], 1);
    ++tics_run;
}

// The host's pacing: host frame n puts the clock just inside tic n.
void host_frame(uint64_t base, int64_t frame)
{
    I_RaiseClock(base + uint64_t(std::ceil(double(frame) * 1000.0 / 35.0)));
    TryRunTics();
}

}

TEST(TicLoop, OneTicPerHostFrame)
{
    I_TicCount(); // fixes the clock base at the clock's current value
    uint64_t base = I_ClockMs() - uint64_t(I_MsSinceStart());
    D_CheckNetGame();
    D_SetLoopTable({ no_events, build, run, no_events });
    host_take_log();

    // The start-up's run builds tic 0 and runs nothing; the first frame runs it.
    TryRunTics();
    D_StartTicTiming();
    EXPECT_EQ(make_tic, 1);
    EXPECT_EQ(tics_run, 0);
    for (int64_t frame = 1; frame <= 100; ++frame) {
        host_frame(base, frame);
        ASSERT_EQ(game_tic, frame);
        ASSERT_EQ(tics_run, frame);
    }
    // The commands' chat characters and special buttons do not outlive their tic.
    EXPECT_EQ(tic_ring[99 % TIC_RING_SIZE].commands[0].chat_char, 0);
    EXPECT_EQ(tic_ring[99 % TIC_RING_SIZE].commands[0].buttons, 0);

    // A frame whose clock did not move runs nothing and leaves the next tic built.
    TryRunTics();
    EXPECT_EQ(game_tic, 100);
    EXPECT_EQ(make_tic, 101);
    host_frame(base, 101);
    EXPECT_EQ(game_tic, 101);

    // A jump of 20 tics: the ring runs at most 5 commands ahead, and those run at once.
    host_frame(base, 121);
    EXPECT_LE(most_ahead, 4);
    EXPECT_EQ(game_tic, 106);
}

TEST(TicLoop, AFrameWithoutANewTicReturnsWhateverTheClock)
{
    I_TicCount();
    uint64_t base = I_ClockMs() - uint64_t(I_MsSinceStart());
    D_CheckNetGame();
    D_SetLoopTable({ no_events, build, run, no_events });
    host_take_log();

    struct Stand {
        uint64_t ms; // since the first reading
        int64_t tic;
    };
    // The last tic a 32-bit product of ms x 35 can count (34 hours on), and the last a signed
    // 32-bit count can (710 days on): the wait for the next tic must find it there too.
    for (Stand stand : { Stand { 122'713'343, 4'294'967 }, Stand { 61'356'675'629, 2'147'483'647 } }) {
        I_RaiseClock(base + stand.ms);
        ASSERT_EQ(I_TicCount(), stand.tic);
        TryRunTics(); // runs what the jump made due
        int64_t tic = game_tic;
        int64_t built = make_tic;
        TryRunTics();
        EXPECT_EQ(game_tic, tic);
        EXPECT_EQ(make_tic, built + 1);
        EXPECT_EQ(I_TicCount(), stand.tic + 1);
        TryRunTics();
        EXPECT_EQ(game_tic, tic + 1);
    }
}

}
