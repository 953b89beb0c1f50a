// Doors: the door mover, tagged and locked doors, manual doors used on their own line, and
// the doors that sector specials start at level load.

#include "doom/engine/level/p_spec.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/mf_file.h"

namespace vorla::doom::engine {

namespace {

// Doors are thinkers that move a sector's ceiling through P_PlaneMove. They raise it to 4 units
// under the lowest neighbouring ceiling or lower it to the floor, and may wait in between. Doors
// are started by tagged lines, with key checks for locked ones, and by manual lines acting on the
// sector behind them. Two sector specials also start doors that delay a close or an open. Like
// other movers, a door claims its sector through special_data, which keeps a second action out,
// and gives it up when finished.
constexpr Fixed DOOR_SPEED = 2 * FIXED_ONE;
// Tics a normal or fast-raise door stays open before closing.
constexpr int32_t DOOR_WAIT = 150;

// Frees the sector for new specials and marks the door's thinker removed.
void end_door(DoorMover* door)
{
    door->sector->special_data = nullptr;
    P_ThinkerMarkRemoved(&door->thinker);
}

void door_sound(DoorMover* door, int32_t sound) { S_PlayEffect(&door->sector->sound_origin, sound); }

}

// direction 0 waits after a move, 2 waits before the first raise, -1 closes to the floor and 1
// opens to top_height. top_countdown is decremented while waiting, and the door moves on when it
// reaches zero.
void P_DoorThink(Thinker* thinker)
{
    auto* door = reinterpret_cast<DoorMover*>(thinker);
    switch (door->direction) {
    case 0:
        if (--door->top_countdown)
            break;
        // After waiting, raise-and-close doors close and the close-wait-open door reopens.
        switch (door->type) {
        case DOOR_FAST_RAISE:
            door->direction = -1;
            door_sound(door, SFX_BDCLS);
            break;
        case DOOR_NORMAL:
            door->direction = -1;
            door_sound(door, SFX_DORCLS);
            break;
        case DOOR_CLOSE_WAIT_OPEN:
            door->direction = 1;
            door_sound(door, SFX_DOROPN);
            break;
        default:
            break;
        }
        break;
    case 2:
        if (--door->top_countdown)
            break;
        // The delayed open then behaves as a normal door: it rises, waits top_wait and closes.
        if (door->type == DOOR_RAISE_LATER) {
            door->direction = 1;
            door->type = DOOR_NORMAL;
            door_sound(door, SFX_DOROPN);
        }
        break;
    case -1: {
        int32_t result = P_PlaneMove(door->sector, door->speed, door->sector->floor_height, 0, PLANE_CEILING, -1);
        // Once closed, most kinds end. Close-wait-open instead waits 1050 tics (30 * 35) closed
        // and then reopens to its original height.
        if (result == MOVE_PAST_DEST) {
            switch (door->type) {
            case DOOR_FAST_RAISE:
            case DOOR_FAST_CLOSE:
                end_door(door);
                door_sound(door, SFX_BDCLS);
                break;
            case DOOR_NORMAL:
            case DOOR_CLOSE:
                end_door(door);
                break;
            case DOOR_CLOSE_WAIT_OPEN:
                door->direction = 0;
                door->top_countdown = 30 * 35;
                break;
            default:
                break;
            }
        } else if (result == MOVE_CRUSHED) {
            // Doors never crush: most go back up; closing-only doors keep pressing.
            if (door->type != DOOR_CLOSE && door->type != DOOR_FAST_CLOSE) {
                door->direction = 1;
                door_sound(door, SFX_DOROPN);
            }
        }
        break;
    }
    case 1: {
        int32_t result = P_PlaneMove(door->sector, door->speed, door->top_height, 0, PLANE_CEILING, 1);
        if (result != MOVE_PAST_DEST)
            break;
        // Once open, raise-and-close kinds wait top_wait tics; the others are done and end.
        switch (door->type) {
        case DOOR_FAST_RAISE:
        case DOOR_NORMAL:
            door->direction = 0;
            door->top_countdown = door->top_wait;
            break;
        case DOOR_CLOSE_WAIT_OPEN:
        case DOOR_FAST_OPEN:
        case DOOR_OPEN:
            end_door(door);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

bool EV_DoorAction(Line* line, int32_t type)
{
    bool started = false;
    for (int32_t index = P_NextTaggedSector(line, -1); index >= 0; index = P_NextTaggedSector(line, index)) {
        Sector* sector = &sectors[index];
        if (sector->special_data)
            continue;
        started = true;
        auto* door = P_NewSpecialThinker<DoorMover>(&P_DoorThink);
        sector->special_data = &door->thinker;
        door->sector = sector;
        door->type = type;
        door->top_wait = DOOR_WAIT;
        door->speed = DOOR_SPEED;
        // The open height is 4 units under the lowest neighbouring ceiling; neighbours at 96 and
        // 128 give 92.
        Fixed open_height = P_LowestNeighbourCeiling(sector) - 4 * FIXED_ONE;
        switch (type) {
        case DOOR_FAST_CLOSE:
            door->top_height = open_height;
            door->direction = -1;
            door->speed = 4 * DOOR_SPEED;
            door_sound(door, SFX_BDCLS);
            break;
        case DOOR_CLOSE:
            door->top_height = open_height;
            door->direction = -1;
            door_sound(door, SFX_DORCLS);
            break;
        case DOOR_CLOSE_WAIT_OPEN:
            // This kind reopens to the ceiling height it started at.
            door->top_height = sector->ceiling_height;
            door->direction = -1;
            door_sound(door, SFX_DORCLS);
            break;
        case DOOR_FAST_RAISE:
        case DOOR_FAST_OPEN:
            door->direction = 1;
            door->top_height = open_height;
            door->speed = 4 * DOOR_SPEED;
            // No open sound plays when the ceiling already stands at the open height.
            if (door->top_height != sector->ceiling_height)
                door_sound(door, SFX_BDOPN);
            break;
        case DOOR_NORMAL:
        case DOOR_OPEN:
            door->direction = 1;
            door->top_height = open_height;
            if (door->top_height != sector->ceiling_height)
                door_sound(door, SFX_DOROPN);
            break;
        default:
            break;
        }
    }
    return started;
}

namespace {

// Either the card or the skull of a colour opens its locks.
bool has_key(Player const* player, int32_t card, int32_t skull) { return player->cards[card] || player->cards[skull]; }

// False (with the message and the grunt) when the player lacks the key.
bool check_key(Player* player, int32_t card, int32_t skull, char const* message)
{
    if (has_key(player, card, skull))
        return true;
    player->message = message;
    S_PlayEffect(nullptr, SFX_OOF);
    return false;
}

}

// Only players can use these, and specials outside the three colour pairs need no key. With the
// key, the door starts as in EV_DoorAction and that result is returned.
bool EV_LockedDoorAction(Line* line, int32_t type, MapObject* thing)
{
    Player* player = thing->player;
    if (!player)
        return false;
    switch (line->special) {
    case 99:
    case 133:
        if (!check_key(player, CARD_BLUE, CARD_BLUE_SKULL, "You need a blue key to activate this object"))
            return false;
        break;
    case 134:
    case 135:
        if (!check_key(player, CARD_RED, CARD_RED_SKULL, "You need a red key to activate this object"))
            return false;
        break;
    case 136:
    case 137:
        if (!check_key(player, CARD_YELLOW, CARD_YELLOW_SKULL, "You need a yellow key to activate this object"))
            return false;
        break;
    default:
        break;
    }
    return EV_DoorAction(line, type);
}

// Keyed specials require a player holding the key, so monsters cannot open them.
void EV_VerticalDoor(Line* line, MapObject* thing)
{
    Player* player = thing->player;
    switch (line->special) {
    case 26:
    case 32:
        if (!player || !check_key(player, CARD_BLUE, CARD_BLUE_SKULL, "You need a blue key to open this door"))
            return;
        break;
    case 27:
    case 34:
        if (!player || !check_key(player, CARD_YELLOW, CARD_YELLOW_SKULL, "You need a yellow key to open this door"))
            return;
        break;
    case 28:
    case 33:
        if (!player || !check_key(player, CARD_RED, CARD_RED_SKULL, "You need a red key to open this door"))
            return;
        break;
    default:
        break;
    }

    // A manual door acts on the sector behind its line; a line without one opens nothing.
    if (line->side_num[1] == NO_SIDE)
        return;
    // The door is the sector behind the line, not a tagged one.
    Sector* sector = sides[line->side_num[1]].sector;

    // A repeatable manual door already moving in the sector is turned around. A closing door
    // reopens, and an open or opening one closes when a player used it.
    if (sector->special_data) {
        switch (line->special) {
        case 1:
        case 26:
        case 27:
        case 28:
        case 117: {
            Thinker* active = sector->special_data;
            if (active->think == &P_DoorThink) {
                auto* door = reinterpret_cast<DoorMover*>(active);
                if (door->direction == -1)
                    door->direction = 1;
                else if (thing->player)
                    door->direction = -1; // monsters never close doors
            } else if (active->think == &P_PlatThink) {
                // The engine reads a platform here as if it were a door: its count stands
                // where a door's direction does, and closing writes its wait.
                auto* plat = reinterpret_cast<PlatMover*>(active);
                if (plat->count == -1)
                    plat->count = 1;
                else if (thing->player)
                    plat->wait = -1;
            } else if (thing->player) {
                // Other movers are left as they are.
                fprintf(stderr, "EV_VerticalDoor: Tried to close something that wasn't a door.\n");
            }
            return;
        }
        default:
            break;
        }
    }

    // Specials 117 and 118 are the fast kinds and use the fast open sound.
    S_PlayEffect(&sector->sound_origin, line->special == 117 || line->special == 118 ? SFX_BDOPN : SFX_DOROPN);

    auto* door = P_NewSpecialThinker<DoorMover>(&P_DoorThink);
    sector->special_data = &door->thinker;
    door->sector = sector;
    door->direction = 1;
    door->speed = DOOR_SPEED;
    door->top_wait = DOOR_WAIT;
    switch (line->special) {
    case 1:
    case 26:
    case 27:
    case 28:
        door->type = DOOR_NORMAL;
        break;
    case 31:
    case 32:
    case 33:
    case 34:
        door->type = DOOR_OPEN;
        // The open-once specials clear the line's special so the line no longer matches these
        // cases.
        line->special = 0;
        break;
    case 117:
        door->type = DOOR_FAST_RAISE;
        door->speed = 4 * DOOR_SPEED;
        break;
    case 118:
        door->type = DOOR_FAST_OPEN;
        door->speed = 4 * DOOR_SPEED;
        line->special = 0;
        break;
    default:
        break;
    }
    door->top_height = P_LowestNeighbourCeiling(sector) - 4 * FIXED_ONE;
}

// A sector special starts this door at level load, and the sector's special is cleared. The door
// is already open; it waits 1050 tics (30 * 35), then closes as a normal door and ends.
void P_DoorCloseLater(Sector* sector)
{
    auto* door = P_NewSpecialThinker<DoorMover>(&P_DoorThink);
    sector->special_data = &door->thinker;
    sector->special = 0;
    door->sector = sector;
    door->direction = 0;
    door->type = DOOR_NORMAL;
    door->speed = DOOR_SPEED;
    door->top_countdown = 30 * 35;
    // The engine leaves these unset; the door already stands at its top.
    door->top_height = sector->ceiling_height;
    door->top_wait = DOOR_WAIT;
}

// Also started from a sector special. The closed door waits 10500 tics (5 * 60 * 35), then the
// direction 2 handling turns it into a normal door that opens, waits and closes.
void P_DoorOpenLater(Sector* sector)
{
    auto* door = P_NewSpecialThinker<DoorMover>(&P_DoorThink);
    sector->special_data = &door->thinker;
    sector->special = 0;
    door->sector = sector;
    door->direction = 2;
    door->type = DOOR_RAISE_LATER;
    door->speed = DOOR_SPEED;
    door->top_height = P_LowestNeighbourCeiling(sector) - 4 * FIXED_ONE;
    door->top_wait = DOOR_WAIT;
    door->top_countdown = 5 * 60 * 35;
}

}
