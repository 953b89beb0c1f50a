#pragma once

// The zone: one block of memory taken from the host at start-up, from which every engine
// allocation is carved. Each block carries a tag saying how long it lives and an optional
// owner pointer that the zone clears when it frees or purges the block, so a cache notices
// that its data is gone.

#include <cstdint>

namespace vorla::doom::engine {

enum ZoneTag : int32_t {
    PU_STATIC = 1,   // lives until freed
    PU_FREE = 4,     // the zone's own free blocks
    PU_LEVEL = 5,    // freed in one sweep when the next level is set up
    PU_LEVSPEC = 6,  // level thinkers and specials, freed with the level
    PU_PURGELEVEL = 7, // this and above: purgeable whenever room is needed (needs an owner)
    PU_CACHE = 8,    // cached lumps
};

inline constexpr int32_t ZONE_ID = 0x1D4A11;

// Blocks handed out since start-up; the benchmark reads it to see what a frame allocates.
extern uint64_t zone_allocations;

// Sits immediately before every block's data.
struct ZoneBlock {
    int32_t size; // including this header
    void** user;  // the owner's pointer variable, or null
    int32_t tag;
    int32_t id;   // ZONE_ID while allocated, 0 once freed
    ZoneBlock* next;
    ZoneBlock* prev;
};
static_assert(sizeof(ZoneBlock) == 40);

struct Zone {
    int32_t size;
    ZoneBlock head; // belongs to no memory: never merged or taken
    ZoneBlock* rover;
};
static_assert(sizeof(Zone) == 56);

// Sets up the zone from I_AllocZone on the first call; a later call takes the same memory
// back as one free block (everything allocated before is forgotten).
void Z_Init();
void* Z_Malloc(int32_t size, int32_t tag, void** user);
void Z_Free(void* data);
void Z_FreeTagRange(int32_t low_tag, int32_t high_tag);
void Z_CheckHeap();
// file and line name the caller in the error messages.
void Z_ChangeTag(void* data, int32_t tag, char const* file, int32_t line);
void Z_ChangeUser(void* data, void** user);
// The largest free block, header included: how big a block the zone can still give without
// purging anything.
int32_t Z_LargestFreeBlock();
// Starts the next search at the zone's first block. After a run of caching has carried the
// rover to the far end, blocks kept for good then pack in after the earlier ones (purging the
// caches in their way) instead of landing at the far end and cutting the free space in two.
void Z_RewindRover();

// "-mb" MiB (6 without the option) from host_malloc; fatal when the host refuses.
uint8_t* I_AllocZone(int32_t* size);

inline ZoneBlock* Z_BlockOf(void const* data)
{
    return reinterpret_cast<ZoneBlock*>(const_cast<uint8_t*>(static_cast<uint8_t const*>(data)) - sizeof(ZoneBlock));
}
// A copy of a block's header. The sanitizer build keeps the headers poisoned, so that a stray
// write into one is reported; only the zone reads them in place.
ZoneBlock Z_Header(ZoneBlock const* block);
inline ZoneBlock Z_HeaderOf(void const* data) { return Z_Header(Z_BlockOf(data)); }
// The bytes a block holds after its header: the size asked for, rounded up, and any remainder
// too small to split off.
inline int32_t Z_DataSize(void const* data) { return Z_HeaderOf(data).size - int32_t(sizeof(ZoneBlock)); }

}
