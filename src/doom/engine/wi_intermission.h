#pragma once

// The intermission screens. Owned by the intermission module; only what other modules call
// is declared so far.

#include "doom/engine/g_state.h"

namespace vorla::doom::engine {

void WI_Draw();
// Starts the intermission over the finished level's summary.
void WI_Begin(LevelSummary* summary);
void WI_Tick();
// Releases the intermission's graphics (the first tic after it ended).
void WI_Finish();

}
