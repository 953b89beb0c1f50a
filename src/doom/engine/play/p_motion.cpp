// Per-tic movement of map objects: horizontal moves in steps with friction, vertical moves
// with gravity and landing, and the wall slide of players.

#include "doom/engine/game/d_mode.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"

namespace vorla::doom::engine {

namespace {

// A thing whose thinker routine has been set to THINK_REMOVED was taken out during the current
// move, so callers test this before touching it again.
bool removed(MapObject const* thing) { return thing->thinker.think == THINK_REMOVED; }

}

// Clamps each velocity axis to MAX_MOVE, then moves in one or two P_MoveTo steps. A blocked step
// makes a player slide along the wall, makes a missile burst or vanish into a sky ceiling, and
// stops any other thing. Afterwards friction is applied only to things standing on their floor
// that are not missiles or charging lost souls.
void P_ThingMoveXY(MapObject* thing)
{
    if (thing->vel_x == 0 && thing->vel_y == 0) {
        if (thing->flags & TF_SKULL_FLY) {
            // A charging lost soul that stopped dead ends its charge.
            thing->flags &= ~TF_SKULL_FLY;
            thing->vel_x = thing->vel_y = thing->vel_z = 0;
            P_ThingEnterState(thing, thing->info->spawn_state);
        }
        return;
    }

    Player* player = thing->player;
    // Each axis is clamped on its own, so a diagonal move can be up to about 1.41 times MAX_MOVE
    // long.
    if (thing->vel_x > MAX_MOVE)
        thing->vel_x = MAX_MOVE;
    else if (thing->vel_x < -MAX_MOVE)
        thing->vel_x = -MAX_MOVE;
    if (thing->vel_y > MAX_MOVE)
        thing->vel_y = MAX_MOVE;
    else if (thing->vel_y < -MAX_MOVE)
        thing->vel_y = -MAX_MOVE;

    Fixed x_move = thing->vel_x;
    Fixed y_move = thing->vel_y;
    do {
        Fixed try_x;
        Fixed try_y;
        // Only positive components are split: a fast move west or south goes in one step.
        if (x_move > MAX_MOVE / 2 || y_move > MAX_MOVE / 2) {
            // Example: x_move = 0.75 * MAX_MOVE moves half, 0.375 * MAX_MOVE, here; the halved
            // remainder is then no more than MAX_MOVE / 2, so the next pass moves the rest.
            try_x = wrap_add(thing->x, x_move / 2);
            try_y = wrap_add(thing->y, y_move / 2);
            x_move >>= 1;
            y_move >>= 1;
        } else {
            try_x = wrap_add(thing->x, x_move);
            try_y = wrap_add(thing->y, y_move);
            x_move = y_move = 0;
        }
        // A failed step leaves the thing where it was. x_move and y_move were already updated, so
        // a remaining step is still tried.
        if (!P_MoveTo(thing, try_x, try_y)) {
            if (thing->player) {
                P_WallSlide(thing);
            } else if (thing->flags & TF_MISSILE) {
                // Into the sky: vanish without an explosion.
                Line const* ceiling_line = move_check.ceiling_line;
                // ceiling_line is read from move_check, the state the blocked P_MoveTo left
                // behind; only a back sector with the sky flat counts as open sky.
                if (ceiling_line && ceiling_line->back_sector && ceiling_line->back_sector->ceiling_pic == sky_flat) {
                    P_ThingDestroy(thing);
                    return;
                }
                P_MissileBurst(thing);
            } else {
                // Only the velocity is cleared here. A step already split off above still runs on
                // the next pass.
                thing->vel_x = thing->vel_y = 0;
            }
        }
        // A removed thing must not be linked again by a further step.
        if (removed(thing))
            return;
    } while (x_move || y_move);

    // player was read before moving. With this cheat, velocity is zeroed after every move, so the
    // player moves only on tics with input.
    if (player && (player->cheats & CF_NO_MOMENTUM)) {
        thing->vel_x = thing->vel_y = 0;
        return;
    }
    if (thing->flags & (TF_MISSILE | TF_SKULL_FLY))
        return;
    // A thing above its floor keeps its speed, so there is no air friction.
    if (thing->z > thing->floor_z)
        return;
    if (thing->flags & TF_CORPSE) {
        // A corpse sliding off a ledge keeps its speed until it lands on the sector's floor.
        constexpr Fixed QUARTER = FIXED_ONE / 4;
        // QUARTER is 0x4000 in 16.16 fixed point. A corpse moving faster than that on any axis,
        // while resting on a floor_z higher than its own sector's floor, keeps its speed and
        // slides off the ledge.
        if (thing->vel_x > QUARTER || thing->vel_x < -QUARTER || thing->vel_y > QUARTER || thing->vel_y < -QUARTER) {
            if (thing->floor_z != thing->subsector->sector->floor_height)
                return;
        }
    }
    // Below STOP_SPEED on both axes, and with no move input from a player, the thing halts
    // outright instead of decaying forever under friction.
    if (thing->vel_x > -STOP_SPEED && thing->vel_x < STOP_SPEED && thing->vel_y > -STOP_SPEED && thing->vel_y < STOP_SPEED
        && (!player || (player->cmd.forward == 0 && player->cmd.side == 0))) {
        if (player) {
            int32_t state = P_StateNumber(player->thing->state);
            // A player who stops while in a run frame is put back in the standing state.
            if (state >= STATE_PLAYER_RUN && state <= STATE_PLAYER_RUN_LAST)
                P_ThingEnterState(player->thing, STATE_PLAYER_STAND);
        }
        thing->vel_x = 0;
        thing->vel_y = 0;
    } else {
        // Each tic scales the speed by FRICTION, so speed decays geometrically until it drops
        // under STOP_SPEED.
        thing->vel_x = Fixed_Mul(thing->vel_x, FRICTION);
        thing->vel_y = Fixed_Mul(thing->vel_y, FRICTION);
    }
}

// Steps run in a fixed order: view smoothing for a step up, then applying vel_z, then floater
// height-seeking, then floor landing or gravity, then the ceiling clamp. The ceiling check comes
// last, so a thing taller than its opening ends up pressed against the ceiling.
void P_ThingMoveZ(MapObject* thing)
{
    Player* player = thing->player;
    // Smooth the view when stepping up.
    if (player && thing->z < thing->floor_z) {
        // Example: the floor rose 24 units over a player whose eye_height was VIEW_HEIGHT.
        // eye_height drops by 24, and eye_height_delta becomes 24 >> 3 = 3 units per tic of
        // recovery.
        player->eye_height = wrap_sub(player->eye_height, wrap_sub(thing->floor_z, thing->z));
        player->eye_height_delta = wrap_sub(VIEW_HEIGHT, player->eye_height) >> 3;
    }

    thing->z = wrap_add(thing->z, thing->vel_z);

    if ((thing->flags & TF_FLOATS) && thing->target && !(thing->flags & (TF_SKULL_FLY | TF_IN_FLOAT))) {
        MapObject const* target = thing->target;
        Fixed distance = P_DistanceEstimate(wrap_sub(thing->x, target->x), wrap_sub(thing->y, target->y));
        Fixed delta = wrap_sub(wrap_add(target->z, thing->height >> 1), thing->z);
        // The product is formed in unsigned arithmetic so that a large delta wraps instead of
        // overflowing a signed int.
        Fixed triple = Fixed(uint32_t(delta) * 3u);
        // A floater aims its middle at the target's z. It climbs or sinks only when the horizontal
        // distance is under three times the height gap: with a gap of 64 it moves when closer than
        // 192.
        if (delta < 0 && distance < wrap_neg(triple))
            thing->z = wrap_sub(thing->z, FLOAT_SPEED);
        else if (delta > 0 && distance < triple)
            thing->z = wrap_add(thing->z, FLOAT_SPEED);
    }

    if (thing->z <= thing->floor_z) {
        // From the "ultimate" executable on a charging lost soul bounces off the floor even
        // when it was falling.
        bool bounce_first = int32_t(game_version) > int32_t(GameVersion::Hacx);
        if (bounce_first && (thing->flags & TF_SKULL_FLY))
            thing->vel_z = wrap_neg(thing->vel_z);
        if (thing->vel_z < 0) {
            // Only a fall faster than 8 * GRAVITY per tic squats the view and plays the grunt.
            if (player && thing->vel_z < -GRAVITY * 8) {
                // Landing hard squats the view.
                player->eye_height_delta = thing->vel_z >> 3;
                S_PlayEffect(thing, SFX_OOF);
            }
            thing->vel_z = 0;
        }
        thing->z = thing->floor_z;
        // In older versions a falling soul's negative vel_z was already zeroed above, so this
        // negation leaves it 0 and the soul does not bounce.
        if (!bounce_first && (thing->flags & TF_SKULL_FLY))
            thing->vel_z = wrap_neg(thing->vel_z);
        // The return skips the ceiling check for a missile that burst on the floor.
        if ((thing->flags & TF_MISSILE) && !(thing->flags & TF_NO_CLIP)) {
            P_MissileBurst(thing);
            return;
        }
    } else if (!(thing->flags & TF_NO_GRAVITY)) {
        // A thing that just left its floor starts at twice GRAVITY; after that each tic subtracts
        // GRAVITY once.
        thing->vel_z = thing->vel_z == 0 ? -GRAVITY * 2 : wrap_sub(thing->vel_z, GRAVITY);
    }

    // Hitting the ceiling cancels only upward speed and puts the top of the thing exactly at
    // ceiling_z.
    if (wrap_add(thing->z, thing->height) > thing->ceiling_z) {
        if (thing->vel_z > 0)
            thing->vel_z = 0;
        thing->z = wrap_sub(thing->ceiling_z, thing->height);
        if (thing->flags & TF_SKULL_FLY)
            thing->vel_z = wrap_neg(thing->vel_z);
        if ((thing->flags & TF_MISSILE) && !(thing->flags & TF_NO_CLIP))
            P_MissileBurst(thing);
    }
}

namespace {

// File-wide slide state, set by P_WallSlide and read by slide_traverse and clip_move_along during
// one call. One slide must finish before another starts.
MapObject* slider;
// The smallest trace fraction of a blocking line so far. It is reset once per pass, so it holds
// the nearest hit across all three traces.
Fixed best_slide_fraction;
Fixed second_slide_fraction;
Line* best_slide_line;
Line* second_slide_line;
// The part of the move left after reaching the wall; clip_move_along rotates it onto the wall's
// direction.
Fixed slide_x_move;
Fixed slide_y_move;

// The P_TracePath callback. Returning true lets the trace pass a line; returning false stops that
// trace at the first line that blocks the slider.
bool slide_traverse(Intercept* intercept)
{
    if (!intercept->is_line)
        I_FatalError("PTR_SlideTraverse: not a line?");
    Line* line = intercept->line;
    bool blocking = false;
    if (!(line->flags & LINE_TWO_SIDED)) {
        // A one-sided wall seen from behind does not block.
        if (P_SideOfPoint(slider->x, slider->y, line))
            return true;
        blocking = true;
    } else {
        P_ComputeOpening(line);
        // A two-sided line blocks if the opening is shorter than the thing, if the opening top is
        // less than one height above the thing's z, or if the opening bottom is more than
        // STEP_HEIGHT above that z.
        blocking = opening_range < slider->height || wrap_sub(opening_top, slider->z) < slider->height
            || wrap_sub(opening_bottom, slider->z) > STEP_HEIGHT;
    }
    if (!blocking)
        return true;
    if (intercept->fraction < best_slide_fraction) {
        second_slide_fraction = best_slide_fraction;
        second_slide_line = best_slide_line;
        best_slide_fraction = intercept->fraction;
        best_slide_line = line;
    }
    return false;
}

// Turns the move to run along the line.
void clip_move_along(Line* line)
{
    // Axis-aligned lines need no trigonometry: the component across the line is simply dropped.
    if (line->slope_type == SLOPE_HORIZONTAL) {
        slide_y_move = 0;
        return;
    }
    if (line->slope_type == SLOPE_VERTICAL) {
        slide_x_move = 0;
        return;
    }
    // For a sloped line, the move's length is scaled by the cosine of the angle between the move
    // and the line, then set along the line's angle, reversed when the slider is on the back side.
    // Example: a move of length 10 at 30 degrees to the line becomes about 8.66 along it.
    int32_t side = P_SideOfPoint(slider->x, slider->y, line);
    Angle line_angle = R_AngleBetween(0, 0, line->dx, line->dy);
    if (side == 1)
        line_angle += ANGLE_180;
    Angle move_angle = R_AngleBetween(0, 0, slide_x_move, slide_y_move);
    Angle delta = move_angle - line_angle;
    if (delta > ANGLE_180)
        delta += ANGLE_180;
    Fixed length = P_DistanceEstimate(slide_x_move, slide_y_move);
    Fixed new_length = Fixed_Mul(length, fine_cosine[delta >> ANGLE_TO_FINE_SHIFT]);
    slide_x_move = Fixed_Mul(new_length, fine_cosine[line_angle >> ANGLE_TO_FINE_SHIFT]);
    slide_y_move = Fixed_Mul(new_length, fine_sine[line_angle >> ANGLE_TO_FINE_SHIFT]);
}

// The fallback when sliding fails tries a y-only move first, then an x-only move.
void stair_step(MapObject* thing)
{
    if (!P_MoveTo(thing, thing->x, wrap_add(thing->y, thing->vel_y)))
        P_MoveTo(thing, wrap_add(thing->x, thing->vel_x), thing->y);
}

}

// Makes up to two passes. Each pass traces the velocity from three corners of the bounding box,
// moves up to just short of the nearest blocking line, and turns the rest of the move along that
// line. The slid velocity is kept, so later tics keep running along the wall.
void P_WallSlide(MapObject* thing)
{
    slider = thing;
    for (int32_t pass = 0; pass < 2; ++pass) {
        Fixed lead_x;
        Fixed trail_x;
        Fixed lead_y;
        Fixed trail_y;
        // The leading corner lies on the side the thing is moving towards; zero velocity counts as
        // negative.
        if (thing->vel_x > 0) {
            lead_x = wrap_add(thing->x, thing->radius);
            trail_x = wrap_sub(thing->x, thing->radius);
        } else {
            lead_x = wrap_sub(thing->x, thing->radius);
            trail_x = wrap_add(thing->x, thing->radius);
        }
        if (thing->vel_y > 0) {
            lead_y = wrap_add(thing->y, thing->radius);
            trail_y = wrap_sub(thing->y, thing->radius);
        } else {
            lead_y = wrap_sub(thing->y, thing->radius);
            trail_y = wrap_add(thing->y, thing->radius);
        }

        // FIXED_ONE + 1 is beyond any real trace fraction, so if it is still there after the
        // traces, nothing blocked them.
        best_slide_fraction = FIXED_ONE + 1;
        P_TracePath(lead_x, lead_y, wrap_add(lead_x, thing->vel_x), wrap_add(lead_y, thing->vel_y), TRACE_LINES, slide_traverse);
        // The trailing-x and trailing-y corners are traced as well, so a wall met by a side edge
        // is found. The corner that is trailing on both axes is not traced.
        P_TracePath(trail_x, lead_y, wrap_add(trail_x, thing->vel_x), wrap_add(lead_y, thing->vel_y), TRACE_LINES, slide_traverse);
        P_TracePath(lead_x, trail_y, wrap_add(lead_x, thing->vel_x), wrap_add(trail_y, thing->vel_y), TRACE_LINES, slide_traverse);

        // Leaving here goes straight to stair_step.
        if (best_slide_fraction == FIXED_ONE + 1)
            break;

        // Move up to the wall, a little short of it.
        best_slide_fraction -= 0x800;
        // 0x800 is 1/32 of a unit of fraction. Example: a hit at 0x8000 (halfway) moves the thing
        // to 0x7800.
        if (best_slide_fraction > 0) {
            Fixed new_x = Fixed_Mul(thing->vel_x, best_slide_fraction);
            Fixed new_y = Fixed_Mul(thing->vel_y, best_slide_fraction);
            if (!P_MoveTo(thing, wrap_add(thing->x, new_x), wrap_add(thing->y, new_y)))
                break;
        }

        // The rest of the move runs along the wall.
        best_slide_fraction = FIXED_ONE - (best_slide_fraction + 0x800);
        // Continuing that example: 0x7800 plus 0x800 is 0x8000, so half of the velocity remains
        // for the slide.
        if (best_slide_fraction > FIXED_ONE)
            best_slide_fraction = FIXED_ONE;
        if (best_slide_fraction <= 0)
            return;
        slide_x_move = Fixed_Mul(thing->vel_x, best_slide_fraction);
        slide_y_move = Fixed_Mul(thing->vel_y, best_slide_fraction);
        clip_move_along(best_slide_line);
        thing->vel_x = slide_x_move;
        thing->vel_y = slide_y_move;
        // If the slide move itself is blocked, the next pass traces again with the new, turned
        // velocity.
        if (P_MoveTo(thing, wrap_add(thing->x, slide_x_move), wrap_add(thing->y, slide_y_move)))
            return;
    }
    // Reached after the first pass found no blocking line, a move up to the wall failed, or both
    // passes were blocked.
    stair_step(thing);
}

}
