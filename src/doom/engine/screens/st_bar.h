#pragma once

// The status bar: the 320 x 32 strip at the bottom of the screen with ammunition, health,
// weapons, the player's face, armour and keys, redrawn only where it changed; the palette
// tints for damage, pick-ups and the radiation suit; and the cheat sequences (st_cheats.h).

#include "doom/engine/game/d_event.h"

#include <cstdint>

namespace vorla::doom::engine {

// The face patches: pain level p (0..4) has eight at 8 p .. 8 p + 7.
inline constexpr int32_t ST_FACE_STRAIGHT = 0; // .. 2
inline constexpr int32_t ST_FACE_TURN_RIGHT = 3;
inline constexpr int32_t ST_FACE_TURN_LEFT = 4;
inline constexpr int32_t ST_FACE_OUCH = 5;
inline constexpr int32_t ST_FACE_EVIL_GRIN = 6;
inline constexpr int32_t ST_FACE_RAMPAGE = 7;
inline constexpr int32_t ST_FACE_GOD = 40;
inline constexpr int32_t ST_FACE_DEAD = 41;
inline constexpr int32_t ST_FACE_COUNT = 42;

// The face shown and how long it stays; the palette loaded (-1 none since the level start).
extern int32_t face_index;
extern int32_t face_timer;
extern int32_t st_palette;

void ST_Init();
void ST_DrawBar(bool full_screen, bool refresh);
// When the console player's body is spawned at a level start.
void ST_StartLevel();
void ST_Tick();
// Offered every event of a level; the status bar never takes one (it watches for cheats and
// the automap's opening).
bool ST_HandleEvent(EngineEvent const& event);
// The whole bar is drawn again at the next ST_DrawBar.
void ST_ForceRedraw();

}
