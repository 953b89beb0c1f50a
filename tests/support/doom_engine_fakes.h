#pragma once

// Stand-ins for the DOOM engine modules that are not under test (game flow, play simulation,
// renderer, menus, sound, ...), so the start-up, the main loop and the level setup can run.
// They record what they were asked and do nothing else. Linked only into the DOOM engine
// tests that need them.

#include "doom/engine/game/d_event.h"
#include "doom/engine/level/p_level.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorla::test::doom_fakes {

struct Calls {
    std::vector<doom::engine::MapThing> spawned;
    std::vector<int32_t> deathmatch_spawns;
    std::vector<std::string> flats;
    std::vector<std::string> textures;
    std::vector<doom::engine::EngineEvent> menu_events; // offered to the menu
    std::vector<doom::engine::EngineEvent> game_events; // offered to the game
    std::vector<std::string> demos;                     // G_RequestDemo names
    std::vector<std::string> started;                   // module start-ups, in order
    int level_sounds = 0;
    int thinker_clears = 0;
    int specials = 0;
    int preloads = 0;
    int tics_run = 0;
    int commands_built = 0;
    int menu_tics = 0;
    int frames_drawn = 0;
    uint64_t frames_mixed = 0;
};

extern Calls calls;
// What the fake menu answers when offered an event.
extern bool menu_takes_events;

}
