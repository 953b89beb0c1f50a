#pragma once

// Loading one map: frees the previous level, reads the map lumps (found by their position
// after the marker lump), checks and links them, pads a short REJECT lump, spawns the things
// and the specials and precaches graphics. The records are in p_level.h.

#include <cstdint>

namespace vorla::doom::engine {

// Off while a demo starts, so playback begins without the precaching pause.
extern bool precache_level;

void P_LoadMap(int32_t episode, int32_t map, int32_t unused, int32_t skill);

void P_LoadVertexes(int32_t lump);
void P_LoadSectors(int32_t lump);
void P_LoadSides(int32_t lump);
void P_LoadLines(int32_t lump);
void P_LoadSubsectors(int32_t lump);
void P_LoadNodes(int32_t lump);
void P_LoadSegs(int32_t lump);
void P_LinkLinesToSectors();
void P_LoadThings(int32_t lump);

// The marker lump's name: "E1M1" style, or "map01" style in the commercial game mode.
void P_MapLumpName(int32_t episode, int32_t map, char (&name)[9]);

}
