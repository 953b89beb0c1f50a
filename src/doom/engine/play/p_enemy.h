#pragma once

// Monsters: how they notice players (sight and the noise flood), walk toward them and choose
// to attack, and every action routine their states call (attacks, the arch-vile, lost souls,
// boss deaths, the level boss). The double-barrelled shotgun's three sound actions live here
// too, though its weapon sprite calls them.

#include "doom/engine/play/p_mobj.h"

namespace vorla::doom::engine {

struct Player;
struct Sector;
struct WeaponSprite;

// Spreads the noise of `noise_maker` from `sector`; lines with the sound-blocking flag pass it
// on only once.
void P_SoundFlood(Sector* sector, int32_t blocks, MapObject* noise_maker);
// Starts a noise from the shooter's sector.
void P_NoiseAlert(MapObject* target, MapObject* emitter);
bool P_FindPlayerTarget(MapObject* monster, bool all_around);
bool P_MonsterStep(MapObject* monster);
void P_NewChaseDir(MapObject* monster);
bool P_ShouldFireNow(MapObject* monster);
bool P_InMeleeRange(MapObject* monster);
// A lost soul launched from a pain elemental at `angle`.
void P_ElementalSpawnSoul(MapObject* monster, Angle angle);
// The level boss's spawn targets taken afresh from the things of the level (the first is
// next): once a level's or a saved game's things are in place, a spitter that is already
// spitting has the level's own targets.
void P_CollectSpawnTargets();

// Direction steps of the walker (directions 0..7, east then counter-clockwise).
extern Fixed const walk_step_x[8];
extern Fixed const walk_step_y[8];

// Thing actions of the state table.
void AI_Watch(MapObject* thing);
void AI_Hunt(MapObject* thing);
void AI_TurnToTarget(MapObject* thing);
void AI_PistolShot(MapObject* thing);
void AI_ShotgunBlast(MapObject* thing);
void AI_ChaingunShot(MapObject* thing);
void AI_ContinueFire(MapObject* thing);
void AI_ContinueFireSpider(MapObject* thing);
void AI_PlasmaShot(MapObject* thing);
void AI_ImpAttack(MapObject* thing);
void AI_DemonBite(MapObject* thing);
void AI_CacoAttack(MapObject* thing);
void AI_CyberRocket(MapObject* thing);
void AI_BaronAttack(MapObject* thing);
void AI_RevenantMissile(MapObject* thing);
void AI_HomingSteer(MapObject* thing);
void AI_RevenantSwing(MapObject* thing);
void AI_RevenantPunch(MapObject* thing);
void AI_ArchVileWalk(MapObject* thing);
void AI_ArchVileCry(MapObject* thing);
void AI_ArchVileMark(MapObject* thing);
void AI_ArchVileBlast(MapObject* thing);
void AI_FlameStart(MapObject* thing);
void AI_FlameFollow(MapObject* thing);
void AI_FlameCrackle(MapObject* thing);
void AI_MancubusRaise(MapObject* thing);
void AI_MancubusAttack1(MapObject* thing);
void AI_MancubusAttack2(MapObject* thing);
void AI_MancubusAttack3(MapObject* thing);
void AI_SkullCharge(MapObject* thing);
void AI_ElementalAttack(MapObject* thing);
void AI_ElementalDeath(MapObject* thing);
void AI_DeathSound(MapObject* thing);
void AI_GibSound(MapObject* thing);
void AI_PainSound(MapObject* thing);
void AI_DropSolid(MapObject* thing);
void AI_ExplodeBlast(MapObject* thing);
void AI_BossKilled(MapObject* thing);
void AI_HoofStep(MapObject* thing);
void AI_MetalStep(MapObject* thing);
void AI_SpiderStep(MapObject* thing);
void AI_HangingFigureDeath(MapObject* thing);
void AI_PlayerDeathSound(MapObject* thing);
void AI_SpitterInit(MapObject* thing);
void AI_BrainHurt(MapObject* thing);
void AI_BrainDeathBlasts(MapObject* thing);
void AI_BrainBlast(MapObject* thing);
void AI_BrainFinish(MapObject* thing);
void AI_SpitterShoot(MapObject* thing);
void AI_CubeSound(MapObject* thing);
void AI_CubeArrive(MapObject* thing);

// Weapon actions of the double-barrelled shotgun's reload.
void AI_ShotgunOpen(Player* player, WeaponSprite* sprite);
void AI_ShotgunLoad(Player* player, WeaponSprite* sprite);
void AI_ShotgunClose(Player* player, WeaponSprite* sprite);


}
