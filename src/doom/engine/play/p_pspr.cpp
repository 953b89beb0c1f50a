// The player's weapon sprites and the weapon actions that fire the nine weapons.

#include "doom/engine/play/p_pspr.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_enemy.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"

namespace vorla::doom::engine {

// Indexed by weapon number, as ready_weapon and pending_weapon are. Each row gives the ammo kind
// that use_ammo and P_WeaponCheckAmmo read, plus the up, down, ready, attack and flash state
// numbers the weapon sprite enters.
WeaponInfo const weapon_infos[NUM_WEAPONS] = {
    { AM_NONE, 4, 3, 2, 5, 0 },       // fist
    { AM_CLIP, 12, 11, 10, 13, 17 },  // pistol
    { AM_SHELL, 20, 19, 18, 21, 30 }, // shotgun
    { AM_CLIP, 51, 50, 49, 52, 55 },  // chaingun
    { AM_MISSILE, 59, 58, 57, 60, 63 }, // rocket launcher
    { AM_CELL, 76, 75, 74, 77, 79 },  // plasma gun
    { AM_CELL, 83, 82, 81, 84, 88 },  // BFG
    { AM_NONE, 70, 69, 67, 71, 0 },   // chainsaw
    { AM_SHELL, 34, 33, 32, 35, 47 }, // super shotgun
};

// Set by aim_bullets and read by gun_shot and A_DoubleShotgunFire, so aiming must come before the
// shots of each attack.
Fixed bullet_slope;

namespace {

// Sprite y runs from WEAPON_TOP (fully raised) to WEAPON_BOTTOM (lowered) in WEAPON_STEP moves: 96
// / 6 = 16 lower or raise actions.
constexpr Fixed WEAPON_TOP = 32 * FIXED_ONE;
constexpr Fixed WEAPON_BOTTOM = 128 * FIXED_ONE;
constexpr Fixed WEAPON_STEP = 6 * FIXED_ONE;
constexpr int32_t STATE_CHAINGUN_ATTACK = 52;
constexpr int32_t STATE_SAW_READY = 67;

// The two draws are made in separate statements so their order is fixed; inside one expression,
// C++ leaves the order of the two calls unspecified.
int32_t random_spread()
{
    int32_t first = RNG_PlayRandom();
    return first - RNG_PlayRandom();
}

// With nothing pending, this raises the ready weapon again. It uses the pending weapon's up state
// but does not set ready_weapon, so the caller must already have done that. The sprite starts at
// WEAPON_BOTTOM.
void bring_up_weapon(Player* player)
{
    if (player->pending_weapon == WEAPON_NONE)
        player->pending_weapon = player->ready_weapon;
    if (player->pending_weapon == WP_CHAINSAW)
        S_PlayEffect(player->thing, SFX_SAWUP);
    int32_t state = weapon_infos[player->pending_weapon].up_state;
    player->pending_weapon = WEAPON_NONE;
    player->weapon_sprites[WEAPON_SPRITE].y = WEAPON_BOTTOM;
    P_WeaponSetState(player, WEAPON_SPRITE, state);
}

// Aims along the thing's angle, then a little to each side.
void aim_bullets(MapObject* thing)
{
    // The three tries are straight ahead, then 1 << 26 (1/64 of a turn) to one side, then the same
    // to the other side, at 1024 units of range. bullet_slope keeps the slope of the last try
    // made.
    Angle angle = thing->angle;
    bullet_slope = P_AimTrace(thing, angle, 16 * 64 * FIXED_ONE);
    if (!aim_target) {
        angle += 1u << 26;
        bullet_slope = P_AimTrace(thing, angle, 16 * 64 * FIXED_ONE);
        if (!aim_target) {
            angle -= 2u << 26;
            bullet_slope = P_AimTrace(thing, angle, 16 * 64 * FIXED_ONE);
        }
    }
}

void gun_shot(MapObject* thing, bool accurate)
{
    // The damage is 5, 10 or 15.
    int32_t damage = 5 * (RNG_PlayRandom() % 3 + 1);
    Angle angle = thing->angle;
    if (!accurate)
        angle += uint32_t(random_spread()) << 18;
    // The angle is jittered by the spread shifted left 18; the slope always comes from the earlier
    // aim.
    P_ShotTrace(thing, angle, MISSILE_RANGE, bullet_slope, damage);
}

// Ammo is taken from the ready weapon's kind; the callers here are all weapons that use ammo.
void use_ammo(Player* player, int32_t amount) { player->ammo[weapon_infos[player->ready_weapon].ammo] -= amount; }

void flash(Player* player, int32_t offset)
{
    // offset picks among consecutive flash states that follow the weapon's first one.
    P_WeaponSetState(player, FLASH_SPRITE, weapon_infos[player->ready_weapon].flash_state + offset);
}

}

// Runs a chain of states. State 0 clears the sprite. Each state loads its tics, and a nonzero
// spare1 sets the sprite x, with y from spare2, in whole units. States with 0 tics pass at once to
// next_state, while -1 holds. An action may change or clear the state, and the chain continues
// from whatever it left.
void P_WeaponSetState(Player* player, int32_t sprite, int32_t state)
{
    WeaponSprite* weapon = &player->weapon_sprites[sprite];
    do {
        if (!state) {
            weapon->state = nullptr;
            break;
        }
        if (state < 0 || state >= NUM_STATES)
            I_FatalError("P_WeaponSetState: state %i is out of range", state);
        ThingState* row = &thing_states[state];
        weapon->state = row;
        weapon->tics = row->tics;
        if (row->spare1) {
            weapon->x = row->spare1 << FIXED_BITS;
            weapon->y = row->spare2 << FIXED_BITS;
        }
        if (row->action.weapon) {
            row->action.weapon(player, weapon);
            if (!weapon->state)
                break;
        }
        // The action may have set another state: continue from that one.
        state = weapon->state->next_state;
    } while (!weapon->tics);
}

// Both sprites are cleared before bring_up_weapon, so no old flash survives a level start or
// respawn.
void P_WeaponSetup(Player* player)
{
    for (WeaponSprite& sprite : player->weapon_sprites)
        sprite.state = nullptr;
    player->pending_weapon = player->ready_weapon;
    bring_up_weapon(player);
}

void P_WeaponSpritesTick(Player* player)
{
    // Only the first two sprites are ticked. When a countdown reaches zero, the sprite moves to
    // its next state.
    for (int32_t i = 0; i < 2; ++i) {
        WeaponSprite* sprite = &player->weapon_sprites[i];
        if (!sprite->state || sprite->tics == -1)
            continue;
        if (!--sprite->tics)
            P_WeaponSetState(player, i, sprite->state->next_state);
    }
    // The flash is drawn at the weapon's current offset, including bob.
    player->weapon_sprites[FLASH_SPRITE].x = player->weapon_sprites[WEAPON_SPRITE].x;
    player->weapon_sprites[FLASH_SPRITE].y = player->weapon_sprites[WEAPON_SPRITE].y;
}

// Needs 40 cells for the BFG, 2 shells for the super shotgun and 1 of anything else. When ammo
// runs short, it picks a replacement in the order below and starts lowering, then returns false.
// The replacement checks are stricter than these needs: more than 2 shells and more than 40 cells.
bool P_WeaponCheckAmmo(Player* player)
{
    int32_t ammo = weapon_infos[player->ready_weapon].ammo;
    int32_t needed = player->ready_weapon == WP_BFG ? 40 : player->ready_weapon == WP_SUPER_SHOTGUN ? 2 : 1;
    if (ammo == AM_NONE || player->ammo[ammo] >= needed)
        return true;

    bool shareware = game_mode == GameMode::Shareware;
    if (player->weapon_owned[WP_PLASMA] && player->ammo[AM_CELL] && !shareware)
        player->pending_weapon = WP_PLASMA;
    else if (player->weapon_owned[WP_SUPER_SHOTGUN] && player->ammo[AM_SHELL] > 2 && game_mode == GameMode::Commercial)
        player->pending_weapon = WP_SUPER_SHOTGUN;
    else if (player->weapon_owned[WP_CHAINGUN] && player->ammo[AM_CLIP])
        player->pending_weapon = WP_CHAINGUN;
    else if (player->weapon_owned[WP_SHOTGUN] && player->ammo[AM_SHELL])
        player->pending_weapon = WP_SHOTGUN;
    else if (player->ammo[AM_CLIP])
        player->pending_weapon = WP_PISTOL;
    else if (player->weapon_owned[WP_CHAINSAW])
        player->pending_weapon = WP_CHAINSAW;
    else if (player->weapon_owned[WP_MISSILE] && player->ammo[AM_MISSILE])
        player->pending_weapon = WP_MISSILE;
    else if (player->weapon_owned[WP_BFG] && player->ammo[AM_CELL] > 40 && !shareware)
        player->pending_weapon = WP_BFG;
    else
        player->pending_weapon = WP_FIST;
    // The switch itself happens in A_GunLower once the sprite reaches WEAPON_BOTTOM.
    P_WeaponSetState(player, WEAPON_SPRITE, weapon_infos[player->ready_weapon].down_state);
    return false;
}

// Nothing happens without ammo. Otherwise the body and the weapon sprite enter their attack
// states, then P_NoiseAlert is called with the player's body as both arguments.
void P_WeaponFire(Player* player)
{
    if (!P_WeaponCheckAmmo(player))
        return;
    P_ThingEnterState(player->thing, STATE_PLAYER_ATTACK);
    P_WeaponSetState(player, WEAPON_SPRITE, weapon_infos[player->ready_weapon].attack_state);
    P_NoiseAlert(player->thing, player->thing);
}

void P_WeaponPutDown(Player* player)
{
    P_WeaponSetState(player, WEAPON_SPRITE, weapon_infos[player->ready_weapon].down_state);
}

// Puts the body back to standing after an attack or flash frame, and plays the saw's idle sound in
// its ready state. It lowers the weapon when a switch is pending or the player has no health,
// fires when attack is held, and otherwise bobs the sprite.
void A_GunReady(Player* player, WeaponSprite* sprite)
{
    MapObject* thing = player->thing;
    int32_t thing_state = P_StateNumber(thing->state);
    if (thing_state == STATE_PLAYER_ATTACK || thing_state == STATE_PLAYER_FLASH)
        P_ThingEnterState(thing, STATE_PLAYER_STAND);
    if (player->ready_weapon == WP_CHAINSAW && sprite->state == &thing_states[STATE_SAW_READY])
        S_PlayEffect(thing, SFX_SAWIDL);

    if (player->pending_weapon != WEAPON_NONE || !player->health) {
        P_WeaponSetState(player, WEAPON_SPRITE, weapon_infos[player->ready_weapon].down_state);
        return;
    }
    if (player->cmd.buttons & BTN_ATTACK) {
        // The rocket launcher and the BFG need a release between shots.
        if (!player->attack_down || (player->ready_weapon != WP_MISSILE && player->ready_weapon != WP_BFG)) {
            player->attack_down = 1;
            P_WeaponFire(player);
            return;
        }
    } else {
        player->attack_down = 0;
    }

    // The x bob follows the cosine over the full circle. y masks the angle into the first half
    // circle, where sine is not negative, so the sprite only moves down from WEAPON_TOP.
    int32_t angle = (128 * level_time) & FINE_MASK;
    sprite->x = FIXED_ONE + Fixed_Mul(player->bob, fine_cosine[angle]);
    angle &= FINE_ANGLES / 2 - 1;
    sprite->y = WEAPON_TOP + Fixed_Mul(player->bob, fine_sine[angle]);
}

// Held attack fires again and counts refire, which makes the pistol and chaingun shots inaccurate.
// Releasing resets refire and may start a weapon switch through the ammo check.
void A_GunRefire(Player* player, WeaponSprite*)
{
    if ((player->cmd.buttons & BTN_ATTACK) && player->pending_weapon == WEAPON_NONE && player->health) {
        ++player->refire;
        P_WeaponFire(player);
    } else {
        player->refire = 0;
        P_WeaponCheckAmmo(player);
    }
}

void A_GunCheckReload(Player* player, WeaponSprite*) { P_WeaponCheckAmmo(player); }

// Each call drops the sprite one WEAPON_STEP. Only at the bottom does it decide: a dead player
// keeps it there, zero health clears it, and otherwise the pending weapon comes up.
void A_GunLower(Player* player, WeaponSprite* sprite)
{
    sprite->y += WEAPON_STEP;
    if (sprite->y < WEAPON_BOTTOM)
        return;
    if (player->player_state == PlayerState::Dead) {
        sprite->y = WEAPON_BOTTOM;
        return;
    }
    if (!player->health) {
        P_WeaponSetState(player, WEAPON_SPRITE, STATE_NULL);
        return;
    }
    // Play lowers a weapon only towards a pending one; a loaded game may hold the lowering
    // with none pending, and then the weapon in hand comes back up.
    if (player->pending_weapon != WEAPON_NONE)
        player->ready_weapon = player->pending_weapon;
    bring_up_weapon(player);
}

// The reverse of lowering: at WEAPON_TOP the weapon enters its ready state.
void A_GunRaise(Player* player, WeaponSprite* sprite)
{
    sprite->y -= WEAPON_STEP;
    if (sprite->y > WEAPON_TOP)
        return;
    sprite->y = WEAPON_TOP;
    P_WeaponSetState(player, WEAPON_SPRITE, weapon_infos[player->ready_weapon].ready_state);
}

void A_GunMuzzleFlash(Player* player, WeaponSprite*)
{
    P_ThingEnterState(player->thing, STATE_PLAYER_FLASH);
    flash(player, 0);
}

void A_FistPunch(Player* player, WeaponSprite*)
{
    MapObject* thing = player->thing;
    // Damage is an even number from 2 to 20, or 20 to 200 with strength.
    int32_t damage = (RNG_PlayRandom() % 10 + 1) << 1;
    if (player->powers[PW_STRENGTH])
        damage *= 10;
    Angle angle = thing->angle + (uint32_t(random_spread()) << 18);
    Fixed slope = P_AimTrace(thing, angle, MELEE_RANGE);
    P_ShotTrace(thing, angle, MELEE_RANGE, slope, damage);
    // aim_target holds the result of the P_AimTrace above; after a hit, the player turns to face
    // the victim.
    if (aim_target) {
        S_PlayEffect(thing, SFX_PUNCH);
        thing->angle = R_AngleBetween(thing->x, thing->y, aim_target->x, aim_target->y);
    }
}

void A_SawCut(Player* player, WeaponSprite*)
{
    MapObject* thing = player->thing;
    // Damage is 2 to 20, with no strength bonus.
    int32_t damage = 2 * (RNG_PlayRandom() % 10 + 1);
    Angle angle = thing->angle + (uint32_t(random_spread()) << 18);
    // One unit further than a punch, so the saw's puffs spark.
    Fixed slope = P_AimTrace(thing, angle, MELEE_RANGE + 1);
    P_ShotTrace(thing, angle, MELEE_RANGE + 1, slope, damage);
    if (!aim_target) {
        S_PlayEffect(thing, SFX_SAWFUL);
        return;
    }
    S_PlayEffect(thing, SFX_SAWHIT);

    // Turn toward the victim, and be pulled along.
    angle = R_AngleBetween(thing->x, thing->y, aim_target->x, aim_target->y);
    // The unsigned difference exceeds ANGLE_180 when the victim lies clockwise. A gap wider than
    // ANGLE_90 / 20 snaps the view to within ANGLE_90 / 21 of the victim; a smaller one turns by
    // ANGLE_90 / 20.
    if (angle - thing->angle > ANGLE_180) {
        if (int32_t(angle - thing->angle) < -int32_t(ANGLE_90 / 20))
            thing->angle = angle + ANGLE_90 / 21;
        else
            thing->angle -= ANGLE_90 / 20;
    } else {
        if (angle - thing->angle > ANGLE_90 / 20)
            thing->angle = angle - ANGLE_90 / 21;
        else
            thing->angle += ANGLE_90 / 20;
    }
    thing->flags |= TF_JUST_ATTACKED;
}

void A_RocketFire(Player* player, WeaponSprite*)
{
    // One rocket per shot; the BFG below uses 40 cells.
    use_ammo(player, 1);
    P_PlayerMissileLaunch(player->thing, THING_ROCKET);
}

void A_BfgFire(Player* player, WeaponSprite*)
{
    use_ammo(player, 40);
    P_PlayerMissileLaunch(player->thing, THING_BFG_BALL);
}

void A_PlasmaFire(Player* player, WeaponSprite*)
{
    use_ammo(player, 1);
    // The flash randomly uses the first or the second flash state.
    flash(player, RNG_PlayRandom() & 1);
    P_PlayerMissileLaunch(player->thing, THING_PLASMA);
}

void A_PistolFire(Player* player, WeaponSprite*)
{
    S_PlayEffect(player->thing, SFX_PISTOL);
    P_ThingEnterState(player->thing, STATE_PLAYER_FLASH);
    use_ammo(player, 1);
    flash(player, 0);
    aim_bullets(player->thing);
    // Only the first shot of a burst, with refire at 0, goes straight.
    gun_shot(player->thing, !player->refire);
}

void A_ShotgunFire(Player* player, WeaponSprite*)
{
    S_PlayEffect(player->thing, SFX_SHOTGN);
    P_ThingEnterState(player->thing, STATE_PLAYER_FLASH);
    use_ammo(player, 1);
    flash(player, 0);
    aim_bullets(player->thing);
    // Seven pellets, all spread, for one shell.
    for (int32_t i = 0; i < 7; ++i)
        gun_shot(player->thing, false);
}

void A_DoubleShotgunFire(Player* player, WeaponSprite*)
{
    MapObject* thing = player->thing;
    S_PlayEffect(thing, SFX_DSHTGN);
    P_ThingEnterState(thing, STATE_PLAYER_FLASH);
    use_ammo(player, 2);
    flash(player, 0);
    aim_bullets(thing);
    for (int32_t i = 0; i < 20; ++i) {
        int32_t damage = 5 * (RNG_PlayRandom() % 3 + 1);
        // Twenty pellets, each with its own damage roll, a horizontal spread shifted by
        // ANGLE_TO_FINE_SHIFT and a vertical jitter of the spread times 32 added to bullet_slope.
        Angle angle = thing->angle + (uint32_t(random_spread()) << ANGLE_TO_FINE_SHIFT);
        Fixed slope = wrap_add(bullet_slope, random_spread() * 32);
        P_ShotTrace(thing, angle, MISSILE_RANGE, slope, damage);
    }
}

void A_ChaingunFire(Player* player, WeaponSprite* sprite)
{
    S_PlayEffect(player->thing, SFX_PISTOL);
    // The shot sound plays even when the ammo count is zero.
    if (!player->ammo[weapon_infos[player->ready_weapon].ammo])
        return;
    P_ThingEnterState(player->thing, STATE_PLAYER_FLASH);
    use_ammo(player, 1);
    // Each of the two firing frames has its own flash.
    flash(player, P_StateNumber(sprite->state) - STATE_CHAINGUN_ATTACK);
    aim_bullets(player->thing);
    gun_shot(player->thing, !player->refire);
}

// extra_light levels for the gun's glow: 0 none, 1 low, 2 high.
void A_GunLightOff(Player* player, WeaponSprite*) { player->extra_light = 0; }
void A_GunLightLow(Player* player, WeaponSprite*) { player->extra_light = 1; }
void A_GunLightHigh(Player* player, WeaponSprite*) { player->extra_light = 2; }
void A_BfgChargeSound(Player* player, WeaponSprite*) { S_PlayEffect(player->thing, SFX_BFG); }

// Forty traces fan over 90 degrees centred on the ball's angle, each aimed from ball->target.
// Every victim found gets a flash thing at a quarter of its height and 15 rolls of 1..8 damage, 15
// to 120 in all, credited to ball->target.
void A_BfgBurst(MapObject* ball)
{
    for (int32_t i = 0; i < 40; ++i) {
        Angle angle = ball->angle - ANGLE_90 / 2 + ANGLE_90 / 40 * uint32_t(i);
        P_AimTrace(ball->target, angle, 16 * 64 * FIXED_ONE);
        MapObject* victim = aim_target;
        if (!victim)
            continue;
        P_ThingCreate(victim->x, victim->y, wrap_add(victim->z, victim->height >> 2), THING_BFG_FLASH);
        int32_t damage = 0;
        for (int32_t j = 0; j < 15; ++j)
            damage += (RNG_PlayRandom() & 7) + 1;
        P_ThingDamage(victim, ball->target, ball->target, damage);
    }
}

void AI_ShotgunOpen(Player* player, WeaponSprite*) { S_PlayEffect(player->thing, SFX_DBOPN); }
void AI_ShotgunLoad(Player* player, WeaponSprite*) { S_PlayEffect(player->thing, SFX_DBLOAD); }

void AI_ShotgunClose(Player* player, WeaponSprite* sprite)
{
    S_PlayEffect(player->thing, SFX_DBCLS);
    // After closing the breech, it refires if attack is still held, and otherwise runs the ammo
    // check.
    A_GunRefire(player, sprite);
}

}
