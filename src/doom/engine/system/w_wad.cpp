/*
 * Keeps the global lump directory built from WAD files and lone lump files. W_AddWadFile opens
 * each path through wad_file_class, reads its directory, and appends the entries to a newly
 * allocated lump_info. Later files therefore sit at higher indices and override earlier names.
 * Each add drops the hash table. Until W_BuildHashTable runs again, W_FindLump scans backwards.
 * W_CacheLumpNum and W_ReleaseLumpNum share a zone block per lump, using a hold count and a rest
 * tag to decide how long it lives.
 */
#include "doom/engine/system/w_wad.h"

#include "doom/engine/game/d_iwad.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_bytes.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/rt_string.h"
#include "doom/engine/system/z_zone.h"
#include "doom/host.h"

#include <cstring>

namespace vorla::doom::engine {

// Each add replaces this array with a bigger host_calloc block, so pointers into it do not survive
// W_AddWadFile.
LumpInfo* lump_info = nullptr;
uint32_t lump_count = 0;

namespace {

// Bucket heads indexed by name hash modulo lump_count, chained through LumpInfo::next; null means
// lookups scan linearly.
LumpInfo** hash_table = nullptr;

// The length comes from the in-memory file behind the stream, and the read function reads through
// that stream.
WadHandle* file_open(char const* path)
{
    MemStream* stream = fopen(path, "rb");
    if (!stream)
        return nullptr;
    auto* wad = static_cast<WadHandle*>(Z_Malloc(sizeof(WadHandle), PU_STATIC, nullptr));
    wad->file_class = &wad_file_class;
    wad->mapped = nullptr;
    wad->length = stream->file->length;
    wad->stream = stream;
    return wad;
}

void file_close(WadHandle* wad)
{
    fclose(wad->stream);
    Z_Free(wad);
}

// A negative position or a failed seek reads nothing, which callers see as a short read.
uint64_t file_read(WadHandle* wad, int32_t position, void* buffer, uint64_t length)
{
    if (position < 0 || fseek(wad->stream, position, SEEK_FROM_START) != 0)
        return 0;
    return fread(buffer, 1, length, wad->stream);
}

// Only the last three letters are tested, case-insensitively: "DOOM2.WAD" and "mywad" both count
// as WAD files.
bool ends_in_wad(char const* path)
{
    size_t length = strlen(path);
    return length >= 3 && strcasecmp(path + length - 3, "wad") == 0;
}

void drop_hash_table()
{
    if (hash_table)
        Z_Free(hash_table);
    hash_table = nullptr;
}

LumpInfo* check_lump(int32_t lump, char const* message)
{
    if (lump < 0 || uint32_t(lump) >= lump_count)
        I_FatalError(message, lump);
    return &lump_info[lump];
}

}

WadFileClass const wad_file_class { file_open, file_close, file_read };

// Names are compared case-insensitively over at most 8 bytes, so an 8-character name needs no
// terminator. A match ends at a's terminator, provided b ends there too.
bool W_NamesMatch(char const* a, char const* b)
{
    for (int i = 0; i < 8; ++i) {
        if (to_upper_ascii(a[i]) != to_upper_ascii(b[i]))
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

uint32_t W_LumpNameHash(char const* name)
{
    uint32_t hash = 5381;
    for (int i = 0; i < 8 && name[i]; ++i)
        hash = ((hash << 5) ^ hash) ^ uint32_t(uint8_t(to_upper_ascii(name[i])));
    return hash;
}

WadDirectoryEntry* W_ReadDirectory(WadHandle* wad, char const* path, int32_t* count)
{
    // The header is zeroed so that a file too short to fill it fails the id check instead of
    // reading stale bytes.
    uint8_t header[12] = {};
    uint64_t got = wad->file_class->read(wad, 0, header, sizeof header);
    if (std::memcmp(header, "IWAD", 4) != 0 && std::memcmp(header, "PWAD", 4) != 0)
        I_FatalError("Wad file %s doesn't have IWAD or PWAD id\n", path);
    if (got < sizeof header)
        I_FatalError("Wad file %s is too short for its header", path);
    // The lump count sits at byte 4 and the directory offset at byte 8.
    int32_t entries = M_ReadI32(header + 4);
    int32_t offset = M_ReadI32(header + 8);
    // Checked before anything is allocated or read: the directory must lie inside the file.
    int64_t bytes = int64_t(entries) * int64_t(sizeof(WadDirectoryEntry));
    // The size must also fit in int32_t, since Z_Malloc takes an int32_t.
    if (entries < 0 || offset < 0 || uint64_t(offset) + uint64_t(bytes) > wad->length || bytes > INT32_MAX)
        I_FatalError("Wad file %s has a broken lump directory (%i lumps at offset %i)", path, entries, offset);
    auto* directory = static_cast<WadDirectoryEntry*>(Z_Malloc(int32_t(bytes), PU_STATIC, nullptr));
    wad->file_class->read(wad, offset, directory, uint64_t(bytes));
    for (int32_t i = 0; i < entries; ++i) {
        auto* raw = reinterpret_cast<uint8_t*>(&directory[i]);
        // Entries are read raw and then decoded in place. The name bytes are already where the
        // struct expects them.
        directory[i].position = M_ReadI32(raw);
        directory[i].size = M_ReadI32(raw + 4);
        if (directory[i].size < 0)
            I_FatalError("Wad file %s has a lump of negative size (lump %i, %.8s)", path, i, directory[i].name);
    }
    *count = entries;
    return directory;
}

WadHandle* W_AddWadFile(char const* path)
{
    M_FindArg("-mmap");
    WadHandle* wad = wad_file_class.open(path);
    if (!wad) {
        printf(" couldn't open %s\n", path);
        return nullptr;
    }

    // A lone file becomes one lump starting at position 0 and covering the whole file.
    WadDirectoryEntry single {};
    WadDirectoryEntry* directory = &single;
    int32_t entries = 1;
    if (!ends_in_wad(path)) {
        // A lone file (a demo) is one lump named after it.
        if (wad->length > uint64_t(INT32_MAX))
            I_FatalError("File %s is too large to be a lump", path);
        single.size = int32_t(wad->length);
        M_PathToLumpName(path, single.name);
    } else {
        directory = W_ReadDirectory(wad, path, &entries);
    }

    uint64_t total = uint64_t(lump_count) + uint64_t(entries);
    auto* grown = static_cast<LumpInfo*>(host_calloc(total, sizeof(LumpInfo)));
    // The total is computed in 64 bits, so a count beyond UINT32_MAX is caught instead of
    // wrapping.
    if (!grown || total > UINT32_MAX)
        I_FatalError("Couldn't realloc lumpinfo");
    for (uint32_t i = 0; i < lump_count; ++i) {
        grown[i] = lump_info[i];
        if (grown[i].next)
            grown[i].next = grown + (lump_info[i].next - lump_info);
        if (grown[i].cache)
            Z_ChangeUser(grown[i].cache, &grown[i].cache);
    }
    host_free(lump_info);
    lump_info = grown;

    for (int32_t i = 0; i < entries; ++i) {
        LumpInfo& lump = lump_info[lump_count + uint32_t(i)];
        lump.wad = wad;
        lump.position = directory[i].position;
        lump.size = directory[i].size;
        lump.cache = nullptr;
        lump.holds = 0;
        // A new lump starts uncached, with no holds and PU_CACHE as its rest tag.
        lump.rest_tag = PU_CACHE;
        std::memcpy(lump.name, directory[i].name, 8);
    }
    lump_count = uint32_t(total);

    if (directory != &single)
        Z_Free(directory);
    // The old buckets were computed modulo the old count and lack the new lumps. Lookups scan
    // linearly until the table is rebuilt.
    drop_hash_table();
    return wad;
}

void W_BuildHashTable()
{
    drop_hash_table();
    if (lump_count == 0)
        return;
    uint64_t bytes = uint64_t(lump_count) * sizeof(LumpInfo*);
    if (bytes > uint64_t(INT32_MAX))
        I_FatalError("W_BuildHashTable: %u lumps are too many", lump_count);
    hash_table = static_cast<LumpInfo**>(Z_Malloc(int32_t(bytes), PU_STATIC, nullptr));
    for (uint32_t i = 0; i < lump_count; ++i)
        hash_table[i] = nullptr;
    for (uint32_t i = 0; i < lump_count; ++i) {
        // Head insertion in ascending index order puts later lumps first in each chain. A name
        // repeated by a later file is therefore found before the earlier one, just as in the
        // backward scan.
        uint32_t bucket = W_LumpNameHash(lump_info[i].name) % lump_count;
        lump_info[i].next = hash_table[bucket];
        hash_table[bucket] = &lump_info[i];
    }
}

int32_t W_FindLump(char const* name)
{
    if (hash_table) {
        for (LumpInfo* lump = hash_table[W_LumpNameHash(name) % lump_count]; lump; lump = lump->next) {
            if (W_NamesMatch(lump->name, name))
                return int32_t(lump - lump_info);
        }
        return -1;
    }
    // The scan runs from the newest lump down, so the last file added wins.
    for (int64_t i = int64_t(lump_count) - 1; i >= 0; --i) {
        if (W_NamesMatch(lump_info[i].name, name))
            return int32_t(i);
    }
    return -1;
}

int32_t W_GetNumForName(char const* name)
{
    int32_t lump = W_FindLump(name);
    if (lump < 0)
        I_FatalError("W_GetNumForName: %s not found!", name);
    return lump;
}

int32_t W_LumpLength(int32_t lump) { return check_lump(lump, "W_LumpLength: %i >= numlumps")->size; }

void W_ReadLump(int32_t lump, void* destination)
{
    LumpInfo* info = check_lump(lump, "W_ReadLump: %i >= numlumps");
    // A read that comes back short is fatal; W_ReadLump never returns with a partly filled
    // destination.
    uint64_t read = info->wad->file_class->read(info->wad, info->position, destination, uint64_t(info->size));
    if (read < uint64_t(info->size))
        I_FatalError("W_ReadLump: only read %i of %i on lump %i", int32_t(read), info->size, lump);
}

void* W_CacheLumpNum(int32_t lump, int32_t tag)
{
    LumpInfo* info = check_lump(lump, "W_CacheLumpNum: %i >= numlumps");
    if (info->cache) {
        // Another holder may keep the block for longer (the status bar's pictures, the
        // colormaps): a load only ever lengthens its life.
        if (tag < Z_HeaderOf(info->cache).tag)
            Z_ChangeTag(info->cache, tag, "w_wad", 410);
    } else {
        // Purged or freed: whatever held the old block holds nothing now.
        info->holds = 0;
        info->rest_tag = PU_CACHE;
        // The block's user is info->cache, so the zone fills it in here. A purge can leave it
        // null, which brings a later call back to this branch.
        Z_Malloc(info->size, tag, &info->cache);
        W_ReadLump(lump, info->cache);
        // The drawers may read up to the end of the block, which rounding and an unsplit
        // remainder make longer than the lump: zeroed, those bytes read the same wherever the
        // block landed.
        auto* bytes = static_cast<uint8_t*>(info->cache);
        int32_t block_bytes = Z_DataSize(bytes);
        std::memset(bytes + info->size, 0, size_t(block_bytes - info->size));
    }
    // A load for the level is no hold: the level frees its blocks in one sweep, never by a
    // release, so the block only returns to the level's tag once the holds are given back.
    if (tag < PU_LEVEL)
        ++info->holds;
    else if (tag < info->rest_tag)
        info->rest_tag = tag;
    return info->cache;
}

void* W_CacheLumpByName(char const* name, int32_t tag) { return W_CacheLumpNum(W_GetNumForName(name), tag); }

void W_ReleaseLumpNum(int32_t lump)
{
    LumpInfo* info = check_lump(lump, "W_ReleaseLumpNum: %i >= numlumps");
    if (!info->cache)
        return;
    // Holds never go below zero. With none left, even a release that matched no hold resets the
    // tag to the rest tag.
    if (info->holds > 0)
        --info->holds;
    if (info->holds == 0)
        Z_ChangeTag(info->cache, info->rest_tag, "w_wad", 461);
}

void W_ReleaseLumpByName(char const* name) { W_ReleaseLumpNum(W_GetNumForName(name)); }

void W_CheckIwadKind(GameMission mission)
{
    struct Row {
        GameMission mission;
        char const* lump;
    };
    // Each row names a lump that marks one game's IWAD. Finding the lump of any other mission is
    // fatal.
    constexpr Row rows[] = {
        { GameMission::Doom, "POSSA1" },
        { GameMission::Heretic, "IMPXA1" },
        { GameMission::Hexen, "ETTNA1" },
        { GameMission::Strife, "AGRDA1" },
    };
    for (auto const& row : rows) {
        if (row.mission != mission && W_FindLump(row.lump) >= 0) {
            I_FatalError("\nYou are trying to use a %s IWAD file with the %s%s binary.\nThis isn't going to work.\n"
                         "You probably want to use the %s%s binary.",
                D_DescribeGame(row.mission, GameMode::Unknown), "morvane", D_MissionShortName(mission), "morvane",
                D_MissionShortName(row.mission));
        }
    }
}

}
