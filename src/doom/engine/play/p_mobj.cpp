// Thinkers and map objects: the thinker list and the per-tic run, creating and removing
// things, state changes, spawning the level's things and players, the deathmatch item
// respawn queue, and the puff, blood and missile spawners.

#include "doom/engine/play/p_mobj.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_pspr.h"
#include "doom/engine/play/p_user.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

// Runs the play simulation one tic at a time and manages the map objects it acts on. Thinkers sit
// in a circular doubly linked list around thinker_head. P_RunTic ticks the players, walks that
// list calling each thinker's function, then runs the specials and the deathmatch item respawn
// queue, and advances level_time last. Removal is deferred: P_ThingDestroy unlinks a thing from
// the map and marks its thinker. The next walk unlinks and frees it, after clearing references to
// it held by other things, players, sectors and the aim target. Level spawning, nightmare respawn,
// item respawn, puffs, blood and missiles all create things through P_ThingCreate.
int32_t level_time = 0;
// Ring buffer of picked-up items waiting to respawn. Head is the slot written next and tail the
// oldest pending entry; equal indices mean empty. Wrapping with a mask of ITEM_RESPAWN_SLOTS - 1
// needs the slot count to be a power of two.
MapThing item_respawn_spots[ITEM_RESPAWN_SLOTS];
int32_t item_respawn_times[ITEM_RESPAWN_SLOTS];
int32_t item_respawn_head = 0;
int32_t item_respawn_tail = 0;
// Sentinel of the thinker list: when the list is empty, both links point back at the head, and
// every walk stops when it returns here.
Thinker thinker_head = { &thinker_head, &thinker_head, nullptr };

// Only the head's links are reset; thinkers that were linked are not freed here.
void P_ThinkerListClear() { thinker_head.prev = thinker_head.next = &thinker_head; }

// Appends just before the head, so thinkers run in creation order. One created during a run is
// reached and thinks in that same run.
void P_ThinkerLink(Thinker* thinker)
{
    thinker_head.prev->next = thinker;
    thinker->next = &thinker_head;
    thinker->prev = thinker_head.prev;
    thinker_head.prev = thinker;
}

// Only marks it. Freeing here would leave run_thinkers reading the next link of released memory
// after the current think returns.
void P_ThinkerMarkRemoved(Thinker* thinker) { thinker->think = THINK_REMOVED; }

namespace {

// Other records may still point at a map object when its memory goes back to the zone (a
// monster's target, a homing missile's victim, a player's attacker, a sector's noise maker);
// those references are cleared then, so nothing reads a released record.
void forget_references(MapObject const* gone)
{
    // Called by release after the gone thinker was unlinked, so this walk never visits the record
    // being freed.
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
        if (!P_IsMapObject(thinker))
            continue;
        MapObject* thing = P_AsMapObject(thinker);
        if (thing->target == gone)
            thing->target = nullptr;
        if (thing->homing_target == gone)
            thing->homing_target = nullptr;
    }
    for (Player& player : players) {
        if (player.attacker == gone)
            player.attacker = nullptr;
        if (player.thing == gone)
            player.thing = nullptr;
    }
    for (int32_t i = 0; i < sector_count; ++i) {
        if (sectors[i].sound_target == gone)
            sectors[i].sound_target = nullptr;
    }
    if (aim_target == gone)
        aim_target = nullptr;
}

void release(Thinker* thinker)
{
    // Unlinking comes before the reference sweep and the free, so the list never holds a released
    // node.
    thinker->next->prev = thinker->prev;
    thinker->prev->next = thinker->next;
    // Map objects carry the level tag; sector movers and light effects the level-specials tag.
    if (Z_HeaderOf(thinker).tag == PU_LEVEL)
        forget_references(P_AsMapObject(thinker));
    Z_Free(thinker);
}

void run_thinkers()
{
    // next is read after think runs, because a think may destroy things or append new thinkers. A
    // thinker marked removed during its own think stays linked until the next tic's walk frees it.
    // One marked ahead of the walk position is freed when this walk reaches it.
    Thinker* thinker = thinker_head.next;
    while (thinker != &thinker_head) {
        Thinker* next;
        if (thinker->think == THINK_REMOVED) {
            next = thinker->next;
            release(thinker);
        } else {
            // A thinker with no think function stays linked but is skipped.
            if (thinker->think)
                thinker->think(thinker);
            next = thinker->next;
        }
        thinker = next;
    }
}

// Map angles are whole degrees truncated to multiples of 45. For example, 100 / 45 = 2 gives 2 *
// ANGLE_45. For -90, -90 / 45 = -2, which wraps through uint32_t to a turn of 270 degrees.
Angle spawn_angle(MapThing const& thing) { return uint32_t(int32_t(thing.angle / 45)) * ANGLE_45; }

// Linear search where the first match wins; -1 when no type has that editor number.
int32_t type_for_editor_number(int32_t editor_number)
{
    for (int32_t i = 0; i < NUM_THING_TYPES; ++i) {
        if (thing_infos[i].editor_number == editor_number)
            return i;
    }
    return -1;
}

// Returns one of the marker heights that P_ThingCreate replaces once the thing's sector is known.
Fixed spawn_z_for(int32_t type) { return (thing_infos[type].flags & TF_ON_CEILING) ? SPAWN_ON_CEILING : SPAWN_ON_FLOOR; }

// Subtracts a random 0..mask from the state's duration, but never below 1. For example, 4 tics
// minus 3 gives 1, so the thing still waits at least one tic.
void shorten_tics(MapObject* thing, int32_t mask)
{
    thing->tics_left -= RNG_PlayRandom() & mask;
    if (thing->tics_left < 1)
        thing->tics_left = 1;
}

// Both spreads are drawn left operand first.
int32_t random_spread()
{
    // The operands of a subtraction are unsequenced, so the first draw is held in a local to fix
    // the order of random numbers.
    int32_t first = RNG_PlayRandom();
    return first - RNG_PlayRandom();
}

void nightmare_respawn(MapObject* thing)
{
    // Map coordinates are whole units. Shifting the unsigned value avoids shifting a negative
    // signed number: -3 becomes 0xFFFD0000, which is -3.0 in fixed point.
    Fixed x = Fixed(uint32_t(int32_t(thing->spawn_point.x)) << FIXED_BITS);
    Fixed y = Fixed(uint32_t(int32_t(thing->spawn_point.y)) << FIXED_BITS);
    // A blocked spawn spot leaves the corpse in place, and it retries on a later check since
    // move_count keeps growing.
    if (!P_CanStandAt(thing, x, y))
        return;

    // Fog appears at both the corpse and the spawn spot. The reborn monster takes its height from
    // its type's flags, not from the corpse.
    MapObject* fog = P_ThingCreate(thing->x, thing->y, thing->subsector->sector->floor_height, THING_TELEPORT_FOG);
    S_PlayEffect(fog, SFX_TELEPT);
    Subsector* spot = R_SubsectorAt(x, y);
    fog = P_ThingCreate(x, y, spot->sector->floor_height, THING_TELEPORT_FOG);
    S_PlayEffect(fog, SFX_TELEPT);

    MapObject* reborn = P_ThingCreate(x, y, spawn_z_for(thing->type), thing->type);
    reborn->spawn_point = thing->spawn_point;
    reborn->angle = spawn_angle(thing->spawn_point);
    if (thing->spawn_point.options & 8)
        reborn->flags |= TF_AMBUSH;
    reborn->reaction_tics = 18;
    // The corpse goes only after the replacement exists, so its spawn_point is still readable
    // above.
    P_ThingDestroy(thing);
}

}

// Players move before the thinkers, and level_time rises last, so everything in one tic sees the
// same time.
void P_RunTic()
{
    if (paused)
        return;
    // Under a menu the level freezes once it has run its first tic.
    if (!net_game && menu_active && !demo_playback && players[console_player].view_z != 1)
        return;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        if (player_in_game[i])
            P_PlayerTick(&players[i]);
    }
    run_thinkers();
    P_SpecialsTick();
    P_ItemRespawnTick();
    ++level_time;
}

// A state's index in thing_states; null maps to 0.
int32_t P_StateNumber(ThingState const* state) { return state ? int32_t(state - thing_states) : 0; }

// Each creation draws one play random number for look_start, so the order of creations shapes
// every later random result.
MapObject* P_ThingCreate(Fixed x, Fixed y, Fixed z, int32_t type)
{
    auto* thing = static_cast<MapObject*>(Z_Malloc(sizeof(MapObject), PU_LEVEL, nullptr));
    // Zeroing leaves target, velocity, player, move_count and the other unset fields clear.
    std::memset(static_cast<void*>(thing), 0, sizeof(MapObject));
    ThingInfo* info = &thing_infos[type];
    thing->type = type;
    thing->info = info;
    thing->x = x;
    thing->y = y;
    thing->radius = info->radius;
    thing->height = info->height;
    thing->flags = uint32_t(info->flags);
    thing->health = info->spawn_health;
    // On skill 4, reaction_tics keeps the zero from the memset.
    if (game_skill != 4)
        thing->reaction_tics = info->reaction_tics;
    thing->look_start = RNG_PlayRandom() % MAX_PLAYERS;

    // The spawn state is entered without running its action.
    ThingState* state = &thing_states[info->spawn_state];
    thing->state = state;
    thing->tics_left = state->tics;
    thing->sprite = state->sprite;
    thing->frame = state->frame;

    // Linking sets subsector, which the floor and ceiling reads below need.
    P_LinkThing(thing);
    thing->floor_z = thing->subsector->sector->floor_height;
    thing->ceiling_z = thing->subsector->sector->ceiling_height;
    if (z == SPAWN_ON_FLOOR)
        thing->z = thing->floor_z;
    else if (z == SPAWN_ON_CEILING)
        thing->z = wrap_sub(thing->ceiling_z, info->height);
    else
        thing->z = z;

    thing->thinker.think = &P_ThingThink;
    // Registered last, after the position and state are complete.
    P_ThinkerLink(&thing->thinker);
    return thing;
}

void P_ThingDestroy(MapObject* thing)
{
    // Destroying twice would unlink a thing that is no longer linked.
    if (thing->thinker.think == THINK_REMOVED)
        return;
    // Respawnable items are pickups that were placed by the map rather than dropped, other than
    // invulnerability and invisibility.
    if ((thing->flags & TF_SPECIAL) && !(thing->flags & TF_DROPPED) && thing->type != THING_INVULNERABILITY
        && thing->type != THING_INVISIBILITY) {
        item_respawn_spots[item_respawn_head] = thing->spawn_point;
        item_respawn_times[item_respawn_head] = level_time;
        item_respawn_head = (item_respawn_head + 1) & (ITEM_RESPAWN_SLOTS - 1);
        // A full queue drops its oldest entry.
        if (item_respawn_head == item_respawn_tail)
            item_respawn_tail = (item_respawn_tail + 1) & (ITEM_RESPAWN_SLOTS - 1);
    }
    // The next thinker run frees it: the body queue must not keep it.
    G_ForgetBody(thing);
    // Unlinked from the map and sound before being marked, so it is gone from the world at once,
    // even though its memory lasts until the next thinker walk.
    P_UnlinkThing(thing);
    S_StopOriginSound(thing);
    P_ThinkerMarkRemoved(&thing->thinker);
}

// Zero-tic states chain: each one's action runs, then its successor is entered in the same call.
// For example, a 0-tic state followed by a 4-tic one runs the first action, enters the second and
// stops. The result is false only when STATE_NULL destroyed the thing.
bool P_ThingEnterState(MapObject* thing, int32_t state)
{
    do {
        if (state == STATE_NULL) {
            thing->state = nullptr;
            P_ThingDestroy(thing);
            return false;
        }
        if (state < 0 || state >= NUM_STATES)
            I_FatalError("P_ThingEnterState: state %i is out of range", state);
        ThingState* row = &thing_states[state];
        thing->state = row;
        thing->tics_left = row->tics;
        thing->sprite = row->sprite;
        thing->frame = row->frame;
        // The action runs after the new state's fields are set, so it sees them.
        if (row->action.thing)
            row->action.thing(thing);
        state = row->next_state;
    } while (!thing->tics_left);
    return true;
}

void P_ThingThink(Thinker* thinker)
{
    MapObject* thing = P_AsMapObject(thinker);
    if (thing->vel_x || thing->vel_y || (thing->flags & TF_SKULL_FLY)) {
        // Horizontal or vertical movement can destroy the thing, such as a missile exploding, so
        // each move is followed by a removal check before touching its state.
        P_ThingMoveXY(thing);
        if (thinker->think == THINK_REMOVED)
            return;
    }
    if (thing->z != thing->floor_z || thing->vel_z) {
        P_ThingMoveZ(thing);
        if (thinker->think == THINK_REMOVED)
            return;
    }
    // -1 tics means the state lasts for ever; other states count down and advance when they reach
    // zero.
    if (thing->tics_left != -1) {
        --thing->tics_left;
        if (!thing->tics_left && thing->state)
            P_ThingEnterState(thing, thing->state->next_state);
        return;
    }
    // Resting for ever: on nightmare (or with "-respawn") dead monsters come back.
    if (!(thing->flags & TF_COUNT_KILL) || !respawn_monsters)
        return;
    ++thing->move_count;
    // 12 * 35 = 420 resting tics must pass first. Then the check runs only on tics where
    // level_time is a multiple of 32, and a random draw must pass.
    if (thing->move_count < 12 * 35)
        return;
    if (level_time & 31)
        return;
    if (RNG_PlayRandom() > 4)
        return;
    nightmare_respawn(thing);
}

void P_SpawnMapThing(MapThing const* map_thing)
{
    // Type 11 records a deathmatch start; starts beyond MAX_DEATHMATCH_STARTS are dropped.
    if (map_thing->type == 11) {
        if (deathmatch_start_count < MAX_DEATHMATCH_STARTS)
            deathmatch_starts[deathmatch_start_count++] = *map_thing;
        return;
    }
    if (map_thing->type <= 0)
        return;
    if (map_thing->type <= 4) {
        // Player starts are recorded in every mode, but bodies are spawned here only outside
        // deathmatch.
        player_starts[map_thing->type - 1] = *map_thing;
        if (!deathmatch_mode)
            P_PlayerThingSpawn(map_thing);
        return;
    }
    // Not in single player.
    if (!net_game && (map_thing->options & 16))
        return;
    // Skills 0 and 1 test option bit 1, skill 2 bit 2, and higher skills bit 4. For example,
    // game_skill 3 needs bit 4.
    int32_t skill_bit = game_skill <= 1 ? 1 : game_skill == 2 ? 2 : 4;
    if (!(map_thing->options & skill_bit))
        return;
    int32_t type = type_for_editor_number(map_thing->type);
    if (type < 0)
        I_FatalError("P_SpawnMapThing: Unknown type %i at (%i, %i)", int32_t(map_thing->type), int32_t(map_thing->x),
            int32_t(map_thing->y));
    if (deathmatch_mode && (thing_infos[type].flags & TF_NOT_DEATHMATCH))
        return;
    if (no_monsters && (type == THING_LOST_SOUL || (thing_infos[type].flags & TF_COUNT_KILL)))
        return;

    Fixed x = Fixed(uint32_t(int32_t(map_thing->x)) << FIXED_BITS);
    Fixed y = Fixed(uint32_t(int32_t(map_thing->y)) << FIXED_BITS);
    MapObject* thing = P_ThingCreate(x, y, spawn_z_for(type), type);
    thing->spawn_point = *map_thing;
    // Identical things should not animate in step.
    if (thing->tics_left > 0)
        thing->tics_left = 1 + RNG_PlayRandom() % thing->tics_left;
    // Kill and item totals count only things actually spawned after every filter above.
    if (thing->flags & TF_COUNT_KILL)
        ++total_kills;
    if (thing->flags & TF_COUNT_ITEM)
        ++total_items;
    thing->angle = spawn_angle(*map_thing);
    if (map_thing->options & 8)
        thing->flags |= TF_AMBUSH;
}

void P_PlayerThingSpawn(MapThing const* map_thing)
{
    int32_t number = map_thing->type - 1;
    // The player number comes from the start's type 1..4; starts for players not in the game are
    // ignored.
    if (number < 0 || number >= MAX_PLAYERS || !player_in_game[number])
        return;
    Player* player = &players[number];
    if (player->player_state == PlayerState::Reborn)
        G_ResetPlayer(number);

    Fixed x = Fixed(uint32_t(int32_t(map_thing->x)) << FIXED_BITS);
    Fixed y = Fixed(uint32_t(int32_t(map_thing->y)) << FIXED_BITS);
    MapObject* thing = P_ThingCreate(x, y, SPAWN_ON_FLOOR, THING_PLAYER);
    // Player 0 keeps no translation bits; player 2 stores 2 in the translation field.
    if (number > 0)
        thing->flags |= uint32_t(number) << TF_TRANSLATION_SHIFT;
    thing->angle = spawn_angle(*map_thing);
    thing->player = player;
    // Health is copied from the player, so it carries over from the previous body.
    thing->health = player->health;

    player->thing = thing;
    player->player_state = PlayerState::Live;
    player->refire = 0;
    player->message = nullptr;
    player->damage_count = 0;
    player->bonus_count = 0;
    player->extra_light = 0;
    player->fixed_colormap = 0;
    player->eye_height = VIEW_HEIGHT;
    P_WeaponSetup(player);
    if (deathmatch_mode) {
        for (int32_t& card : player->cards)
            card = 1;
    }
    // Only the local player's status bar and messages restart.
    if (number == console_player) {
        ST_StartLevel();
        HU_StartLevel();
    }
}

void P_ItemRespawnTick()
{
    // Only deathmatch mode 2 respawns items, and at most one per tic.
    if (deathmatch_mode != 2)
        return;
    if (item_respawn_head == item_respawn_tail)
        return;
    // An entry waits 30 * 35 = 1050 tics; an item taken at tic 1000 returns at tic 2050 or later.
    if (level_time - item_respawn_times[item_respawn_tail] < 30 * 35)
        return;

    MapThing const spot = item_respawn_spots[item_respawn_tail];
    // The entry is consumed before its type is looked up, so one that cannot be spawned is
    // discarded, not retried.
    item_respawn_tail = (item_respawn_tail + 1) & (ITEM_RESPAWN_SLOTS - 1);
    int32_t type = type_for_editor_number(spot.type);
    // Only things spawned from the level's list are queued, so this holds; an entry without a
    // kind is dropped.
    if (type < 0)
        return;
    Fixed x = Fixed(uint32_t(int32_t(spot.x)) << FIXED_BITS);
    Fixed y = Fixed(uint32_t(int32_t(spot.y)) << FIXED_BITS);
    // The fog sits on the floor at the spot, whatever height the item itself uses.
    MapObject* fog = P_ThingCreate(x, y, R_SubsectorAt(x, y)->sector->floor_height, THING_ITEM_FOG);
    S_PlayEffect(fog, SFX_ITMBK);
    MapObject* item = P_ThingCreate(x, y, spawn_z_for(type), type);
    item->spawn_point = spot;
    item->angle = spawn_angle(spot);
}

void P_ThingPuff(Fixed x, Fixed y, Fixed z)
{
    // The height is jittered by a random spread of 1024 fixed-point steps each way.
    z = wrap_add(z, random_spread() * 1024);
    MapObject* puff = P_ThingCreate(x, y, z, THING_PUFF);
    puff->vel_z = FIXED_ONE;
    shorten_tics(puff, 3);
    // Punches do not spark.
    if (attack_range == MELEE_RANGE)
        P_ThingEnterState(puff, STATE_PUFF_MELEE);
}

void P_ThingBlood(Fixed x, Fixed y, Fixed z, int32_t damage)
{
    z = wrap_add(z, random_spread() * 1024);
    MapObject* blood = P_ThingCreate(x, y, z, THING_BLOOD);
    blood->vel_z = 2 * FIXED_ONE;
    shorten_tics(blood, 3);
    // Damage above 12 keeps the spawn state, 9 to 12 gives the medium spray, and under 9 the small
    // one. For example, 10 damage shows the medium spray.
    if (damage <= 12 && damage >= 9)
        P_ThingEnterState(blood, STATE_BLOOD_MEDIUM);
    else if (damage < 9)
        P_ThingEnterState(blood, STATE_BLOOD_SMALL);
}

void P_MissileFirstStep(MapObject* missile)
{
    shorten_tics(missile, 3);
    // Half a step at once, so a missile fired point-blank has a direction to explode in.
    missile->x = wrap_add(missile->x, missile->vel_x >> 1);
    missile->y = wrap_add(missile->y, missile->vel_y >> 1);
    missile->z = wrap_add(missile->z, missile->vel_z >> 1);
    // A missile whose first half step is blocked explodes at once.
    if (!P_MoveTo(missile, missile->x, missile->y))
        P_MissileBurst(missile);
}

void P_MissileBurst(MapObject* missile)
{
    // Stopping it first keeps the death animation in place.
    missile->vel_x = missile->vel_y = missile->vel_z = 0;
    bool kept = P_ThingEnterState(missile, thing_infos[missile->type].death_state);
    // The random number is drawn even for a missile its death state removed.
    shorten_tics(missile, 3);
    // Clearing the missile flag stops it from being treated as a flying projectile in later
    // movement.
    missile->flags &= ~TF_MISSILE;
    // A removed missile is no sound origin.
    if (kept && missile->info->death_sound)
        S_PlayEffect(missile, missile->info->death_sound);
}

MapObject* P_MissileLaunch(MapObject* source, MapObject* target, int32_t type)
{
    // Fired from 32 units above the source's feet; the source is stored as target to say who fired
    // it.
    MapObject* missile = P_ThingCreate(source->x, source->y, wrap_add(source->z, 32 * FIXED_ONE), type);
    if (missile->info->see_sound)
        S_PlayEffect(missile, missile->info->see_sound);
    missile->target = source;
    Angle angle = R_AngleBetween(source->x, source->y, target->x, target->y);
    if (target->flags & TF_SHADOW)
        angle += uint32_t(random_spread()) << 20;
    missile->angle = angle;
    int32_t fine = int32_t(angle >> ANGLE_TO_FINE_SHIFT);
    int32_t speed = missile->info->speed;
    missile->vel_x = Fixed_Mul(speed, fine_cosine[fine]);
    missile->vel_y = Fixed_Mul(speed, fine_sine[fine]);
    // Vertical speed spreads the height difference over the flight time. For example, 640 units of
    // distance at 10 units per tic gives 64 tics, so a target 64 units higher gives 1 unit per
    // tic. A speed of 0 counts as 1 tic, and shorter flights are raised to 1.
    int32_t travel = P_DistanceEstimate(wrap_sub(target->x, source->x), wrap_sub(target->y, source->y));
    travel = speed ? travel / speed : 1;
    if (travel < 1)
        travel = 1;
    missile->vel_z = wrap_sub(target->z, source->z) / travel;
    P_MissileFirstStep(missile);
    return missile;
}

void P_PlayerMissileLaunch(MapObject* source, int32_t type)
{
    Angle angle = source->angle;
    // Auto-aim: straight ahead first, then a small turn to one side, then the same turn to the
    // other side (the second step subtracts twice the first). Each trace reaches 16 * 64 = 1024
    // units.
    Fixed slope = P_AimTrace(source, angle, 16 * 64 * FIXED_ONE);
    if (!aim_target) {
        angle += 1u << 26;
        slope = P_AimTrace(source, angle, 16 * 64 * FIXED_ONE);
        if (!aim_target) {
            angle -= 2u << 26;
            slope = P_AimTrace(source, angle, 16 * 64 * FIXED_ONE);
        }
        // With no target on any of the three lines, it flies level along the facing angle.
        if (!aim_target) {
            angle = source->angle;
            slope = 0;
        }
    }
    MapObject* missile = P_ThingCreate(source->x, source->y, wrap_add(source->z, 32 * FIXED_ONE), type);
    if (missile->info->see_sound)
        S_PlayEffect(missile, missile->info->see_sound);
    missile->target = source;
    missile->angle = angle;
    int32_t fine = int32_t(angle >> ANGLE_TO_FINE_SHIFT);
    missile->vel_x = Fixed_Mul(missile->info->speed, fine_cosine[fine]);
    missile->vel_y = Fixed_Mul(missile->info->speed, fine_sine[fine]);
    missile->vel_z = Fixed_Mul(missile->info->speed, slope);
    P_MissileFirstStep(missile);
}

// A null shooter gets one shared static dummy at the origin with no flags; every call resets it,
// so callers share the same object.
MapObject* P_ShooterOrDummy(MapObject* thing)
{
    static MapObject dummy;
    if (thing)
        return thing;
    dummy.x = dummy.y = dummy.z = 0;
    dummy.flags = 0;
    return &dummy;
}

}
