// One tic of a player: movement from the command, view height and bob, the dead player's
// view, weapon changes, use, power timers and the view colormap.

#include "doom/engine/play/p_user.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/play/p_pspr.h"
#include "doom/engine/render/r_main.h"

namespace vorla::doom::engine {

namespace {

// Set during a player's tic: the body stands on (or below) its floor.
bool on_ground;

// The cap on bob, in Fixed: 16 units.
constexpr Fixed MAX_BOB = 16 * FIXED_ONE;
constexpr int32_t INVERSE_COLORMAP = 32;

// Turns the angle into a fine-table index and adds move times cosine and sine to the velocity.
void thrust(Player* player, Angle angle, Fixed move)
{
    int32_t fine = int32_t(angle >> ANGLE_TO_FINE_SHIFT);
    MapObject* thing = player->thing;
    thing->vel_x = wrap_add(thing->vel_x, Fixed_Mul(move, fine_cosine[fine]));
    thing->vel_y = wrap_add(thing->vel_y, Fixed_Mul(move, fine_sine[fine]));
}

}

void P_PlayerMove(Player* player)
{
    TicCommand const& cmd = player->cmd;
    MapObject* thing = player->thing;
    // Sign-extends the turn and puts it in the angle's top 16 bits. A turn of 640 adds 640 << 16.
    thing->angle += uint32_t(int32_t(cmd.turn)) << 16;
    // P_PlayerViewHeight reads on_ground later in the same tic.
    on_ground = thing->z <= thing->floor_z;
    if (cmd.forward && on_ground)
        thrust(player, thing->angle, cmd.forward * 2048);
    if (cmd.side && on_ground)
        thrust(player, thing->angle - ANGLE_90, cmd.side * 2048);
    // Switches to the run animation only when the player is standing.
    if ((cmd.forward || cmd.side) && thing->state == &thing_states[STATE_PLAYER_STAND])
        P_ThingEnterState(thing, STATE_PLAYER_RUN);
}

void P_PlayerViewHeight(Player* player)
{
    MapObject* thing = player->thing;
    // Bob by the square of the speed, not its size: cheaper, and how the view has always moved.
    player->bob = wrap_add(Fixed_Mul(thing->vel_x, thing->vel_x), Fixed_Mul(thing->vel_y, thing->vel_y));
    // A quarter of the squared speed. At vel_x 8 units and vel_y 0 this gives 64 / 4 = 16 units,
    // the cap.
    player->bob >>= 2;
    if (player->bob > MAX_BOB)
        player->bob = MAX_BOB;

    // Airborne, or with CF_NO_MOMENTUM, the view sits at eye height with no bob.
    if ((player->cheats & CF_NO_MOMENTUM) || !on_ground) {
        player->view_z = wrap_add(thing->z, player->eye_height);
        return;
    }

    // The angle advances FINE_ANGLES / 20 per tic, so one bob cycle lasts 20 tics and swings up to
    // half the bob, 8 units.
    int32_t angle = (FINE_ANGLES / 20 * level_time) & FINE_MASK;
    Fixed bob = Fixed_Mul(player->bob / 2, fine_sine[angle]);

    if (player->player_state == PlayerState::Live) {
        // A negative delta, as from a landing, squats the eye. The delta then grows by a quarter
        // unit per tic until the eye climbs back to VIEW_HEIGHT, where it stops.
        player->eye_height = wrap_add(player->eye_height, player->eye_height_delta);
        if (player->eye_height > VIEW_HEIGHT) {
            player->eye_height = VIEW_HEIGHT;
            player->eye_height_delta = 0;
        }
        if (player->eye_height < VIEW_HEIGHT / 2) {
            player->eye_height = VIEW_HEIGHT / 2;
            // Below half height the eye is held at half, and a rise of at least 1 starts.
            if (player->eye_height_delta <= 0)
                player->eye_height_delta = 1;
        }
        if (player->eye_height_delta) {
            player->eye_height_delta += FIXED_ONE / 4;
            // A delta that lands exactly on 0 would stop the climb early. For example -0.25 units
            // plus 0.25 becomes 1.
            if (!player->eye_height_delta)
                player->eye_height_delta = 1;
        }
    }
    player->view_z = wrap_add(wrap_add(thing->z, player->eye_height), bob);
    // A map's ceiling may sit at the lowest height there is.
    Fixed highest = wrap_sub(thing->ceiling_z, 4 * FIXED_ONE);
    if (player->view_z > highest)
        player->view_z = highest;
}

void P_PlayerDeathThink(Player* player)
{
    MapObject* thing = player->thing;
    P_WeaponSpritesTick(player);
    // Sink to the floor.
    if (player->eye_height > 6 * FIXED_ONE)
        player->eye_height -= FIXED_ONE;
    if (player->eye_height < 6 * FIXED_ONE)
        player->eye_height = 6 * FIXED_ONE;
    player->eye_height_delta = 0;
    // Recomputed here because P_PlayerMove does not run for the dead.
    on_ground = thing->z <= thing->floor_z;
    P_PlayerViewHeight(player);

    // Turn to watch the killer.
    constexpr Angle FIVE_DEGREES = ANGLE_90 / 18;
    if (player->attacker && player->attacker != thing) {
        Angle angle = R_AngleBetween(thing->x, thing->y, player->attacker->x, player->attacker->y);
        Angle delta = angle - thing->angle;
        // The unsigned wrap makes this test "within 5 degrees either way". damage_count counts
        // down only once the view faces the attacker.
        if (delta < FIVE_DEGREES || delta > 0u - FIVE_DEGREES) {
            thing->angle = angle;
            if (player->damage_count)
                --player->damage_count;
        } else if (delta < ANGLE_180) {
            thing->angle += FIVE_DEGREES;
        } else {
            thing->angle -= FIVE_DEGREES;
        }
    } else if (player->damage_count) {
        --player->damage_count;
    }

    // Pressing use while dead asks for a rebirth.
    if (player->cmd.buttons & BTN_USE)
        player->player_state = PlayerState::Reborn;
}

void P_PlayerTick(Player* player)
{
    MapObject* thing = player->thing;
    if (!thing)
        return;
    // The cheat flag is copied to the body every tic, so clearing the cheat clears TF_NO_CLIP.
    if (player->cheats & CF_NO_CLIP)
        thing->flags |= TF_NO_CLIP;
    else
        thing->flags &= ~TF_NO_CLIP;

    TicCommand& cmd = player->cmd;
    // The chainsaw pulls the player toward what it bites.
    if (thing->flags & TF_JUST_ATTACKED) {
        // This tic's command is replaced: full forward, no turn or strafe. The flag is then
        // cleared, so the pull lasts one tic per attack.
        cmd.turn = 0;
        cmd.forward = 100;
        cmd.side = 0;
        thing->flags &= ~TF_JUST_ATTACKED;
    }

    // The dead skip movement, use, weapon changes and every power timer.
    if (player->player_state == PlayerState::Dead) {
        P_PlayerDeathThink(player);
        return;
    }

    // No movement for a moment after a teleport.
    if (thing->reaction_tics)
        --thing->reaction_tics;
    else
        P_PlayerMove(player);

    P_PlayerViewHeight(player);
    if (thing->subsector->sector->special)
        P_PlayerInSpecialSector(player);

    if (cmd.buttons & BTN_SPECIAL)
        cmd.buttons = 0;

    if (cmd.buttons & BTN_CHANGE) {
        // The fist key picks the chainsaw when owned, unless the chainsaw is up with berserk, so
        // the key can switch between the two.
        int32_t wanted = (cmd.buttons & BTN_WEAPON_MASK) >> BTN_WEAPON_SHIFT;
        if (wanted == WP_FIST && player->weapon_owned[WP_CHAINSAW]
            && !(player->ready_weapon == WP_CHAINSAW && player->powers[PW_STRENGTH]))
            wanted = WP_CHAINSAW;
        // In commercial mode the shotgun key picks the super shotgun unless it is already up, so a
        // second press returns to the shotgun.
        if (game_mode == GameMode::Commercial && wanted == WP_SHOTGUN && player->weapon_owned[WP_SUPER_SHOTGUN]
            && player->ready_weapon != WP_SUPER_SHOTGUN)
            wanted = WP_SUPER_SHOTGUN;
        // The one-episode IWAD has no pictures for the plasma gun and the BFG.
        if (player->weapon_owned[wanted] && wanted != player->ready_weapon
            && ((wanted != WP_PLASMA && wanted != WP_BFG) || game_mode != GameMode::Shareware))
            player->pending_weapon = wanted;
    }

    if (cmd.buttons & BTN_USE) {
        // use_down makes use fire once per press, not each tic it is held.
        if (!player->use_down) {
            P_UseTrace(player);
            player->use_down = 1;
        }
    } else {
        player->use_down = 0;
    }

    // Runs after pending_weapon is set, so a change can begin this tic.
    P_WeaponSpritesTick(player);

    // Strength counts up and is never cleared here.
    if (player->powers[PW_STRENGTH])
        ++player->powers[PW_STRENGTH];
    if (player->powers[PW_INVULNERABILITY])
        --player->powers[PW_INVULNERABILITY];
    // The shadow flag goes off on the tic invisibility reaches zero.
    if (player->powers[PW_INVISIBILITY] && !--player->powers[PW_INVISIBILITY])
        thing->flags &= ~TF_SHADOW;
    if (player->powers[PW_INFRARED])
        --player->powers[PW_INFRARED];
    if (player->powers[PW_IRON_FEET])
        --player->powers[PW_IRON_FEET];
    if (player->damage_count)
        --player->damage_count;
    if (player->bonus_count)
        --player->bonus_count;

    // The last 128 tics of a power flicker in runs of 8.
    auto lit = [](int32_t timer) { return timer > 4 * 32 || (timer & 8); };
    // Invulnerability outranks infrared. Infrared uses colormap 1, and 0 means none.
    if (player->powers[PW_INVULNERABILITY])
        player->fixed_colormap = lit(player->powers[PW_INVULNERABILITY]) ? INVERSE_COLORMAP : 0;
    else if (player->powers[PW_INFRARED])
        player->fixed_colormap = lit(player->powers[PW_INFRARED]) ? 1 : 0;
    else
        player->fixed_colormap = 0;
}

}
