#pragma once

// Lumps: the named blocks of the WAD files, merged into one table in load order. A name
// found twice resolves to the lump loaded later. Lump data is read on demand into the zone
// and kept there as a purgeable cache.

#include "doom/engine/game/d_mode.h"
#include "doom/engine/system/mf_file.h"

#include <cstdint>

namespace vorla::doom::engine {

struct WadHandle;

// How a WAD's bytes are reached: open, close, read (a seek to the position, then a read).
struct WadFileClass {
    WadHandle* (*open)(char const* path);
    void (*close)(WadHandle* wad);
    uint64_t (*read)(WadHandle* wad, int32_t position, void* buffer, uint64_t length);
};

struct WadHandle {
    WadFileClass const* file_class;
    uint8_t* mapped; // always null: lumps are read into the cache
    uint64_t length;
    MemStream* stream;
};

struct LumpInfo {
    char name[8]; // NUL-padded, not terminated when 8 characters long
    WadHandle* wad;
    int32_t position;
    int32_t size;
    void* cache; // the lump's zone block or null; the block's owner pointer refers here
    LumpInfo* next; // hash chain
    // Loads at a tag below PU_LEVEL not yet released: while one is held the block stays static.
    int32_t holds;
    // The tag the block takes once no hold is left: PU_CACHE, or the level's tag when the
    // level keeps the lump too (it is then freed with the level).
    int32_t rest_tag;
};

// A directory entry as stored in the file.
struct WadDirectoryEntry {
    int32_t position;
    int32_t size;
    char name[8];
};
static_assert(sizeof(WadDirectoryEntry) == 16);

extern LumpInfo* lump_info;
extern uint32_t lump_count;

extern WadFileClass const wad_file_class;

WadHandle* W_AddWadFile(char const* path);
// Checks the header and directory of an open WAD and reads the directory into a zone block
// (static tag; the caller frees it). Fatal for a bad identification or a directory that does
// not fit the file; *count is the number of entries.
WadDirectoryEntry* W_ReadDirectory(WadHandle* wad, char const* path, int32_t* count);
void W_BuildHashTable();
int32_t W_FindLump(char const* name);
int32_t W_GetNumForName(char const* name);
int32_t W_LumpLength(int32_t lump);
void W_ReadLump(int32_t lump, void* destination);
// The lump's bytes in a zone block of the given tag; a block already cached keeps its tag
// when that lives longer (a lower tag), so one holder never shortens another's. A load at a
// tag below PU_LEVEL is a hold, which the loader gives back with one release; a holder that
// keeps the lump for good never releases it.
void* W_CacheLumpNum(int32_t lump, int32_t tag);
void* W_CacheLumpByName(char const* name, int32_t tag);
// Gives back one hold. The block becomes purgeable (or the level's again) only when no hold
// is left, so a loader done with a lump never leaves another holder pointing into a block the
// zone may purge.
void W_ReleaseLumpNum(int32_t lump);
void W_ReleaseLumpByName(char const* name);
// Refuses the IWADs of the sister games.
void W_CheckIwadKind(GameMission mission);

// Lump names compare on at most 8 characters, ignoring ASCII case, stopping at a NUL.
bool W_NamesMatch(char const* a, char const* b);
uint32_t W_LumpNameHash(char const* name);

}
