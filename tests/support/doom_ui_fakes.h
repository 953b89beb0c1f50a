#pragma once

// Quiet stand-ins for the engine's screens that sit over the game (menus, heads-up messages,
// Quiet stand-ins for the engine's screens that sit over the game (menus and heads-up messages
// in doom_ui_fakes.cpp; intermission and finale in doom_screen_fakes.cpp), so the game flow,
// the play simulation, the renderer, the status bar and the automap run for real in a test.
// They only count what the game asked of them. They are weak, and a weak definition keeps the
// linker from pulling the real module out of the library: a test that wants a real screen
// leaves its stand-ins out.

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
