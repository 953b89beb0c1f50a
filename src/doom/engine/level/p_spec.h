#pragma once

// Sector and line specials: the dispatch of line specials (crossed, shot, used), damaging
// and secret sectors, the effects started at level load, animated surfaces, scrolling walls,
// switches and their buttons, the donut, the teleporter and the neighbour searches; and the
// sector movers and light effects they start (doors, floors, ceilings, platforms, stairs,
// lights), whose records savegames store field by field.

#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_fixed.h"
#include "doom/engine/play/d_think.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;
struct Player;

// Start-up: switch pairs, then animated ranges.
void P_SwitchPairsBuild();
void P_InitPicAnims();
// At level setup, after the things are spawned: sector effects, scrolling lines, timers.
void P_SpecialsLevelStart();
void P_SpecialsTick();
// Advances the animated flats and textures to the current level time.
void P_AnimateSurfaces();
void P_LineCrossed(int32_t line_number, int32_t side, MapObject* thing);
void P_LineShot(MapObject* shooter, Line* line);
bool P_LineUsed(MapObject* thing, Line* line, int32_t side);
void P_PlayerInSpecialSector(Player* player);
void P_SwitchFlip(Line* line, bool use_again);
void P_StartButton(Line* line, int32_t position, int32_t texture, int32_t tics);
bool EV_DoDonut(Line* line);
bool EV_TeleportAction(Line* line, int32_t side, MapObject* thing);

// Neighbour searches (a line's other sector is none without the two-sided flag).
Sector* P_OtherSector(Line* line, Sector* sector);
Fixed P_LowestNeighbourFloor(Sector* sector);
Fixed P_HighestNeighbourFloor(Sector* sector);
Fixed P_NextHigherFloor(Sector* sector, Fixed height);
Fixed P_LowestNeighbourCeiling(Sector* sector);
Fixed P_HighestNeighbourCeiling(Sector* sector);
int32_t P_DarkestNeighbourLight(Sector* sector, int32_t max);
int32_t P_NextTaggedSector(Line const* line, int32_t start);

// The deathmatch level timer.
extern bool level_timer;
extern int32_t level_time_left;

// Animated flats and textures.
struct AnimRange {
    int32_t is_texture;
    int32_t last_pic;
    int32_t base_pic;
    int32_t pic_count;
    int32_t speed;
};

// Switch buttons that flip back after a while.
struct Button {
    Line* line;
    int32_t position; // 0 top, 1 middle, 2 bottom texture of the line's first side
    int32_t texture;
    int32_t timer; // 0 = free slot
    SoundOrigin* sound_origin;
};
inline constexpr int32_t MAX_BUTTONS = 16;
extern Button buttons[MAX_BUTTONS];

// Sector movers and light effects.

enum DoorType : int32_t {
    DOOR_NORMAL,
    DOOR_CLOSE_WAIT_OPEN,
    DOOR_CLOSE,
    DOOR_OPEN,
    DOOR_RAISE_LATER,
    DOOR_FAST_RAISE,
    DOOR_FAST_OPEN,
    DOOR_FAST_CLOSE,
};

struct DoorMover {
    Thinker thinker;
    int32_t type;
    Sector* sector;
    Fixed top_height;
    Fixed speed;
    int32_t direction; // 1 up, -1 down, 0 waiting at the top, 2 waiting before its first opening
    int32_t top_wait;
    int32_t top_countdown;
};

enum FloorType : int32_t {
    FLOOR_LOWER_TO_HIGHEST,
    FLOOR_LOWER_TO_LOWEST,
    FLOOR_FAST_LOWER,
    FLOOR_RAISE_TO_LOWEST_CEILING,
    FLOOR_RAISE_TO_NEXT,
    FLOOR_RAISE_BY_TEXTURE,
    FLOOR_LOWER_AND_CHANGE,
    FLOOR_RAISE_24,
    FLOOR_RAISE_24_AND_CHANGE,
    FLOOR_RAISE_AND_CRUSH,
    FLOOR_FAST_RAISE_TO_NEXT,
    FLOOR_DONUT_RAISE,
    FLOOR_RAISE_512,
};

struct FloorMover {
    Thinker thinker;
    int32_t type;
    int32_t crush;
    Sector* sector;
    int32_t direction;
    int32_t new_special;
    int16_t texture;
    Fixed dest_height;
    Fixed speed;
};

enum CeilingType : int32_t {
    CEILING_LOWER_TO_FLOOR,
    CEILING_RAISE_TO_HIGHEST,
    CEILING_LOWER_AND_CRUSH,
    CEILING_CRUSH_AND_RAISE,
    CEILING_FAST_CRUSH_AND_RAISE,
    CEILING_SILENT_CRUSH_AND_RAISE,
};

struct CeilingMover {
    Thinker thinker;
    int32_t type;
    Sector* sector;
    Fixed bottom_height;
    Fixed top_height;
    Fixed speed;
    int32_t crush;
    int32_t direction; // 1 up, -1 down, 0 stopped
    int32_t tag;
    int32_t old_direction;
};

enum PlatType : int32_t { PLAT_PERPETUAL, PLAT_DOWN_WAIT_UP, PLAT_RAISE_AND_CHANGE, PLAT_RAISE_TO_NEXT_AND_CHANGE, PLAT_FAST_DOWN_WAIT_UP };
enum PlatStatus : int32_t { PLAT_UP, PLAT_DOWN, PLAT_WAITING, PLAT_STOPPED };

struct PlatMover {
    Thinker thinker;
    Sector* sector;
    Fixed speed;
    Fixed low;
    Fixed high;
    int32_t wait;
    int32_t count;
    int32_t status;
    int32_t old_status;
    int32_t crush;
    int32_t tag;
    int32_t type;
};

struct FireFlicker {
    Thinker thinker;
    Sector* sector;
    int32_t count;
    int32_t max_light;
    int32_t min_light;
};

struct LightFlash {
    Thinker thinker;
    Sector* sector;
    int32_t count;
    int32_t max_light;
    int32_t min_light;
    int32_t max_time;
    int32_t min_time;
};

struct Strobe {
    Thinker thinker;
    Sector* sector;
    int32_t count;
    int32_t min_light;
    int32_t max_light;
    int32_t dark_time;
    int32_t bright_time;
};

struct Glow {
    Thinker thinker;
    Sector* sector;
    int32_t min_light;
    int32_t max_light;
    int32_t direction;
};

enum PlaneMoveResult : int32_t { MOVE_OK, MOVE_CRUSHED, MOVE_PAST_DEST };
enum PlaneWhich : int32_t { PLANE_FLOOR, PLANE_CEILING };

inline constexpr int32_t MAX_ACTIVE_CEILINGS = 30;
inline constexpr int32_t MAX_ACTIVE_PLATS = 30;
extern CeilingMover* active_ceilings[MAX_ACTIVE_CEILINGS];
extern PlatMover* active_plats[MAX_ACTIVE_PLATS];

int32_t P_PlaneMove(Sector* sector, Fixed speed, Fixed dest, int32_t crush, int32_t which, int32_t direction);

// Think routines; savegames tell the kinds of special thinkers apart by them.
void P_DoorThink(Thinker* thinker);
void P_FloorThink(Thinker* thinker);
void P_CeilingThink(Thinker* thinker);
void P_PlatThink(Thinker* thinker);
void P_FireFlickerThink(Thinker* thinker);
void P_LightFlashThink(Thinker* thinker);
void P_StrobeThink(Thinker* thinker);
void P_GlowThink(Thinker* thinker);

bool EV_DoorAction(Line* line, int32_t type);
bool EV_LockedDoorAction(Line* line, int32_t type, MapObject* thing);
void EV_VerticalDoor(Line* line, MapObject* thing);
bool EV_FloorAction(Line* line, int32_t type);
bool EV_StairsAction(Line* line, int32_t kind);
bool EV_CeilingAction(Line* line, int32_t type);
bool EV_CrushersStop(Line* line);
bool EV_PlatAction(Line* line, int32_t type, int32_t amount);
void EV_PlatsStop(Line* line);
void EV_LightsTo(Line* line, int32_t level);
void EV_LightsStrobe(Line* line);
void EV_LightsToDarkest(Line* line);

void P_DoorCloseLater(Sector* sector);
void P_DoorOpenLater(Sector* sector);
void P_FireFlickerStart(Sector* sector);
void P_LightFlashStart(Sector* sector);
void P_StrobeStart(Sector* sector, int32_t dark_tics, bool in_step);
void P_GlowStart(Sector* sector);

void P_CeilingListAdd(CeilingMover* mover);
void P_AddActivePlat(PlatMover* mover);

// Brightness steps of the light effects.
inline constexpr int32_t GLOW_SPEED = 8;
inline constexpr int32_t STROBE_BRIGHT = 5;
inline constexpr int32_t FAST_DARK = 15;
inline constexpr int32_t SLOW_DARK = 35;

}

namespace vorla::doom::engine {

// A zeroed mover of the level-specials tag, thinking with `think` and appended to the list.
void* P_NewSpecialThinker(int32_t size, ThinkFn think);
template<class T>
T* P_NewSpecialThinker(ThinkFn think)
{
    return static_cast<T*>(P_NewSpecialThinker(int32_t(sizeof(T)), think));
}

}
