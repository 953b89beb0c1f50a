#pragma once

// The sound front end: effect channels with priorities and distance, and the level music.
// Owned by the sound module; only what the foundation calls is declared so far.

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;

// Chooses the sound and music modules (start-up).
void I_ChooseSoundModules(int32_t use_prefix);
void I_StartMusicModule();
void S_Init(int32_t effects_volume, int32_t music_volume);
// At each level start: stops all channels and picks the level's music.
void S_StartLevelSound();
// Once per frame, with the console player's map object (or null) as listener.
void S_RefreshChannels(MapObject* listener);
void S_PlayTrackOnce(int32_t track);

}
