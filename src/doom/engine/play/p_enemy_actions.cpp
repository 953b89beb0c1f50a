// Monster attacks and special actions: hitscan and missile attacks, the homing missile, the
// arch-vile, lost souls and the pain elemental, death and pain sounds, boss deaths and the
// level boss with its spawn cubes.

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_enemy.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"

namespace vorla::doom::engine {

namespace {

// Holds the action routines that monster states call, and most of them follow one pattern: give up
// without a target, face it with AI_TurnToTarget, then fire a hitscan bullet (aim trace, then a
// shot trace with a random angle spread), bite in melee range, or launch a missile. Some actions
// share file-scope state. The arch-vile's corpse search passes its look-ahead point and its find
// through raise_x, raise_y and raise_candidate, because the block callback only gets the thing.
// The level boss spits cubes at the list that P_CollectSpawnTargets fills, which must run before
// any spit. Boss deaths check the level, the living players and others of the same type before
// starting a tagged special or leaving the level.
int32_t random_spread()
{
    int32_t first = RNG_PlayRandom();
    return first - RNG_PlayRandom();
}

void bullet(MapObject* monster, Angle angle, Fixed slope)
{
    // The spread difference, shifted up 20 bits, turns the angle by that many units of 1<<20.
    // random_spread takes its first draw in its own statement because the two operands of a
    // subtraction may be evaluated in either order.
    angle += uint32_t(random_spread()) << 20;
    // Damage is a multiple of 3: a draw of 7 gives 7 % 5 + 1 = 3, times 3 = 9.
    int32_t damage = (RNG_PlayRandom() % 5 + 1) * 3;
    P_ShotTrace(monster, angle, MISSILE_RANGE, slope, damage);
}

// The target is both damaged and blamed on the monster, so every caller checks target first.
void melee(MapObject* monster, int32_t damage) { P_ThingDamage(monster->target, monster, monster, damage); }

// Walks every thinker. It is true only for another map object of the same type with health above
// zero, so the dying thing itself never counts.
bool other_alive(MapObject const* thing)
{
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
        if (!P_IsMapObject(thinker))
            continue;
        MapObject const* other = P_AsMapObject(thinker);
        if (other != thing && other->type == thing->type && other->health > 0)
            return true;
    }
    return false;
}

// A line that only carries a tag, for specials started by deaths.
Line tagged_line(int16_t tag)
{
    // Value-initialised, so every field but the tag is zero.
    Line line {};
    line.tag = tag;
    return line;
}

// Turns first so that refiring keeps facing the target. A draw below `chance` returns at once and
// the attack goes on, so with 40 a draw of 12 keeps firing. Otherwise the monster returns to its
// see state only when the target is gone, dead or out of sight.
void refire_check(MapObject* monster, int32_t chance)
{
    AI_TurnToTarget(monster);
    if (RNG_PlayRandom() < chance)
        return;
    if (!monster->target || monster->target->health <= 0 || !P_CanSee(monster, monster->target))
        P_ThingEnterState(monster, monster->info->see_state);
}

// Rebuilds only the horizontal velocity from angle and speed, leaving vel_z alone. It must run
// after any angle change to a missile that is already launched, or the missile keeps its old
// heading.
void set_missile_velocity(MapObject* missile)
{
    int32_t fine = int32_t(missile->angle >> ANGLE_TO_FINE_SHIFT);
    missile->vel_x = Fixed_Mul(missile->info->speed, fine_cosine[fine]);
    missile->vel_y = Fixed_Mul(missile->info->speed, fine_sine[fine]);
}

// One eighth of a right angle, the step between mancubus shots.
constexpr Angle MANCUBUS_SPREAD = ANGLE_90 / 8;
// Lost soul charge speed, 20 map units in fixed point.
constexpr Fixed SKULL_SPEED = 20 * FIXED_ONE;

}

void AI_PistolShot(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    Angle angle = monster->angle;
    // The slope from the aim trace sets the shot's vertical direction toward whatever the trace
    // found.
    Fixed slope = P_AimTrace(monster, angle, MISSILE_RANGE);
    S_PlayEffect(monster, SFX_PISTOL);
    bullet(monster, angle, slope);
}

void AI_ShotgunBlast(MapObject* monster)
{
    if (!monster->target)
        return;
    S_PlayEffect(monster, SFX_SHOTGN);
    AI_TurnToTarget(monster);
    Angle angle = monster->angle;
    Fixed slope = P_AimTrace(monster, angle, MISSILE_RANGE);
    // The three pellets share one aim slope, but each draws its own spread and damage.
    for (int32_t i = 0; i < 3; ++i)
        bullet(monster, angle, slope);
}

void AI_ChaingunShot(MapObject* monster)
{
    if (!monster->target)
        return;
    S_PlayEffect(monster, SFX_SHOTGN);
    AI_TurnToTarget(monster);
    Angle angle = monster->angle;
    Fixed slope = P_AimTrace(monster, angle, MISSILE_RANGE);
    bullet(monster, angle, slope);
}

// Both go through refire_check; the spider's lower chance means more of its refires go on to the
// target check.
void AI_ContinueFire(MapObject* monster) { refire_check(monster, 40); }
void AI_ContinueFireSpider(MapObject* monster) { refire_check(monster, 10); }

void AI_PlasmaShot(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    P_MissileLaunch(monster, monster->target, THING_ARACHNOTRON_SHOT);
}

void AI_ImpAttack(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    if (P_InMeleeRange(monster)) {
        S_PlayEffect(monster, SFX_CLAW);
        // Claw damage is a multiple of 3: a draw of 12 gives 12 % 8 + 1 = 5, times 3 = 15.
        melee(monster, (RNG_PlayRandom() % 8 + 1) * 3);
        return;
    }
    P_MissileLaunch(monster, monster->target, THING_IMP_SHOT);
}

void AI_DemonBite(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    // With no missile fallback, a demon out of melee range does nothing.
    if (P_InMeleeRange(monster))
        melee(monster, (RNG_PlayRandom() % 10 + 1) * 4);
}

void AI_CacoAttack(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    if (P_InMeleeRange(monster)) {
        // Bite damage 10 to 60 in steps of 10, with no sound.
        melee(monster, (RNG_PlayRandom() % 6 + 1) * 10);
        return;
    }
    P_MissileLaunch(monster, monster->target, THING_CACODEMON_SHOT);
}

void AI_CyberRocket(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    P_MissileLaunch(monster, monster->target, THING_ROCKET);
}

void AI_BaronAttack(MapObject* monster)
{
    if (!monster->target)
        return;
    // This action does not turn to the target, so it uses whatever facing the monster already has.
    if (P_InMeleeRange(monster)) {
        S_PlayEffect(monster, SFX_CLAW);
        melee(monster, (RNG_PlayRandom() % 8 + 1) * 10);
        return;
    }
    P_MissileLaunch(monster, monster->target, THING_BARON_SHOT);
}

void AI_RevenantMissile(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    // Fired from the shoulder launchers.
    monster->z = wrap_add(monster->z, 16 * FIXED_ONE);
    MapObject* missile = P_MissileLaunch(monster, monster->target, THING_HOMING_MISSILE);
    monster->z = wrap_sub(monster->z, 16 * FIXED_ONE);
    // Moves the missile one velocity step further out before its first tic.
    missile->x = wrap_add(missile->x, missile->vel_x);
    missile->y = wrap_add(missile->y, missile->vel_y);
    // The missile remembers the victim for AI_HomingSteer to steer toward.
    missile->homing_target = monster->target;
}

void AI_HomingSteer(MapObject* missile)
{
    // Runs on one tic in four, when the low two bits of game_tic are zero.
    if (game_tic & 3)
        return;
    // A puff and a smoke trail behind it.
    P_ThingPuff(missile->x, missile->y, missile->z);
    // The smoke appears one velocity step behind the missile.
    MapObject* smoke = P_ThingCreate(wrap_sub(missile->x, missile->vel_x), wrap_sub(missile->y, missile->vel_y), missile->z, THING_SMOKE);
    smoke->vel_z = FIXED_ONE;
    // Its life is shortened by 0 to 3 tics and clamped to at least 1.
    smoke->tics_left -= RNG_PlayRandom() & 3;
    if (smoke->tics_left < 1)
        smoke->tics_left = 1;

    MapObject* victim = missile->homing_target;
    // The trail is left even when there is nothing to steer at.
    if (!victim || victim->health <= 0)
        return;
    Angle exact = R_AngleBetween(missile->x, missile->y, victim->x, victim->y);
    constexpr Angle TURN = 0x0C000000;
    if (exact != missile->angle) {
        // Angles are unsigned, so a difference above half a circle means the victim lies
        // clockwise. If the turn overshoots, it snaps to the exact angle: from 0x10000000 toward
        // 0x08000000 the difference is 0xF8000000, the angle drops to 0x04000000, the new
        // difference 0x04000000 is under half, so the angle becomes 0x08000000.
        if (exact - missile->angle > 0x80000000) {
            missile->angle -= TURN;
            if (exact - missile->angle < 0x80000000)
                missile->angle = exact;
        } else {
            missile->angle += TURN;
            if (exact - missile->angle > 0x80000000)
                missile->angle = exact;
        }
    }
    set_missile_velocity(missile);
    int32_t speed = missile->info->speed;
    int32_t travel = P_DistanceEstimate(wrap_sub(victim->x, missile->x), wrap_sub(victim->y, missile->y));
    // Tics of flight left is distance over speed; a zero speed and a quotient below 1 both become
    // 1, which keeps the next division defined.
    travel = speed ? travel / speed : 1;
    if (travel < 1)
        travel = 1;
    // Aims 40 units above the victim's z, and vel_z only moves an eighth of a unit toward that
    // slope each steer.
    Fixed slope = wrap_sub(wrap_add(victim->z, 40 * FIXED_ONE), missile->z) / travel;
    if (slope < missile->vel_z)
        missile->vel_z -= FIXED_ONE / 8;
    else
        missile->vel_z += FIXED_ONE / 8;
}

void AI_RevenantSwing(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    S_PlayEffect(monster, SFX_SKESWG);
}

void AI_RevenantPunch(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    if (P_InMeleeRange(monster)) {
        // Punch damage 6 to 60 in steps of 6.
        int32_t damage = (RNG_PlayRandom() % 10 + 1) * 6;
        S_PlayEffect(monster, SFX_SKEPCH);
        melee(monster, damage);
    }
}

namespace {

// Shared with corpse_check, which cannot take arguments: AI_ArchVileWalk sets raise_x and raise_y
// before iterating, and reads raise_candidate only after the callback stops.
MapObject* raise_candidate;
Fixed raise_x;
Fixed raise_y;

// Returns true to keep searching and false to stop at a usable corpse. A usable corpse is one
// flagged as a corpse, sitting in a state with no timeout (tics_left of -1), with a raise state to
// go to.
bool corpse_check(MapObject* thing)
{
    if (!(thing->flags & TF_CORPSE) || thing->tics_left != -1 || thing->info->raise_state == STATE_NULL)
        return true;
    // A box test on each axis against the sum of both radii: radii of 20 and 20 allow 40 units in
    // x and in y.
    Fixed reach = thing->info->radius + thing_infos[THING_ARCH_VILE].radius;
    auto far = [reach](Fixed d) { return (d < 0 ? wrap_neg(d) : d) > reach; };
    if (far(wrap_sub(thing->x, raise_x)) || far(wrap_sub(thing->y, raise_y)))
        return true;
    // Set even for corpses that then do not fit, but it is read only after this returns false, so
    // at that point it is the fitting corpse.
    raise_candidate = thing;
    thing->vel_x = thing->vel_y = 0;
    // Room for the raised body, checked at four times the corpse's height.
    thing->height <<= 2;
    bool fits = P_CanStandAt(thing, thing->x, thing->y);
    thing->height >>= 2;
    return !fits;
}

}

void AI_ArchVileWalk(MapObject* vile)
{
    // Only a real direction 0..7 gives a look-ahead point; any other movedir goes straight to the
    // chase.
    if (vile->movedir >= 0 && vile->movedir < 8) {
        int32_t speed = vile->info->speed;
        // The point is one walk step ahead; the multiply is done unsigned so it wraps rather than
        // overflows.
        raise_x = wrap_add(vile->x, Fixed(uint32_t(speed) * uint32_t(walk_step_x[vile->movedir])));
        raise_y = wrap_add(vile->y, Fixed(uint32_t(speed) * uint32_t(walk_step_y[vile->movedir])));
        // Covers blocks within twice the largest thing radius of the point on each side.
        int32_t left = P_BlockColumn(wrap_sub(raise_x, 2 * MAX_THING_RADIUS));
        int32_t right = P_BlockColumn(wrap_add(raise_x, 2 * MAX_THING_RADIUS));
        int32_t bottom = P_BlockRow(wrap_sub(raise_y, 2 * MAX_THING_RADIUS));
        int32_t top = P_BlockRow(wrap_add(raise_y, 2 * MAX_THING_RADIUS));
        for (int32_t column = left; column <= right; ++column) {
            for (int32_t row = bottom; row <= top; ++row) {
                if (P_ForEachThingInBlock(column, row, corpse_check))
                    continue;
                MapObject* corpse = raise_candidate;
                // The target is swapped only long enough to face the corpse, so the arch-vile
                // keeps its enemy.
                MapObject* kept = vile->target;
                vile->target = corpse;
                AI_TurnToTarget(vile);
                vile->target = kept;
                P_ThingEnterState(vile, STATE_VILE_HEAL);
                S_PlayEffect(corpse, SFX_SLOP);
                ThingInfo const* info = corpse->info;
                P_ThingEnterState(corpse, info->raise_state);
                // Height is multiplied by four, the same factor as the fit test, and flags and
                // health come back from the type's info, with no remembered target.
                corpse->height <<= 2;
                corpse->flags = uint32_t(info->flags);
                corpse->health = info->spawn_health;
                corpse->target = nullptr;
                return;
            }
        }
    }
    AI_Hunt(vile);
}

void AI_ArchVileCry(MapObject* vile) { S_PlayEffect(vile, SFX_VILATK); }

void AI_FlameFollow(MapObject* fire)
{
    // Set by AI_ArchVileMark: homing_target is the victim and target is the arch-vile.
    MapObject* victim = fire->homing_target;
    // Follows only while its arch-vile sees the victim.
    if (!victim || !fire->target || !P_CanSee(fire->target, victim))
        return;
    int32_t fine = int32_t(victim->angle >> ANGLE_TO_FINE_SHIFT);
    P_UnlinkThing(fire);
    // Puts the fire 24 units out along the victim's facing; unlinking and relinking keeps the map
    // links matching the new position.
    fire->x = wrap_add(victim->x, Fixed_Mul(24 * FIXED_ONE, fine_cosine[fine]));
    fire->y = wrap_add(victim->y, Fixed_Mul(24 * FIXED_ONE, fine_sine[fine]));
    fire->z = victim->z;
    P_LinkThing(fire);
}

void AI_FlameStart(MapObject* fire)
{
    S_PlayEffect(fire, SFX_FLAMST);
    AI_FlameFollow(fire);
}

void AI_FlameCrackle(MapObject* fire)
{
    S_PlayEffect(fire, SFX_FLAME);
    AI_FlameFollow(fire);
}

void AI_ArchVileMark(MapObject* vile)
{
    if (!vile->target)
        return;
    AI_TurnToTarget(vile);
    MapObject* fire = P_ThingCreate(vile->target->x, vile->target->y, vile->target->z, THING_VILE_FIRE);
    // The arch-vile keeps its fire so that AI_ArchVileBlast can move and explode it.
    vile->homing_target = fire;
    fire->target = vile;
    fire->homing_target = vile->target;
    AI_FlameFollow(fire);
}

void AI_ArchVileBlast(MapObject* vile)
{
    if (!vile->target)
        return;
    AI_TurnToTarget(vile);
    if (!P_CanSee(vile, vile->target))
        return;
    S_PlayEffect(vile, SFX_BAREXP);
    P_ThingDamage(vile->target, vile, vile, 20);
    // The upward push is 1000 units over the victim's mass: a mass of 100 gives 10 units of vel_z.
    vile->target->vel_z = 1000 * FIXED_ONE / vile->target->info->mass;
    MapObject* fire = vile->homing_target;
    if (!fire)
        return;
    // The fire moves between the victim and the arch-vile (without relinking) and goes off.
    int32_t fine = int32_t(vile->angle >> ANGLE_TO_FINE_SHIFT);
    // Puts the fire 24 units back from the victim along the arch-vile's facing; the 70-point blast
    // is credited to the arch-vile.
    fire->x = wrap_sub(vile->target->x, Fixed_Mul(24 * FIXED_ONE, fine_cosine[fine]));
    fire->y = wrap_sub(vile->target->y, Fixed_Mul(24 * FIXED_ONE, fine_sine[fine]));
    P_BlastDamage(fire, vile, 70);
}

void AI_MancubusRaise(MapObject* monster)
{
    AI_TurnToTarget(monster);
    S_PlayEffect(monster, SFX_MANATK);
}

void AI_MancubusAttack1(MapObject* monster)
{
    AI_TurnToTarget(monster);
    // The body turns a spread to one side, and the second shot adds another spread on top of its
    // launch angle.
    monster->angle += MANCUBUS_SPREAD;
    MapObject* target = P_ShooterOrDummy(monster->target);
    P_MissileLaunch(monster, target, THING_MANCUBUS_SHOT);
    MapObject* second = P_MissileLaunch(monster, target, THING_MANCUBUS_SHOT);
    second->angle += MANCUBUS_SPREAD;
    set_missile_velocity(second);
}

void AI_MancubusAttack2(MapObject* monster)
{
    AI_TurnToTarget(monster);
    // Mirrors attack 1, but the second shot is turned by two spreads.
    monster->angle -= MANCUBUS_SPREAD;
    MapObject* target = P_ShooterOrDummy(monster->target);
    P_MissileLaunch(monster, target, THING_MANCUBUS_SHOT);
    MapObject* second = P_MissileLaunch(monster, target, THING_MANCUBUS_SHOT);
    second->angle -= MANCUBUS_SPREAD * 2;
    set_missile_velocity(second);
}

void AI_MancubusAttack3(MapObject* monster)
{
    AI_TurnToTarget(monster);
    MapObject* target = P_ShooterOrDummy(monster->target);
    MapObject* first = P_MissileLaunch(monster, target, THING_MANCUBUS_SHOT);
    // The two shots split half a spread to each side of the launch direction.
    first->angle -= MANCUBUS_SPREAD / 2;
    set_missile_velocity(first);
    MapObject* second = P_MissileLaunch(monster, target, THING_MANCUBUS_SHOT);
    second->angle += MANCUBUS_SPREAD / 2;
    set_missile_velocity(second);
}

void AI_SkullCharge(MapObject* soul)
{
    MapObject* target = soul->target;
    if (!target)
        return;
    // The flying flag marks the soul as charging.
    soul->flags |= TF_SKULL_FLY;
    S_PlayEffect(soul, soul->info->attack_sound);
    AI_TurnToTarget(soul);
    int32_t fine = int32_t(soul->angle >> ANGLE_TO_FINE_SHIFT);
    soul->vel_x = Fixed_Mul(SKULL_SPEED, fine_cosine[fine]);
    soul->vel_y = Fixed_Mul(SKULL_SPEED, fine_sine[fine]);
    // Flight tics are distance over charge speed, at least 1, and vel_z reaches the target's
    // middle height in that time: 200 units away gives 10 tics, so a rise of 50 gives 5 units per
    // tic.
    int32_t travel = P_DistanceEstimate(wrap_sub(target->x, soul->x), wrap_sub(target->y, soul->y)) / SKULL_SPEED;
    if (travel < 1)
        travel = 1;
    soul->vel_z = wrap_sub(wrap_add(target->z, target->height >> 1), soul->z) / travel;
}

void P_ElementalSpawnSoul(MapObject* monster, Angle angle)
{
    // Counts every lost soul in the level; with more than 20 none is made, so at exactly 20 one
    // more still appears.
    int32_t souls = 0;
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
        if (P_IsMapObject(thinker) && P_AsMapObject(thinker)->type == THING_LOST_SOUL)
            ++souls;
    }
    if (souls > 20)
        return;

    int32_t fine = int32_t(angle >> ANGLE_TO_FINE_SHIFT);
    // Spawns 4 units beyond one and a half times the two radii: radii summing to 40 put it 64
    // units out.
    Fixed step = 4 * FIXED_ONE + 3 * (monster->info->radius + thing_infos[THING_LOST_SOUL].radius) / 2;
    Fixed x = wrap_add(monster->x, Fixed_Mul(step, fine_cosine[fine]));
    Fixed y = wrap_add(monster->y, Fixed_Mul(step, fine_sine[fine]));
    Fixed z = wrap_add(monster->z, 8 * FIXED_ONE);
    MapObject* soul = P_ThingCreate(x, y, z, THING_LOST_SOUL);
    // A soul spawned inside a wall dies at once.
    if (!P_MoveTo(soul, soul->x, soul->y)) {
        P_ThingDamage(soul, monster, monster, 10000);
        return;
    }
    // The new soul takes the elemental's target and charges at once.
    soul->target = monster->target;
    AI_SkullCharge(soul);
}

void AI_ElementalAttack(MapObject* monster)
{
    if (!monster->target)
        return;
    AI_TurnToTarget(monster);
    P_ElementalSpawnSoul(monster, monster->angle);
}

void AI_ElementalDeath(MapObject* monster)
{
    AI_DropSolid(monster);
    // Souls go a quarter, half and three-quarter turn from its facing, none straight ahead.
    P_ElementalSpawnSoul(monster, monster->angle + ANGLE_90);
    P_ElementalSpawnSoul(monster, monster->angle + ANGLE_180);
    P_ElementalSpawnSoul(monster, monster->angle + ANGLE_270);
}

void AI_DeathSound(MapObject* thing)
{
    int32_t sound = thing->info->death_sound;
    // A zero death sound means silence.
    if (!sound)
        return;
    // Grouped sounds pick evenly among consecutive ids: a draw of 5 gives 5 % 3 = 2, the third of
    // the group.
    if (sound == SFX_PODTH1 || sound == SFX_PODTH2 || sound == SFX_PODTH3)
        sound = SFX_PODTH1 + RNG_PlayRandom() % 3;
    else if (sound == SFX_BGDTH1 || sound == SFX_BGDTH2)
        sound = SFX_BGDTH1 + RNG_PlayRandom() % 2;
    // These two bosses play the sound without a source thing, so it is not placed at the body.
    if (thing->type == THING_SPIDER_MASTERMIND || thing->type == THING_CYBERDEMON)
        S_PlayEffect(nullptr, sound);
    else
        S_PlayEffect(thing, sound);
}

void AI_GibSound(MapObject* thing) { S_PlayEffect(thing, SFX_SLOP); }

void AI_PainSound(MapObject* thing)
{
    if (thing->info->pain_sound)
        S_PlayEffect(thing, thing->info->pain_sound);
}

// The 128-point blast is credited to the thing's target.
void AI_ExplodeBlast(MapObject* thing) { P_BlastDamage(thing, thing->target, 128); }

namespace {

// In commercial mode only map 7 counts, for mancubi and arachnotrons. Before Ultimate, only map 8
// counts, and in episode 1 only barons there. From Ultimate on, each episode names its map and
// type; other episodes take any type on map 8.
bool boss_counts(int32_t type)
{
    if (game_mode == GameMode::Commercial)
        return game_map == 7 && (type == THING_MANCUBUS || type == THING_ARACHNOTRON);
    if (int32_t(game_version) < int32_t(GameVersion::Ultimate)) {
        if (game_map != 8)
            return false;
        return game_episode != 1 || type == THING_BARON;
    }
    switch (game_episode) {
    case 1: return game_map == 8 && type == THING_BARON;
    case 2: return game_map == 8 && type == THING_CYBERDEMON;
    case 3: return game_map == 8 && type == THING_SPIDER_MASTERMIND;
    case 4: return (game_map == 6 && type == THING_CYBERDEMON) || (game_map == 8 && type == THING_SPIDER_MASTERMIND);
    default: return game_map == 8;
    }
}

}

void AI_BossKilled(MapObject* thing)
{
    if (!boss_counts(thing->type))
        return;
    bool someone_alive = false;
    // Needs at least one player in game with health above zero.
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        someone_alive = someone_alive || (player_in_game[i] && players[i].health > 0);
    if (!someone_alive || other_alive(thing))
        return;

    // On map 7, mancubi lower tag 666 and arachnotrons raise tag 667.
    if (game_mode == GameMode::Commercial) {
        if (thing->type == THING_MANCUBUS) {
            Line line = tagged_line(666);
            EV_FloorAction(&line, FLOOR_LOWER_TO_LOWEST);
            return;
        }
        Line line = tagged_line(667);
        EV_FloorAction(&line, FLOOR_RAISE_BY_TEXTURE);
        return;
    }
    Line line = tagged_line(666);
    if (game_episode == 1) {
        EV_FloorAction(&line, FLOOR_LOWER_TO_LOWEST);
        return;
    }
    if (game_episode == 4 && game_map == 6) {
        EV_DoorAction(&line, DOOR_FAST_OPEN);
        return;
    }
    if (game_episode == 4 && game_map == 8) {
        EV_FloorAction(&line, FLOOR_LOWER_TO_LOWEST);
        return;
    }
    // Any other case that reaches here, such as episodes 2 and 3, ends the level.
    G_LeaveLevel();
}

void AI_HoofStep(MapObject* thing)
{
    S_PlayEffect(thing, SFX_HOOF);
    AI_Hunt(thing);
}

void AI_MetalStep(MapObject* thing)
{
    S_PlayEffect(thing, SFX_METAL);
    AI_Hunt(thing);
}

void AI_SpiderStep(MapObject* thing)
{
    S_PlayEffect(thing, SFX_BSPWLK);
    AI_Hunt(thing);
}

void AI_HangingFigureDeath(MapObject* thing)
{
    AI_DropSolid(thing);
    // Only the last of its type to die opens the tag 666 doors.
    if (other_alive(thing))
        return;
    Line line = tagged_line(666);
    EV_DoorAction(&line, DOOR_OPEN);
}

void AI_PlayerDeathSound(MapObject* thing)
{
    int32_t sound = SFX_PLDETH;
    // Below -50 health in commercial mode a gibbing scream is used instead.
    if (game_mode == GameMode::Commercial && thing->health < -50)
        sound = SFX_PDIEHI;
    S_PlayEffect(thing, sound);
}

namespace {

constexpr int32_t MAX_SPAWN_TARGETS = 32;
// Filled by P_CollectSpawnTargets and read round-robin by AI_SpitterShoot.
MapObject* spawn_targets[MAX_SPAWN_TARGETS];
int32_t spawn_target_count = 0;
int32_t next_spawn_target = 0;
// Toggled on every spit, for the whole process.
int32_t spit_alternation = 0;

void brain_rocket(Fixed x, Fixed y)
{
    // The height adds two units per draw to 128 raw fixed units.
    Fixed z = 128 + RNG_PlayRandom() * 2 * FIXED_ONE;
    MapObject* rocket = P_ThingCreate(x, y, z, THING_ROCKET);
    rocket->vel_z = RNG_PlayRandom() * 512;
    P_ThingEnterState(rocket, STATE_BRAIN_EXPLODE);
    // Each rocket's explosion state is cut short by 0 to 7 tics, kept at least 1.
    rocket->tics_left -= RNG_PlayRandom() & 7;
    if (rocket->tics_left < 1)
        rocket->tics_left = 1;
}

}

void P_CollectSpawnTargets()
{
    spawn_target_count = 0;
    next_spawn_target = 0;
    for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
        if (!P_IsMapObject(thinker))
            continue;
        MapObject* thing = P_AsMapObject(thinker);
        // Targets beyond the list's room are not used.
        if (thing->type == THING_SPAWN_TARGET && spawn_target_count < MAX_SPAWN_TARGETS)
            spawn_targets[spawn_target_count++] = thing;
    }
}

void AI_SpitterInit(MapObject*)
{
    // Each spitter's init collects the list afresh and restarts the rotation.
    P_CollectSpawnTargets();
    S_PlayEffect(nullptr, SFX_BOSSIT);
}

void AI_BrainHurt(MapObject*) { S_PlayEffect(nullptr, SFX_BOSPN); }

void AI_BrainDeathBlasts(MapObject* brain)
{
    // From 196 units left to under 320 right in steps of 8, this makes 65 rockets on a row 320
    // units south.
    for (Fixed x = brain->x - 196 * FIXED_ONE; x < brain->x + 320 * FIXED_ONE; x += 8 * FIXED_ONE)
        brain_rocket(x, brain->y - 320 * FIXED_ONE);
    S_PlayEffect(nullptr, SFX_BOSDTH);
}

void AI_BrainBlast(MapObject* brain)
{
    // A random x offset of 2048 raw units per step of the spread.
    Fixed x = wrap_add(brain->x, random_spread() * 2048);
    brain_rocket(x, brain->y);
}

void AI_BrainFinish(MapObject*) { G_LeaveLevel(); }

void AI_SpitterShoot(MapObject* spitter)
{
    // On skills 0 and 1 only alternate calls spit: the first call sets the toggle to 1 and spits,
    // the next clears it and skips.
    spit_alternation ^= 1;
    if (game_skill <= 1 && !spit_alternation)
        return;
    // Without spawn targets there is nowhere to spit.
    if (spawn_target_count == 0)
        return;
    MapObject* target = spawn_targets[next_spawn_target];
    // Round-robin over the collected targets.
    next_spawn_target = (next_spawn_target + 1) % spawn_target_count;

    MapObject* cube = P_MissileLaunch(spitter, target, THING_SPAWN_CUBE);
    cube->target = target;
    // Arrival time from the cube's speed along y (along x when it flies due east or west).
    int32_t state_tics = cube->state && cube->state->tics > 0 ? cube->state->tics : 1;
    if (cube->vel_y)
        cube->reaction_tics = (wrap_sub(target->y, spitter->y) / cube->vel_y) / state_tics;
    else if (cube->vel_x)
        cube->reaction_tics = (wrap_sub(target->x, spitter->x) / cube->vel_x) / state_tics;
    else
        cube->reaction_tics = 1;
    S_PlayEffect(nullptr, SFX_BOSPIT);
}

void AI_CubeArrive(MapObject* cube)
{
    // Each pass through the cube's state uses one of the counted cycles, and spawning happens when
    // it reaches zero.
    if (--cube->reaction_tics)
        return;
    MapObject* target = P_ShooterOrDummy(cube->target);
    MapObject* fire = P_ThingCreate(target->x, target->y, target->z, THING_SPAWN_FIRE);
    S_PlayEffect(fire, SFX_TELEPT);

    // Each type owns a slice of the draw: 0 to 49 imps, 90 to 119 spectres, 246 and up barons; a
    // draw of 100 makes a spectre.
    int32_t r = RNG_PlayRandom();
    int32_t type = r < 50    ? THING_IMP
        : r < 90             ? THING_DEMON
        : r < 120            ? THING_SPECTRE
        : r < 130            ? THING_PAIN_ELEMENTAL
        : r < 160            ? THING_CACODEMON
        : r < 162            ? THING_ARCH_VILE
        : r < 172            ? THING_REVENANT
        : r < 192            ? THING_ARACHNOTRON
        : r < 222            ? THING_MANCUBUS
        : r < 246            ? THING_HELL_KNIGHT
                             : THING_BARON;
    MapObject* monster = P_ThingCreate(target->x, target->y, target->z, type);
    // Searches all around, and goes straight to its see state if it finds a player.
    if (P_FindPlayerTarget(monster, true))
        P_ThingEnterState(monster, monster->info->see_state);
    // Telefrag whatever stands there.
    P_TeleportJump(monster, monster->x, monster->y);
    // The cube is removed once its monster is placed.
    P_ThingDestroy(cube);
}

void AI_CubeSound(MapObject* cube)
{
    S_PlayEffect(cube, SFX_BOSCUB);
    // Plays the cube sound, then runs the same arrival countdown.
    AI_CubeArrive(cube);
}

}
