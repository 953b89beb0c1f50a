#pragma once

// Savegames: the running level written to a file of the engine's memory file system (which
// the host keeps in its save blob). Little-endian fields, zero padding to a multiple of 4
// before each player, map object and special record, links to other objects as opaque
// 32-bit words. The game flow's workers open the file and call the sections in order.

#include "doom/engine/mf_file.h"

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

void saveg_write8(uint8_t value);
uint8_t saveg_read8();
void P_SaveU16(uint16_t value);
void P_SaveU32(uint32_t value);
uint16_t P_LoadU16();
uint32_t P_LoadU32();

void P_WriteSaveHeader(char const* description);
// False when the file is from an engine with another version code.
bool P_ReadSaveHeader();
void P_SavePlayers();
void P_LoadPlayers();
void P_SaveWorld();
void P_LoadWorld();
void P_SaveMapObjects();
void P_LoadMapObjects();
void P_SaveSpecials();
void P_UnarchiveSpecials();
void P_WriteSaveEnd();
bool P_ReadSaveEnd();

// What the header gave: the game to restart and the level time to keep.
struct SaveHeader {
    int32_t skill;
    int32_t episode;
    int32_t map;
    int32_t level_time;
};
extern SaveHeader save_header;

char const* P_TempSaveName();
// The file name of savegame slot `slot` (0-7).
char const* P_SlotSaveName(int32_t slot);

}
