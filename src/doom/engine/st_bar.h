#pragma once

// The status bar. Owned by the status-bar module; only what other modules call is declared
// so far.

#include "doom/engine/d_event.h"

namespace vorla::doom::engine {

void ST_Init();
void ST_DrawBar(bool full_screen, bool refresh);
// When the console player's body is spawned at a level start.
void ST_StartLevel();
void ST_Tick();
// Offered every event of a level; the status bar never takes one.
bool ST_HandleEvent(EngineEvent const& event);

}
