#pragma once

// The player's two weapon sprites (the weapon and its muzzle flash) and the weapon actions
// their states call.

#include "doom/engine/math/m_fixed.h"
#include "doom/engine/play/d_player.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;

struct WeaponInfo {
    int32_t ammo;
    int32_t up_state;
    int32_t down_state;
    int32_t ready_state;
    int32_t attack_state;
    int32_t flash_state;
};
extern WeaponInfo const weapon_infos[NUM_WEAPONS];

// Sprite slots.
inline constexpr int32_t WEAPON_SPRITE = 0;
inline constexpr int32_t FLASH_SPRITE = 1;

// The slope the last bullet aim found (the intercept overrun emulation may overwrite it).
extern Fixed bullet_slope;

void P_WeaponSetup(Player* player);
void P_WeaponSpritesTick(Player* player);
void P_WeaponSetState(Player* player, int32_t sprite, int32_t state);
bool P_WeaponCheckAmmo(Player* player);
void P_WeaponFire(Player* player);
void P_WeaponPutDown(Player* player);

void A_GunReady(Player* player, WeaponSprite* sprite);
void A_GunRefire(Player* player, WeaponSprite* sprite);
void A_GunCheckReload(Player* player, WeaponSprite* sprite);
void A_GunLower(Player* player, WeaponSprite* sprite);
void A_GunRaise(Player* player, WeaponSprite* sprite);
void A_GunMuzzleFlash(Player* player, WeaponSprite* sprite);
void A_FistPunch(Player* player, WeaponSprite* sprite);
void A_SawCut(Player* player, WeaponSprite* sprite);
void A_RocketFire(Player* player, WeaponSprite* sprite);
void A_BfgFire(Player* player, WeaponSprite* sprite);
void A_PlasmaFire(Player* player, WeaponSprite* sprite);
void A_PistolFire(Player* player, WeaponSprite* sprite);
void A_ShotgunFire(Player* player, WeaponSprite* sprite);
void A_DoubleShotgunFire(Player* player, WeaponSprite* sprite);
void A_ChaingunFire(Player* player, WeaponSprite* sprite);
void A_GunLightOff(Player* player, WeaponSprite* sprite);
void A_GunLightLow(Player* player, WeaponSprite* sprite);
void A_GunLightHigh(Player* player, WeaponSprite* sprite);
void A_BfgChargeSound(Player* player, WeaponSprite* sprite);
// A thing action: the BFG ball's burst of 40 rays.
void A_BfgBurst(MapObject* ball);

}
