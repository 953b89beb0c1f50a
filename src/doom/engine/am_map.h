#pragma once

// The automap. Owned by the automap module; only what other modules call is declared so far.

#include "doom/engine/d_event.h"

namespace vorla::doom::engine {

// Read by the play simulation, the menus, the heads-up display, the status bar and the main
// loop.
extern bool automap_active;

void AM_Draw();
// Closes the automap (level completion, the console player's death).
void AM_Close();
void AM_Tick();
// True when the automap took the event.
bool AM_HandleEvent(EngineEvent const& event);

}
