#pragma once

// The game's process-wide values and the records that pass between the game flow, the tic
// loop, the level setup and the intermission. One engine runs per process, so these are
// plain globals, defined once in g_state.cpp.

#include "doom/engine/play/d_player.h"

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int MAX_PLAYERS = 4;

enum class GameState : int32_t { Level, Intermission, Finale, DemoScreen };

enum class GameAction : int32_t {
    None,
    LoadLevel,
    NewGame,
    LoadGame,
    SaveGame,
    PlayDemo,
    Completed,
    Victory,
    WorldDone,
    ScreenShot,
};

struct PlayerSummary {
    int32_t in_game;
    int32_t kills;
    int32_t items;
    int32_t secrets;
    int32_t time; // tics
    int32_t frags[MAX_PLAYERS];
    int32_t score;
};

// Handed from level completion to the intermission.
struct LevelSummary {
    int32_t episode; // 0-based
    int32_t did_secret;
    int32_t last_map; // 0-based
    int32_t next_map; // 0-based
    int32_t max_kills;
    int32_t max_items;
    int32_t max_secrets;
    int32_t max_frags;
    int32_t par_time; // tics
    int32_t console_player;
    PlayerSummary players[MAX_PLAYERS];
};
static_assert(sizeof(LevelSummary) == 200);

extern GameState game_state;
extern GameAction game_action;
extern int32_t game_skill;   // 0-4, 4 = nightmare
extern int32_t game_episode; // from 1
extern int32_t game_map;     // from 1
extern int32_t console_player;
extern int32_t display_player;
extern bool player_in_game[MAX_PLAYERS];
extern Player players[MAX_PLAYERS];
extern bool paused;
extern bool user_game;
extern bool view_active;
extern bool demo_playback;
extern bool demo_recording;
extern bool single_demo;
extern bool timing_demo;
extern bool net_game;
extern bool net_demo;
extern int32_t deathmatch_mode; // 0 off, 1, 2 ("-altdeath")
extern bool respawn_option;
extern bool fast_option;
extern bool no_monsters;
extern bool respawn_monsters;
extern bool secret_exit;
// Turns are sent in whole 256ths (recording a demo of the short form).
extern bool low_res_turn;
extern int64_t level_start_tic;
// Tics run since the engine started.
extern int64_t game_tic;
// The level's totals, cleared by level setup and counted up by spawning and specials.
extern int32_t total_kills;
extern int32_t total_items;
extern int32_t total_secrets;
extern LevelSummary level_summary;
// Movement speeds by run state (0 walk, 1 run); "-turbo" scales the first two.
extern int32_t forward_move[2];
extern int32_t side_move[2];
// Turn speeds: 0 normal, 1 fast, 2 slow (the first tics of a key turn).
extern int32_t turn_speed[3];
// The mouse speed the control test ("-testcontrols") shows.
extern int32_t test_controls_mouse_speed;
// Counts the bodies of respawned players ever queued (the queue has 32 slots).
extern int32_t body_queue_slot;

}
