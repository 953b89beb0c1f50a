#pragma once

// The intermission between two maps: the finished level's statistics counted up (single
// player, the cooperative table or the deathmatch frag table), then, outside the commercial
// game, the episode map with a splat on every finished level and a blinking pointer on the
// next one. The game tick drives it; when it ends it hands over to the game flow
// (G_AfterIntermission).

#include "doom/engine/game/g_state.h"

#include <cstdint>

namespace vorla::doom::engine {

struct Patch;

void WI_Draw();
// Starts the intermission over the finished level's summary.
void WI_Begin(LevelSummary* summary);
void WI_Tick();
// Releases the intermission's graphics (the first tic after it ended).
void WI_Finish();

// The intermission's own parts, shared by its files and open to its tests.

enum class IntermissionState : int32_t { Waiting = -1, Counting = 0, ShowMap = 1 };

// Stages of the counting: odd stages are pauses between the columns.
inline constexpr int32_t SOLO_LAST_STAGE = 10;
inline constexpr int32_t NET_LAST_STAGE = 10;
inline constexpr int32_t DEATHMATCH_LAST_STAGE = 4;
inline constexpr int32_t STAGE_PAUSE_TICS = 35;
// How long the episode map shows before it waits, and the wait before the next level.
inline constexpr int32_t SHOW_MAP_TICS = 140;
inline constexpr int32_t WAITING_TICS = 10;

struct Intermission {
    LevelSummary* summary;
    int32_t me; // the console player's index in the summary
    IntermissionState state;
    bool skip;
    int32_t count;       // tics since the start; the first tic is 1
    int32_t state_count; // tics left in ShowMap or Waiting
    int32_t stage;
    int32_t pause;
    bool pointer_visible;
    // Single player; -1 is not drawn yet. Time and par in seconds.
    int32_t kills, items, secrets, time, par;
    // Cooperative, per player: percentages and frags.
    int32_t net_kills[MAX_PLAYERS], net_items[MAX_PLAYERS], net_secrets[MAX_PLAYERS], net_frags[MAX_PLAYERS];
    bool show_frags;
    // Deathmatch: [killer][victim] and the totals, within -99..99 while counting.
    int32_t table_frags[MAX_PLAYERS][MAX_PLAYERS];
    int32_t table_totals[MAX_PLAYERS];
};
extern Intermission intermission;

struct IntermissionGraphics {
    Patch const* background;
    Patch const* level_names[32]; // 9 outside the commercial game
    Patch const* pointer[2];
    Patch const* splat;
    Patch const* digits[10];
    Patch const* minus;
    Patch const* percent;
    Patch const* colon;
    Patch const* finished;
    Patch const* entering;
    Patch const* kills;
    Patch const* items;
    Patch const* secret_solo;
    Patch const* secret_net;
    Patch const* frags;
    Patch const* time;
    Patch const* par;
    Patch const* sucks;
    Patch const* killers;
    Patch const* victims;
    Patch const* total;
    Patch const* faces[MAX_PLAYERS];
    Patch const* grey_faces[MAX_PLAYERS];
    Patch const* you;
    Patch const* you_dead;
};
extern IntermissionGraphics intermission_graphics;

// One animation over an episode map.
enum class AnimKind : int32_t { Always, Random, Level };

struct BackgroundAnim {
    AnimKind kind;
    int32_t period; // tics per frame
    int32_t frame_count;
    int32_t x, y;
    int32_t value1; // the level number (Level); the random range (Random)
    int32_t value2; // the random base (Random)
    Patch const* frames[3];
    int32_t next_tic;
    int32_t counter; // the frame shown, -1 none
};
inline constexpr int32_t MAX_BACKGROUND_ANIMS = 10;
// The episode's animations (none for the commercial game or episode indexes from 3).
extern BackgroundAnim background_anims[MAX_BACKGROUND_ANIMS];
extern int32_t background_anim_count;

void WI_LoadGraphics();
void WI_CheckSkip();
void WI_InitBackground();
void WI_UpdateBackground();
void WI_BeginNetStats();
void WI_BeginDeathmatch();
void WI_TickSoloStats();
void WI_TickNetStats();
void WI_TickDeathmatch();
void WI_DrawSoloStats();
void WI_DrawNetStats();
void WI_DrawDeathmatch();
void WI_DrawMapScreen();
// The background, its animations and the finished level's name and banner.
void WI_DrawStatsBackground();
void WI_DrawLevelFinished();
// After the last stage of the counting: the map screen, or in the commercial game the wait.
void WI_LeaveCounting();
void WI_GoWaiting();
void WI_GoShowMap();

// Numbers end at x (right-aligned). A free digit count (-1) uses the number's own; the
// answer is the left edge of what was drawn.
int32_t WI_DrawNumber(int32_t x, int32_t y, int32_t number, int32_t digits);
// The percent sign at x and the number ending there; nothing below 0.
void WI_DrawPercent(int32_t x, int32_t y, int32_t percent);
// Seconds as [mm]:ss ending at x, or the too-long picture; nothing below 0.
void WI_PutTime(int32_t x, int32_t y, int32_t seconds);
// Player i's frags against the other players in the game, less those against itself.
int32_t WI_FragSum(int32_t player);

}
