#pragma once

// The game flow: the player's input turned into one tic command per tic, the run of one game
// tic, new games, levels and their completion, respawns, and the requests that change the
// game. A request only records a pending game action; it runs at the start of the next tic.
// The game's process-wide values are in g_state.h; demos in g_demo.h, savegames in p_saveg.h.

#include "doom/engine/game/d_event.h"
#include "doom/engine/game/d_ticcmd.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_level.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;

inline constexpr int32_t CONSISTENCY_TICS = 128;
inline constexpr int32_t BODY_QUEUE_SIZE = 32;
inline constexpr int32_t SAVE_DESCRIPTION_SIZE = 32;
inline constexpr int32_t LOAD_NAME_SIZE = 256;
inline constexpr int32_t MOUSE_BUTTONS = 8;
inline constexpr int32_t JOY_BUTTONS = 20;

// Input held between events and commands.
extern bool game_keys[256];
// The button arrays start one slot in, so an unbound binding (-1) reads a slot never set.
extern bool* const mouse_buttons;
extern bool* const joy_buttons;
extern int32_t joy_x, joy_y, joy_strafe;
extern int32_t mouse_x, mouse_y;
extern int32_t next_weapon; // -1, 0, +1
extern bool send_pause;
extern bool send_save;

extern uint8_t consistency[MAX_PLAYERS][CONSISTENCY_TICS];
extern MapObject* body_queue[BODY_QUEUE_SIZE];

// Pending requests.
extern int32_t new_game_skill, new_game_episode, new_game_map;
extern int32_t save_slot;
extern char save_description[SAVE_DESCRIPTION_SIZE];
extern char load_file_name[LOAD_NAME_SIZE];

// The last game state a tic ran in (the intermission is finished on leaving it).
extern GameState previous_tic_state;

// Fills `command` for the console player for the tic numbered `tic` of the tic loop.
void G_MakeTicCommand(TicCommand* command, int64_t tic);
// True when the game took the event.
bool G_HandleEvent(EngineEvent const& event);
// The weapon number the next-weapon step lands on from the console player's weapon.
int32_t G_NextWeaponNumber(int32_t direction);
// Forgets every held key, button, axis and motion (a level starts).
void G_ClearInput();

// One tic: `commands` and `in_game` point at the four players' entries of the tic's slot.
void G_RunTic(TicCommand* commands, int32_t* in_game);
// No demo or net game, player 1 alone, no deathmatch and none of the three options (what a new
// game and the end of a demo go back to); a demo still playing gives its lump back.
void G_SinglePlayerDefaults();
void G_Tick();
void G_StartLevel();
// Starts a new game at once.
void G_BeginGame(int32_t skill, int32_t episode, int32_t map);
// The skill, episode and map a new game of these numbers really starts.
void G_ClampNewGame(int32_t* skill, int32_t* episode, int32_t* map);
void G_FinishLevel();

void G_RequestNewGame(int32_t skill, int32_t episode, int32_t map);
void G_RequestLoad(char const* file_name);
void G_RequestSave(int32_t slot, char const* description);
void G_RequestScreenShot();
// Requests the end of the level (the action runs at the start of the next tic).
void G_LeaveLevel();
void G_LeaveLevelSecret();
void G_AfterIntermission();

// Resets a player for a new life: keeps frags and the level's counts, clears the rest.
void G_ResetPlayer(int32_t player);
void G_RespawnPlayer(int32_t player);
// The body queue emptied for a new level, and a destroyed body taken out of it.
void G_ClearBodyQueue();
void G_ForgetBody(MapObject const* thing);
bool G_CheckSpot(int32_t player, MapThing const* start);
// Places player `player` at a random deathmatch start.
void G_SpawnDeathmatchPlayer(int32_t player);

// Savegame workers of the game actions.
void G_LoadSavedGame();
void G_WriteSavedGame();

}
