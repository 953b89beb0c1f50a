/*
 * Runs the game at a fixed tic rate for a single local player. D_BuildTic records one command per
 * due tic into the ring slot picked by make_tic, and TryRunTics replays stored slots through the
 * LoopTable's run_tic, advancing game_tic. Both counters are divided by tic_dup. TryRunTics stops
 * with a fatal error if make_tic falls behind game_tic. D_SetLoopTable must be called before any
 * tic is built.
 */
#include "doom/engine/game/d_loop.h"

#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/mf_file.h"

#include <cstring>

namespace vorla::doom::engine {

TicSlot tic_ring[TIC_RING_SIZE] = {};
int64_t make_tic = 0;
int32_t tic_dup = 1;
bool single_tics = false;
Angle view_angle_offset = 0;

namespace {

LoopTable loop = {};
int64_t last_time = 0;
int64_t skip_tics = 0;
int64_t old_enter_tic = 0;
bool new_sync = false;

int64_t tic_time() { return I_TicCount() / tic_dup; }

int64_t game_tics() { return game_tic / tic_dup; }

}

void D_SetLoopTable(LoopTable const& table) { loop = table; }

int32_t D_BuildTic()
{
    loop.process_events();
    loop.run_menu();
    // Caps the lead of built tics over run tics: with new_sync, game tics 10 and make_tic 15 give
    // a lead of 5 > 4, so nothing is built. Events and the menu are still processed first.
    if (make_tic - game_tics() > (new_sync ? 4 : 2))
        return 0;
    TicCommand command {};
    loop.build_command(&command, make_tic);
    TicSlot& slot = tic_ring[make_tic % TIC_RING_SIZE];
    slot.commands[0] = command;
    slot.in_game[0] = 1;
    ++make_tic;
    return 1;
}

void D_BuildDueTics()
{
    if (single_tics)
        return;
    int64_t now = tic_time();
    int64_t new_tics = now - last_time;
    last_time = now;
    // Skipped tics absorb elapsed time first: with skip_tics 3 and 5 new tics, two commands are
    // built.
    if (skip_tics > new_tics) {
        skip_tics -= new_tics;
        return;
    }
    new_tics -= skip_tics;
    skip_tics = 0;
    for (int64_t i = 0; i < new_tics; ++i) {
        if (!D_BuildTic())
            break;
    }
}

void D_StartTicTiming() { last_time = tic_time(); }

void TryRunTics()
{
    int64_t enter_tic = tic_time();
    int64_t real_tics = enter_tic - old_enter_tic;
    old_enter_tic = enter_tic;

    if (single_tics)
        D_BuildTic();
    else
        D_BuildDueTics();

    int64_t available = make_tic - game_tics();
    // Runs one more tic than elapsed when enough are buffered to catch up, otherwise as many as
    // elapsed or as available: real 0 with 3 available gives 1, and real 5 with 3 available gives
    // 3.
    int64_t counts = real_tics < available - 1 ? real_tics + 1 : (real_tics < available ? real_tics : available);
    if (counts < 1)
        counts = 1;

    // Wait for the commands: the wait moves the virtual clock, never blocks.
    while (make_tic < game_tics() + counts) {
        if (!single_tics)
            D_BuildDueTics();
        if (make_tic < game_tics())
            I_FatalError("TryRunTics: lowtic < gametic");
        // Gives up on this call once a tic has passed since entry, so a frame waits at most about
        // one tic.
        if (tic_time() > enter_tic)
            return;
        I_SleepMs(1);
    }

    for (int64_t i = 0; i < counts; ++i) {
        if (game_tics() > make_tic)
            I_FatalError("gametic>lowtic");
        TicSlot& slot = tic_ring[game_tics() % TIC_RING_SIZE];
        loop.run_tic(slot.commands, slot.in_game);
        ++game_tic;
        // Clears chat and special-button commands once they have run, so they are not acted on
        // twice.
        for (TicCommand& command : slot.commands) {
            command.chat_char = 0;
            if (command.buttons & BTN_SPECIAL)
                command.buttons = 0;
        }
        D_BuildDueTics();
    }
}

void D_NetSetup()
{
    if (M_HasArg("-left"))
        view_angle_offset = ANGLE_90;
    if (M_HasArg("-right"))
        view_angle_offset = ANGLE_270;
    net_game = M_HasArg("-solo-net") != 0;
}

void D_CheckNetGame()
{
    if (net_game)
        autostart = true;
    D_SetLoopTable(engine_loop_table);
    // Recording without "-longtics" turns on low-resolution turning.
    bool reduced_turning = M_HasArg("-record") && !M_HasArg("-longtics");

    // One local player: the settings record holds the start-up's own values, so copying them
    // back changes only what the settings fix.
    tic_dup = 1;
    new_sync = true;
    low_res_turn = reduced_turning;
    console_player = 0;
    player_in_game[0] = true;
    for (int32_t i = 1; i < MAX_PLAYERS; ++i)
        player_in_game[i] = false;

    if (reduced_turning) {
        printf("NOTE: Turning resolution is reduced; this is probably because there is a client recording a "
               "Davevir demo.\n");
    }
    printf("startskill %i  deathmatch: %i  startmap: %i  startepisode: %i\n", start_skill, deathmatch_mode, start_map,
        start_episode);
    printf("player %i of %i (%i nodes)\n", console_player + 1, 1, 1);
    if (time_limit > 0 && deathmatch_mode) {
        if (time_limit == 20 && M_HasArg("-avg"))
            printf("Levels will end after 20 minutes (-avg).\n");
        else
            printf("Levels will end after %d minute%s.\n", time_limit, time_limit > 1 ? "s" : "");
    }
}

}
