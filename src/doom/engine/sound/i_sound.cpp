/*
 * Plays DMX effect lumps through a software mixer, and supplies a music module that only remembers
 * the registered song. I_ChooseSoundModules picks the modules at start-up from command-line
 * options and snd_sfxdevice. After that, the I_ wrappers forward to whichever modules are set, and
 * do nothing while one is null. mixer_start loads a lump as a static zone block and points a
 * mix_channels slot into its samples. I_SndMix later reads every busy slot, advances its 16.16
 * position and ends the slot at its last sample, so a slot's lump stays static as long as its data
 * is non-null.
 */
#include "doom/engine/sound/i_sound.h"

#include "doom/engine/game/m_config.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/m_bytes.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

namespace vorla::doom::engine {

// Mixer state for each channel, indexed by the channel number the front end passes to mixer_start.
// mixer_init zeroes it.
MixChannel mix_channels[MIX_CHANNELS];
SoundModule const* sound_module = nullptr;
MusicModule const* music_module = nullptr;

namespace {

// DMX effect lumps: format word, rate, sample count (16 padding samples at each end).
constexpr int32_t DMX_HEADER = 8;
constexpr int32_t DMX_PADDING = 16;
constexpr uint16_t DMX_FORMAT = 3;

// Set by mixer_init. When true, effect names are looked up with a "ds" prefix.
bool use_prefix_flag = false;

struct Song {
    void* data;
    int32_t length;
};
// The only song the music module holds. Each music_keep overwrites it and hands out the same
// address.
Song song;

bool valid_channel(int32_t channel) { return channel >= 0 && channel < MIX_CHANNELS; }

// The divisor 32258 is 127 × 254. So volume 127 at separation 254 gives right gain 1 and left gain
// 0, and at the centre value 128 gives about 0.504 right and 0.496 left.
void gains(MixChannel& channel, int32_t volume, int32_t separation)
{
    channel.left_gain = float(volume * (254 - separation)) / 32258.0f;
    channel.right_gain = float(volume * separation) / 32258.0f;
}

int32_t mixer_init(int32_t use_prefix)
{
    // Only records the prefix choice and clears every channel; it always reports success.
    use_prefix_flag = use_prefix != 0;
    for (auto& channel : mix_channels)
        channel = {};
    return 1;
}

void mixer_nothing() { }

int32_t mixer_effect_lump(SoundEffect* effect)
{
    // A linked row plays its link's lump. With the prefix, a row named "pistol" looks up
    // "dspistol", eight characters plus the terminator that name holds.
    SoundEffect const* row = effect->link ? effect->link : effect;
    char name[9];
    if (use_prefix_flag)
        M_Format(name, sizeof name, "ds%s", row->name);
    else
        M_CopyString(name, row->name, sizeof name);
    return W_GetNumForName(name);
}

// A playing channel holds its effect's lump in the zone (a static load, given back when the
// channel ends), since the mixer reads it between engine frames; once no channel plays it,
// the lump is a purgeable cache block again, so effects cached over a long session cannot pin
// the zone into pieces.
void end_channel(MixChannel& channel)
{
    // An idle channel owns no lump; this check keeps a second stop from releasing it again.
    if (!channel.data)
        return;
    channel.data = nullptr;
    W_ReleaseLumpNum(channel.lump);
}

void mixer_set_params(int32_t number, int32_t volume, int32_t separation)
{
    if (valid_channel(number))
        gains(mix_channels[number], volume, separation);
}

int32_t mixer_start(SoundEffect* effect, int32_t number, int32_t volume, int32_t separation)
{
    if (number > MIX_CHANNELS - 1 || number < 0)
        return -1;
    auto const* lump = static_cast<uint8_t const*>(W_CacheLumpNum(effect->lump_number, PU_STATIC));
    int64_t length = W_LumpLength(effect->lump_number);
    bool usable = length >= DMX_HEADER && M_ReadU16(lump) == DMX_FORMAT;
    int64_t samples = usable ? M_ReadU32(lump + 4) : 0;
    // More than 48 samples are required, so at least 17 remain once both 16-sample paddings are
    // cut. A rejected lump is released at once so it does not stay static.
    if (!usable || samples <= 3 * DMX_PADDING || samples > length - DMX_HEADER) {
        W_ReleaseLumpNum(effect->lump_number);
        return -1;
    }
    uint32_t rate = M_ReadU16(lump + 2);
    MixChannel& channel = mix_channels[number];
    // The lump of a sound being cut off is released only after the new lump is loaded. If both are
    // the same lump, the release follows the new static load rather than preceding it.
    int32_t replaced = channel.data ? channel.lump : -1;
    channel.lump = effect->lump_number;
    channel.data = lump + DMX_HEADER + DMX_PADDING;
    // The playable length drops the padding at both ends: 1000 samples give end 968, counted from
    // data, which already skips the leading 16.
    channel.end = uint32_t(samples - 2 * DMX_PADDING);
    channel.position = 0;
    // Source samples per output frame in 16.16, e.g. an 11025 Hz lump gives 11025 × 65536 / 48000
    // = 15052.
    channel.step = uint32_t(uint64_t(rate) * 65536 / MIX_RATE);
    channel.effect = effect;
    gains(channel, volume, separation);
    if (replaced >= 0)
        W_ReleaseLumpNum(replaced);
    return number;
}

void mixer_stop(int32_t number)
{
    if (valid_channel(number))
        end_channel(mix_channels[number]);
}

// A channel counts as busy while it holds sample data; I_SndMix clears that data once the channel
// reaches its end.
int32_t mixer_busy(int32_t number) { return valid_channel(number) && mix_channels[number].data ? 1 : 0; }

void mixer_cache(SoundEffect*, int32_t) { }

constexpr int32_t mixer_devices[] = { 3, 4, 5, 6, 7, 9 };

int32_t music_init() { return 1; }
void music_volume_stub(int32_t) { }

// Stores the pointer and length as given and returns the single song's address as the handle.
void* music_keep(void* data, int32_t length)
{
    song = { data, length };
    return &song;
}

void music_drop(void*) { }
void music_play(void*, int32_t) { }
int32_t music_busy() { return 0; }

constexpr int32_t music_devices[] = { 4, 5, 6, 7, 8, 9, 2, 3 };

}

SoundModule const mixer_sound_module = {
    mixer_devices,
    6,
    mixer_init,
    mixer_nothing,
    mixer_effect_lump,
    mixer_nothing,
    mixer_set_params,
    mixer_start,
    mixer_stop,
    mixer_busy,
    mixer_cache,
};

MusicModule const silent_music_module = {
    music_devices,
    8,
    music_init,
    mixer_nothing,
    music_volume_stub,
    mixer_nothing,
    mixer_nothing,
    music_keep,
    music_drop,
    music_play,
    mixer_nothing,
    music_busy,
    mixer_nothing,
};

// Both modules start cleared, so -nosound leaves sound and music off, while -nosfx and -nomusic
// drop one each. The mixer is used only when snd_sfxdevice is in its device list and its init
// succeeds.
void I_ChooseSoundModules(int32_t use_prefix)
{
    sound_module = nullptr;
    music_module = nullptr;
    if (M_HasArg("-nosound"))
        return;
    if (!M_HasArg("-nosfx")) {
        SoundModule const& module = mixer_sound_module;
        for (int32_t i = 0; i < module.device_count; ++i) {
            if (module.devices[i] == snd_sfxdevice) {
                if (module.init(use_prefix))
                    sound_module = &module;
                break;
            }
        }
    }
    if (!M_HasArg("-nomusic"))
        music_module = &silent_music_module;
}

void I_StartMusicModule()
{
    if (music_module)
        music_module->init();
}

// Each channel interpolates linearly between samples i and i + 1, so it ends once i + 1 reaches
// end instead of reading past the playable samples. Samples are unsigned bytes centred on 128, so
// 192 becomes 0.5 before gain. Results are added to what output already holds.
void I_SndMix(float* output, uint64_t frames)
{
    for (auto& channel : mix_channels) {
        if (!channel.data)
            continue;
        float* out = output;
        for (uint64_t frame = 0; frame < frames; ++frame, out += 2) {
            uint64_t i = channel.position >> 16;
            if (i + 1 >= channel.end) {
                end_channel(channel);
                break;
            }
            float s0 = float(int32_t(channel.data[i]) - 128) / 128.0f;
            float s1 = float(int32_t(channel.data[i + 1]) - 128) / 128.0f;
            float f = float(channel.position & 0xFFFF) / 65536.0f;
            float s = s0 + (s1 - s0) * f;
            out[0] += channel.left_gain * s;
            out[1] += channel.right_gain * s;
            channel.position += channel.step;
        }
    }
}

namespace {

int32_t clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }

}

int32_t I_PlayOnChannel(SoundEffect* effect, int32_t channel, int32_t volume, int32_t separation)
{
    if (!sound_module)
        return 0;
    // Clamping keeps both gains within 0..1 whatever the caller passes. With no sound module the
    // result is 0.
    return sound_module->start(effect, channel, clamp(volume, 0, 127), clamp(separation, 0, 254));
}

void I_SetChannelParams(int32_t channel, int32_t volume, int32_t separation)
{
    if (sound_module)
        sound_module->set_params(channel, clamp(volume, 0, 127), clamp(separation, 0, 254));
}

void I_HaltChannel(int32_t channel)
{
    if (sound_module)
        sound_module->stop(channel);
}

bool I_ChannelBusy(int32_t channel) { return sound_module && sound_module->busy(channel) != 0; }

int32_t I_EffectLump(SoundEffect* effect) { return sound_module ? sound_module->effect_lump(effect) : 0; }

void I_ModulesTick()
{
    if (sound_module)
        sound_module->update();
    if (music_module)
        music_module->poll();
}

void I_CacheEffects(SoundEffect* effects, int32_t count)
{
    if (sound_module)
        sound_module->cache_effects(effects, count);
}

void I_TrackVolume(int32_t volume)
{
    if (music_module)
        music_module->track_volume(volume);
}

void I_TrackPause()
{
    if (music_module)
        music_module->pause();
}

void I_TrackResume()
{
    if (music_module)
        music_module->resume();
}

void* I_TrackRegister(void* data, int32_t length) { return music_module ? music_module->keep_track(data, length) : nullptr; }

void I_TrackUnregister(void* handle)
{
    if (music_module)
        music_module->drop_track(handle);
}

void I_TrackPlay(void* handle, bool looping)
{
    if (music_module)
        music_module->play_track(handle, looping ? 1 : 0);
}

void I_TrackStop()
{
    if (music_module)
        music_module->stop_track();
}

}
