// Moving planes: the one routine that moves a floor or ceiling and re-fits the sector's
// things, floor movers and stairs.

#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"

namespace vorla::doom::engine {

// Floors started by triggered lines in tagged sectors, including stairs that spread from sector to
// sector, run as thinkers on P_PlaneMove, which the ceiling, platform and door movers use too.
// P_PlaneMove moves one plane by speed toward dest, then asks P_SectorHeightChanged, with crush
// passed on, whether the sector's things still fit. A step that would pass dest lands on it, or
// returns if things do not fit there, and reports MOVE_PAST_DEST. Otherwise a blocked move reports
// MOVE_CRUSHED: raising floors and lowering ceilings with crush 1 stay moved, the rest step back.
int32_t P_PlaneMove(Sector* sector, Fixed speed, Fixed dest, int32_t crush, int32_t which, int32_t direction)
{
    Fixed* plane;
    if (which == PLANE_FLOOR)
        plane = &sector->floor_height;
    else if (which == PLANE_CEILING)
        plane = &sector->ceiling_height;
    else
        return MOVE_OK;
    // Any direction but 1 or -1 moves nothing and reports MOVE_OK, as does an unknown plane.
    if (direction != 1 && direction != -1)
        return MOVE_OK;

    Fixed last = *plane;
    bool overshoots = direction < 0 ? wrap_sub(*plane, speed) < dest : wrap_add(*plane, speed) > dest;
    // E.g. a floor at 0 rising by 1 toward 0.5 lands on 0.5. If things there no longer fit, it
    // returns to 0 and is re-fitted, yet the mover still sees arrival.
    if (overshoots) {
        *plane = dest;
        if (P_SectorHeightChanged(sector, crush)) {
            *plane = last;
            P_SectorHeightChanged(sector, crush);
        }
        return MOVE_PAST_DEST;
    }

    *plane = direction < 0 ? wrap_sub(*plane, speed) : wrap_add(*plane, speed);
    if (!P_SectorHeightChanged(sector, crush))
        return MOVE_OK;
    // A ceiling going up never gets stuck.
    if (which == PLANE_CEILING && direction > 0)
        return MOVE_OK;
    // Raising floors and lowering ceilings keep pressing on what they crush.
    bool presses = (which == PLANE_FLOOR) == (direction > 0);
    if (presses && crush == 1)
        return MOVE_CRUSHED;
    *plane = last;
    // The second call re-fits the sector's things at the restored height.
    P_SectorHeightChanged(sector, crush);
    return MOVE_CRUSHED;
}

// Floors move every tic, with the moving sound every 8 tics, and end on arrival. The sector is
// freed, the stop sound plays, and the two changing kinds apply the texture and special they
// stored.
void P_FloorThink(Thinker* thinker)
{
    auto* floor = reinterpret_cast<FloorMover*>(thinker);
    Sector* sector = floor->sector;
    int32_t result = P_PlaneMove(sector, floor->speed, floor->dest_height, floor->crush, PLANE_FLOOR, floor->direction);
    if (!(level_time & 7))
        S_PlayEffect(&sector->sound_origin, SFX_STNMOV);
    if (result != MOVE_PAST_DEST)
        return;
    sector->special_data = nullptr;
    if ((floor->direction == 1 && floor->type == FLOOR_DONUT_RAISE)
        || (floor->direction == -1 && floor->type == FLOOR_LOWER_AND_CHANGE)) {
        sector->special = int16_t(floor->new_special);
        sector->floor_pic = floor->texture;
    }
    P_ThinkerMarkRemoved(&floor->thinker);
    S_PlayEffect(&sector->sound_origin, SFX_PSTOP);
}

namespace {

Side* side_of(Line const* line, int32_t which) { return line->side_num[which] == NO_SIDE ? nullptr : &sides[line->side_num[which]]; }

// Finds the smallest height among the valid lower textures on both sides of the sector's two-sided
// lines; e.g. lower textures 64 and 128 high give 64. Out-of-range texture numbers are skipped.
Fixed shortest_lower_texture(Sector* sector)
{
    // Wraps when nothing is found, as the engine's sum does.
    Fixed shortest = INT32_MAX;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Line const* line = sector->lines[i];
        if (!(line->flags & LINE_TWO_SIDED))
            continue;
        for (int32_t which = 0; which < 2; ++which) {
            Side const* side = side_of(line, which);
            if (!side || side->bottom_texture < 0 || side->bottom_texture >= texture_count)
                continue;
            if (texture_height[side->bottom_texture] < shortest)
                shortest = texture_height[side->bottom_texture];
        }
    }
    return shortest;
}

// Takes the texture and special of the first two-sided neighbour whose floor already stands at
// dest_height. With no such neighbour, the texture stays the sector's own.
void lower_and_change_search(FloorMover* floor, int32_t sector_number)
{
    Sector* sector = &sectors[sector_number];
    floor->texture = sector->floor_pic;
    // The loop bound is read from whichever sector was examined last, as the engine has it.
    Sector* examined = sector;
    for (int32_t i = 0; i < examined->line_count; ++i) {
        if (i >= sector->line_count)
            break;
        Line const* line = sector->lines[i];
        if (!(line->flags & LINE_TWO_SIDED))
            continue;
        Side const* front = side_of(line, 0);
        Side const* back = side_of(line, 1);
        if (!front || !back)
            continue;
        examined = front->sector == sector ? back->sector : front->sector;
        if (examined->floor_height == floor->dest_height) {
            floor->texture = examined->floor_pic;
            floor->new_special = examined->special;
            break;
        }
    }
}

}

// Returns true when any tagged sector was free, even if the type then started nothing.
bool EV_FloorAction(Line* line, int32_t type)
{
    bool started = false;
    for (int32_t index = P_NextTaggedSector(line, -1); index >= 0; index = P_NextTaggedSector(line, index)) {
        Sector* sector = &sectors[index];
        if (sector->special_data)
            continue;
        started = true;
        // Types outside this range, and donut raise, start no mover here.
        if (type < FLOOR_LOWER_TO_HIGHEST || type > FLOOR_RAISE_512 || type == FLOOR_DONUT_RAISE)
            continue;

        auto* floor = P_NewSpecialThinker<FloorMover>(&P_FloorThink);
        sector->special_data = &floor->thinker;
        floor->type = type;
        floor->crush = 0;
        floor->sector = sector;
        // Defaults are rising at one unit per tic without crushing; the cases below change only
        // what differs.
        floor->speed = FIXED_ONE;
        floor->direction = 1;
        switch (type) {
        case FLOOR_LOWER_TO_HIGHEST:
            floor->direction = -1;
            floor->dest_height = P_HighestNeighbourFloor(sector);
            break;
        case FLOOR_LOWER_TO_LOWEST:
            floor->direction = -1;
            floor->dest_height = P_LowestNeighbourFloor(sector);
            break;
        case FLOOR_FAST_LOWER:
            floor->direction = -1;
            floor->speed = 4 * FIXED_ONE;
            floor->dest_height = P_HighestNeighbourFloor(sector);
            // The fast lower stops 8 units above the highest neighbouring floor unless it already
            // stands there; e.g. floor 64 with highest neighbour 32 gives 40.
            if (floor->dest_height != sector->floor_height)
                floor->dest_height = wrap_add(floor->dest_height, 8 * FIXED_ONE);
            break;
        case FLOOR_RAISE_AND_CRUSH:
        case FLOOR_RAISE_TO_LOWEST_CEILING:
            floor->crush = type == FLOOR_RAISE_AND_CRUSH;
            floor->dest_height = P_LowestNeighbourCeiling(sector);
            // The target is clamped to the sector's own ceiling, and the crushing kind stops 8
            // below it; e.g. ceiling 128 with neighbours at 144 gives 120.
            if (floor->dest_height > sector->ceiling_height)
                floor->dest_height = sector->ceiling_height;
            if (type == FLOOR_RAISE_AND_CRUSH)
                floor->dest_height = wrap_sub(floor->dest_height, 8 * FIXED_ONE);
            break;
        case FLOOR_FAST_RAISE_TO_NEXT:
            floor->speed = 4 * FIXED_ONE;
            floor->dest_height = P_NextHigherFloor(sector, sector->floor_height);
            break;
        case FLOOR_RAISE_TO_NEXT:
            floor->dest_height = P_NextHigherFloor(sector, sector->floor_height);
            break;
        case FLOOR_RAISE_24:
            floor->dest_height = wrap_add(sector->floor_height, 24 * FIXED_ONE);
            break;
        case FLOOR_RAISE_512:
            floor->dest_height = wrap_add(sector->floor_height, 512 * FIXED_ONE);
            break;
        case FLOOR_RAISE_24_AND_CHANGE:
            floor->dest_height = wrap_add(sector->floor_height, 24 * FIXED_ONE);
            // Texture and special change at the start, copied from the line's front sector.
            sector->floor_pic = line->front_sector->floor_pic;
            sector->special = line->front_sector->special;
            break;
        case FLOOR_RAISE_BY_TEXTURE:
            floor->dest_height = wrap_add(sector->floor_height, shortest_lower_texture(sector));
            break;
        case FLOOR_LOWER_AND_CHANGE:
            floor->direction = -1;
            floor->dest_height = P_LowestNeighbourFloor(sector);
            lower_and_change_search(floor, index);
            break;
        default:
            break;
        }
    }
    return started;
}

// kind 0 builds 8-unit steps rising a quarter unit per tic; any other kind builds 16-unit steps at
// 4 units per tic. Each step's target is one step above the previous one, so from a floor at 0
// kind 0 gives 8, 16, 24.
bool EV_StairsAction(Line* line, int32_t kind)
{
    Fixed speed = kind == 0 ? FIXED_ONE / 4 : 4 * FIXED_ONE;
    Fixed step = kind == 0 ? 8 * FIXED_ONE : 16 * FIXED_ONE;
    auto start_step = [speed](Sector* sector, Fixed height) {
        auto* floor = P_NewSpecialThinker<FloorMover>(&P_FloorThink);
        sector->special_data = &floor->thinker;
        floor->direction = 1;
        floor->sector = sector;
        floor->speed = speed;
        floor->dest_height = height;
        // The engine leaves these unset. A value neither 0 nor 1: a blocked step stops
        // without pressing on, yet hurts what blocks it.
        floor->type = FLOOR_LOWER_TO_HIGHEST;
        floor->crush = 0;
    };

    bool started = false;
    // The search for further tagged sectors continues after the last step, as the engine has it.
    for (int32_t index = P_NextTaggedSector(line, -1); index >= 0; index = P_NextTaggedSector(line, index)) {
        Sector* sector = &sectors[index];
        if (sector->special_data)
            continue;
        started = true;
        Fixed height = wrap_add(sector->floor_height, step);
        start_step(sector, height);
        int16_t texture = sector->floor_pic;
        bool found;
        do {
            found = false;
            // The next step is the back sector of a two-sided line whose front faces this sector
            // and whose floor texture matches the first step's.
            for (int32_t i = 0; i < sector->line_count; ++i) {
                Line* side_line = sector->lines[i];
                if (!(side_line->flags & LINE_TWO_SIDED) || side_line->front_sector != sector || !side_line->back_sector)
                    continue;
                Sector* next = side_line->back_sector;
                if (next->floor_pic != texture)
                    continue;
                // The height grows before the busy check, so a busy neighbour still uses up a step
                // height and the scan goes on to the sector's next line.
                height = wrap_add(height, step);
                if (next->special_data)
                    continue;
                sector = next;
                index = int32_t(next - sectors);
                start_step(sector, height);
                found = true;
                break;
            }
        } while (found);
    }
    return started;
}

}
