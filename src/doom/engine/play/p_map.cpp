// Position checks and moves: where a thing may stand, moving it there (with crossed special
// lines), teleport moves that kill what they land on, and re-fitting things after a sector's
// floor or ceiling moved.

#include "doom/engine/play/p_map.h"

#include "doom/engine/game/g_state.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/mf_file.h"

#include <cstdlib>

namespace vorla::doom::engine {

// This single shared context is filled by begin_check and the contact callbacks; P_MoveTo,
// height_clip and P_TeleportJump read the heights from it afterwards.
MoveCheck move_check;

namespace {

// wrap_neg avoids undefined negation at the most negative value.
Fixed abs_fixed(Fixed value) { return value < 0 ? wrap_neg(value) : value; }

// Older builds kept 8 special lines per check and wrote the ninth to fourteenth over the
// variables that followed the list; these writes reproduce that.
void special_line_overrun(Line const* line)
{
    // The base is read once, from the first value after -spechit when that value parses.
    static bool base_read = false;
    static uint32_t base = 0x01C09C98;
    if (!base_read) {
        base_read = true;
        int32_t option = M_FindArgWithValues("-spechit", 1);
        int32_t parsed = 0;
        if (option > 0 && M_ParseNumber(arg_values[option + 1], &parsed))
            base = uint32_t(parsed);
    }
    int32_t value = int32_t(base + uint32_t(line - lines) * 62u);
    int32_t count = move_check.special_line_count;
    // A count of 10 writes check_box[1]; counts above 14 only print a warning.
    if (count >= 9 && count <= 12)
        move_check.check_box[count - 9] = value;
    else if (count == 13)
        move_check.crush_change = value;
    else if (count == 14)
        move_check.no_fit = value;
    else
        fprintf(stderr, "SpechitOverrun: Warning: unable to emulatean overrun where numspechit=%i\n", count);
}

// Callback for one nearby thing: it returns true to keep scanning and false when the mover is
// blocked or has hit something.
bool thing_contact(MapObject* thing)
{
    MapObject* mover = move_check.mover;
    if (!(thing->flags & (TF_SOLID | TF_SPECIAL | TF_SHOOTABLE)))
        return true;
    Fixed block_distance = wrap_add(thing->radius, mover->radius);
    if (abs_fixed(wrap_sub(thing->x, move_check.check_x)) >= block_distance
        || abs_fixed(wrap_sub(thing->y, move_check.check_y)) >= block_distance)
        return true;
    if (thing == mover)
        return true;

    if (mover->flags & TF_SKULL_FLY) {
        // The damage is 1 to 8 times the thing's damage value, e.g. 3 to 24 for a value of 3.
        int32_t damage = (RNG_PlayRandom() % 8 + 1) * mover->info->damage;
        P_ThingDamage(thing, mover, mover, damage);
        mover->flags &= ~TF_SKULL_FLY;
        mover->vel_x = mover->vel_y = mover->vel_z = 0;
        P_ThingEnterState(mover, mover->info->spawn_state);
        return false;
    }

    if (mover->flags & TF_MISSILE) {
        // A missile above the thing's top or below its feet passes by.
        if (mover->z > wrap_add(thing->z, thing->height))
            return true;
        if (wrap_add(mover->z, mover->height) < thing->z)
            return true;
        MapObject* shooter = mover->target;
        if (shooter
            && (shooter->type == thing->type || (shooter->type == THING_HELL_KNIGHT && thing->type == THING_BARON)
                || (shooter->type == THING_BARON && thing->type == THING_HELL_KNIGHT))) {
            // A missile never hits the thing that fired it.
            if (thing == shooter)
                return true;
            // Monsters of one kind do not hurt each other with missiles: it explodes harmlessly.
            if (thing->type != THING_PLAYER)
                return false;
        }
        // Things that cannot be shot stop a missile only when they are solid.
        if (!(thing->flags & TF_SHOOTABLE))
            return !(thing->flags & TF_SOLID);
        int32_t damage = (RNG_PlayRandom() % 8 + 1) * mover->info->damage;
        P_ThingDamage(thing, mover, mover->target, damage);
        return false;
    }

    if (thing->flags & TF_SPECIAL) {
        bool solid = (thing->flags & TF_SOLID) != 0;
        // mover_flags is the copy taken in begin_check.
        if (move_check.mover_flags & TF_PICKS_UP)
            P_SpecialThing(thing, mover);
        return !solid;
    }
    return !(thing->flags & TF_SOLID);
}

// Callback for one line: it returns false when the line blocks the box; otherwise it narrows the
// floor, ceiling and drop-off heights, and records any special line.
bool line_contact(Line* line)
{
    Fixed const* box = move_check.check_box;
    // Lines whose bounding box misses the check box are skipped before the exact side test.
    if (box[BOX_RIGHT] <= line->bbox[BOX_LEFT] || box[BOX_LEFT] >= line->bbox[BOX_RIGHT]
        || box[BOX_TOP] <= line->bbox[BOX_BOTTOM] || box[BOX_BOTTOM] >= line->bbox[BOX_TOP])
        return true;
    // A result other than -1 means the whole box lies on one side of the line.
    if (P_SideOfBox(box, line) != -1)
        return true;
    // One-sided lines always block, missiles included.
    if (!line->back_sector)
        return false;
    MapObject* mover = move_check.mover;
    if (!(mover->flags & TF_MISSILE)) {
        if (line->flags & LINE_BLOCKING)
            return false;
        if (!mover->player && (line->flags & LINE_BLOCK_MONSTERS))
            return false;
    }
    P_ComputeOpening(line);
    // ceiling_line records the line that gave the lowest ceiling.
    if (opening_top < move_check.check_ceiling_z) {
        move_check.check_ceiling_z = opening_top;
        move_check.ceiling_line = line;
    }
    if (opening_bottom > move_check.check_floor_z)
        move_check.check_floor_z = opening_bottom;
    if (opening_low_floor < move_check.check_dropoff_z)
        move_check.check_dropoff_z = opening_low_floor;
    if (line->special) {
        // Lines past the list's end are counted (the overrun emulation needs the count) but
        // not kept.
        if (move_check.special_line_count < MAX_SPECIAL_LINES)
            move_check.special_lines[move_check.special_line_count] = line;
        ++move_check.special_line_count;
        if (move_check.special_line_count > 8)
            special_line_overrun(line);
    }
    return true;
}

// Resets the shared context for a check at x, y. The starting heights come from the sector under
// the centre, and the lines then narrow them.
void begin_check(MapObject* thing, Fixed x, Fixed y)
{
    move_check.mover = thing;
    move_check.mover_flags = thing->flags;
    move_check.check_x = x;
    move_check.check_y = y;
    move_check.check_box[BOX_TOP] = wrap_add(y, thing->radius);
    move_check.check_box[BOX_BOTTOM] = wrap_sub(y, thing->radius);
    move_check.check_box[BOX_RIGHT] = wrap_add(x, thing->radius);
    move_check.check_box[BOX_LEFT] = wrap_sub(x, thing->radius);
    Sector const* sector = R_SubsectorAt(x, y)->sector;
    move_check.ceiling_line = nullptr;
    move_check.check_floor_z = move_check.check_dropoff_z = sector->floor_height;
    move_check.check_ceiling_z = sector->ceiling_height;
    // A new valid_count lets a line that spans several cells be examined only once per check.
    ++valid_count;
    move_check.special_line_count = 0;
}

// Runs callback over the things of every cell the check box touches, widened by the
// largest thing radius.
bool things_near_box(ThingCallback callback)
{
    Fixed const* box = move_check.check_box;
    // Things are linked only in the cell of their centre, so a neighbour's body can overlap the
    // box from an adjacent cell.
    int32_t left = P_BlockColumn(wrap_sub(box[BOX_LEFT], MAX_THING_RADIUS));
    int32_t right = P_BlockColumn(wrap_add(box[BOX_RIGHT], MAX_THING_RADIUS));
    int32_t bottom = P_BlockRow(wrap_sub(box[BOX_BOTTOM], MAX_THING_RADIUS));
    int32_t top = P_BlockRow(wrap_add(box[BOX_TOP], MAX_THING_RADIUS));
    for (int32_t column = left; column <= right; ++column) {
        for (int32_t row = bottom; row <= top; ++row) {
            if (!P_ForEachThingInBlock(column, row, callback))
                return false;
        }
    }
    return true;
}

}

// Things are tested first and lines second, and the check stops at the first blocker. The heights
// in move_check are kept even when the result is false.
bool P_CanStandAt(MapObject* thing, Fixed x, Fixed y)
{
    begin_check(thing, x, y);
    if (move_check.mover_flags & TF_NO_CLIP)
        return true;
    if (!things_near_box(thing_contact))
        return false;
    Fixed const* box = move_check.check_box;
    int32_t left = P_BlockColumn(box[BOX_LEFT]);
    int32_t right = P_BlockColumn(box[BOX_RIGHT]);
    int32_t bottom = P_BlockRow(box[BOX_BOTTOM]);
    int32_t top = P_BlockRow(box[BOX_TOP]);
    for (int32_t column = left; column <= right; ++column) {
        for (int32_t row = bottom; row <= top; ++row) {
            if (!P_ForEachLineInBlock(column, row, line_contact))
                return false;
        }
    }
    return true;
}

bool P_MoveTo(MapObject* thing, Fixed x, Fixed y)
{
    // float_ok becomes true once the opening is tall enough, even if the later step or ceiling
    // tests refuse the move.
    move_check.float_ok = false;
    if (!P_CanStandAt(thing, x, y))
        return false;
    if (!(thing->flags & TF_NO_CLIP)) {
        if (wrap_sub(move_check.check_ceiling_z, move_check.check_floor_z) < thing->height)
            return false;
        move_check.float_ok = true;
        if (!(thing->flags & TF_TELEPORTING) && wrap_sub(move_check.check_ceiling_z, thing->z) < thing->height)
            return false;
        // Stepping up more than 24 units is refused; a teleporting thing skips this test and the
        // ceiling test.
        if (!(thing->flags & TF_TELEPORTING) && wrap_sub(move_check.check_floor_z, thing->z) > STEP_HEIGHT)
            return false;
        // Drop-offs deeper than a step are refused unless the thing may drop off or floats.
        if (!(thing->flags & (TF_DROP_OFF | TF_FLOATS))
            && wrap_sub(move_check.check_floor_z, move_check.check_dropoff_z) > STEP_HEIGHT)
            return false;
    }

    // Unlinking must use the old position, because P_UnlinkThing finds the block cell from x and
    // y.
    P_UnlinkThing(thing);
    Fixed old_x = thing->x;
    Fixed old_y = thing->y;
    thing->floor_z = move_check.check_floor_z;
    thing->ceiling_z = move_check.check_ceiling_z;
    thing->x = x;
    thing->y = y;
    P_LinkThing(thing);

    if (!(thing->flags & (TF_TELEPORTING | TF_NO_CLIP))) {
        // Read the count afresh each time: a crossed teleporter starts a new check.
        while (move_check.special_line_count > 0) {
            int32_t index = --move_check.special_line_count;
            // Lines counted past the list's end were never stored.
            if (index >= MAX_SPECIAL_LINES)
                continue;
            Line* line = move_check.special_lines[index];
            int32_t side = P_SideOfPoint(thing->x, thing->y, line);
            int32_t old_side = P_SideOfPoint(old_x, old_y, line);
            // Only lines whose side changed between the old and new centre were crossed; the old
            // side tells the trigger the direction.
            if (side != old_side && line->special)
                P_LineCrossed(int32_t(line - lines), old_side, thing);
        }
    }
    return true;
}

namespace {

// Every shootable thing overlapping the destination is hit with 10000 damage, which passes the
// 1000 limit on god mode and invulnerability; it returns true so that every such thing is hit.
bool telefrag_contact(MapObject* thing)
{
    MapObject* mover = move_check.mover;
    if (!(thing->flags & TF_SHOOTABLE))
        return true;
    Fixed block_distance = wrap_add(thing->radius, mover->radius);
    if (abs_fixed(wrap_sub(thing->x, move_check.check_x)) >= block_distance
        || abs_fixed(wrap_sub(thing->y, move_check.check_y)) >= block_distance)
        return true;
    if (thing == mover)
        return true;
    // Monsters only telefrag on the boss level's map.
    if (!mover->player && game_map != 30)
        return false;
    P_ThingDamage(thing, mover, mover, 10000);
    return true;
}

}

// Only things are checked, not lines or heights, so the floor and ceiling come from the
// destination sector alone.
bool P_TeleportJump(MapObject* thing, Fixed x, Fixed y)
{
    begin_check(thing, x, y);
    if (!things_near_box(telefrag_contact))
        return false;
    P_UnlinkThing(thing);
    thing->floor_z = move_check.check_floor_z;
    thing->ceiling_z = move_check.check_ceiling_z;
    thing->x = x;
    thing->y = y;
    P_LinkThing(thing);
    return true;
}

namespace {

// Takes the heights at the thing's own place; false when it no longer fits between them.
bool height_clip(MapObject* thing)
{
    // Whether the thing rests on the floor must be read before the heights are replaced.
    bool on_floor = thing->z == thing->floor_z;
    // Only the heights are wanted here, so the result is ignored.
    P_CanStandAt(thing, thing->x, thing->y);
    thing->floor_z = move_check.check_floor_z;
    thing->ceiling_z = move_check.check_ceiling_z;
    if (on_floor)
        thing->z = thing->floor_z;
    else if (wrap_add(thing->z, thing->height) > thing->ceiling_z)
        thing->z = wrap_sub(thing->ceiling_z, thing->height);
    return wrap_sub(thing->ceiling_z, thing->floor_z) >= thing->height;
}

// Callback for one thing in a moved sector: a thing that fits is left alone, corpses shrink to
// nothing, dropped items are destroyed, and anything that can be shot sets no_fit and may be
// crushed.
bool sector_change_contact(MapObject* thing)
{
    if (height_clip(thing))
        return true;
    if (thing->health <= 0) {
        P_ThingEnterState(thing, STATE_CRUSHED_REMAINS);
        thing->flags &= ~TF_SOLID;
        thing->height = 0;
        thing->radius = 0;
        return true;
    }
    if (thing->flags & TF_DROPPED) {
        P_ThingDestroy(thing);
        return true;
    }
    if (!(thing->flags & TF_SHOOTABLE))
        return true;
    move_check.no_fit = 1;
    // Crushing hurts only on tics where level_time is a multiple of 4, 10 damage each time, and
    // sprays blood.
    if (move_check.crush_change && !(level_time & 3)) {
        P_ThingDamage(thing, nullptr, nullptr, 10);
        MapObject* blood = P_ThingCreate(thing->x, thing->y, wrap_add(thing->z, thing->height / 2), THING_BLOOD);
        int32_t a = RNG_PlayRandom();
        blood->vel_x = (a - RNG_PlayRandom()) * 4096;
        a = RNG_PlayRandom();
        blood->vel_y = (a - RNG_PlayRandom()) * 4096;
    }
    return true;
}

}

// Re-fits every thing linked in the cells of the sector's block box, including things in those
// cells outside the sector, and returns true if any shootable thing no longer fits.
bool P_SectorHeightChanged(Sector* sector, int32_t crush)
{
    move_check.no_fit = 0;
    move_check.crush_change = crush;
    for (int32_t column = sector->block_box[BOX_LEFT]; column <= sector->block_box[BOX_RIGHT]; ++column) {
        for (int32_t row = sector->block_box[BOX_BOTTOM]; row <= sector->block_box[BOX_TOP]; ++row)
            P_ForEachThingInBlock(column, row, sector_change_contact);
    }
    return move_check.no_fit != 0;
}

}
