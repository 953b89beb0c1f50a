// Ceiling movers and crushers, and platforms (lifts), with their active lists that stop and
// resume specials use.

#include "doom/engine/level/p_spec.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"

namespace vorla::doom::engine {

// Ceilings and platforms run as thinkers that triggered lines start in tagged sectors. Each tic, a
// mover's think routine moves the sector's ceiling or floor through P_PlaneMove and changes its
// state when the move reports arrival or a crush. Every mover is entered in one of the two fixed
// lists below and in its sector's special_data. This lets a second action skip a busy sector and
// lets the stop and resume actions find movers by tag. A finishing mover leaves its list, frees
// the sector and marks its thinker removed; stopped crushers and platforms stay listed so they can
// resume.
CeilingMover* active_ceilings[MAX_ACTIVE_CEILINGS];
PlatMover* active_plats[MAX_ACTIVE_PLATS];

namespace {

// One map unit per tic. Crushers drop to an eighth of it while blocked and return to it when they
// turn back at the bottom.
constexpr Fixed CEILING_SPEED = FIXED_ONE;

// Finding the mover in the list is what ends it: its sector is freed for new specials and the
// thinker is marked removed. A mover that is not found in the list is left as it is.
void leave_ceiling_list(CeilingMover* ceiling)
{
    for (CeilingMover*& slot : active_ceilings) {
        if (slot == ceiling) {
            ceiling->sector->special_data = nullptr;
            P_ThinkerMarkRemoved(&ceiling->thinker);
            slot = nullptr;
            return;
        }
    }
}

void sector_sound(Sector* sector, int32_t sound) { S_PlayEffect(&sector->sound_origin, sound); }

}

// Takes the first empty slot, so slots freed by finished movers are reused.
void P_CeilingListAdd(CeilingMover* mover)
{
    // A full list is no error: the ceiling runs unlisted.
    for (CeilingMover*& slot : active_ceilings) {
        if (!slot) {
            slot = mover;
            return;
        }
    }
}

// Direction 1 raises toward top_height, and -1 lowers toward bottom_height with the mover's crush
// flag. Direction 0 is the stopped state and does nothing. The moving sound plays on tics where
// level_time is a multiple of 8, e.g. 16 and 24 but not 17 to 23, and never for the silent
// crusher.
void P_CeilingThink(Thinker* thinker)
{
    auto* ceiling = reinterpret_cast<CeilingMover*>(thinker);
    Sector* sector = ceiling->sector;
    bool quiet = ceiling->type == CEILING_SILENT_CRUSH_AND_RAISE;
    switch (ceiling->direction) {
    case 1: {
        int32_t result = P_PlaneMove(sector, ceiling->speed, ceiling->top_height, 0, PLANE_CEILING, 1);
        if (!(level_time & 7) && !quiet)
            sector_sound(sector, SFX_STNMOV);
        if (result != MOVE_PAST_DEST)
            break;
        // At the top, raise-to-highest is done, while the three crush-and-raise kinds turn back
        // down and keep cycling.
        switch (ceiling->type) {
        case CEILING_RAISE_TO_HIGHEST:
            leave_ceiling_list(ceiling);
            break;
        case CEILING_SILENT_CRUSH_AND_RAISE:
            sector_sound(sector, SFX_PSTOP);
            ceiling->direction = -1;
            break;
        case CEILING_FAST_CRUSH_AND_RAISE:
        case CEILING_CRUSH_AND_RAISE:
            ceiling->direction = -1;
            break;
        default:
            break;
        }
        break;
    }
    case -1: {
        int32_t result = P_PlaneMove(sector, ceiling->speed, ceiling->bottom_height, ceiling->crush, PLANE_CEILING, -1);
        if (!(level_time & 7) && !quiet)
            sector_sound(sector, SFX_STNMOV);
        // At the bottom the cycling crushers turn up again. The normal and silent ones reset speed
        // to CEILING_SPEED, undoing any slowdown from a crush. The fast one keeps its doubled
        // speed, which is never slowed because it is absent from the crush case below.
        if (result == MOVE_PAST_DEST) {
            switch (ceiling->type) {
            case CEILING_SILENT_CRUSH_AND_RAISE:
                sector_sound(sector, SFX_PSTOP);
                ceiling->speed = CEILING_SPEED;
                ceiling->direction = 1;
                break;
            case CEILING_CRUSH_AND_RAISE:
                ceiling->speed = CEILING_SPEED;
                ceiling->direction = 1;
                break;
            case CEILING_FAST_CRUSH_AND_RAISE:
                ceiling->direction = 1;
                break;
            case CEILING_LOWER_AND_CRUSH:
            case CEILING_LOWER_TO_FLOOR:
                leave_ceiling_list(ceiling);
                break;
            default:
                break;
            }
        } else if (result == MOVE_CRUSHED) {
            switch (ceiling->type) {
            case CEILING_SILENT_CRUSH_AND_RAISE:
            case CEILING_CRUSH_AND_RAISE:
            case CEILING_LOWER_AND_CRUSH:
                // Slows down while something is under it.
                ceiling->speed = CEILING_SPEED / 8;
                break;
            default:
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

bool EV_CeilingAction(Line* line, int32_t type)
{
    // Resuming comes first because a stopped crusher still holds its sector's special_data. The
    // spawning loop below therefore skips that sector instead of starting a second mover in it.
    if (type == CEILING_CRUSH_AND_RAISE || type == CEILING_FAST_CRUSH_AND_RAISE || type == CEILING_SILENT_CRUSH_AND_RAISE) {
        // Stopped crushers of this tag resume first.
        for (CeilingMover* ceiling : active_ceilings) {
            if (ceiling && ceiling->tag == line->tag && ceiling->direction == 0) {
                // old_direction was saved by EV_CrushersStop, and the think routine it cleared is
                // put back.
                ceiling->direction = ceiling->old_direction;
                ceiling->thinker.think = &P_CeilingThink;
            }
        }
    }

    bool started = false;
    for (int32_t index = P_NextTaggedSector(line, -1); index >= 0; index = P_NextTaggedSector(line, index)) {
        Sector* sector = &sectors[index];
        if (sector->special_data)
            continue;
        // True once at least one sector gets a new mover; resumed crushers alone do not count.
        started = true;
        auto* ceiling = P_NewSpecialThinker<CeilingMover>(&P_CeilingThink);
        sector->special_data = &ceiling->thinker;
        ceiling->sector = sector;
        ceiling->crush = 0;
        switch (type) {
        case CEILING_FAST_CRUSH_AND_RAISE:
            ceiling->crush = 1;
            ceiling->top_height = sector->ceiling_height;
            ceiling->bottom_height = sector->floor_height + 8 * FIXED_ONE;
            ceiling->direction = -1;
            ceiling->speed = 2 * CEILING_SPEED;
            break;
        case CEILING_SILENT_CRUSH_AND_RAISE:
        case CEILING_CRUSH_AND_RAISE:
            ceiling->crush = 1;
            ceiling->top_height = sector->ceiling_height;
            [[fallthrough]];
        // Crush-and-raise kinds record the current ceiling as the height they return to and fall
        // through; lowering kinds keep no top height.
        case CEILING_LOWER_AND_CRUSH:
        case CEILING_LOWER_TO_FLOOR:
            ceiling->bottom_height = sector->floor_height;
            // Only LOWER_TO_FLOOR reaches the floor itself. Every crushing kind stops 8 units
            // above it, e.g. floor 0 and ceiling 128 give a crusher running between 8 and 128.
            if (type != CEILING_LOWER_TO_FLOOR)
                ceiling->bottom_height += 8 * FIXED_ONE;
            ceiling->direction = -1;
            ceiling->speed = CEILING_SPEED;
            break;
        case CEILING_RAISE_TO_HIGHEST:
            // Raise-to-highest goes up to the highest neighbouring ceiling and ends there.
            ceiling->top_height = P_HighestNeighbourCeiling(sector);
            ceiling->direction = 1;
            ceiling->speed = CEILING_SPEED;
            break;
        default:
            break;
        }
        // Stop and resume compare this tag with the triggering line's tag.
        ceiling->tag = sector->tag;
        ceiling->type = type;
        P_CeilingListAdd(ceiling);
    }
    return started;
}

// Only moving crushers with the line's tag stop. Direction 0 marks them stopped, old_direction
// keeps the way to resume, and EV_CeilingAction restores the cleared think pointer. Returns true
// when any crusher was stopped.
bool EV_CrushersStop(Line* line)
{
    bool stopped = false;
    for (CeilingMover* ceiling : active_ceilings) {
        if (ceiling && ceiling->tag == line->tag && ceiling->direction != 0) {
            ceiling->old_direction = ceiling->direction;
            ceiling->thinker.think = nullptr;
            ceiling->direction = 0;
            stopped = true;
        }
    }
    return stopped;
}

namespace {

// Unlike ceilings, a platform that cannot be found is a fatal error.
void leave_plat_list(PlatMover* plat)
{
    for (PlatMover*& slot : active_plats) {
        if (slot == plat) {
            plat->sector->special_data = nullptr;
            P_ThinkerMarkRemoved(&plat->thinker);
            slot = nullptr;
            return;
        }
    }
    I_FatalError("P_RemoveActivePlat: can't find plat!");
}

}

// A full list is fatal here, whereas the ceiling list lets its mover run unlisted.
void P_AddActivePlat(PlatMover* mover)
{
    for (PlatMover*& slot : active_plats) {
        if (!slot) {
            slot = mover;
            return;
        }
    }
    I_FatalError("P_AddActivePlat: no more plats!");
}

// Up rises toward high with the crush flag, down falls toward low without crushing, and waiting
// counts down count before moving again. Only the two raise-and-change kinds make the moving
// sound, every 8 tics while rising.
void P_PlatThink(Thinker* thinker)
{
    auto* plat = reinterpret_cast<PlatMover*>(thinker);
    Sector* sector = plat->sector;
    switch (plat->status) {
    case PLAT_UP: {
        int32_t result = P_PlaneMove(sector, plat->speed, plat->high, plat->crush, PLANE_FLOOR, 1);
        if ((plat->type == PLAT_RAISE_AND_CHANGE || plat->type == PLAT_RAISE_TO_NEXT_AND_CHANGE) && !(level_time & 7))
            sector_sound(sector, SFX_STNMOV);
        // A platform that cannot crush goes back down when blocked.
        if (result == MOVE_CRUSHED && !plat->crush) {
            plat->count = plat->wait;
            plat->status = PLAT_DOWN;
            sector_sound(sector, SFX_PSTART);
        } else if (result == MOVE_PAST_DEST) {
            plat->count = plat->wait;
            plat->status = PLAT_WAITING;
            sector_sound(sector, SFX_PSTOP);
            if (plat->type != PLAT_PERPETUAL)
                leave_plat_list(plat);
        }
        break;
    }
    case PLAT_DOWN:
        if (P_PlaneMove(sector, plat->speed, plat->low, 0, PLANE_FLOOR, -1) == MOVE_PAST_DEST) {
            plat->count = plat->wait;
            plat->status = PLAT_WAITING;
            sector_sound(sector, SFX_PSTOP);
        }
        break;
    case PLAT_WAITING:
        // When count reaches zero the platform heads away from where it stands: up if the floor is
        // at low, down otherwise. E.g. down-wait-up waits 105 tics at the bottom and then rises.
        if (!--plat->count) {
            plat->status = sector->floor_height == plat->low ? PLAT_UP : PLAT_DOWN;
            sector_sound(sector, SFX_PSTART);
        }
        break;
    default:
        break;
    }
}

bool EV_PlatAction(Line* line, int32_t type, int32_t amount)
{
    if (type == PLAT_PERPETUAL) {
        // Stopped platforms of this tag resume in the status they had.
        for (PlatMover* plat : active_plats) {
            if (plat && plat->tag == line->tag && plat->status == PLAT_STOPPED) {
                // old_status was saved by EV_PlatsStop.
                plat->status = plat->old_status;
                plat->thinker.think = &P_PlatThink;
            }
        }
    }

    bool started = false;
    for (int32_t index = P_NextTaggedSector(line, -1); index >= 0; index = P_NextTaggedSector(line, index)) {
        Sector* sector = &sectors[index];
        if (sector->special_data)
            continue;
        started = true;
        auto* plat = P_NewSpecialThinker<PlatMover>(&P_PlatThink);
        plat->type = type;
        plat->sector = sector;
        sector->special_data = &plat->thinker;
        plat->crush = 0;
        // Unlike ceilings, the platform takes its tag from the line.
        plat->tag = line->tag;
        switch (type) {
        case PLAT_RAISE_TO_NEXT_AND_CHANGE:
            plat->speed = FIXED_ONE / 2;
            // The new floor texture is taken at once from the sector on the triggering line's
            // front side, before the platform moves.
            sector->floor_pic = sides[line->side_num[0]].sector->floor_pic;
            plat->high = P_NextHigherFloor(sector, sector->floor_height);
            plat->wait = 0;
            plat->status = PLAT_UP;
            sector->special = 0;
            sector_sound(sector, SFX_STNMOV);
            break;
        case PLAT_RAISE_AND_CHANGE:
            plat->speed = FIXED_ONE / 2;
            sector->floor_pic = sides[line->side_num[0]].sector->floor_pic;
            // amount is in whole map units, e.g. 24 raises the floor by 24 * FIXED_ONE.
            plat->high = sector->floor_height + amount * FIXED_ONE;
            plat->wait = 0;
            plat->status = PLAT_UP;
            sector_sound(sector, SFX_STNMOV);
            break;
        case PLAT_DOWN_WAIT_UP:
        case PLAT_FAST_DOWN_WAIT_UP:
            plat->speed = type == PLAT_DOWN_WAIT_UP ? 4 * FIXED_ONE : 8 * FIXED_ONE;
            // low is clamped to the current floor so the platform never rises on its way down.
            // high is the current floor, so it returns to where it started.
            plat->low = P_LowestNeighbourFloor(sector);
            if (plat->low > sector->floor_height)
                plat->low = sector->floor_height;
            plat->high = sector->floor_height;
            plat->wait = 35 * 3;
            plat->status = PLAT_DOWN;
            sector_sound(sector, SFX_PSTART);
            break;
        case PLAT_PERPETUAL:
            plat->speed = FIXED_ONE;
            plat->low = P_LowestNeighbourFloor(sector);
            if (plat->low > sector->floor_height)
                plat->low = sector->floor_height;
            // high is clamped so that the range from low to high always includes the starting
            // floor.
            plat->high = P_HighestNeighbourFloor(sector);
            if (plat->high < sector->floor_height)
                plat->high = sector->floor_height;
            plat->wait = 35 * 3;
            // The starting status is the low bit of the next play random number.
            plat->status = RNG_PlayRandom() & 1;
            sector_sound(sector, SFX_PSTART);
            break;
        default:
            break;
        }
        P_AddActivePlat(plat);
    }
    return started;
}

// Stopping saves the status in old_status for the perpetual action to restore, and clears the
// think pointer. Unlike EV_CrushersStop, it reports nothing.
void EV_PlatsStop(Line* line)
{
    for (PlatMover* plat : active_plats) {
        if (plat && plat->status != PLAT_STOPPED && plat->tag == line->tag) {
            plat->old_status = plat->status;
            plat->status = PLAT_STOPPED;
            plat->thinker.think = nullptr;
        }
    }
}

}
