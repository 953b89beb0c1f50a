#pragma once

// Map objects: every moving or animated thing of a level, driven by the thing and state
// tables. The records are shared by the play simulation and the renderer; the operations
// belong to the play simulation (only those the level setup calls are declared so far).

#include "doom/engine/d_think.h"
#include "doom/engine/m_fixed.h"
#include "doom/engine/p_level.h"

#include <cstdint>

namespace vorla::doom::engine {

struct Player;
struct WeaponSprite;

enum ThingFlag : uint32_t {
    TF_SPECIAL = 0x1,
    TF_SOLID = 0x2,
    TF_SHOOTABLE = 0x4,
    TF_NO_SECTOR_LINK = 0x8,
    TF_NO_BLOCK_LINK = 0x10,
    TF_AMBUSH = 0x20,
    TF_JUST_HIT = 0x40,
    TF_JUST_ATTACKED = 0x80,
    TF_ON_CEILING = 0x100,
    TF_NO_GRAVITY = 0x200,
    TF_DROP_OFF = 0x400,
    TF_PICKS_UP = 0x800,
    TF_NO_CLIP = 0x1000,
    TF_SLIDES = 0x2000,
    TF_FLOATS = 0x4000,
    TF_TELEPORTING = 0x8000,
    TF_MISSILE = 0x10000,
    TF_DROPPED = 0x20000,
    TF_SHADOW = 0x40000,
    TF_NO_BLOOD = 0x80000,
    TF_CORPSE = 0x100000,
    TF_IN_FLOAT = 0x200000,
    TF_COUNT_KILL = 0x400000,
    TF_COUNT_ITEM = 0x800000,
    TF_SKULL_FLY = 0x1000000,
    TF_NOT_DEATHMATCH = 0x2000000,
    TF_TRANSLATION = 0xC000000,
};
// The translation bits: 0 none, 1..3 for players 2..4.
inline constexpr int TF_TRANSLATION_SHIFT = 26;

// Frame bit 15: drawn full bright.
inline constexpr int32_t FRAME_FULL_BRIGHT = 0x8000;
inline constexpr int32_t FRAME_MASK = 0x7FFF;

// A state's action: thing actions take the map object, weapon actions the player and the
// weapon sprite; at most one is set.
struct StateAction {
    void (*thing)(MapObject* thing);
    void (*weapon)(Player* player, WeaponSprite* sprite);
};

struct ThingState {
    int32_t sprite;
    int32_t frame;
    int32_t tics; // -1 for ever, 0 passes at once
    StateAction action;
    int32_t next_state;
    int32_t spare1;
    int32_t spare2;
};

struct ThingInfo {
    int32_t editor_number;
    int32_t spawn_state;
    int32_t spawn_health;
    int32_t see_state;
    int32_t see_sound;
    int32_t reaction_tics;
    int32_t attack_sound;
    int32_t pain_state;
    int32_t pain_chance;
    int32_t pain_sound;
    int32_t melee_state;
    int32_t missile_state;
    int32_t death_state;
    int32_t gib_state;
    int32_t death_sound;
    int32_t speed;
    Fixed radius;
    Fixed height;
    int32_t mass;
    int32_t damage;
    int32_t active_sound;
    int32_t flags;
    int32_t raise_state;
};

// Starts with the sound origin's thinker and position, so a map object is a SoundOrigin.
struct MapObject : SoundOrigin {
    MapObject* sector_next;
    MapObject* sector_prev;
    Angle angle;
    int32_t sprite;
    int32_t frame;
    MapObject* block_next;
    MapObject* block_prev;
    Subsector* subsector;
    Fixed floor_z;
    Fixed ceiling_z;
    Fixed radius;
    Fixed height;
    Fixed vel_x;
    Fixed vel_y;
    Fixed vel_z;
    int32_t check_stamp;
    int32_t type;
    ThingInfo* info;
    int32_t tics_left;
    ThingState* state;
    uint32_t flags;
    int32_t health;
    int32_t movedir;
    int32_t move_count;
    MapObject* target;
    int32_t reaction_tics;
    int32_t chase_lock;
    Player* player;
    int32_t look_start;
    MapThing spawn_point;
    MapObject* homing_target;
};

// Tics run in this level.
extern int32_t level_time;

// The deathmatch item-respawn queue (128 slots): level setup empties it.
inline constexpr int ITEM_RESPAWN_SLOTS = 128;
extern int32_t item_respawn_head;
extern int32_t item_respawn_tail;

void P_ThinkerListClear();
// One entry of the level's thing list; also records player and deathmatch starts.
void P_SpawnMapThing(MapThing const* thing);

}
