#pragma once

// Movement and collision: the position check against lines and things, moves with their
// step-up, drop-off and fit rules, per-tic movement of every thing, the players' wall slide,
// teleport moves, hitscan aiming and shooting, the use trace, blast damage and the re-check of
// things when a sector's floor or ceiling moves.

#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_fixed.h"
#include "doom/engine/play/p_mobj.h"

#include <cstdint>

namespace vorla::doom::engine {

struct Player;

inline constexpr Fixed STEP_HEIGHT = 24 * FIXED_ONE;
inline constexpr Fixed MAX_MOVE = 30 * FIXED_ONE;
inline constexpr Fixed FRICTION = 0xE800;
inline constexpr Fixed STOP_SPEED = 0x1000;
inline constexpr Fixed GRAVITY = FIXED_ONE;
inline constexpr Fixed FLOAT_SPEED = 4 * FIXED_ONE;
inline constexpr Fixed USE_RANGE = 64 * FIXED_ONE;
inline constexpr Fixed MELEE_RANGE = 64 * FIXED_ONE;
inline constexpr Fixed MISSILE_RANGE = 2048 * FIXED_ONE;
inline constexpr Fixed VIEW_HEIGHT = 41 * FIXED_ONE;

// The context of the current position check (checks are not re-entrant).
inline constexpr int32_t MAX_SPECIAL_LINES = 20;
struct MoveCheck {
    MapObject* mover;
    uint32_t mover_flags;
    Fixed check_x;
    Fixed check_y;
    Fixed check_box[4];
    Fixed check_floor_z;
    Fixed check_ceiling_z;
    Fixed check_dropoff_z;
    Line* ceiling_line;
    bool float_ok;
    Line* special_lines[MAX_SPECIAL_LINES];
    int32_t special_line_count;
    int32_t crush_change;
    int32_t no_fit;
};
extern MoveCheck move_check;

// The thing the last aim found (none when it found nothing), and the range of the attack in
// progress (a puff at melee range makes no spark).
extern MapObject* aim_target;
extern Fixed attack_range;

bool P_CanStandAt(MapObject* thing, Fixed x, Fixed y);
bool P_MoveTo(MapObject* thing, Fixed x, Fixed y);
bool P_TeleportJump(MapObject* thing, Fixed x, Fixed y);
void P_ThingMoveXY(MapObject* thing);
void P_ThingMoveZ(MapObject* thing);
void P_WallSlide(MapObject* thing);
Fixed P_AimTrace(MapObject* shooter, Angle angle, Fixed range);
void P_ShotTrace(MapObject* shooter, Angle angle, Fixed range, Fixed slope, int32_t damage);
void P_UseTrace(Player* player);
void P_BlastDamage(MapObject* centre, MapObject* source, int32_t damage);
bool P_SectorHeightChanged(Sector* sector, int32_t crush);

}
