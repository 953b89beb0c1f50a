#include "doom/engine/system/z_zone.h"

#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/rt_string.h"
#include "doom/host.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORLA_ZONE_POISON 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORLA_ZONE_POISON 1
#endif

#ifdef VORLA_ZONE_POISON
#include <sanitizer/asan_interface.h>
// The zone is one host allocation, so the sanitizer alone would take every byte of it as live:
// the free space, the headers and every freed or purged block are kept poisoned, and only the
// zone's own functions (built without the checks) look at them.
#define ZONE_INSIDE __attribute__((no_sanitize("address")))
#else
#define ZONE_INSIDE
#endif

namespace vorla::doom::engine {

uint64_t zone_allocations = 0;

namespace {

// Splitting stops at fragments this small so the list does not fill with slivers.
constexpr int32_t min_fragment = 64;

uint8_t* zone_memory = nullptr;
int32_t zone_size = 0;
Zone* zone = nullptr;

ZONE_INSIDE bool is_free(ZoneBlock const* block) { return block->tag == PU_FREE; }

ZONE_INSIDE void* data_of(ZoneBlock* block) { return reinterpret_cast<uint8_t*>(block) + sizeof(ZoneBlock); }

#ifdef VORLA_ZONE_POISON
void poison(void const* at, int32_t bytes) { __asan_poison_memory_region(at, size_t(bytes)); }
void unpoison(void const* at, int32_t bytes) { __asan_unpoison_memory_region(at, size_t(bytes)); }
#else
void poison(void const*, int32_t) { }
void unpoison(void const*, int32_t) { }
#endif

// Outside the zone's unchecked functions: an owner variable that lives in a freed block is
// reported when the zone writes through it.
[[gnu::noinline]] void set_owner(void** user, void* data) { *user = data; }

}

uint8_t* I_AllocZone(int32_t* size)
{
    int64_t megabytes = 6;
    if (int32_t option = M_FindArgWithValues("-mb", 1))
        megabytes = atoi(arg_values[option + 1]);
    int64_t bytes = megabytes * 1048576;
    void* memory = nullptr;
    // The zone's sizes are signed 32-bit.
    if (bytes > 0 && bytes <= INT32_MAX)
        memory = host_malloc(uint64_t(bytes));
    if (!memory)
        I_FatalError("Unable to allocate %i MiB of RAM for zone", int32_t(megabytes));
    printf("zone memory: %p, %x allocated for zone\n", memory, unsigned(bytes));
    *size = int32_t(bytes);
    return static_cast<uint8_t*>(memory);
}

ZONE_INSIDE void Z_Init()
{
    if (!zone_memory)
        zone_memory = I_AllocZone(&zone_size);
    zone = reinterpret_cast<Zone*>(zone_memory);
    zone->size = zone_size;

    auto* block = reinterpret_cast<ZoneBlock*>(zone_memory + sizeof(Zone));
    zone->head.next = zone->head.prev = block;
    zone->head.user = reinterpret_cast<void**>(zone);
    zone->head.tag = PU_STATIC;
    zone->head.id = 0;
    zone->head.size = 0;
    zone->rover = block;

    block->prev = block->next = &zone->head;
    block->tag = PU_FREE;
    block->user = nullptr;
    block->id = 0;
    block->size = zone_size - int32_t(sizeof(Zone));
    poison(zone_memory, zone_size);
}

ZONE_INSIDE void Z_Free(void* data)
{
    ZoneBlock* block = Z_BlockOf(data);
    if (block->id != ZONE_ID)
        I_FatalError("Z_Free: freed a pointer without ZONEID");
    if (!is_free(block) && block->user)
        set_owner(block->user, nullptr);
    block->tag = PU_FREE;
    block->user = nullptr;
    block->id = 0;
    poison(data_of(block), block->size - int32_t(sizeof(ZoneBlock)));

    ZoneBlock* other = block->prev;
    if (is_free(other)) {
        other->size += block->size;
        other->next = block->next;
        other->next->prev = other;
        if (block == zone->rover)
            zone->rover = other;
        block = other;
    }
    other = block->next;
    if (is_free(other)) {
        block->size += other->size;
        block->next = other->next;
        block->next->prev = block;
        if (other == zone->rover)
            zone->rover = block;
    }
}

ZONE_INSIDE void* Z_Malloc(int32_t size, int32_t tag, void** user)
{
    // Negative or huge sizes come only from broken data; they can never be satisfied.
    if (size < 0 || size > INT32_MAX - 64)
        I_FatalError("Z_Malloc: failed on allocation of %i bytes", size);
    int32_t needed = ((size + 7) & ~7) + int32_t(sizeof(ZoneBlock));

    ZoneBlock* base = zone->rover;
    if (is_free(base->prev))
        base = base->prev;
    ZoneBlock* rover = base;
    ZoneBlock* start = base->prev;
    // The block before the search's start is reached last, and its run of free and purgeable
    // blocks may go on past where the search began: from there the walk goes on until a block
    // that cannot move ends that run, and only then has every block been seen (and purged).
    bool round = false;

    while (!is_free(base) || base->size < needed) {
        if (rover == start)
            round = true;
        if (is_free(rover)) {
            rover = rover->next;
        } else if (rover->tag < PU_PURGELEVEL) {
            if (round)
                I_FatalError("Z_Malloc: failed on allocation of %i bytes", needed);
            base = rover = rover->next;
        } else {
            // Purge it; freeing may merge it into the block before, so step back first.
            base = base->prev;
            Z_Free(data_of(rover));
            base = base->next;
            rover = base->next;
        }
    }

    int32_t extra = base->size - needed;
    if (extra > min_fragment) {
        auto* rest = reinterpret_cast<ZoneBlock*>(reinterpret_cast<uint8_t*>(base) + needed);
        rest->size = extra;
        rest->tag = PU_FREE;
        rest->user = nullptr;
        rest->id = 0;
        rest->prev = base;
        rest->next = base->next;
        rest->next->prev = rest;
        base->next = rest;
        base->size = needed;
    }

    if (!user && tag >= PU_PURGELEVEL)
        I_FatalError("Z_Malloc: an owner is required for purgable blocks");

    base->user = user;
    base->tag = tag;
    void* data = data_of(base);
    // The whole block: the drawers may read the rounding and an unsplit remainder.
    unpoison(data, base->size - int32_t(sizeof(ZoneBlock)));
    if (user)
        set_owner(user, data);
    zone->rover = base->next;
    base->id = ZONE_ID;
    ++zone_allocations;
    return data;
}

ZONE_INSIDE void Z_FreeTagRange(int32_t low_tag, int32_t high_tag)
{
    ZoneBlock* next = nullptr;
    for (ZoneBlock* block = zone->head.next; block != &zone->head; block = next) {
        next = block->next;
        if (!is_free(block) && block->tag >= low_tag && block->tag <= high_tag)
            Z_Free(data_of(block));
    }
}

ZONE_INSIDE void Z_CheckHeap()
{
    for (ZoneBlock* block = zone->head.next;; block = block->next) {
        if (block->next == &zone->head)
            break;
        if (reinterpret_cast<uint8_t*>(block) + block->size != reinterpret_cast<uint8_t*>(block->next))
            I_FatalError("Z_CheckHeap: block size does not touch the next block\n");
        if (block->next->prev != block)
            I_FatalError("Z_CheckHeap: next block doesn't have proper back link\n");
        if (is_free(block) && is_free(block->next))
            I_FatalError("Z_CheckHeap: two consecutive free blocks\n");
    }
}

ZONE_INSIDE void Z_RewindRover() { zone->rover = zone->head.next; }

ZONE_INSIDE int32_t Z_LargestFreeBlock()
{
    int32_t largest = 0;
    for (ZoneBlock* block = zone->head.next; block != &zone->head; block = block->next) {
        // Not std::max: it would take the poisoned header by reference, outside the zone.
        if (is_free(block) && block->size > largest)
            largest = block->size;
    }
    return largest;
}

ZONE_INSIDE int32_t Z_LargestRoom()
{
    int32_t largest = 0;
    int32_t run = 0;
    for (ZoneBlock* block = zone->head.next; block != &zone->head; block = block->next) {
        run = is_free(block) || block->tag >= PU_PURGELEVEL ? run + block->size : 0;
        largest = std::max(largest, run);
    }
    return largest;
}

ZONE_INSIDE void Z_ChangeTag(void* data, int32_t tag, char const* file, int32_t line)
{
    ZoneBlock* block = Z_BlockOf(data);
    if (block->id != ZONE_ID)
        I_FatalError("%s:%i: Z_ChangeTag: block without a ZONEID!", file, line);
    if (tag >= PU_PURGELEVEL && !block->user)
        I_FatalError("%s:%i: Z_ChangeTag: an owner is required for purgable blocks", file, line);
    block->tag = tag;
}

ZONE_INSIDE void Z_ChangeUser(void* data, void** user)
{
    ZoneBlock* block = Z_BlockOf(data);
    if (block->id != ZONE_ID)
        I_FatalError("Z_ChangeUser: Tried to change user for invalid block!");
    block->user = user;
    set_owner(user, data);
}

ZONE_INSIDE ZoneBlock Z_Header(ZoneBlock const* block)
{
    // Field by field: a struct copy may become a memcpy call, which the sanitizer checks.
    ZoneBlock copy;
    copy.size = block->size;
    copy.user = block->user;
    copy.tag = block->tag;
    copy.id = block->id;
    copy.next = block->next;
    copy.prev = block->prev;
    return copy;
}

}
