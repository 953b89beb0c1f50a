// Hitscan attacks, the use trace and blast damage: traces through the blockmap that aim at,
// shoot or use whatever they meet first.

#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"

#include <cstdlib>

namespace vorla::doom::engine {

// Set by P_AimTrace to the first shootable thing inside the aim window, or null when nothing fits,
// and left as it is after the call.
MapObject* aim_target;
// Length of the current trace. Intercept fractions are multiplied by it to get distances, so each
// entry point sets it before it starts tracing.
Fixed attack_range;

namespace {

// The thing making the current aim or shot. Both traversals skip it, so a trace never stops on its
// own source.
MapObject* shooter;
// Start height of the trace: the source's z plus half its height plus 8 units. Both entry points
// compute it the same way.
Fixed shot_z;
// Together with aim_bottom_slope, this is the band of slopes still open to the aim trace. Each
// floor or ceiling step narrows it, and the trace ends once the band closes.
Fixed aim_top_slope;
Fixed aim_bottom_slope;
// Slope of the shot. aim_traverse writes it on a hit, P_ShotTrace takes it from its caller, and
// impact_point uses it to get the impact height.
Fixed aim_slope;
int32_t shot_damage;

// The far end of a trace of `range` along `angle` from the thing.
void trace_end(MapObject const* thing, Angle angle, Fixed range, Fixed* x, Fixed* y)
{
    // Multiplies the range's integer part by the fine cosine and sine entries in unsigned
    // arithmetic, so overflow wraps. A range of 2048 units gives 2048 times the Fixed table value,
    // which is still in Fixed units.
    int32_t fine = int32_t(angle >> ANGLE_TO_FINE_SHIFT);
    *x = wrap_add(thing->x, Fixed(uint32_t(range >> FIXED_BITS) * uint32_t(fine_cosine[fine])));
    *y = wrap_add(thing->y, Fixed(uint32_t(range >> FIXED_BITS) * uint32_t(fine_sine[fine])));
}

bool aim_traverse(Intercept* intercept)
{
    // A line ends the aim trace if it is one-sided or its opening is shut. A two-sided line with a
    // floor or ceiling step narrows the slope band instead.
    if (intercept->is_line) {
        Line* line = intercept->line;
        if (!(line->flags & LINE_TWO_SIDED))
            return false;
        P_ComputeOpening(line);
        if (opening_bottom >= opening_top)
            return false;
        // Distance to the line along the trace. It is the divisor that turns a height difference
        // into a slope.
        Fixed distance = Fixed_Mul(attack_range, intercept->fraction);
        Sector const* back = line->back_sector;
        // Only a real step matters, and a missing back sector counts as one. For example, an
        // opening bottom 24 units above shot_z at a distance of 96 units gives a slope of
        // FIXED_ONE/4, which raises the band's bottom if that slope is higher.
        if (!back || line->front_sector->floor_height != back->floor_height) {
            Fixed slope = Fixed_Div(wrap_sub(opening_bottom, shot_z), distance);
            if (slope > aim_bottom_slope)
                aim_bottom_slope = slope;
        }
        if (!back || line->front_sector->ceiling_height != back->ceiling_height) {
            Fixed slope = Fixed_Div(wrap_sub(opening_top, shot_z), distance);
            if (slope < aim_top_slope)
                aim_top_slope = slope;
        }
        // Returning false stops the trace once the band has no height left.
        return aim_top_slope > aim_bottom_slope;
    }

    MapObject* thing = intercept->thing;
    if (thing == shooter || !(thing->flags & TF_SHOOTABLE))
        return true;
    Fixed distance = Fixed_Mul(attack_range, intercept->fraction);
    // A thing whose top is below the band is passed over, and one whose bottom is above the band
    // is passed under.
    Fixed top_slope = Fixed_Div(wrap_sub(wrap_add(thing->z, thing->height), shot_z), distance);
    if (top_slope < aim_bottom_slope)
        return true;
    Fixed bottom_slope = Fixed_Div(wrap_sub(thing->z, shot_z), distance);
    if (bottom_slope > aim_top_slope)
        return true;
    // The thing's span is clipped to the band and the shot aims at its middle. A span from -0.2 to
    // 0.8 clipped to a top of 0.625 gives 0.2125.
    if (top_slope > aim_top_slope)
        top_slope = aim_top_slope;
    if (bottom_slope < aim_bottom_slope)
        bottom_slope = aim_bottom_slope;
    // The sum is taken in 64 bits so that adding two large slopes cannot overflow before the
    // halving.
    aim_slope = Fixed((int64_t(top_slope) + int64_t(bottom_slope)) / 2);
    aim_target = thing;
    return false;
}

// The point `pull_back` short of the intercept, at the shot's height there.
void impact_point(Intercept const* intercept, Fixed pull_back, Fixed* x, Fixed* y, Fixed* z)
{
    // pull_back is turned into a fraction of the range and taken off the intercept fraction. With
    // a range of 2048 and a pull-back of 4, the fraction drops by 4/2048, and the height follows
    // aim_slope over the shortened distance.
    Fixed fraction = wrap_sub(intercept->fraction, Fixed_Div(pull_back, attack_range));
    *x = wrap_add(trace.x, Fixed_Mul(trace.dx, fraction));
    *y = wrap_add(trace.y, Fixed_Mul(trace.dy, fraction));
    *z = wrap_add(shot_z, Fixed_Mul(aim_slope, Fixed_Mul(fraction, attack_range)));
}

bool shot_traverse(Intercept* intercept)
{
    if (intercept->is_line) {
        Line* line = intercept->line;
        // A special line gets its shot action whether or not the shot stops here.
        if (line->special)
            P_LineShot(shooter, line);
        // One-sided lines always stop the shot. A two-sided line stops it only if, at that
        // distance, the floor step rises above the shot slope or the ceiling step drops below it.
        bool hit = !(line->flags & LINE_TWO_SIDED);
        if (!hit) {
            P_ComputeOpening(line);
            Fixed distance = Fixed_Mul(attack_range, intercept->fraction);
            Sector const* back = line->back_sector;
            if (!back || line->front_sector->floor_height != back->floor_height)
                hit = Fixed_Div(wrap_sub(opening_bottom, shot_z), distance) > aim_slope;
            if (!hit && (!back || line->front_sector->ceiling_height != back->ceiling_height))
                hit = Fixed_Div(wrap_sub(opening_top, shot_z), distance) < aim_slope;
        }
        if (!hit)
            return true;
        Fixed x;
        Fixed y;
        Fixed z;
        // The puff is placed 4 units in front of the wall.
        impact_point(intercept, 4 * FIXED_ONE, &x, &y, &z);
        // A shot that ends in a sky ceiling stops there but leaves no mark.
        if (line->front_sector->ceiling_pic == sky_flat) {
            // Shots into the sky leave no puff.
            if (z > line->front_sector->ceiling_height)
                return false;
            if (line->back_sector && line->back_sector->ceiling_pic == sky_flat)
                return false;
        }
        P_ThingPuff(x, y, z);
        return false;
    }

    MapObject* thing = intercept->thing;
    if (thing == shooter || !(thing->flags & TF_SHOOTABLE))
        return true;
    Fixed distance = Fixed_Mul(attack_range, intercept->fraction);
    Fixed top_slope = Fixed_Div(wrap_sub(wrap_add(thing->z, thing->height), shot_z), distance);
    // The shot slope passes above or below the thing, so the trace goes on.
    if (top_slope < aim_slope)
        return true;
    Fixed bottom_slope = Fixed_Div(wrap_sub(thing->z, shot_z), distance);
    if (bottom_slope > aim_slope)
        return true;
    Fixed x;
    Fixed y;
    Fixed z;
    // Blood or a puff appears 10 units short of the thing. Things flagged TF_NO_BLOOD get a puff
    // instead of blood.
    impact_point(intercept, 10 * FIXED_ONE, &x, &y, &z);
    if (thing->flags & TF_NO_BLOOD)
        P_ThingPuff(x, y, z);
    else
        P_ThingBlood(x, y, z, shot_damage);
    // With zero damage the hit still leaves its mark, but the thing is not harmed.
    if (shot_damage)
        P_ThingDamage(thing, shooter, shooter, shot_damage);
    // The trace stops at the first thing hit, so one shot hurts at most one thing.
    return false;
}

}

// Returns the slope toward the first shootable thing that fits in the view's vertical band, or 0
// when none does. The source is first replaced by whatever P_ShooterOrDummy returns.
Fixed P_AimTrace(MapObject* source, Angle angle, Fixed range)
{
    source = P_ShooterOrDummy(source);
    shooter = source;
    Fixed x2;
    Fixed y2;
    trace_end(source, angle, range, &x2, &y2);
    shot_z = wrap_add(wrap_add(source->z, source->height >> 1), 8 * FIXED_ONE);
    // The view's vertical range: 100 rows above and below over 160 columns.
    aim_top_slope = 100 * FIXED_ONE / 160;
    aim_bottom_slope = -100 * FIXED_ONE / 160;
    attack_range = range;
    // Cleared so that a miss returns slope 0.
    aim_target = nullptr;
    P_TracePath(source->x, source->y, x2, y2, TRACE_LINES | TRACE_THINGS, aim_traverse);
    return aim_target ? aim_slope : 0;
}

// Fires along a slope given by the caller, for example one returned by P_AimTrace. The traversal
// then handles lines and things in the order the trace meets them.
void P_ShotTrace(MapObject* source, Angle angle, Fixed range, Fixed slope, int32_t damage)
{
    source = P_ShooterOrDummy(source);
    shooter = source;
    shot_damage = damage;
    Fixed x2;
    Fixed y2;
    trace_end(source, angle, range, &x2, &y2);
    shot_z = wrap_add(wrap_add(source->z, source->height >> 1), 8 * FIXED_ONE);
    attack_range = range;
    aim_slope = slope;
    P_TracePath(source->x, source->y, x2, y2, TRACE_LINES | TRACE_THINGS, shot_traverse);
}

namespace {

MapObject* user;

// Only lines are traced. A line with no special blocks the use with a sound if its opening is
// shut, and otherwise lets the trace go on. The first special line reached is used with side 1
// only when P_SideOfPoint returns 1, and that ends the trace.
bool use_traverse(Intercept* intercept)
{
    Line* line = intercept->line;
    if (!line->special) {
        P_ComputeOpening(line);
        if (opening_range <= 0) {
            S_PlayEffect(user, SFX_NOWAY);
            return false;
        }
        return true;
    }
    int32_t side = P_SideOfPoint(user->x, user->y, line) == 1 ? 1 : 0;
    P_LineUsed(user, line, side);
    return false;
}

MapObject* blast_centre;
MapObject* blast_source;
int32_t blast_damage;

// Called for each thing in the blocks. It always returns true, so the scan covers every block.
bool blast_contact(MapObject* thing)
{
    if (!(thing->flags & TF_SHOOTABLE))
        return true;
    // The two largest bosses shrug off blasts.
    if (thing->type == THING_CYBERDEMON || thing->type == THING_SPIDER_MASTERMIND)
        return true;
    // Distance is the larger of |dx| and |dy| minus the thing's radius, in whole units. With dx
    // 100, dy 40 and radius 20 the distance is 80, and a blast of 128 does 48 damage.
    Fixed dx = wrap_sub(thing->x, blast_centre->x);
    Fixed dy = wrap_sub(thing->y, blast_centre->y);
    dx = dx < 0 ? wrap_neg(dx) : dx;
    dy = dy < 0 ? wrap_neg(dy) : dy;
    Fixed distance = (wrap_sub(dx > dy ? dx : dy, thing->radius)) >> FIXED_BITS;
    // Things overlapping the centre are clamped to distance 0 and take full damage.
    if (distance < 0)
        distance = 0;
    if (distance >= blast_damage)
        return true;
    // Damage needs line of sight from the centre. The centre is the inflictor and the source is
    // credited.
    if (P_CanSee(thing, blast_centre))
        P_ThingDamage(thing, blast_centre, blast_source, blast_damage - distance);
    return true;
}

}

// Traces lines only, along the player thing's facing, for USE_RANGE.
void P_UseTrace(Player* player)
{
    user = player->thing;
    Fixed x2;
    Fixed y2;
    trace_end(user, user->angle, USE_RANGE, &x2, &y2);
    P_TracePath(user->x, user->y, x2, y2, TRACE_LINES, use_traverse);
}

void P_BlastDamage(MapObject* centre, MapObject* source, int32_t damage)
{
    // Damage in units becomes the reach, so a blast of 128 checks a square 128 units out on each
    // side of the centre.
    Fixed reach = Fixed(uint32_t(damage) << FIXED_BITS);
    int32_t top = P_BlockRow(wrap_add(centre->y, reach));
    int32_t bottom = P_BlockRow(wrap_sub(centre->y, reach));
    int32_t right = P_BlockColumn(wrap_add(centre->x, reach));
    int32_t left = P_BlockColumn(wrap_sub(centre->x, reach));
    // These must be set before the scan, because blast_contact reads them.
    blast_centre = centre;
    blast_source = source;
    blast_damage = damage;
    for (int32_t row = bottom; row <= top; ++row) {
        for (int32_t column = left; column <= right; ++column)
            P_ForEachThingInBlock(column, row, blast_contact);
    }
}

}
