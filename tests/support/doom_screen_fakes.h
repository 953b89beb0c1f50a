#pragma once

// The intermission and the finale as quiet stand-ins (doom_screen_fakes.cpp), so a test can
// run the game flow past the end of a level without them. They only count what the game asked
// of them. They are weak, and a weak definition keeps the linker from pulling the real module
// out of the library: a test that wants the real screens leaves this file out.

#include "doom/engine/game/g_state.h"

namespace vorla::test::doom_screen_fakes {

struct Calls {
    int intermissions = 0; // WI_Begin
    int finales = 0;       // F_Begin
    doom::engine::LevelSummary summary {};
};

extern Calls calls;

}
