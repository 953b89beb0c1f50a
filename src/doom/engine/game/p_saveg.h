#pragma once

// Savegames: the running level written to a file of the engine's memory file system (which
// the host keeps in its save blob). Little-endian fields, zero padding to a multiple of 4
// before each player, map object and special record, links to other objects as opaque
// 32-bit words. The game flow's workers open the file and call the sections in order.
//
// A file is read twice. The first pass checks every record against the level the header
// names and touches nothing; only a file that passes is read again into the restarted level.
// A damaged file thus leaves the running game as it was.

#include "doom/engine/system/mf_file.h"

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int32_t SAVE_HEADER_DESCRIPTION = 24;
inline constexpr int32_t SAVE_HEADER_VERSION = 16;
inline constexpr uint8_t SAVE_END_MARKER = 0x1D;
// The buffer the original executables wrote savegames into.
inline constexpr int32_t SAVE_BUFFER_LIMIT = 0x2C000;

// The open savegame and whether a read or write has failed (reported once).
extern MemStream* save_stream;
extern bool save_error;

enum class SaveReadPass { Check, Load };
extern SaveReadPass save_read_pass;
// What the check pass found wrong with the file; empty while nothing.
extern char save_fault[160];

void saveg_write8(uint8_t value);
uint8_t saveg_read8();
void P_SaveU16(uint16_t value);
void P_SaveU32(uint32_t value);
uint16_t P_LoadU16();
uint32_t P_LoadU32();

// What the header gave: the game to restart, its players and the level time to keep.
struct SaveHeader {
    int32_t skill;
    int32_t episode;
    int32_t map;
    bool in_game[4];
    int32_t level_time;
};
extern SaveHeader save_header;

void P_WriteSaveHeader(char const* description);
// False when the file is from an engine with another version code (no fault: such files are
// passed over), or too short for a header (a fault). The load pass also takes the players.
bool P_ReadSaveHeader();
// The check pass's view of the level the header names: false (a fault) when that level is not
// among the loaded WADs.
bool P_BeginSaveCheck();
// Lets go of the map lumps the check pass held, however far it got.
void P_EndSaveCheck();
// The section readers check in the check pass and load in the load pass; false at the first
// fault.
void P_SavePlayers();
bool P_LoadPlayers();
void P_SaveWorld();
bool P_LoadWorld();
void P_SaveMapObjects();
bool P_LoadMapObjects();
void P_SaveSpecials();
bool P_UnarchiveSpecials();
void P_WriteSaveEnd();
bool P_ReadSaveEnd();

char const* P_TempSaveName();
// The file name of savegame slot `slot` (0-7).
char const* P_SlotSaveName(int32_t slot);

}
