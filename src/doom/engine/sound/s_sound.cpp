/*
 * Turns game sound requests into channel and track commands for the modules behind the I_
 * wrappers. S_Init must run first: it sets the effects volume and allocates sound_channels, which
 * every other call walks by sound_channel_count. S_PlayEffect derives volume and separation from
 * the listener's distance and facing, picks a channel by freeness, origin or priority, and starts
 * the row. S_RefreshChannels then frees channels whose sound has ended and re-positions the rest.
 * S_SwitchTrack keeps the playing track's lump static and releases it on the next switch.
 */
#include "doom/engine/sound/s_sound.h"

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/sound/i_sound.h"
#include "doom/engine/system/i_system.h"
#include "doom/engine/system/m_misc.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

namespace vorla::doom::engine {

// Rows are indexed by effect number, and row 0 is a placeholder that S_PlayEffect rejects. The
// third value is the priority, where a smaller number wins: pldeth at 32 can cut off itemup at 78,
// but not the reverse. The chgun row links to the pistol row, so it plays the pistol lump.
SoundEffect sound_effects[SOUND_EFFECT_COUNT] = {
    { "", "none", 0, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pistol", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "shotgn", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sgcock", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "dshtgn", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "dbopn", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "dbcls", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "dbload", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "plasma", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bfg", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sawup", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sawidl", 118, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sawful", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sawhit", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "rlaunc", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "rxplod", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "firsht", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "firxpl", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pstart", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pstop", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "doropn", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "dorcls", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "stnmov", 119, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "swtchn", 78, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "swtchx", 78, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "plpain", 96, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "dmpain", 96, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "popain", 96, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "vipain", 96, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "mnpain", 96, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pepain", 96, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "slop", 78, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "itemup", 78, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "wpnup", 78, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "oof", 96, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "telept", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "posit1", 98, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "posit2", 98, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "posit3", 98, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bgsit1", 98, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bgsit2", 98, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sgtsit", 98, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "cacsit", 98, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "brssit", 94, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "cybsit", 92, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "spisit", 90, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bspsit", 90, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "kntsit", 90, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "vilsit", 90, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "mansit", 90, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pesit", 90, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sklatk", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sgtatk", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "skepch", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "vilatk", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "claw", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "skeswg", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pldeth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pdiehi", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "podth1", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "podth2", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "podth3", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bgdth1", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bgdth2", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sgtdth", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "cacdth", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "skldth", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "brsdth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "cybdth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "spidth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bspdth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "vildth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "kntdth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "pedth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "skedth", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "posact", 120, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bgact", 120, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "dmact", 120, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bspact", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bspwlk", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "vilact", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "noway", 78, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "barexp", 60, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "punch", 64, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "hoof", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "metal", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "chgun", 64, &sound_effects[1], 150, 0, 0, -1, 0, nullptr },
    { "", "tink", 60, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bdopn", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bdcls", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "itmbk", 100, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "flame", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "flamst", 32, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "getpow", 60, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bospit", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "boscub", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bossit", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bospn", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "bosdth", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "manatk", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "mandth", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "sssit", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "ssdth", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "keenpn", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "keendt", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "skeact", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "skesit", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "skeatk", 70, nullptr, -1, -1, 0, -1, 0, nullptr },
    { "", "radio", 60, nullptr, -1, -1, 0, -1, 0, nullptr },
};

// Index 0 is an unused placeholder, so track numbers start at 1. S_SwitchTrack fills in the zero
// and null fields when a track is first played.
MusicTrack music_tracks[MUSIC_TRACK_COUNT] = {
    { "", 0, nullptr, nullptr },
    { "e1m1", 0, nullptr, nullptr }, { "e1m2", 0, nullptr, nullptr }, { "e1m3", 0, nullptr, nullptr },
    { "e1m4", 0, nullptr, nullptr }, { "e1m5", 0, nullptr, nullptr }, { "e1m6", 0, nullptr, nullptr },
    { "e1m7", 0, nullptr, nullptr }, { "e1m8", 0, nullptr, nullptr }, { "e1m9", 0, nullptr, nullptr },
    { "e2m1", 0, nullptr, nullptr }, { "e2m2", 0, nullptr, nullptr }, { "e2m3", 0, nullptr, nullptr },
    { "e2m4", 0, nullptr, nullptr }, { "e2m5", 0, nullptr, nullptr }, { "e2m6", 0, nullptr, nullptr },
    { "e2m7", 0, nullptr, nullptr }, { "e2m8", 0, nullptr, nullptr }, { "e2m9", 0, nullptr, nullptr },
    { "e3m1", 0, nullptr, nullptr }, { "e3m2", 0, nullptr, nullptr }, { "e3m3", 0, nullptr, nullptr },
    { "e3m4", 0, nullptr, nullptr }, { "e3m5", 0, nullptr, nullptr }, { "e3m6", 0, nullptr, nullptr },
    { "e3m7", 0, nullptr, nullptr }, { "e3m8", 0, nullptr, nullptr }, { "e3m9", 0, nullptr, nullptr },
    { "inter", 0, nullptr, nullptr }, { "intro", 0, nullptr, nullptr }, { "bunny", 0, nullptr, nullptr },
    { "victor", 0, nullptr, nullptr }, { "introa", 0, nullptr, nullptr }, { "runnin", 0, nullptr, nullptr },
    { "stalks", 0, nullptr, nullptr }, { "countd", 0, nullptr, nullptr }, { "betwee", 0, nullptr, nullptr },
    { "doom", 0, nullptr, nullptr }, { "the_da", 0, nullptr, nullptr }, { "shawn", 0, nullptr, nullptr },
    { "ddtblu", 0, nullptr, nullptr }, { "in_cit", 0, nullptr, nullptr }, { "dead", 0, nullptr, nullptr },
    { "stlks2", 0, nullptr, nullptr }, { "theda2", 0, nullptr, nullptr }, { "doom2", 0, nullptr, nullptr },
    { "ddtbl2", 0, nullptr, nullptr }, { "runni2", 0, nullptr, nullptr }, { "dead2", 0, nullptr, nullptr },
    { "stlks3", 0, nullptr, nullptr }, { "romero", 0, nullptr, nullptr }, { "shawn2", 0, nullptr, nullptr },
    { "messag", 0, nullptr, nullptr }, { "count2", 0, nullptr, nullptr }, { "ddtbl3", 0, nullptr, nullptr },
    { "ampie", 0, nullptr, nullptr }, { "theda3", 0, nullptr, nullptr }, { "adrian", 0, nullptr, nullptr },
    { "messg2", 0, nullptr, nullptr }, { "romer2", 0, nullptr, nullptr }, { "tense", 0, nullptr, nullptr },
    { "shawn3", 0, nullptr, nullptr }, { "openin", 0, nullptr, nullptr }, { "evil", 0, nullptr, nullptr },
    { "ultima", 0, nullptr, nullptr }, { "read_m", 0, nullptr, nullptr }, { "dm2ttl", 0, nullptr, nullptr },
    { "dm2int", 0, nullptr, nullptr },
};
// Only the effects table's length is checked at compile time.
static_assert(sizeof sound_effects / sizeof sound_effects[0] == SOUND_EFFECT_COUNT);

// Allocated by S_Init with sound_channel_count entries; a free entry has a null effect.
SoundChannel* sound_channels = nullptr;
int32_t sound_channel_count = 0;
// The effects volume, 0..127, which every volume calculation below treats as full volume.
int32_t effects_volume = 0;
bool music_paused = false;
// The track whose lump is currently held static, or null.
MusicTrack* music_playing = nullptr;

namespace {

// Beyond 1200 map units a sound is cut, except on FAR_HEARING_MAP. Under 200 it plays at full
// volume, and in between it fades linearly over the 1000 units ATTENUATION holds.
constexpr Fixed CLIPPING_DISTANCE = 1200 * FIXED_ONE;
constexpr Fixed CLOSE_DISTANCE = 200 * FIXED_ONE;
constexpr int32_t ATTENUATION = (CLIPPING_DISTANCE - CLOSE_DISTANCE) >> FIXED_BITS;
// Separation swings up to 96 either side of the centre value 128, giving 32 to 224.
constexpr Fixed STEREO_SWING = 96 * FIXED_ONE;
constexpr int32_t CENTRE_SEPARATION = 128;
// The level whose sounds never fade out completely (the boss arena).
constexpr int32_t FAR_HEARING_MAP = 8;

void check_volume(int32_t volume, char const* format)
{
    if (volume < 0 || volume > 127)
        I_FatalError(format, volume);
}

// Halts the module sound only if it is still playing, and lowers the row's usefulness by one.
// Freeing an already free channel does nothing.
void stop_channel(SoundChannel& channel)
{
    if (!channel.effect)
        return;
    if (I_ChannelBusy(channel.handle))
        I_HaltChannel(channel.handle);
    channel.effect->usefulness -= 1;
    channel.effect = nullptr;
    channel.origin = nullptr;
}

// The effects volume for a row, its link's adjustment applied; 0 or less plays nothing.
int32_t row_volume(SoundEffect const* effect)
{
    // A linked row's adjustment can lower the volume but never raise it: effects volume 100 with
    // -20 gives 80, and with +20 stays 100.
    int32_t volume = effects_volume;
    if (effect->link)
        volume += effect->volume;
    return volume > effects_volume ? effects_volume : volume;
}

// Episodes one to three map straight onto the table, e.g. episode 2 map 3 gives 1 + 9 + 2 = 12,
// the e2m3 row. Episode four borrows earlier tracks by map, and a map outside 1..9 there takes the
// first entry.
int32_t music_for_level()
{
    if (game_mode == GameMode::Commercial)
        return MUSIC_COMMERCIAL_FIRST + game_map;
    if (game_episode < 4)
        return 1 + (game_episode - 1) * 9 + (game_map - 1);
    static constexpr int32_t episode_four[9] = { 22, 20, 21, 5, 16, 13, 15, 14, 9 };
    return game_map >= 1 && game_map <= 9 ? episode_four[game_map - 1] : episode_four[0];
}

}

// Returns whether the source is audible. Volume and separation are written on every path except
// the early clipping return.
bool S_AdjustParams(MapObject const* listener, SoundOrigin const* source, int32_t* volume, int32_t* separation)
{
    // In 64 bits: coordinates far apart would overflow the 32-bit sum.
    int64_t dx = int64_t(listener->x) - source->x;
    int64_t dy = int64_t(listener->y) - source->y;
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    // An octagonal estimate of the distance: dx 300 and dy 400 give 700 − 150 = 550, against a
    // true 500.
    int64_t distance = dx + dy - ((dx < dy ? dx : dy) >> 1);
    if (game_map != FAR_HEARING_MAP && distance > CLIPPING_DISTANCE)
        return false;

    Angle angle = R_AngleBetween(listener->x, listener->y, source->x, source->y);
    // Makes the angle relative to the listener's facing, with unsigned wraparound. The separation
    // then moves by 96 times its sine, so a sine of one gives 128 − 96 = 32.
    if (angle > listener->angle)
        angle -= listener->angle;
    else
        angle += 0xFFFFFFFFu - listener->angle;
    *separation = CENTRE_SEPARATION - (Fixed_Mul(STEREO_SWING, fine_sine[angle >> ANGLE_TO_FINE_SHIFT]) >> FIXED_BITS);

    // Below 200 units the sound plays at full effects volume. On FAR_HEARING_MAP the fade is
    // clamped at the clip distance and bottoms out at 15, so with volume 100 a source 2000 units
    // away still plays at 15. Elsewhere, volume 100 at 700 units gives 100 × 500 / 1000 = 50, and
    // 0 at 1200.
    if (distance < CLOSE_DISTANCE) {
        *volume = effects_volume;
    } else if (game_map == FAR_HEARING_MAP) {
        int64_t near = distance > CLIPPING_DISTANCE ? CLIPPING_DISTANCE : distance;
        *volume = 15 + int32_t((effects_volume - 15) * ((CLIPPING_DISTANCE - near) >> FIXED_BITS) / ATTENUATION);
    } else {
        *volume = int32_t(effects_volume * ((CLIPPING_DISTANCE - distance) >> FIXED_BITS) / ATTENUATION);
    }
    // A volume of zero counts as inaudible, so callers skip or free the channel.
    return *volume > 0;
}

// Caching runs before the checks. Only values above 127 are tested here, and S_SetMusicLevel
// range-checks the music level again.
void S_Init(int32_t effects_level, int32_t music_level)
{
    I_CacheEffects(sound_effects, SOUND_EFFECT_COUNT);
    if (effects_level > 127)
        I_FatalError("Attempt to set sfx volume at %d", effects_level);
    if (music_level > 127)
        I_FatalError("Attempt to set music volume at %d", music_level);
    effects_volume = effects_level;
    S_SetMusicLevel(music_level);
    // A non-positive snd_channels gives zero channels, but one slot is still allocated so
    // sound_channels is never null. Every loop uses sound_channel_count, so then no effect plays.
    sound_channel_count = snd_channels > 0 ? snd_channels : 0;
    sound_channels = static_cast<SoundChannel*>(
        Z_Malloc(int32_t(sizeof(SoundChannel)) * (sound_channel_count ? sound_channel_count : 1), PU_STATIC, nullptr));
    for (int32_t i = 0; i < sound_channel_count; ++i)
        sound_channels[i] = { nullptr, nullptr, 0 };
    music_paused = false;
    // Row 0 is skipped. A lump_number of -1 makes S_PlayEffect look the lump up on first use, and
    // usefulness -1 restarts at 1 on first play.
    for (int32_t i = 1; i < SOUND_EFFECT_COUNT; ++i) {
        sound_effects[i].usefulness = -1;
        sound_effects[i].lump_number = -1;
    }
}

void S_SetEffectsLevel(int32_t volume)
{
    check_volume(volume, "Attempt to set sfx volume at %d");
    effects_volume = volume;
}

void S_SetMusicLevel(int32_t volume)
{
    check_volume(volume, "Attempt to set music volume at %d");
    I_TrackVolume(volume);
}

// Frees every channel and switches to the level's track, looping. If that track is already
// playing, it simply continues.
void S_StartLevelSound()
{
    for (int32_t i = 0; i < sound_channel_count; ++i)
        stop_channel(sound_channels[i]);
    music_paused = false;
    S_SwitchTrack(music_for_level(), true);
}

void S_PlayEffect(SoundOrigin* origin, int32_t number)
{
    // Effect 0 and numbers past the table are fatal.
    if (number < 1 || number >= SOUND_EFFECT_COUNT)
        I_FatalError("Bad sfx #: %d", number);
    SoundEffect* effect = &sound_effects[number];
    int32_t volume = row_volume(effect);
    // A zero or negative volume ends the request before any channel is touched.
    if (volume <= 0)
        return;

    int32_t separation = CENTRE_SEPARATION;
    MapObject const* listener = players[console_player].thing;
    // Sounds with no origin, or coming from the listener itself, play centred at the full row
    // volume.
    if (origin && listener && origin != static_cast<SoundOrigin const*>(listener)) {
        if (!S_AdjustParams(listener, origin, &volume, &separation))
            return;
        // A source exactly on the listener is forced back to the centre, since its angle from the
        // listener is undefined.
        if (origin->x == listener->x && origin->y == listener->y)
            separation = CENTRE_SEPARATION;
    }

    // Frees the first channel already playing for this origin, including a null origin, before a
    // channel is chosen.
    S_StopOriginSound(origin);

    // The first pass takes the first free channel, or one still bound to this origin, which it
    // frees.
    int32_t chosen = -1;
    for (int32_t i = 0; i < sound_channel_count; ++i) {
        SoundChannel& channel = sound_channels[i];
        if (!channel.effect) {
            chosen = i;
            break;
        }
        if (channel.origin == origin) {
            stop_channel(channel);
            chosen = i;
            break;
        }
    }
    // Otherwise the first channel whose priority number is equal or larger than the new row's is
    // evicted. If every channel holds a smaller number, the request is dropped.
    if (chosen < 0) {
        for (int32_t i = 0; i < sound_channel_count; ++i) {
            if (sound_channels[i].effect->priority >= effect->priority) {
                stop_channel(sound_channels[i]);
                chosen = i;
                break;
            }
        }
    }
    if (chosen < 0)
        return;

    SoundChannel& channel = sound_channels[chosen];
    channel.effect = effect;
    channel.origin = origin;
    // Usefulness counts the channels started with this row; from -1 or 0 it restarts at 1.
    effect->usefulness = effect->usefulness <= 0 ? 1 : effect->usefulness + 1;
    if (effect->lump_number < 0)
        effect->lump_number = I_EffectLump(effect);
    // The handle is what the module returns: the mixer's channel index, -1 if it refused the lump,
    // or 0 with no module. A channel with a failed handle reads as not busy at the next refresh
    // and is freed then.
    channel.handle = I_PlayOnChannel(effect, chosen, volume, separation);
}

void S_StopOriginSound(SoundOrigin* origin)
{
    // Stops only the first channel bound to origin and returns.
    for (int32_t i = 0; i < sound_channel_count; ++i) {
        if (sound_channels[i].effect && sound_channels[i].origin == origin) {
            stop_channel(sound_channels[i]);
            return;
        }
    }
}

// Ticks the modules first so busy state is current. It frees channels whose sound ended, whose row
// volume fell to zero, or whose source moved out of hearing, and gives the rest fresh volume and
// separation. Sounds with no origin, or from the listener, keep the parameters they started with.
void S_RefreshChannels(MapObject* listener)
{
    I_ModulesTick();
    for (int32_t i = 0; i < sound_channel_count; ++i) {
        SoundChannel& channel = sound_channels[i];
        if (!channel.effect)
            continue;
        if (!I_ChannelBusy(channel.handle)) {
            stop_channel(channel);
            continue;
        }
        int32_t volume = row_volume(channel.effect);
        if (volume <= 0) {
            stop_channel(channel);
            continue;
        }
        int32_t separation = CENTRE_SEPARATION;
        if (channel.origin && listener && channel.origin != static_cast<SoundOrigin*>(listener)) {
            if (!S_AdjustParams(listener, channel.origin, &volume, &separation)) {
                stop_channel(channel);
                continue;
            }
            I_SetChannelParams(channel.handle, volume, separation);
        }
    }
}

void S_SwitchTrack(int32_t track, bool looping)
{
    // When snd_musicdevice is 2 or 3, the intro request plays MUSIC_INTRO_A instead.
    if (track == MUSIC_INTRO && (snd_musicdevice == 2 || snd_musicdevice == 3))
        track = MUSIC_INTRO_A;
    if (track < 1 || track >= MUSIC_TRACK_COUNT)
        I_FatalError("Bad music number %d", track);
    MusicTrack* music = &music_tracks[track];
    // Asking for the track already playing does nothing, even if the looping flag differs.
    if (music == music_playing)
        return;

    if (music_playing) {
        // A paused track is resumed before it is stopped, so the module is not left paused for the
        // next track.
        if (music_paused) {
            I_TrackResume();
            music_paused = false;
        }
        I_TrackStop();
        I_TrackUnregister(music_playing->handle);
        // The old lump goes back to the cache only after the module has stopped and dropped its
        // handle.
        W_ReleaseLumpNum(music_playing->lump_number);
        music_playing->data = nullptr;
        music_playing = nullptr;
    }

    // A lump_number of 0 marks a track not yet looked up; e1m1 becomes d_e1m1.
    if (music->lump_number == 0) {
        char name[9];
        M_Format(name, sizeof name, "d_%s", music->name);
        music->lump_number = W_GetNumForName(name);
    }
    // The lump stays static until the next switch releases it. The module is handed the data
    // pointer and length.
    music->data = W_CacheLumpNum(music->lump_number, PU_STATIC);
    music->handle = I_TrackRegister(music->data, W_LumpLength(music->lump_number));
    I_TrackPlay(music->handle, looping);
    music_playing = music;
}

void S_PlayTrackOnce(int32_t track) { S_SwitchTrack(track, false); }

void S_PauseTrack()
{
    // The paused flag keeps repeated pause calls from reaching the module twice.
    if (music_playing && !music_paused) {
        I_TrackPause();
        music_paused = true;
    }
}

void S_ResumeTrack()
{
    // The paused flag keeps repeated resume calls from reaching the module twice.
    if (music_playing && music_paused) {
        I_TrackResume();
        music_paused = false;
    }
}

}
