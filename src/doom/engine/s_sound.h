#pragma once

// The sound front end: effect channels with priorities and distance, and the level music.
// Owned by the sound module; only what the foundation calls is declared so far.

#include "doom/engine/d_think.h"

namespace vorla::doom::engine {

// At each level start: stops all channels and picks the level's music.
void S_StartLevelSound();

}
