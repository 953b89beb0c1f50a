#pragma once

// Pickups, damage and death: what touching an item gives a player, how damage reaches a thing
// (push, armour, pain, retaliation) and what happens when a thing dies.

#include "doom/engine/play/d_player.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;

extern int32_t const clip_sizes[NUM_AMMO];
extern int32_t const default_max_ammo[NUM_AMMO];

bool P_GiveAmmo(Player* player, int32_t type, int32_t clips);
bool P_AwardWeapon(Player* player, int32_t weapon, bool dropped);
bool P_AwardPower(Player* player, int32_t power);
void P_SpecialThing(MapObject* pickup, MapObject* toucher);
// inflictor: what hit (none for the environment); source: who is blamed (may be none).
void P_ThingDamage(MapObject* target, MapObject* inflictor, MapObject* source, int32_t damage);
void P_ThingKill(MapObject* source, MapObject* target);

}
