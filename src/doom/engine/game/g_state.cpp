/*
 * Gives the state declared in g_state.h its storage and starting values: the engine begins on the
 * demo screen with no action pending, no player in the game and player 0 at the console, and holds
 * the speed tables that G_MakeTicCommand indexes by run and turn state.
 */
#include "doom/engine/game/g_state.h"

namespace vorla::doom::engine {

GameState game_state = GameState::DemoScreen;
GameAction game_action = GameAction::None;
int32_t game_skill = 0;
int32_t game_episode = 0;
int32_t game_map = 0;
int32_t console_player = 0;
int32_t display_player = 0;
bool player_in_game[MAX_PLAYERS] = {};
Player players[MAX_PLAYERS] = {};
bool paused = false;
bool user_game = false;
bool view_active = false;
bool demo_playback = false;
bool demo_recording = false;
bool single_demo = false;
bool timing_demo = false;
bool net_game = false;
bool net_demo = false;
int32_t deathmatch_mode = 0;
bool respawn_option = false;
bool fast_option = false;
bool no_monsters = false;
bool respawn_monsters = false;
bool secret_exit = false;
bool low_res_turn = false;
int64_t level_start_tic = 0;
int64_t game_tic = 0;
int32_t total_kills = 0;
int32_t total_items = 0;
int32_t total_secrets = 0;
LevelSummary level_summary = {};
// Entry 1, 50 here, is also the cap G_MakeTicCommand puts on both the forward and the side total
// of a command.
int32_t forward_move[2] = { 25, 50 };
int32_t side_move[2] = { 24, 40 };
int32_t turn_speed[3] = { 640, 1280, 320 };
int32_t test_controls_mouse_speed = 0;
int32_t body_queue_slot = 0;

}
