#pragma once

// The sound front end: a few logical channels (8 by default) with priorities and stealing,
// the volume and stereo separation of a source relative to the listener, refreshed every
// frame, and the music of each level. The modules underneath are in i_sound.h.

#include "doom/engine/play/d_think.h"
#include "doom/engine/sound/i_sound.h"

#include <cstdint>

namespace vorla::doom::engine {

struct MapObject;

struct SoundEffect {
    char const* tag_name;
    char const* name; // the lump is "ds" + name
    int32_t priority; // a lower number is more important
    SoundEffect* link; // the row played instead, or null
    int32_t pitch;
    int32_t volume; // added to the volume of a linked row
    int32_t usefulness; // channels holding it; -1 before first use
    int32_t lump_number; // -1 until looked up
    int32_t channel_count;
    void* module_data;
};

struct MusicTrack {
    char const* name; // the lump is "d_" + name
    int32_t lump_number; // 0 until looked up
    void* data;
    void* handle;
};

inline constexpr int32_t SOUND_EFFECT_COUNT = 109;
inline constexpr int32_t MUSIC_TRACK_COUNT = 68;
// Music rows the flow names.
inline constexpr int32_t MUSIC_INTRO = 29;
inline constexpr int32_t MUSIC_INTRO_A = 32;
inline constexpr int32_t MUSIC_COMMERCIAL_FIRST = 32; // + map
inline constexpr int32_t MUSIC_VICTORY = 31;
inline constexpr int32_t MUSIC_INTERMISSION = 28;
inline constexpr int32_t MUSIC_BUNNY = 30;
inline constexpr int32_t MUSIC_CAST = 63;
inline constexpr int32_t MUSIC_COMMERCIAL_TEXT = 65;
inline constexpr int32_t MUSIC_COMMERCIAL_INTERMISSION = 67;

extern SoundEffect sound_effects[SOUND_EFFECT_COUNT];
extern MusicTrack music_tracks[MUSIC_TRACK_COUNT];

struct SoundChannel {
    SoundEffect* effect; // null when free
    SoundOrigin* origin;
    int32_t handle;
};

// The logical channels (`snd_channels` of them).
extern SoundChannel* sound_channels;
extern int32_t sound_channel_count;
extern int32_t effects_volume; // 0-127
extern bool music_paused;
extern MusicTrack* music_playing;

// Start-up, with the configured volumes x 8.
void S_Init(int32_t effects_level, int32_t music_level);
// At each level start: stops all channels and picks the level's music.
void S_StartLevelSound();
// Plays effect `number` from `origin`; with no origin it is heard at full volume everywhere.
void S_PlayEffect(SoundOrigin* origin, int32_t number);
// Stops the first channel playing from `origin`.
void S_StopOriginSound(SoundOrigin* origin);
// Once per frame, with the console player's map object (or null) as listener.
void S_RefreshChannels(MapObject* listener);
void S_SwitchTrack(int32_t track, bool looping);
void S_PlayTrackOnce(int32_t track);
void S_PauseTrack();
void S_ResumeTrack();
void S_SetEffectsLevel(int32_t volume);
void S_SetMusicLevel(int32_t volume);

// Volume and separation of `source` heard by `listener`; false when it is out of earshot.
bool S_AdjustParams(MapObject const* listener, SoundOrigin const* source, int32_t* volume, int32_t* separation);

}
