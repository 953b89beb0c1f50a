#pragma once

// The sound and music modules under the sound front end. The sound module plays DMX effect
// lumps on sixteen channels, resampled to the host's 48 kHz and mixed straight into the
// host's stereo buffer once per host frame; the music module keeps the registered song and
// plays nothing (the engine runs without music). The front end reaches both only through the
// wrappers below, which do nothing while a module is absent.

#include <cstdint>

namespace vorla::doom::engine {

struct SoundEffect;

inline constexpr int32_t MIX_CHANNELS = 16;
inline constexpr int32_t MIX_RATE = 48000;

struct SoundModule {
    int32_t const* devices;
    int32_t device_count;
    int32_t (*init)(int32_t use_prefix);
    void (*shutdown)();
    int32_t (*effect_lump)(SoundEffect* effect);
    void (*update)();
    void (*set_params)(int32_t channel, int32_t volume, int32_t separation);
    int32_t (*start)(SoundEffect* effect, int32_t channel, int32_t volume, int32_t separation);
    void (*stop)(int32_t channel);
    int32_t (*busy)(int32_t channel);
    void (*cache_effects)(SoundEffect* effects, int32_t count);
};

struct MusicModule {
    int32_t const* devices;
    int32_t device_count;
    int32_t (*init)();
    void (*shutdown)();
    void (*track_volume)(int32_t volume);
    void (*pause)();
    void (*resume)();
    void* (*keep_track)(void* data, int32_t length);
    void (*drop_track)(void* handle);
    void (*play_track)(void* handle, int32_t looping);
    void (*stop_track)();
    int32_t (*busy)();
    void (*poll)();
};

struct MixChannel {
    uint8_t const* data; // first sample; null while idle
    uint32_t end;        // playable samples
    // 16.16 samples from data. Kept in 64 bits so a long effect cannot wrap round and loop.
    uint64_t position;
    uint32_t step; // 16.16 samples per output frame
    float left_gain;
    float right_gain;
    SoundEffect* effect;
    int32_t lump; // the lump data points into, kept static while the channel plays
};

extern SoundModule const mixer_sound_module;
extern MusicModule const silent_music_module;
extern MixChannel mix_channels[MIX_CHANNELS];

// The active modules; null while absent.
extern SoundModule const* sound_module;
extern MusicModule const* music_module;

// Start-up: chooses the modules by the options and the configured devices.
void I_ChooseSoundModules(int32_t use_prefix);
void I_StartMusicModule();

// Adds `frames` stereo frames of every playing channel into `output` (2 x frames floats,
// interleaved left and right, zeroed by the caller). Called by the host adapter only.
void I_SndMix(float* output, uint64_t frames);

// Wrappers over the active modules. Volume is clamped to 0..127, separation to 0..254.
int32_t I_PlayOnChannel(SoundEffect* effect, int32_t channel, int32_t volume, int32_t separation);
void I_SetChannelParams(int32_t channel, int32_t volume, int32_t separation);
void I_HaltChannel(int32_t channel);
bool I_ChannelBusy(int32_t channel);
int32_t I_EffectLump(SoundEffect* effect);
void I_ModulesTick();
void I_CacheEffects(SoundEffect* effects, int32_t count);
void I_TrackVolume(int32_t volume);
void I_TrackPause();
void I_TrackResume();
void* I_TrackRegister(void* data, int32_t length);
void I_TrackUnregister(void* handle);
void I_TrackPlay(void* handle, bool looping);
void I_TrackStop();

}
