#pragma once

// The sound front end: effect channels with priorities and distance, and the level music.
// Owned by the sound module; only what the foundation calls is declared so far.

#include "doom/engine/d_think.h"

namespace vorla::doom::engine {

// At each level start: stops all channels and picks the level's music.
void S_StartLevelSound();
// Plays effect `number` from `origin`; with no origin it is heard at full volume everywhere.
void S_PlayEffect(SoundOrigin* origin, int32_t number);
// Stops the first channel playing from `origin`.
void S_StopOriginSound(SoundOrigin* origin);

}
