#pragma once

// The finale screens. Owned by the finale module; only what other modules call is declared
// so far.

#include "doom/engine/d_event.h"

namespace vorla::doom::engine {

void F_Draw();
// Starts the finale (the end of an episode, and after certain maps of the commercial game).
void F_Begin();
void F_Tick();
// True when the finale took the event.
bool F_HandleEvent(EngineEvent const& event);

}
