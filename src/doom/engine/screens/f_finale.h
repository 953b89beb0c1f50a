#pragma once

// The finale: a story text typed out over a tiled flat at the end of an episode (and after
// certain maps of the commercial game), then in the first game an art screen or the scroll
// of the third episode, and after the commercial game's last map the cast call, which parades
// the monsters until the player leaves.

#include "doom/engine/game/d_event.h"
#include "doom/engine/game/d_mode.h"

#include <cstdint>

namespace vorla::doom::engine {

struct Patch;

void F_Draw();
// Starts the finale (the end of an episode, and after certain maps of the commercial game).
void F_Begin();
void F_Tick();
// True when the finale took the event.
bool F_HandleEvent(EngineEvent const& event);

// The finale's own parts, shared by its files and open to its tests.

enum class FinaleStage : int32_t { ShowText, ShowArt, ShowCast };

// Tics per typed character, and the wait after the whole text before the art screen.
inline constexpr int32_t TEXT_SPEED = 3;
inline constexpr int32_t TEXT_WAIT = 250;
// In the commercial game a button skips the text only after this many tics.
inline constexpr int32_t SKIP_DELAY = 50;

struct Finale {
    FinaleStage stage;
    int32_t counter; // tics since the stage began (the cast call keeps the text's count)
    char const* text;
    char const* flat;
    // The cast call.
    int32_t member;
    int32_t state; // a row of the state table
    int32_t tics_left;
    int32_t frames; // states shown since the last change of mode
    bool dying;
    bool attacking;
    bool melee_next;
    // The END picture last shown by the scroll, for its pistol shots.
    int32_t last_end_stage;
};
extern Finale finale;

// Which text follows which map: missions are the first game (Doom; Chex counts as it), the
// commercial game (Doom2; Hacx counts as it) and the two later missions.
struct TextScreen {
    GameMission mission;
    int32_t episode; // the first game only (0 elsewhere)
    int32_t map;
    char const* flat;
    char const* text;
};
inline constexpr int32_t TEXT_SCREEN_COUNT = 22;
// Not constant: an emulated Chex run moves the first game's texts to map 5.
extern TextScreen text_screens[TEXT_SCREEN_COUNT];

struct CastMember {
    char const* name; // null ends the list
    int32_t type;     // a row of the thing table
};
inline constexpr int32_t CAST_SIZE = 17;
extern CastMember const cast_members[CAST_SIZE + 1];

// Picks the text and flat of the current game, episode and map.
void F_ChooseText();
void F_BeginCast();
void F_CastTick();
void F_DrawText();
void F_DrawCast();
void F_DrawScroll();
// The sound the cast call plays on entering `state` (0 for none).
int32_t F_CastAttackSound(int32_t state);

}
