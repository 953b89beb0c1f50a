#pragma once

// Map objects: every moving or animated thing of a level, driven by the thing and state
// tables. The records are shared by the play simulation and the renderer; the operations
// belong to the play simulation (only those the level setup calls are declared so far).

#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_fixed.h"
#include "doom/engine/play/d_think.h"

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
extern MapThing item_respawn_spots[ITEM_RESPAWN_SLOTS];
extern int32_t item_respawn_times[ITEM_RESPAWN_SLOTS];
extern int32_t item_respawn_head;
extern int32_t item_respawn_tail;

// z values for P_ThingCreate that put the thing on its floor or under its ceiling.
inline constexpr Fixed SPAWN_ON_FLOOR = INT32_MIN;
inline constexpr Fixed SPAWN_ON_CEILING = INT32_MAX;

// The thinker list: a circular list through this head; empty is the head linked to itself.
extern Thinker thinker_head;

void P_ThinkerListClear();
void P_ThinkerLink(Thinker* thinker);
void P_ThinkerMarkRemoved(Thinker* thinker);
// One simulation tic, called by the game ticker while a level plays.
void P_RunTic();

MapObject* P_ThingCreate(Fixed x, Fixed y, Fixed z, int32_t type);
void P_ThingDestroy(MapObject* thing);
// False when the chain reached the null state and removed the thing.
bool P_ThingEnterState(MapObject* thing, int32_t state);
// The think routine of every map object (think routines take the thinker they head).
void P_ThingThink(Thinker* thinker);
// One entry of the level's thing list; also records player and deathmatch starts.
void P_SpawnMapThing(MapThing const* thing);
// A new body for player (type - 1) at a player start.
void P_PlayerThingSpawn(MapThing const* thing);
void P_ItemRespawnTick();
void P_ThingPuff(Fixed x, Fixed y, Fixed z);
void P_ThingBlood(Fixed x, Fixed y, Fixed z, int32_t damage);
MapObject* P_MissileLaunch(MapObject* source, MapObject* target, int32_t type);
void P_PlayerMissileLaunch(MapObject* source, int32_t type);
void P_MissileFirstStep(MapObject* missile);
void P_MissileBurst(MapObject* missile);
// The thing, or for none a static stand-in whose x, y, z and flags are zeroed first.
MapObject* P_ShooterOrDummy(MapObject* thing);
// The state number of a state row.
int32_t P_StateNumber(ThingState const* state);

// Think routines of map objects are told apart from other thinkers by this.
inline bool P_IsMapObject(Thinker const* thinker) { return thinker->think == &P_ThingThink; }
// A map object starts with its thinker.
inline MapObject* P_AsMapObject(Thinker* thinker) { return reinterpret_cast<MapObject*>(thinker); }

}
