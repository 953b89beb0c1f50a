// Monster senses and walking: the noise flood, the search for players, the eight-direction
// walker with its door opening and floating, new walking directions, and the attack choice
// of the standing and walking states.

#include "doom/engine/play/p_enemy.h"

#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"

namespace vorla::doom::engine {

// Per-direction step, indexed by Direction and multiplied by the monster's speed in P_MonsterStep.
// Axis entries use FIXED_ONE, and diagonal entries use 47000 on both axes.
Fixed const walk_step_x[8] = { FIXED_ONE, 47000, 0, -47000, -FIXED_ONE, -47000, 0, 47000 };
Fixed const walk_step_y[8] = { 0, 47000, FIXED_ONE, 47000, 0, -47000, -FIXED_ONE, -47000 };

namespace {

// Values 0 to 7 index the step tables. NO_DIRECTION (8) means standing still.
enum Direction : int32_t { EAST, NORTH_EAST, NORTH, NORTH_WEST, WEST, SOUTH_WEST, SOUTH, SOUTH_EAST, NO_DIRECTION };

// The reverse of each direction. It has nine entries, so NO_DIRECTION indexes it and maps to
// itself.
constexpr int32_t opposite[9] = { WEST, SOUTH_WEST, SOUTH, SOUTH_EAST, EAST, NORTH_EAST, NORTH, NORTH_WEST, NO_DIRECTION };
// Indexed by (dy < 0) * 2 + (dx > 0). For example, dx > 0 with dy < 0 gives index 3, which is
// SOUTH_EAST.
constexpr int32_t diagonals[4] = { NORTH_WEST, NORTH_EAST, SOUTH_WEST, SOUTH_EAST };

MapObject* noise_maker;

// Spreads the noise through two-sided lines that have an open gap. blocks counts the
// sound-blocking lines crossed: sound passes one of them but not a second.
void flood(Sector* sector, int32_t blocks)
{
    // A sector already reached in this pass is revisited only if it is now reached across fewer
    // blocking lines. For example, a stored 2 (reached through one block) is redone when the
    // sector is reached with blocks 0, since 2 > 1.
    if (sector->visit_mark == valid_count && sector->sound_traversed <= blocks + 1)
        return;
    sector->visit_mark = valid_count;
    sector->sound_traversed = blocks + 1;
    sector->sound_target = noise_maker;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Line* line = sector->lines[i];
        if (!(line->flags & LINE_TWO_SIDED))
            continue;
        P_ComputeOpening(line);
        if (opening_range <= 0)
            continue;
        // The neighbour is whichever side's sector is not the current one.
        Sector* other = sides[line->side_num[0]].sector == sector ? sides[line->side_num[1]].sector : sides[line->side_num[0]].sector;
        if (line->flags & LINE_SOUND_BLOCK) {
            if (!blocks)
                flood(other, 1);
        } else {
            flood(other, blocks);
        }
    }
}

Fixed abs_fixed(Fixed value) { return value < 0 ? wrap_neg(value) : value; }

// After a successful step, the monster keeps this direction for a random 0 to 15 further steps.
bool try_walk(MapObject* monster)
{
    if (!P_MonsterStep(monster))
        return false;
    monster->move_count = RNG_PlayRandom() & 15;
    return true;
}

}

// Callers must raise valid_count first, or marks left by earlier floods stop the spread.
// P_NoiseAlert does this.
void P_SoundFlood(Sector* sector, int32_t blocks, MapObject* maker)
{
    noise_maker = maker;
    flood(sector, blocks);
}

void P_NoiseAlert(MapObject* target, MapObject* emitter)
{
    ++valid_count;
    P_SoundFlood(emitter->subsector->sector, 0, target);
}

// Melee reach is MELEE_RANGE minus 20 units plus the target's radius. A target with radius 16 is
// in reach below MELEE_RANGE minus 4 units, and it must also be in sight.
bool P_InMeleeRange(MapObject* monster)
{
    MapObject* target = monster->target;
    if (!target)
        return false;
    Fixed distance = P_DistanceEstimate(wrap_sub(target->x, monster->x), wrap_sub(target->y, monster->y));
    if (distance >= MELEE_RANGE - 20 * FIXED_ONE + target->info->radius)
        return false;
    return P_CanSee(monster, target);
}

// Fires when a random value is at least a distance score. The score is the estimated distance
// minus 64 units, minus 128 more without a melee state, in whole units and capped at 200. At 300
// units with a melee state the score is 236, capped to 200; at 100 units it is 36.
bool P_ShouldFireNow(MapObject* monster)
{
    if (!P_CanSee(monster, monster->target))
        return false;
    // Just hurt: fight back at once.
    if (monster->flags & TF_JUST_HIT) {
        monster->flags &= ~TF_JUST_HIT;
        return true;
    }
    // While reaction_tics is still counting down, the monster does not fire, unless it was just
    // hit.
    if (monster->reaction_tics)
        return false;
    Fixed distance = wrap_sub(
        P_DistanceEstimate(wrap_sub(monster->x, monster->target->x), wrap_sub(monster->y, monster->target->y)), 64 * FIXED_ONE);
    if (!monster->info->melee_state)
        distance = wrap_sub(distance, 128 * FIXED_ONE);
    distance >>= FIXED_BITS;
    // After the subtractions, an arch-vile never fires beyond 896 units.
    if (monster->type == THING_ARCH_VILE && distance > 14 * 64)
        return false;
    // Too close for a revenant means no missile. Otherwise its score is halved, which makes firing
    // more likely.
    if (monster->type == THING_REVENANT) {
        if (distance < 196)
            return false;
        distance >>= 1;
    }
    if (monster->type == THING_CYBERDEMON || monster->type == THING_SPIDER_MASTERMIND || monster->type == THING_LOST_SOUL)
        distance >>= 1;
    if (distance > 200)
        distance = 200;
    // The cyberdemon's lower cap keeps some chance of firing at any range.
    if (monster->type == THING_CYBERDEMON && distance > 160)
        distance = 160;
    return RNG_PlayRandom() >= distance;
}

bool P_MonsterStep(MapObject* monster)
{
    if (monster->movedir == NO_DIRECTION)
        return false;
    // The unsigned cast also catches negative directions.
    if (uint32_t(monster->movedir) >= 8)
        I_FatalError("Weird actor->movedir!");
    int32_t speed = monster->info->speed;
    // Each axis moves speed times the table step, with wrapping arithmetic.
    Fixed try_x = wrap_add(monster->x, Fixed(uint32_t(speed) * uint32_t(walk_step_x[monster->movedir])));
    Fixed try_y = wrap_add(monster->y, Fixed(uint32_t(speed) * uint32_t(walk_step_y[monster->movedir])));
    if (P_MoveTo(monster, try_x, try_y)) {
        monster->flags &= ~TF_IN_FLOAT;
        // Only floaters keep their height. Any other monster is snapped to the floor after a move.
        if (!(monster->flags & TF_FLOATS))
            monster->z = monster->floor_z;
        return true;
    }
    // A floater that would fit at another height changes height instead.
    if ((monster->flags & TF_FLOATS) && move_check.float_ok) {
        // Moves FLOAT_SPEED toward the floor height the failed move reported. This counts as a
        // successful step even though x and y stay put.
        if (monster->z < move_check.check_floor_z)
            monster->z = wrap_add(monster->z, FLOAT_SPEED);
        else
            monster->z = wrap_sub(monster->z, FLOAT_SPEED);
        monster->flags |= TF_IN_FLOAT;
        return true;
    }
    // The failed move recorded special lines. The direction is cleared so a new one is chosen on
    // the next call, and each recorded line is tried from the last one down. Indexes at or beyond
    // MAX_SPECIAL_LINES are skipped, and the count always ends at 0.
    if (move_check.special_line_count <= 0)
        return false;
    // Blocked by special lines: try to open them (doors).
    monster->movedir = NO_DIRECTION;
    bool used = false;
    while (move_check.special_line_count > 0) {
        int32_t index = --move_check.special_line_count;
        if (index < MAX_SPECIAL_LINES && P_LineUsed(monster, move_check.special_lines[index], 0))
            used = true;
    }
    return used;
}

// Tries, in order: the diagonal toward the target, the two axis directions, the old direction,
// every direction but back in a random order, and finally turning back. The reverse of the old
// direction is tried only at the end, and NO_DIRECTION is left set when every step fails.
void P_NewChaseDir(MapObject* monster)
{
    if (!monster->target)
        I_FatalError("P_NewChaseDir: called with no target");
    // An out-of-range direction is treated as NO_DIRECTION so opposite[] is never read past its
    // end.
    int32_t old = monster->movedir >= 0 && monster->movedir <= NO_DIRECTION ? monster->movedir : NO_DIRECTION;
    int32_t turnaround = opposite[old];
    Fixed dx = wrap_sub(monster->target->x, monster->x);
    Fixed dy = wrap_sub(monster->target->y, monster->y);

    // Each axis has a dead zone of 10 units. With dx 5 and dy 50 units, d1 is NO_DIRECTION and d2
    // is NORTH.
    int32_t d1 = dx > 10 * FIXED_ONE ? EAST : dx < -10 * FIXED_ONE ? WEST : NO_DIRECTION;
    int32_t d2 = dy < -10 * FIXED_ONE ? SOUTH : dy > 10 * FIXED_ONE ? NORTH : NO_DIRECTION;

    // Straight at it first.
    if (d1 != NO_DIRECTION && d2 != NO_DIRECTION) {
        monster->movedir = diagonals[((dy < 0) << 1) + (dx > 0)];
        if (monster->movedir != turnaround && try_walk(monster))
            return;
    }

    // Otherwise the main axis first, now and then the other.
    if (RNG_PlayRandom() > 200 || abs_fixed(dy) > abs_fixed(dx)) {
        int32_t swap = d1;
        d1 = d2;
        d2 = swap;
    }
    if (d1 == turnaround)
        d1 = NO_DIRECTION;
    if (d2 == turnaround)
        d2 = NO_DIRECTION;
    if (d1 != NO_DIRECTION) {
        monster->movedir = d1;
        if (try_walk(monster))
            return;
    }
    if (d2 != NO_DIRECTION) {
        monster->movedir = d2;
        if (try_walk(monster))
            return;
    }
    if (old != NO_DIRECTION) {
        monster->movedir = old;
        if (try_walk(monster))
            return;
    }

    // Any direction but back, in a random order of search.
    if (RNG_PlayRandom() & 1) {
        for (int32_t direction = EAST; direction <= SOUTH_EAST; ++direction) {
            if (direction == turnaround)
                continue;
            monster->movedir = direction;
            if (try_walk(monster))
                return;
        }
    } else {
        for (int32_t direction = SOUTH_EAST; direction >= EAST; --direction) {
            if (direction == turnaround)
                continue;
            monster->movedir = direction;
            if (try_walk(monster))
                return;
        }
    }
    if (turnaround != NO_DIRECTION) {
        monster->movedir = turnaround;
        if (try_walk(monster))
            return;
    }
    monster->movedir = NO_DIRECTION;
}

// look_start persists between calls, so the search takes players in turn across calls. A call
// returns false after two in-game players have been examined, or on reaching the slot just before
// its start, and on success look_start is left on the player found.
bool P_FindPlayerTarget(MapObject* monster, bool all_around)
{
    bool anyone = false;
    for (int32_t i = 0; i < MAX_PLAYERS; ++i)
        anyone = anyone || player_in_game[i];
    // With nobody in the game the search would never end.
    if (!anyone)
        return false;

    // Masking with 3 keeps look_start within four slots.
    monster->look_start &= 3;
    int32_t examined = 0;
    int32_t stop = (monster->look_start - 1) & 3;
    for (;; monster->look_start = (monster->look_start + 1) & 3) {
        if (!player_in_game[monster->look_start])
            continue;
        // At most two players are examined per call.
        if (examined++ == 2 || monster->look_start == stop)
            return false;
        Player* player = &players[monster->look_start];
        if (player->health <= 0 || !player->thing)
            continue;
        if (!P_CanSee(monster, player->thing))
            continue;
        if (!all_around) {
            // The player's angle relative to the monster's facing. Between ANGLE_90 and ANGLE_270
            // the player is in the rear half.
            Angle angle = R_AngleBetween(monster->x, monster->y, player->thing->x, player->thing->y) - monster->angle;
            // Behind the monster: only noticed close by.
            if (angle > ANGLE_90 && angle < ANGLE_270) {
                Fixed distance = P_DistanceEstimate(wrap_sub(player->thing->x, monster->x), wrap_sub(player->thing->y, monster->y));
                if (distance > MELEE_RANGE)
                    continue;
            }
        }
        monster->target = player->thing;
        return true;
    }
}

// Clears the ambush flag and faces the target. A target flagged TF_SHADOW adds a jitter: the
// difference of two random values shifted left by 21.
void AI_TurnToTarget(MapObject* monster)
{
    if (!monster->target)
        return;
    monster->flags &= ~TF_AMBUSH;
    monster->angle = R_AngleBetween(monster->x, monster->y, monster->target->x, monster->target->y);
    if (monster->target->flags & TF_SHADOW) {
        int32_t first = RNG_PlayRandom();
        monster->angle += uint32_t(first - RNG_PlayRandom()) << 21;
    }
}

// Clears chase_lock, then takes as target the sound_target that flood left in the monster's
// sector. If nothing heard wakes it, it looks for a player in front of it.
void AI_Watch(MapObject* monster)
{
    monster->chase_lock = 0;
    MapObject* heard = monster->subsector->sector->sound_target;
    bool wake = false;
    if (heard && (heard->flags & TF_SHOOTABLE)) {
        monster->target = heard;
        // An ambusher only wakes for what it sees.
        wake = !(monster->flags & TF_AMBUSH) || P_CanSee(monster, monster->target);
    }
    if (!wake && !P_FindPlayerTarget(monster, false))
        return;

    int32_t sound = monster->info->see_sound;
    if (sound) {
        // A sound from a set of variants is replaced by a random member of that set.
        if (sound == SFX_POSIT1 || sound == SFX_POSIT2 || sound == SFX_POSIT3)
            sound = SFX_POSIT1 + RNG_PlayRandom() % 3;
        else if (sound == SFX_BGSIT1 || sound == SFX_BGSIT2)
            sound = SFX_BGSIT1 + RNG_PlayRandom() % 2;
        // The two largest bosses are heard everywhere.
        if (monster->type == THING_SPIDER_MASTERMIND || monster->type == THING_CYBERDEMON)
            S_PlayEffect(nullptr, sound);
        else
            S_PlayEffect(monster, sound);
    }
    P_ThingEnterState(monster, monster->info->see_state);
}

// On each call it counts down its timers, turns toward movedir, then tries in turn: re-target, a
// step after an attack, melee, missile, a net-game target switch, and a walk step.
void AI_Hunt(MapObject* monster)
{
    if (monster->reaction_tics)
        --monster->reaction_tics;
    if (monster->chase_lock) {
        if (!monster->target || monster->target->health <= 0)
            monster->chase_lock = 0;
        else
            --monster->chase_lock;
    }

    // Turn toward the walking direction, an eighth at a time.
    if (monster->movedir < 8) {
        // The angle is snapped to a multiple of 1 << 29. The sign of its difference from movedir's
        // angle decides the turn, which is ANGLE_90 / 2 per call.
        monster->angle &= 7u << 29;
        int32_t delta = int32_t(monster->angle - (uint32_t(monster->movedir) << 29));
        if (delta > 0)
            monster->angle -= ANGLE_90 / 2;
        else if (delta < 0)
            monster->angle += ANGLE_90 / 2;
    }

    // Without a shootable target, the monster searches all around. If it finds none, it goes back
    // to its spawn state.
    if (!monster->target || !(monster->target->flags & TF_SHOOTABLE)) {
        if (P_FindPlayerTarget(monster, true))
            return;
        P_ThingEnterState(monster, monster->info->spawn_state);
        return;
    }

    // Take a step after an attack (except on nightmare or with "-fast").
    if (monster->flags & TF_JUST_ATTACKED) {
        monster->flags &= ~TF_JUST_ATTACKED;
        if (game_skill != 4 && !fast_option)
            P_NewChaseDir(monster);
        return;
    }

    if (monster->info->melee_state && P_InMeleeRange(monster)) {
        if (monster->info->attack_sound)
            S_PlayEffect(monster, monster->info->attack_sound);
        P_ThingEnterState(monster, monster->info->melee_state);
        return;
    }

    // Outside skill 4 and fast mode, a missile needs move_count to have run down to zero.
    if (monster->info->missile_state && (game_skill >= 4 || fast_option || !monster->move_count)
        && P_ShouldFireNow(monster)) {
        P_ThingEnterState(monster, monster->info->missile_state);
        // The flag makes the next call take a step instead of attacking again.
        monster->flags |= TF_JUST_ATTACKED;
        return;
    }

    // In a net game, look for another player when this one is out of sight.
    if (net_game && !monster->chase_lock && !P_CanSee(monster, monster->target)) {
        if (P_FindPlayerTarget(monster, true))
            return;
    }

    // A new direction is chosen when move_count goes negative or the step fails.
    if (--monster->move_count < 0 || !P_MonsterStep(monster))
        P_NewChaseDir(monster);

    if (monster->info->active_sound && RNG_PlayRandom() < 3)
        S_PlayEffect(monster, monster->info->active_sound);
}

void AI_DropSolid(MapObject* thing) { thing->flags &= ~TF_SOLID; }

}
