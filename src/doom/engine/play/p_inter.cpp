// Pickups, damage and death.

#include "doom/engine/play/p_inter.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/play/p_pspr.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"

namespace vorla::doom::engine {

// Indexed by ammo type; P_GiveAmmo multiplies an entry by the clip count, or halves it when the
// count is 0.
int32_t const clip_sizes[NUM_AMMO] = { 10, 4, 20, 1 };
// Per-type caps with the same indexing as clip_sizes; the backpack pickup doubles a player's own
// max_ammo, not this table.
int32_t const default_max_ammo[NUM_AMMO] = { 200, 50, 300, 50 };

namespace {

// Added to bonus_count for each pickup, though give_card sets bonus_count to this value rather
// than adding to it.
constexpr int32_t BONUS_ADD = 6;

// Refuses at 100 or more, so a stimpack or medikit stays on the floor for a healthy player;
// otherwise adds and clamps, e.g. 95 + 25 = 120, which becomes 100 and still returns true.
bool give_health(Player* player, int32_t amount)
{
    if (player->health >= 100)
        return false;
    player->health += amount;
    if (player->health > 100)
        player->health = 100;
    // The map object's health is what damage and death read, so it must track the player's value.
    player->thing->health = player->health;
    return true;
}

// Type 1 is worth 100 points and type 2 is worth 200; the pickup is refused while current points
// already reach that value, so 150 bonus points block green armour. Otherwise both type and points
// are replaced, so green armour over 50 points of type 2 leaves type 1 at 100 points.
bool give_armor(Player* player, int32_t type)
{
    int32_t points = type * 100;
    if (player->armor_points >= points)
        return false;
    player->armor_type = type;
    player->armor_points = points;
    return true;
}

void give_card(Player* player, int32_t card)
{
    // A key already held changes nothing, including bonus_count.
    if (player->cards[card])
        return;
    player->bonus_count = BONUS_ADD;
    player->cards[card] = 1;
}

}

// Returns false for AM_NONE or when the type is already at its cap, and stops with a fatal error
// on an out-of-range type; otherwise adds ammo, clamps it to the cap, and returns true.
bool P_GiveAmmo(Player* player, int32_t type, int32_t clips)
{
    if (type == AM_NONE)
        return false;
    if (type < 0 || type >= NUM_AMMO)
        I_FatalError("P_GiveAmmo: bad type %i", type);
    if (player->ammo[type] == player->max_ammo[type])
        return false;
    // A count of 0 gives half a clip: a clip size of 10 gives 5, which becomes 10 on skills 0 and
    // 4.
    int32_t amount = clips ? clips * clip_sizes[type] : clip_sizes[type] / 2;
    // Double ammunition on the easiest and the hardest skill.
    if (game_skill == 0 || game_skill == 4)
        amount <<= 1;
    // The count before the pickup decides whether a weapon switch is offered below.
    int32_t old = player->ammo[type];
    player->ammo[type] += amount;
    if (player->ammo[type] > player->max_ammo[type])
        player->ammo[type] = player->max_ammo[type];
    // Having had some of this ammo already means the player keeps the current weapon.
    if (old)
        return true;

    // Out of this ammunition before: switch to a better weapon that uses it.
    switch (type) {
    case AM_CLIP:
        // The pistol is chosen without an ownership check; the chaingun is chosen only when it is
        // owned.
        if (player->ready_weapon == WP_FIST)
            player->pending_weapon = player->weapon_owned[WP_CHAINGUN] ? WP_CHAINGUN : WP_PISTOL;
        break;
    case AM_SHELL:
        if ((player->ready_weapon == WP_FIST || player->ready_weapon == WP_PISTOL) && player->weapon_owned[WP_SHOTGUN])
            player->pending_weapon = WP_SHOTGUN;
        break;
    case AM_CELL:
        if ((player->ready_weapon == WP_FIST || player->ready_weapon == WP_PISTOL) && player->weapon_owned[WP_PLASMA])
            player->pending_weapon = WP_PLASMA;
        break;
    case AM_MISSILE:
        if (player->ready_weapon == WP_FIST && player->weapon_owned[WP_MISSILE])
            player->pending_weapon = WP_MISSILE;
        break;
    default:
        break;
    }
    return true;
}

// Returns whether the pickup should be removed from the map. In a net game outside deathmatch mode
// 2, a placed weapon always returns false, even when it was given, so P_SpecialThing leaves it in
// the level; for that reason this branch plays the pickup sound itself.
bool P_AwardWeapon(Player* player, int32_t weapon, bool dropped)
{
    int32_t ammo = weapon_infos[weapon].ammo;
    if (net_game && deathmatch_mode != 2 && !dropped) {
        // Placed weapons stay in the level for the other players.
        if (player->weapon_owned[weapon])
            return false;
        player->bonus_count += BONUS_ADD;
        player->weapon_owned[weapon] = 1;
        // Gives 5 clips in deathmatch and 2 in cooperative play; P_GiveAmmo ignores AM_NONE here.
        P_GiveAmmo(player, ammo, deathmatch_mode ? 5 : 2);
        player->pending_weapon = weapon;
        if (player == &players[console_player])
            S_PlayEffect(nullptr, SFX_WPNUP);
        return false;
    }
    // A dropped weapon carries 1 clip and a placed one carries 2. Ammo is given even when the
    // weapon is already owned, so an owned weapon is still taken while its ammo is below the cap.
    bool gave_ammo = ammo != AM_NONE && P_GiveAmmo(player, ammo, dropped ? 1 : 2);
    bool gave_weapon = false;
    if (!player->weapon_owned[weapon]) {
        gave_weapon = true;
        player->weapon_owned[weapon] = 1;
        player->pending_weapon = weapon;
    }
    // A weapon already owned, with its ammo full, returns false and stays on the floor.
    return gave_weapon || gave_ammo;
}

// Timed powers are set as tic counters and always refreshed, so those pickups are always taken;
// e.g. 30 * 35 = 1050 for invulnerability. Any power not listed is given only once.
bool P_AwardPower(Player* player, int32_t power)
{
    switch (power) {
    case PW_INVULNERABILITY:
        player->powers[power] = 30 * 35;
        return true;
    case PW_INVISIBILITY:
        player->powers[power] = 60 * 35;
        // Invisibility also marks the thing with TF_SHADOW.
        player->thing->flags |= TF_SHADOW;
        return true;
    case PW_INFRARED:
        player->powers[power] = 120 * 35;
        return true;
    case PW_IRON_FEET:
        player->powers[power] = 60 * 35;
        return true;
    case PW_STRENGTH:
        // Berserk heals up to 100 through give_health's clamp, and its result is ignored because
        // the power is taken anyway.
        give_health(player, 100);
        player->powers[power] = 1;
        return true;
    default:
        if (player->powers[power])
            return false;
        player->powers[power] = 1;
        return true;
    }
}

// Gives a player what the touched item holds, and removes the item only when it was actually used.
void P_SpecialThing(MapObject* pickup, MapObject* toucher)
{
    // The pickup may sit up to the toucher's height above its feet, or 8 units below them; e.g. an
    // item 60 units up is out of reach for a toucher 56 units tall.
    Fixed delta = wrap_sub(pickup->z, toucher->z);
    if (delta > toucher->height || delta < -8 * FIXED_ONE)
        return;
    Player* player = toucher->player;
    if (toucher->health <= 0 || !player)
        return;

    int32_t sound = SFX_ITEMUP;
    // The helpers capture player and sound by reference: they set the message only on success, and
    // the weapon and power helpers also change the sound played at the end.
    auto key = [&](int32_t card, char const* message) {
        if (!player->cards[card])
            player->message = message;
        give_card(player, card);
        // In a net game keys stay for the other players.
        return !net_game;
    };
    auto ammo = [&](int32_t type, int32_t clips, char const* message) {
        if (!P_GiveAmmo(player, type, clips))
            return false;
        player->message = message;
        return true;
    };
    auto weapon = [&](int32_t which, bool dropped, char const* message) {
        if (!P_AwardWeapon(player, which, dropped))
            return false;
        player->message = message;
        sound = SFX_WPNUP;
        return true;
    };
    auto power = [&](int32_t which, char const* message) {
        if (!P_AwardPower(player, which))
            return false;
        player->message = message;
        sound = SFX_GETPOW;
        return true;
    };
    // A dropped clip gives half a clip, and dropped chainguns and shotguns skip the net-game
    // stay-behind rule in P_AwardWeapon.
    bool dropped = (pickup->flags & TF_DROPPED) != 0;

    bool taken = true;
    switch (pickup->sprite) {
    case SPR_ARM1:
        taken = give_armor(player, 1);
        if (taken)
            player->message = "Picked up the armor.";
        break;
    case SPR_ARM2:
        taken = give_armor(player, 2);
        if (taken)
            player->message = "Picked up the MegaArmor!";
        break;
    case SPR_BON1:
        // The health bonus bypasses give_health's cap of 100 and is always taken, stopping at 200.
        player->health = player->health + 1 > 200 ? 200 : player->health + 1;
        player->thing->health = player->health;
        player->message = "Picked up a health bonus.";
        break;
    case SPR_BON2:
        // Bonus armour without a type becomes type 1, so that P_ThingDamage lets the points absorb
        // damage.
        player->armor_points = player->armor_points + 1 > 200 ? 200 : player->armor_points + 1;
        if (!player->armor_type)
            player->armor_type = 1;
        player->message = "Picked up an armor bonus.";
        break;
    case SPR_SOUL:
        player->health = player->health + 100 > 200 ? 200 : player->health + 100;
        player->thing->health = player->health;
        player->message = "Supercharge!";
        sound = SFX_GETPOW;
        break;
    case SPR_MEGA:
        // Outside the commercial game mode the function returns before taking, counting or playing
        // anything, so the sphere stays in the map.
        if (game_mode != GameMode::Commercial)
            return;
        player->health = 200;
        player->thing->health = player->health;
        // At 200 points give_armor refuses, but the sphere has already been used for health and is
        // taken anyway.
        give_armor(player, 2);
        player->message = "MegaSphere!";
        sound = SFX_GETPOW;
        break;
    case SPR_BKEY: taken = key(CARD_BLUE, "Picked up a blue keycard."); break;
    case SPR_YKEY: taken = key(CARD_YELLOW, "Picked up a yellow keycard."); break;
    case SPR_RKEY: taken = key(CARD_RED, "Picked up a red keycard."); break;
    case SPR_BSKU: taken = key(CARD_BLUE_SKULL, "Picked up a blue skull key."); break;
    case SPR_YSKU: taken = key(CARD_YELLOW_SKULL, "Picked up a yellow skull key."); break;
    case SPR_RSKU: taken = key(CARD_RED_SKULL, "Picked up a red skull key."); break;
    case SPR_STIM:
        taken = give_health(player, 10);
        if (taken)
            player->message = "Picked up a stimpack.";
        break;
    case SPR_MEDI: {
        // The medikit message compares health before healing, so 20 health becomes 45 and shows
        // the urgent message.
        int32_t before = player->health;
        taken = give_health(player, 25);
        if (taken)
            player->message = before < 25 ? "Picked up a medikit that you REALLY need!" : "Picked up a medikit.";
        break;
    }
    case SPR_PINV: taken = power(PW_INVULNERABILITY, "Invulnerability!"); break;
    case SPR_PSTR:
        taken = power(PW_STRENGTH, "Berserk!");
        // Berserk lowers the current weapon in favour of the fist.
        if (taken && player->ready_weapon != WP_FIST)
            player->pending_weapon = WP_FIST;
        break;
    case SPR_PINS: taken = power(PW_INVISIBILITY, "Partial Invisibility"); break;
    case SPR_SUIT: taken = power(PW_IRON_FEET, "Radiation Shielding Suit"); break;
    case SPR_PMAP: taken = power(PW_ALL_MAP, "Computer Area Map"); break;
    case SPR_PVIS: taken = power(PW_INFRARED, "Light Amplification Visor"); break;
    case SPR_CLIP: taken = ammo(AM_CLIP, dropped ? 0 : 1, "Picked up a clip."); break;
    case SPR_AMMO: taken = ammo(AM_CLIP, 5, "Picked up a box of bullets."); break;
    case SPR_ROCK: taken = ammo(AM_MISSILE, 1, "Picked up a rocket."); break;
    case SPR_BROK: taken = ammo(AM_MISSILE, 5, "Picked up a box of rockets."); break;
    case SPR_CELL: taken = ammo(AM_CELL, 1, "Picked up an energy cell."); break;
    case SPR_CELP: taken = ammo(AM_CELL, 5, "Picked up an energy cell pack."); break;
    case SPR_SHEL: taken = ammo(AM_SHELL, 1, "Picked up 4 shotgun shells."); break;
    case SPR_SBOX: taken = ammo(AM_SHELL, 5, "Picked up a box of shotgun shells."); break;
    case SPR_BPAK:
        // The caps are doubled only by the first backpack. Each later backpack still gives one
        // clip of every type and is always taken, even when every type is full.
        if (!player->backpack) {
            for (int32_t& maximum : player->max_ammo)
                maximum *= 2;
            player->backpack = 1;
        }
        for (int32_t type = 0; type < NUM_AMMO; ++type)
            P_GiveAmmo(player, type, 1);
        player->message = "Picked up a backpack full of ammo!";
        break;
    case SPR_BFUG: taken = weapon(WP_BFG, false, "You got the BFG9000!  Oh, yes."); break;
    case SPR_MGUN: taken = weapon(WP_CHAINGUN, dropped, "You got the chaingun!"); break;
    case SPR_CSAW: taken = weapon(WP_CHAINSAW, false, "A chainsaw!  Find some meat!"); break;
    case SPR_LAUN: taken = weapon(WP_MISSILE, false, "You got the rocket launcher!"); break;
    case SPR_PLAS: taken = weapon(WP_PLASMA, false, "You got the plasma gun!"); break;
    case SPR_SHOT: taken = weapon(WP_SHOTGUN, dropped, "You got the shotgun!"); break;
    case SPR_SGN2: taken = weapon(WP_SUPER_SHOTGUN, dropped, "You got the super shotgun!"); break;
    default:
        // Any sprite without a case here is a fatal error, so every pickup sprite needs a case.
        I_FatalError("P_SpecialThing: Unknown gettable thing");
    }
    if (!taken)
        return;

    // Only items flagged for the tally count toward item_count.
    if (pickup->flags & TF_COUNT_ITEM)
        ++player->item_count;
    P_ThingDestroy(pickup);
    // This is added on top of any bonus_count a key pickup already set.
    player->bonus_count += BONUS_ADD;
    if (player == &players[console_player])
        S_PlayEffect(nullptr, sound);
}

// Turns a thing into a corpse, credits the kill or frag, picks a death or gib state, and drops an
// item for some monster types.
void P_ThingKill(MapObject* source, MapObject* target)
{
    target->flags &= ~(TF_SHOOTABLE | TF_FLOATS | TF_SKULL_FLY);
    // Lost souls keep TF_NO_GRAVITY when they die.
    if (target->type != THING_LOST_SOUL)
        target->flags &= ~TF_NO_GRAVITY;
    target->flags |= TF_CORPSE | TF_DROP_OFF;
    // A quarter of the height remains, e.g. 56 becomes 14.
    target->height >>= 2;

    // A player source gets the kill and a frag; the frag is indexed by the victim player's slot,
    // so a player who kills themselves counts a frag against themselves.
    if (source && source->player) {
        if (target->flags & TF_COUNT_KILL)
            ++source->player->kill_count;
        if (target->player)
            ++source->player->frags[target->player - players];
    } else if (!net_game && (target->flags & TF_COUNT_KILL)) {
        // Monsters killed by monsters or the level still count in single player.
        ++players[0].kill_count;
    }

    if (target->player) {
        // A death with no source counts in the victim's own frag slot.
        if (!source)
            ++target->player->frags[target->player - players];
        target->flags &= ~TF_SOLID;
        target->player->player_state = PlayerState::Dead;
        P_WeaponPutDown(target->player);
        if (target->player == &players[console_player] && automap_active)
            AM_Close();
    }

    int32_t state = target->info->death_state;
    // Gibbing needs the health to fall below minus the spawn health, and a gib state must exist;
    // e.g. with a spawn health of 20, a health of -25 gibs.
    if (target->health < -target->info->spawn_health && target->info->gib_state)
        state = target->info->gib_state;
    P_ThingEnterState(target, state);
    // Shortens the first death frame by 0 to 3 tics, but never below 1.
    target->tics_left -= RNG_PlayRandom() & 3;
    if (target->tics_left < 1)
        target->tics_left = 1;

    if (game_version == GameVersion::Chex)
        return;
    int32_t item;
    switch (target->type) {
    case THING_ZOMBIEMAN:
    case THING_SS_GUARD: item = THING_CLIP; break;
    case THING_SHOTGUN_GUY: item = THING_SHOTGUN; break;
    case THING_CHAINGUN_GUY: item = THING_CHAINGUN; break;
    default: return;
    }
    // The drop is flagged so that its pickup gives the smaller dropped amounts.
    MapObject* drop = P_ThingCreate(target->x, target->y, SPAWN_ON_FLOOR, item);
    drop->flags |= TF_DROPPED;
}

// Damage is applied in this order: push, then the player's protection and armour, then health,
// then death or pain, then retaliation; an inflictor of null skips the push.
void P_ThingDamage(MapObject* target, MapObject* inflictor, MapObject* source, int32_t damage)
{
    if (!(target->flags & TF_SHOOTABLE) || target->health <= 0)
        return;
    if (target->flags & TF_SKULL_FLY)
        target->vel_x = target->vel_y = target->vel_z = 0;

    Player* player = target->player;
    // On skill 0 players take half damage, e.g. 15 becomes 7.
    if (player && game_skill == 0)
        damage >>= 1;

    // Push, unless the source is a player sawing.
    if (inflictor && !(target->flags & TF_NO_CLIP)
        && (!source || !source->player || source->player->ready_weapon != WP_CHAINSAW)) {
        Angle angle = R_AngleBetween(inflictor->x, inflictor->y, target->x, target->y);
        // Thrust is damage times one eighth of a unit times 100, divided by mass; unsigned
        // arithmetic wraps instead of overflowing. E.g. damage 10 on mass 100 gives 1.25 units of
        // speed.
        int32_t thrust = int32_t(uint32_t(damage) * uint32_t(FIXED_ONE >> 3) * 100u) / target->info->mass;
        // A killing blow from below may knock the victim forward off a ledge.
        if (damage < 40 && damage > target->health && wrap_sub(target->z, inflictor->z) > 64 * FIXED_ONE
            && (RNG_PlayRandom() & 1)) {
            angle += ANGLE_180;
            thrust = int32_t(uint32_t(thrust) * 4u);
        }
        int32_t fine = int32_t(angle >> ANGLE_TO_FINE_SHIFT);
        target->vel_x = wrap_add(target->vel_x, Fixed_Mul(thrust, fine_cosine[fine]));
        target->vel_y = wrap_add(target->vel_y, Fixed_Mul(thrust, fine_sine[fine]));
    }

    if (player) {
        // The level-ending sector never kills.
        if (target->subsector->sector->special == 11 && damage >= target->health)
            damage = target->health - 1;
        // Damage of 1000 or more, such as a telefrag's 10000, ignores god mode and
        // invulnerability.
        if (damage < 1000 && ((player->cheats & CF_GOD_MODE) || player->powers[PW_INVULNERABILITY]))
            return;
        if (player->armor_type) {
            // Type 1 armour absorbs a third of the damage and type 2 absorbs half. When the points
            // cannot cover that share, the armour absorbs what is left and is lost; e.g. type 2
            // with 10 points against 30 damage absorbs 10, so 20 damage gets through.
            int32_t saved = player->armor_type == 1 ? damage / 3 : damage / 2;
            if (player->armor_points <= saved) {
                saved = player->armor_points;
                player->armor_type = 0;
            }
            player->armor_points -= saved;
            damage -= saved;
        }
        player->health -= damage;
        // Only the player's health is clamped at zero; the thing's health can go negative, which
        // is what the gib test in P_ThingKill reads.
        if (player->health < 0)
            player->health = 0;
        // attacker is set even when source is null.
        player->attacker = source;
        player->damage_count += damage;
        if (player->damage_count > 100)
            player->damage_count = 100;
    }

    target->health -= damage;
    if (target->health <= 0) {
        P_ThingKill(source, target);
        return;
    }

    if (RNG_PlayRandom() < target->info->pain_chance && !(target->flags & TF_SKULL_FLY)) {
        target->flags |= TF_JUST_HIT;
        P_ThingEnterState(target, target->info->pain_state);
    }
    // reaction_tics is cleared on every hit the target survives.
    target->reaction_tics = 0;

    // Fight back, unless busy with another target; arch-viles are never chosen, and always
    // turn on their attacker.
    if ((!target->chase_lock || target->type == THING_ARCH_VILE) && source && source != target
        && source->type != THING_ARCH_VILE) {
        target->target = source;
        // The target stays locked on this source while chase_lock is nonzero, which shields it
        // from being retargeted by later attackers.
        target->chase_lock = 100;
        // A thing still in its spawn state is woken into its see state, if it has one.
        if (target->state == &thing_states[target->info->spawn_state] && target->info->see_state != STATE_NULL)
            P_ThingEnterState(target, target->info->see_state);
    }
}

}
