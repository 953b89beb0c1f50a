#pragma once

// Demos: recorded tic commands that replay a game. A 13-byte header (version, skill,
// episode, map, deathmatch, respawn, fast, no monsters, console player, four in-game flags),
// then per tic and player in game forward, side, turn (one byte, or two in the long-turn
// form) and buttons; the byte 0x80 where a command would start ends it.

#include "doom/engine/game/d_ticcmd.h"

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr uint8_t DEMO_LONG_TURN_VERSION = 111;
inline constexpr uint8_t DEMO_END_MARKER = 0x80;
inline constexpr int32_t DEMO_HEADER_SIZE = 13;

// "-nodraw" of a timed demo: frames are not drawn.
extern bool demo_no_draw;
// Turns are stored in two bytes (the "-longtics" form).
extern bool demo_long_turns;

void G_PrepareDemoRecording(char const* name);
void G_WriteDemoHeader();
void G_RecordDemoCommand(TicCommand* command);
// Reads the next command of the demo playing back (or ends the demo at its end).
void G_ReadDemoCommand(TicCommand* command);
bool G_EndDemo();
// Gives back the lump of the demo playing back, when it still holds one: the playback ended or
// a new or loaded game took its place.
void G_ReleaseDemo();
uint8_t G_DemoVersionCode();
void G_StartDemoPlayback();
void G_RequestDemo(char const* lump_name);
void G_RequestTimedDemo(char const* lump_name);

}
