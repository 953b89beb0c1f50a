#pragma once

// Quiet stand-ins for the engine's screens that sit over the game (menus, heads-up messages,
// intermission, finale), so the game flow, the play simulation, the renderer, the status bar
// and the automap run for real in a test. They only count what the game asked of them. They are
// weak: once the real modules are in the library, a test that pulls them in gets those.

#include "doom/engine/g_state.h"

namespace vorla::test::doom_ui_fakes {

struct Calls {
    int intermissions = 0; // WI_Begin
    int finales = 0;       // F_Begin
    int menus_opened = 0;  // M_OpenMainMenu
    doom::engine::LevelSummary summary {};
};

extern Calls calls;

}
