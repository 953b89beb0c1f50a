#pragma once

// The engine's top level: the entry points the host calls (creation runs the whole start-up,
// then one engine frame per host frame), game identification, frame drawing, and the title
// sequence of pages and demos shown when no game runs.

#include "doom/engine/game/d_loop.h"

#include <cstdint>

namespace vorla::doom::engine {

// Start-up settings.
extern int32_t start_skill;   // 0-based, default 2
extern int32_t start_episode; // default 1
extern int32_t start_map;     // default 1
extern bool autostart;
// The deathmatch time limit in minutes ("-timer", "-avg"); 0 for none.
extern int32_t time_limit;
extern int32_t start_load_slot; // -1 for none
extern bool dev_parm;
extern bool test_controls;
extern bool modified_game;
extern bool bfg_edition;
// Commercial IWADs without "map01" leave all input in the ring.
extern bool store_demo;
extern char const* iwad_file;
extern char const* game_description;
extern char demo_lump_name[9];
extern bool main_loop_started;

// Title sequence.
extern int32_t title_step;
extern int32_t title_page_timer;
extern char const* title_page;
// Checked by the game's tic; the advance itself runs there (D_AdvanceTitle).
extern bool title_advance_requested;
// The game state seen by the last wipe check; -1 forces a wipe.
extern int32_t wipe_game_state;

// The loop table the tic loop runs: events, command building, the game tic, the menu tic.
extern LoopTable const engine_loop_table;

void D_IdentifyGame();
void D_DispatchEvents();
void D_StepFrame();
void D_DrawFrame();
void D_LoopStart();
void D_TitleTicker();
void D_RequestTitleStep();
void D_AdvanceTitle();
void D_BeginTitle();

}
