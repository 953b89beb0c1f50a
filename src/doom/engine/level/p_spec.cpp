// Sector and line specials: neighbour searches, the dispatch of crossed, shot and used line
// specials, damaging and secret sectors, the effects started at level load, the per-tic
// update, the donut and the teleporter.

#include "doom/engine/level/p_spec.h"

#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_map.h"
#include "doom/engine/play/p_maputl.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_data.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/z_zone.h"

#include <cstring>

namespace vorla::doom::engine {

// Set only by P_SpecialsLevelStart, for deathmatch with a positive time limit. P_SpecialsTick then
// counts level_time_left down by one each tic and leaves the level when it reaches zero.
bool level_timer = false;
int32_t level_time_left = 0;

namespace {

// Holds the lines with special 48, collected at level start. A 65th such line stops the program
// with a fatal error instead of being dropped.
inline constexpr int32_t MAX_SCROLLING_LINES = 64;
Line* scrolling_lines[MAX_SCROLLING_LINES];
int16_t scrolling_line_count = 0;

}

// Zeroes the whole block, so every field the caller doesn't set starts at 0 or null. The block is
// cast to Thinker, so every mover type must begin with its thinker member.
void* P_NewSpecialThinker(int32_t size, ThinkFn think)
{
    void* mover = Z_Malloc(size, PU_LEVSPEC, nullptr);
    std::memset(mover, 0, size_t(size));
    auto* thinker = static_cast<Thinker*>(mover);
    thinker->think = think;
    P_ThinkerLink(thinker);
    return mover;
}

// Returns null for a line without the two-sided flag, otherwise the side that isn't sector. A
// sector that is on neither side of the line gets the front sector back.
Sector* P_OtherSector(Line* line, Sector* sector)
{
    if (!(line->flags & LINE_TWO_SIDED))
        return nullptr;
    return line->front_sector == sector ? line->back_sector : line->front_sector;
}

// Starts from the sector's own floor, so the result is never above it. With no two-sided lines it
// is the sector's own floor.
Fixed P_LowestNeighbourFloor(Sector* sector)
{
    Fixed floor = sector->floor_height;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Sector const* other = P_OtherSector(sector->lines[i], sector);
        if (other && other->floor_height < floor)
            floor = other->floor_height;
    }
    return floor;
}

// Starts at -500 units, not at the sector's own floor. A sector with no two-sided neighbours, or
// whose neighbours all lie at or below -500 units, yields -500*FIXED_ONE.
Fixed P_HighestNeighbourFloor(Sector* sector)
{
    Fixed floor = -500 * FIXED_ONE;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Sector const* other = P_OtherSector(sector->lines[i], sector);
        if (other && other->floor_height > floor)
            floor = other->floor_height;
    }
    return floor;
}

// Collects the neighbour floors strictly above height and returns the lowest of them, or height
// itself if there are none. Example: height 0 with neighbours at -8, 16 and 64 gives 16.
Fixed P_NextHigherFloor(Sector* sector, Fixed height)
{
    // Older builds kept these heights in a fixed array on the stack; the 22nd overwrote the
    // reference height and a 23rd crashed.
    Fixed heights[22];
    int32_t count = 0;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Sector const* other = P_OtherSector(sector->lines[i], sector);
        if (!other || other->floor_height <= height)
            continue;
        // On the 22nd higher neighbour the reference height itself becomes that floor, and the
        // floor is still stored as the last entry. A further neighbour above that new height stops
        // the program before anything is written past the array.
        if (count == 21)
            height = other->floor_height;
        else if (count == 22)
            I_FatalError("Sector with more than 22 adjoining sectors. Davevir will crash here");
        heights[count++] = other->floor_height;
    }
    if (count == 0)
        return height;
    Fixed lowest = heights[0];
    for (int32_t i = 1; i < count; ++i) {
        if (heights[i] < lowest)
            lowest = heights[i];
    }
    return lowest;
}

// Starts at INT32_MAX, so a sector with no two-sided neighbours gets INT32_MAX.
Fixed P_LowestNeighbourCeiling(Sector* sector)
{
    Fixed ceiling = INT32_MAX;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Sector const* other = P_OtherSector(sector->lines[i], sector);
        if (other && other->ceiling_height < ceiling)
            ceiling = other->ceiling_height;
    }
    return ceiling;
}

// Starts at 0, so ceilings at or below 0 are never returned, and a sector with no neighbours gets
// 0.
Fixed P_HighestNeighbourCeiling(Sector* sector)
{
    Fixed ceiling = 0;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Sector const* other = P_OtherSector(sector->lines[i], sector);
        if (other && other->ceiling_height > ceiling)
            ceiling = other->ceiling_height;
    }
    return ceiling;
}

// The result is never above max. The sector's own light level is not compared.
int32_t P_DarkestNeighbourLight(Sector* sector, int32_t max)
{
    int32_t light = max;
    for (int32_t i = 0; i < sector->line_count; ++i) {
        Sector const* other = P_OtherSector(sector->lines[i], sector);
        if (other && other->light_level < light)
            light = other->light_level;
    }
    return light;
}

// Returns the first sector index after start whose tag equals the line's tag, or -1 when there is
// none. Pass -1 to begin, then feed each result back in, as EV_DoDonut does. A line with tag 0
// matches every sector with tag 0.
int32_t P_NextTaggedSector(Line const* line, int32_t start)
{
    for (int32_t i = start + 1; i < sector_count; ++i) {
        if (sectors[i].tag == line->tag)
            return i;
    }
    return -1;
}

// Acts on the special of the crossed line for thing. Non-players are filtered first, then the
// special picks the action, and once-only specials are cleared through the once helper.
void P_LineCrossed(int32_t line_number, int32_t side, MapObject* thing)
{
    Line* line = &lines[line_number];
    if (!thing->player) {
        // Projectiles trigger nothing; monsters only doors, lifts and teleporters.
        switch (thing->type) {
        case THING_BARON_SHOT:
        case THING_IMP_SHOT:
        case THING_CACODEMON_SHOT:
        case THING_ROCKET:
        case THING_PLASMA:
        case THING_BFG_BALL:
            return;
        default:
            break;
        }
        // For non-players only specials 4, 10, 39, 88, 97, 125 and 126 reach the dispatch below.
        switch (line->special) {
        case 4:
        case 10:
        case 39:
        case 88:
        case 97:
        case 125:
        case 126:
            break;
        default:
            return;
        }
    }

    // Clears the special after the action, whatever the action did. A once-only line is therefore
    // spent on its first crossing even if no sector moved.
    auto once = [line](auto&& action) {
        action();
        line->special = 0;
    };
    switch (line->special) {
    // Once.
    case 2: once([&] { EV_DoorAction(line, DOOR_OPEN); }); break;
    case 3: once([&] { EV_DoorAction(line, DOOR_CLOSE); }); break;
    case 4: once([&] { EV_DoorAction(line, DOOR_NORMAL); }); break;
    case 5: once([&] { EV_FloorAction(line, FLOOR_RAISE_TO_LOWEST_CEILING); }); break;
    case 6: once([&] { EV_CeilingAction(line, CEILING_FAST_CRUSH_AND_RAISE); }); break;
    case 8: once([&] { EV_StairsAction(line, 0); }); break;
    case 10: once([&] { EV_PlatAction(line, PLAT_DOWN_WAIT_UP, 0); }); break;
    case 12: once([&] { EV_LightsTo(line, 0); }); break;
    case 13: once([&] { EV_LightsTo(line, 255); }); break;
    case 16: once([&] { EV_DoorAction(line, DOOR_CLOSE_WAIT_OPEN); }); break;
    case 17: once([&] { EV_LightsStrobe(line); }); break;
    case 19: once([&] { EV_FloorAction(line, FLOOR_LOWER_TO_HIGHEST); }); break;
    case 22: once([&] { EV_PlatAction(line, PLAT_RAISE_TO_NEXT_AND_CHANGE, 0); }); break;
    case 25: once([&] { EV_CeilingAction(line, CEILING_CRUSH_AND_RAISE); }); break;
    case 30: once([&] { EV_FloorAction(line, FLOOR_RAISE_BY_TEXTURE); }); break;
    case 35: once([&] { EV_LightsTo(line, 35); }); break;
    case 36: once([&] { EV_FloorAction(line, FLOOR_FAST_LOWER); }); break;
    case 37: once([&] { EV_FloorAction(line, FLOOR_LOWER_AND_CHANGE); }); break;
    case 38: once([&] { EV_FloorAction(line, FLOOR_LOWER_TO_LOWEST); }); break;
    case 39: once([&] { EV_TeleportAction(line, side, thing); }); break;
    case 40:
        once([&] {
            EV_CeilingAction(line, CEILING_RAISE_TO_HIGHEST);
            EV_FloorAction(line, FLOOR_LOWER_TO_LOWEST);
        });
        break;
    case 44: once([&] { EV_CeilingAction(line, CEILING_LOWER_AND_CRUSH); }); break;
    // The exit specials 52 and 124 are never cleared.
    case 52: G_LeaveLevel(); break;
    case 53: once([&] { EV_PlatAction(line, PLAT_PERPETUAL, 0); }); break;
    case 54: once([&] { EV_PlatsStop(line); }); break;
    case 56: once([&] { EV_FloorAction(line, FLOOR_RAISE_AND_CRUSH); }); break;
    case 57: once([&] { EV_CrushersStop(line); }); break;
    case 58: once([&] { EV_FloorAction(line, FLOOR_RAISE_24); }); break;
    case 59: once([&] { EV_FloorAction(line, FLOOR_RAISE_24_AND_CHANGE); }); break;
    case 100: once([&] { EV_StairsAction(line, 1); }); break;
    case 104: once([&] { EV_LightsToDarkest(line); }); break;
    case 108: once([&] { EV_DoorAction(line, DOOR_FAST_RAISE); }); break;
    case 109: once([&] { EV_DoorAction(line, DOOR_FAST_OPEN); }); break;
    case 110: once([&] { EV_DoorAction(line, DOOR_FAST_CLOSE); }); break;
    case 119: once([&] { EV_FloorAction(line, FLOOR_RAISE_TO_NEXT); }); break;
    case 121: once([&] { EV_PlatAction(line, PLAT_FAST_DOWN_WAIT_UP, 0); }); break;
    case 124: G_LeaveLevelSecret(); break;
    case 125:
        // Specials 125 and 126 teleport only monsters. Because a player crossing 125 never reaches
        // once, the special stays on the line until a monster crosses it.
        if (!thing->player)
            once([&] { EV_TeleportAction(line, side, thing); });
        break;
    case 130: once([&] { EV_FloorAction(line, FLOOR_FAST_RAISE_TO_NEXT); }); break;
    case 141: once([&] { EV_CeilingAction(line, CEILING_SILENT_CRUSH_AND_RAISE); }); break;

    // Repeatable.
    case 72: EV_CeilingAction(line, CEILING_LOWER_AND_CRUSH); break;
    case 73: EV_CeilingAction(line, CEILING_CRUSH_AND_RAISE); break;
    case 74: EV_CrushersStop(line); break;
    case 75: EV_DoorAction(line, DOOR_CLOSE); break;
    case 76: EV_DoorAction(line, DOOR_CLOSE_WAIT_OPEN); break;
    case 77: EV_CeilingAction(line, CEILING_FAST_CRUSH_AND_RAISE); break;
    case 79: EV_LightsTo(line, 35); break;
    case 80: EV_LightsTo(line, 0); break;
    case 81: EV_LightsTo(line, 255); break;
    case 82: EV_FloorAction(line, FLOOR_LOWER_TO_LOWEST); break;
    case 83: EV_FloorAction(line, FLOOR_LOWER_TO_HIGHEST); break;
    case 84: EV_FloorAction(line, FLOOR_LOWER_AND_CHANGE); break;
    case 86: EV_DoorAction(line, DOOR_OPEN); break;
    case 87: EV_PlatAction(line, PLAT_PERPETUAL, 0); break;
    case 88: EV_PlatAction(line, PLAT_DOWN_WAIT_UP, 0); break;
    case 89: EV_PlatsStop(line); break;
    case 90: EV_DoorAction(line, DOOR_NORMAL); break;
    case 91: EV_FloorAction(line, FLOOR_RAISE_TO_LOWEST_CEILING); break;
    case 92: EV_FloorAction(line, FLOOR_RAISE_24); break;
    case 93: EV_FloorAction(line, FLOOR_RAISE_24_AND_CHANGE); break;
    case 94: EV_FloorAction(line, FLOOR_RAISE_AND_CRUSH); break;
    case 95: EV_PlatAction(line, PLAT_RAISE_TO_NEXT_AND_CHANGE, 0); break;
    case 96: EV_FloorAction(line, FLOOR_RAISE_BY_TEXTURE); break;
    case 97: EV_TeleportAction(line, side, thing); break;
    case 98: EV_FloorAction(line, FLOOR_FAST_LOWER); break;
    case 105: EV_DoorAction(line, DOOR_FAST_RAISE); break;
    case 106: EV_DoorAction(line, DOOR_FAST_OPEN); break;
    case 107: EV_DoorAction(line, DOOR_FAST_CLOSE); break;
    case 120: EV_PlatAction(line, PLAT_FAST_DOWN_WAIT_UP, 0); break;
    case 126:
        if (!thing->player)
            EV_TeleportAction(line, side, thing);
        break;
    case 128: EV_FloorAction(line, FLOOR_RAISE_TO_NEXT); break;
    case 129: EV_FloorAction(line, FLOOR_FAST_RAISE_TO_NEXT); break;
    default: break;
    }
}

void P_LineShot(MapObject* shooter, Line* line)
{
    if (!shooter->player && line->special != 46)
        return;
    switch (line->special) {
    case 24:
        EV_FloorAction(line, FLOOR_RAISE_TO_LOWEST_CEILING);
        P_SwitchFlip(line, false);
        break;
    case 46:
        EV_DoorAction(line, DOOR_OPEN);
        P_SwitchFlip(line, true);
        break;
    case 47:
        EV_PlatAction(line, PLAT_RAISE_TO_NEXT_AND_CHANGE, 0);
        P_SwitchFlip(line, false);
        break;
    default:
        break;
    }
}

bool P_LineUsed(MapObject* thing, Line* line, int32_t side)
{
    // From behind only the secret exit would act, and it has no use action.
    if (side && line->special != 124)
        return false;
    // Monsters can't use secret lines, and they may only open the manual doors 1, 32, 33 and 34.
    if (!thing->player) {
        if (line->flags & LINE_SECRET)
            return false;
        switch (line->special) {
        case 1:
        case 32:
        case 33:
        case 34:
            break;
        default:
            return false;
        }
    }

    // A switch flips only when its action reports that it started something, so pressing a switch
    // whose sectors are all busy leaves it unchanged. flip_once passes false; flip_again passes
    // true, for buttons that can be pressed again.
    auto flip_once = [line](bool started) {
        if (started)
            P_SwitchFlip(line, false);
    };
    auto flip_again = [line](bool started) {
        if (started)
            P_SwitchFlip(line, true);
    };
    switch (line->special) {
    // Manual doors.
    case 1:
    case 26:
    case 27:
    case 28:
    case 31:
    case 32:
    case 33:
    case 34:
    case 117:
    case 118:
        // Manual doors don't flip any switch texture here.
        EV_VerticalDoor(line, thing);
        break;

    // Switches.
    case 7: flip_once(EV_StairsAction(line, 0)); break;
    case 9: flip_once(EV_DoDonut(line)); break;
    case 11:
        // Exit switches flip unconditionally before the level is left.
        P_SwitchFlip(line, false);
        G_LeaveLevel();
        break;
    case 14: flip_once(EV_PlatAction(line, PLAT_RAISE_AND_CHANGE, 32)); break;
    case 15: flip_once(EV_PlatAction(line, PLAT_RAISE_AND_CHANGE, 24)); break;
    case 18: flip_once(EV_FloorAction(line, FLOOR_RAISE_TO_NEXT)); break;
    case 20: flip_once(EV_PlatAction(line, PLAT_RAISE_TO_NEXT_AND_CHANGE, 0)); break;
    case 21: flip_once(EV_PlatAction(line, PLAT_DOWN_WAIT_UP, 0)); break;
    case 23: flip_once(EV_FloorAction(line, FLOOR_LOWER_TO_LOWEST)); break;
    case 29: flip_once(EV_DoorAction(line, DOOR_NORMAL)); break;
    case 41: flip_once(EV_CeilingAction(line, CEILING_LOWER_TO_FLOOR)); break;
    case 49: flip_once(EV_CeilingAction(line, CEILING_CRUSH_AND_RAISE)); break;
    case 50: flip_once(EV_DoorAction(line, DOOR_CLOSE)); break;
    case 51:
        P_SwitchFlip(line, false);
        G_LeaveLevelSecret();
        break;
    case 55: flip_once(EV_FloorAction(line, FLOOR_RAISE_AND_CRUSH)); break;
    case 71: flip_once(EV_FloorAction(line, FLOOR_FAST_LOWER)); break;
    case 101: flip_once(EV_FloorAction(line, FLOOR_RAISE_TO_LOWEST_CEILING)); break;
    case 102: flip_once(EV_FloorAction(line, FLOOR_LOWER_TO_HIGHEST)); break;
    case 103: flip_once(EV_DoorAction(line, DOOR_OPEN)); break;
    case 111: flip_once(EV_DoorAction(line, DOOR_FAST_RAISE)); break;
    case 112: flip_once(EV_DoorAction(line, DOOR_FAST_OPEN)); break;
    case 113: flip_once(EV_DoorAction(line, DOOR_FAST_CLOSE)); break;
    case 122: flip_once(EV_PlatAction(line, PLAT_FAST_DOWN_WAIT_UP, 0)); break;
    case 127: flip_once(EV_StairsAction(line, 1)); break;
    case 131: flip_once(EV_FloorAction(line, FLOOR_FAST_RAISE_TO_NEXT)); break;
    case 133:
    case 135:
    case 137: flip_once(EV_LockedDoorAction(line, DOOR_FAST_OPEN, thing)); break;
    case 140: flip_once(EV_FloorAction(line, FLOOR_RAISE_512)); break;

    // Buttons.
    case 42: flip_again(EV_DoorAction(line, DOOR_CLOSE)); break;
    case 43: flip_again(EV_CeilingAction(line, CEILING_LOWER_TO_FLOOR)); break;
    case 45: flip_again(EV_FloorAction(line, FLOOR_LOWER_TO_HIGHEST)); break;
    case 60: flip_again(EV_FloorAction(line, FLOOR_LOWER_TO_LOWEST)); break;
    case 61: flip_again(EV_DoorAction(line, DOOR_OPEN)); break;
    case 62: flip_again(EV_PlatAction(line, PLAT_DOWN_WAIT_UP, 1)); break;
    case 63: flip_again(EV_DoorAction(line, DOOR_NORMAL)); break;
    case 64: flip_again(EV_FloorAction(line, FLOOR_RAISE_TO_LOWEST_CEILING)); break;
    case 65: flip_again(EV_FloorAction(line, FLOOR_RAISE_AND_CRUSH)); break;
    case 66: flip_again(EV_PlatAction(line, PLAT_RAISE_AND_CHANGE, 24)); break;
    case 67: flip_again(EV_PlatAction(line, PLAT_RAISE_AND_CHANGE, 32)); break;
    case 68: flip_again(EV_PlatAction(line, PLAT_RAISE_TO_NEXT_AND_CHANGE, 0)); break;
    case 69: flip_again(EV_FloorAction(line, FLOOR_RAISE_TO_NEXT)); break;
    case 70: flip_again(EV_FloorAction(line, FLOOR_FAST_LOWER)); break;
    case 114: flip_again(EV_DoorAction(line, DOOR_FAST_RAISE)); break;
    case 115: flip_again(EV_DoorAction(line, DOOR_FAST_OPEN)); break;
    case 116: flip_again(EV_DoorAction(line, DOOR_FAST_CLOSE)); break;
    case 123: flip_again(EV_PlatAction(line, PLAT_FAST_DOWN_WAIT_UP, 0)); break;
    case 132: flip_again(EV_FloorAction(line, FLOOR_FAST_RAISE_TO_NEXT)); break;
    case 99:
    case 134:
    case 136: flip_again(EV_LockedDoorAction(line, DOOR_FAST_OPEN, thing)); break;
    case 138:
        // Specials 138 and 139 flip on every press, because EV_LightsTo reports nothing.
        EV_LightsTo(line, 255);
        P_SwitchFlip(line, true);
        break;
    case 139:
        EV_LightsTo(line, 35);
        P_SwitchFlip(line, true);
        break;
    default:
        break;
    }
    // Returns true once past the checks above, even for a special that matches no case or an
    // action that started nothing.
    return true;
}

void P_PlayerInSpecialSector(Player* player)
{
    // The sector is taken from the subsector the player's thing is in. A player whose z differs
    // from that floor, such as one falling, gets no effect.
    Sector* sector = player->thing->subsector->sector;
    // Only while standing on the floor.
    if (player->thing->z != sector->floor_height)
        return;
    // True on one tic in 32 (level_time a multiple of 32). The damage of 10, 5 or 20 therefore
    // lands at that rate, not on every tic.
    bool damage_tic = !(level_time & 31);
    switch (sector->special) {
    case 5:
        if (!player->powers[PW_IRON_FEET] && damage_tic)
            P_ThingDamage(player->thing, nullptr, nullptr, 10);
        break;
    case 7:
        if (!player->powers[PW_IRON_FEET] && damage_tic)
            P_ThingDamage(player->thing, nullptr, nullptr, 5);
        break;
    case 4:
    case 16:
        // The suit lets some of this through.
        if (!player->powers[PW_IRON_FEET] || RNG_PlayRandom() < 5) {
            if (damage_tic)
                P_ThingDamage(player->thing, nullptr, nullptr, 20);
        }
        break;
    case 9:
        // Clearing the special makes each secret sector count only once.
        ++player->secret_count;
        sector->special = 0;
        break;
    case 11:
        // Special 11 takes away god mode before damaging, and leaves the level once health is 10
        // or below.
        player->cheats &= ~CF_GOD_MODE;
        if (damage_tic)
            P_ThingDamage(player->thing, nullptr, nullptr, 20);
        if (player->health <= 10)
            G_LeaveLevel();
        break;
    default:
        // Any other special value stops the program with a fatal error.
        I_FatalError("P_PlayerInSpecialSector: unknown special %i", int32_t(sector->special));
    }
}

void P_SpecialsLevelStart()
{
    level_timer = false;
    if (time_limit > 0 && deathmatch_mode) {
        level_timer = true;
        // Converts minutes to tics: a time limit of 10 gives 10*60*35 = 21000 tics.
        level_time_left = time_limit * 60 * 35;
    }

    // Starts the light and door effects for each sector special, and adds one to total_secrets for
    // each sector with special 9. Specials not listed start nothing here.
    for (int32_t i = 0; i < sector_count; ++i) {
        Sector* sector = &sectors[i];
        switch (sector->special) {
        case 1: P_LightFlashStart(sector); break;
        case 2: P_StrobeStart(sector, FAST_DARK, false); break;
        case 3: P_StrobeStart(sector, SLOW_DARK, false); break;
        case 4:
            P_StrobeStart(sector, FAST_DARK, false);
            // It also hurts, so the special stays.
            sector->special = 4;
            break;
        case 8: P_GlowStart(sector); break;
        case 9: ++total_secrets; break;
        case 10: P_DoorCloseLater(sector); break;
        case 12: P_StrobeStart(sector, SLOW_DARK, true); break;
        case 13: P_StrobeStart(sector, FAST_DARK, true); break;
        case 14: P_DoorOpenLater(sector); break;
        case 17: P_FireFlickerStart(sector); break;
        default: break;
        }
    }

    // The list is rebuilt from scratch each level, so pointers into the previous level's lines are
    // dropped.
    scrolling_line_count = 0;
    for (int32_t i = 0; i < line_count; ++i) {
        if (lines[i].special != 48)
            continue;
        if (scrolling_line_count >= MAX_SCROLLING_LINES)
            I_FatalError("Too many scrolling wall linedefs! (Davevir limit is 64)");
        scrolling_lines[scrolling_line_count++] = &lines[i];
    }

    // Empties the active ceiling and platform tables and resets every button slot, so nothing
    // recorded for the previous level is touched. The movers themselves are not freed here.
    for (CeilingMover*& slot : active_ceilings)
        slot = nullptr;
    for (PlatMover*& slot : active_plats)
        slot = nullptr;
    for (Button& button : buttons)
        button = {};
}

void P_SpecialsTick()
{
    if (level_timer) {
        --level_time_left;
        if (!level_time_left)
            G_LeaveLevel();
    }

    P_AnimateSurfaces();

    for (int32_t i = 0; i < scrolling_line_count; ++i) {
        Line* line = scrolling_lines[i];
        // The special is rechecked every tic, so a listed line whose special changes stops
        // scrolling.
        if (line->special == 48)
            sides[line->side_num[0]].texture_offset = wrap_add(sides[line->side_num[0]].texture_offset, FIXED_ONE);
    }

    for (Button& button : buttons) {
        // A timer of 0 marks a free slot. Only the tic on which the timer reaches 0 restores the
        // texture.
        if (!button.timer)
            continue;
        --button.timer;
        if (button.timer)
            continue;
        Side& side = sides[button.line->side_num[0]];
        // Position 2, and any other value besides 0 and 1, falls to the bottom texture.
        switch (button.position) {
        case 0: side.top_texture = int16_t(button.texture); break;
        case 1: side.mid_texture = int16_t(button.texture); break;
        default: side.bottom_texture = int16_t(button.texture); break;
        }
        // The sound plays from the stored origin. The slot is then reset to all zeros, which frees
        // it.
        S_PlayEffect(button.sound_origin, SFX_SWTCHN);
        button = {};
    }
}

namespace {

// What a one-sided outer ring of a donut reads in older builds, from past the end of a
// two-entry line array; "-donut height flat" sets it.
void donut_overrun_values(Fixed* floor_height, int32_t* floor_pic)
{
    // The values are read once and cached in statics for every later donut. Without the option
    // they are height 0 and flat 22.
    static bool set_up = false;
    static int32_t height = 0;
    static int32_t pic = 22;
    if (!set_up) {
        set_up = true;
        // The option needs two values after it: option + 1 is the height and option + 2 the flat
        // number.
        int32_t option = M_FindArgWithValues("-donut", 2);
        if (option > 0) {
            M_ParseNumber(arg_values[option + 1], &height);
            M_ParseNumber(arg_values[option + 2], &pic);
            // A negative flat number would index before the flat tables: replaced as well.
            if (pic >= flat_count || pic < 0) {
                fprintf(stderr,
                    "DonutOverrun: The second parameter for \"-donut\" switch should be greater than 0 and less than number "
                    "of flats (%d). Using default value (%d) instead. \n",
                    flat_count, 22);
                pic = 22;
            }
        }
    }
    *floor_height = height;
    *floor_pic = pic;
}

}

// Treats each free tagged sector as a hole. The sector across its first line is the ring, and the
// sector beyond the ring gives the target height and flat.
bool EV_DoDonut(Line* line)
{
    // Becomes true as soon as any tagged sector is free, even if the steps below stop before a
    // mover is created.
    bool started = false;
    for (int32_t index = P_NextTaggedSector(line, -1); index >= 0; index = P_NextTaggedSector(line, index)) {
        Sector* s1 = &sectors[index];
        if (s1->special_data)
            continue;
        started = true;
        // A hole with no lines, or whose first line is one-sided, ends the processing of every
        // remaining tagged sector, not just this one.
        Sector* s2 = s1->line_count > 0 ? P_OtherSector(s1->lines[0], s1) : nullptr;
        if (!s2) {
            fprintf(stderr, "EV_DoDonut: linedef had no second sidedef! Unexpected behavior may occur in Vurudev Odid. \n");
            break;
        }
        for (int32_t i = 0; i < s2->line_count; ++i) {
            // Looks for a line of the ring whose back sector isn't the hole. Only the first such
            // line is used before the loop ends. A null back sector takes its height and flat from
            // donut_overrun_values.
            Sector* s3 = s2->lines[i]->back_sector;
            if (s3 == s1)
                continue;
            Fixed height;
            int32_t pic;
            if (!s3) {
                fprintf(stderr, "EV_DoDonut: WARNING: emulating buffer overrun due to NULL back sector. Unexpected "
                                "behavior may occur in Vurudev Odid.\n");
                donut_overrun_values(&height, &pic);
            } else {
                height = s3->floor_height;
                pic = s3->floor_pic;
            }

            // The ring rises to the outer floor and takes its flat; the hole lowers to it.
            auto* ring = P_NewSpecialThinker<FloorMover>(&P_FloorThink);
            // Both movers are stored in their sector's special_data, which makes the check at the
            // top of the loop skip these sectors on later donuts.
            s2->special_data = &ring->thinker;
            ring->type = FLOOR_DONUT_RAISE;
            ring->crush = 0;
            ring->direction = 1;
            ring->sector = s2;
            // Both movers travel half a unit per tic toward the same height.
            ring->speed = FIXED_ONE / 2;
            ring->texture = int16_t(pic);
            ring->new_special = 0;
            ring->dest_height = height;

            auto* hole = P_NewSpecialThinker<FloorMover>(&P_FloorThink);
            s1->special_data = &hole->thinker;
            hole->type = FLOOR_LOWER_TO_HIGHEST;
            hole->crush = 0;
            hole->direction = -1;
            hole->sector = s1;
            hole->speed = FIXED_ONE / 2;
            hole->dest_height = height;
            break;
        }
    }
    return started;
}

// Moves thing to a teleport destination thing in a sector tagged like the line. Returns true only
// when the move succeeds.
bool EV_TeleportAction(Line* line, int32_t side, MapObject* thing)
{
    // Missiles never teleport.
    if (thing->flags & TF_MISSILE)
        return false;
    // Teleporters only work from the front.
    if (side == 1)
        return false;
    // Sectors are searched in index order, and within each sector the thinker list in order. The
    // first teleport destination found in any sector with the line's tag is used, and only that
    // one.
    for (int32_t i = 0; i < sector_count; ++i) {
        if (sectors[i].tag != line->tag)
            continue;
        for (Thinker* thinker = thinker_head.next; thinker != &thinker_head; thinker = thinker->next) {
            if (!P_IsMapObject(thinker))
                continue;
            MapObject* destination = P_AsMapObject(thinker);
            if (destination->type != THING_TELEPORT_DEST || destination->subsector->sector != &sectors[i])
                continue;

            Fixed old_x = thing->x;
            Fixed old_y = thing->y;
            Fixed old_z = thing->z;
            // If the move fails, the thing stays where it was and no fog appears.
            if (!P_TeleportJump(thing, destination->x, destination->y))
                return false;
            // In every game version except Final, the thing is set to the floor height at its new
            // position.
            if (game_version != GameVersion::Final)
                thing->z = thing->floor_z;
            if (thing->player)
                thing->player->view_z = wrap_add(thing->z, thing->player->eye_height);

            // One fog appears at the departure point, at the old z.
            MapObject* fog = P_ThingCreate(old_x, old_y, old_z, THING_TELEPORT_FOG);
            S_PlayEffect(fog, SFX_TELEPT);
            // The second fog appears 20 units ahead of the destination along its facing. The angle
            // is shifted down to an index into the fine tables, and the multiplication is done
            // unsigned so it wraps instead of overflowing.
            int32_t fine = int32_t(destination->angle >> ANGLE_TO_FINE_SHIFT);
            fog = P_ThingCreate(wrap_add(destination->x, Fixed(20u * uint32_t(fine_cosine[fine]))),
                wrap_add(destination->y, Fixed(20u * uint32_t(fine_sine[fine]))), thing->z, THING_TELEPORT_FOG);
            S_PlayEffect(fog, SFX_TELEPT);

            // Players stand still for a moment after arriving.
            if (thing->player)
                thing->reaction_tics = 18;
            // The thing takes the destination's facing and loses all of its momentum.
            thing->angle = destination->angle;
            thing->vel_x = thing->vel_y = thing->vel_z = 0;
            return true;
        }
    }
    return false;
}

}
