#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/sound/i_sound.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/m_argv.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include "engine_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <vector>

namespace vorla::doom::engine {

using vorla::test::engine_error;

namespace {

// A sound-effect lump: format 3, the rate, the sample count with 16 padding samples at each
// end, then the samples.
std::vector<uint8_t> effect_lump(uint16_t rate, std::vector<uint8_t> const& samples, int32_t format = 3)
{
    uint32_t count = uint32_t(samples.size()) + 32;
    std::vector<uint8_t> out { uint8_t(format), uint8_t(format >> 8), uint8_t(rate), uint8_t(rate >> 8), uint8_t(count),
        uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24) };
    out.insert(out.end(), 16, 128);
    out.insert(out.end(), samples.begin(), samples.end());
    out.insert(out.end(), 16, 128);
    return out;
}

std::vector<uint8_t> ramp(size_t count)
{
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = uint8_t(128 + i);
    return out;
}

// Effect lumps under the names of a few rows, the music of two levels, and the modules
// chosen as the start-up chooses them.
class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        static bool loaded = [] {
            vorla::test::ensure_zone();
            std::vector<uint8_t> loud(200, 255);
            vorla::test::register_file("sounds.wad",
                vorla::test::WadBuilder()
                    .lump("DSPISTOL", effect_lump(11025, std::vector<uint8_t>(2000, 200)))
                    .lump("DSSHOTGN", effect_lump(48000, loud))
                    .lump("DSPLPAIN", effect_lump(48000, ramp(100)))
                    .lump("DSSHORT", effect_lump(48000, ramp(17)))
                    .lump("DSOFORMAT", effect_lump(48000, ramp(100), 2))
                    .lump("DSCUT", std::vector<uint8_t>(6, 3))
                    .lump("D_E2M3", "MUS")
                    .lump("D_RUNNIN", "MUS")
                    .lump("D_E1M1", "MUS")
                    .build());
            return W_AddWadFile("sounds.wad") != nullptr;
        }();
        ASSERT_TRUE(loaded);
        arg_count = 0;
        arg_values = nullptr;
        snd_sfxdevice = 3;
        I_ChooseSoundModules(1);
        I_StartMusicModule();
        S_Init(127, 64);
        game_mode = GameMode::Registered;
        game_episode = 1;
        game_map = 1;
        console_player = 0;
        listener = {};
        players[0].thing = &listener;
    }

    void TearDown() override { players[0].thing = nullptr; }

    // A frame of silence, then the mix of `frames` stereo frames.
    static std::vector<float> mix(uint64_t frames)
    {
        std::vector<float> out(2 * frames, 0.0f);
        I_SndMix(out.data(), frames);
        return out;
    }

    // A row with the lump found as the front end finds it on first use.
    static SoundEffect* row(int32_t number)
    {
        SoundEffect* effect = &sound_effects[number];
        effect->lump_number = I_EffectLump(effect);
        return effect;
    }

    static MapObject at(int32_t x_units, int32_t y_units)
    {
        MapObject thing {};
        thing.x = x_units * FIXED_ONE;
        thing.y = y_units * FIXED_ONE;
        return thing;
    }

    // Channels of the front end that hold an effect.
    static int busy_channels()
    {
        int count = 0;
        for (int32_t i = 0; i < sound_channel_count; ++i)
            count += sound_channels[i].effect != nullptr;
        return count;
    }

    MapObject listener {};
    vorla::test::FatalTrap m_trap;
};

}

TEST_F(Sound, MixerResamplesTo48kHzStereoWithLinearSteps)
{
    ASSERT_EQ(sound_module, &mixer_sound_module);
    // An 11,025 Hz effect advances 15,052 / 65,536 of a sample per output frame.
    ASSERT_EQ(I_PlayOnChannel(row(SFX_PISTOL), 3, 127, 0), 3);
    EXPECT_EQ(mix_channels[3].step, 15052u);
    EXPECT_EQ(mix_channels[3].end, 2000u);
    std::vector<float> out = mix(1371);
    // Volume 127 hard left: the left gain is 1, the right 0; every sample is 200.
    EXPECT_FLOAT_EQ(out[0], 72.0f / 128.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 1370], 72.0f / 128.0f);
    // The position carries over into the next host frame.
    EXPECT_EQ(mix_channels[3].position, 1371u * 15052u);
    I_HaltChannel(3);
    EXPECT_FALSE(I_ChannelBusy(3));

    // Between samples the output is interpolated: at 48 kHz a step of one sample gives the
    // samples themselves, a ramp rising by 1/128 a frame.
    ASSERT_EQ(I_PlayOnChannel(row(SFX_PLPAIN), 0, 127, 127), 0);
    EXPECT_FLOAT_EQ(mix_channels[0].left_gain, 0.5f);
    EXPECT_FLOAT_EQ(mix_channels[0].right_gain, 0.5f);
    out = mix(10);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(out[2 * size_t(i)], 0.5f * float(i) / 128.0f) << i;
}

TEST_F(Sound, ChannelsEndAfterTheirLastSampleAndAddUpUnclipped)
{
    // 17 samples: mixed while the position lies below sample 16, then idle.
    SoundEffect short_effect {};
    short_effect.lump_number = W_GetNumForName("DSSHORT");
    ASSERT_EQ(I_PlayOnChannel(&short_effect, 5, 127, 0), 5);
    std::vector<float> out = mix(20);
    EXPECT_FLOAT_EQ(out[2 * 15], 15.0f / 128.0f);
    EXPECT_FLOAT_EQ(out[2 * 16], 0.0f);
    EXPECT_FALSE(I_ChannelBusy(5));

    // Two loud channels sum beyond 1.0 and are passed on as they are.
    I_PlayOnChannel(row(SFX_SHOTGN), 0, 127, 0);
    I_PlayOnChannel(row(SFX_SHOTGN), 1, 127, 0);
    out = mix(4);
    EXPECT_FLOAT_EQ(out[0], 2.0f * 127.0f / 128.0f);
    I_HaltChannel(0);
    I_HaltChannel(1);
}

TEST_F(Sound, MixerRefusesBadLumpsAndChannels)
{
    EXPECT_EQ(I_PlayOnChannel(row(SFX_SHOTGN), 16, 127, 128), -1);
    EXPECT_FALSE(I_ChannelBusy(16));
    EXPECT_FALSE(I_ChannelBusy(-1));
    struct Case {
        char const* lump;
        char const* why;
    };
    for (Case c : { Case { "DSOFORMAT", "format 2" }, Case { "DSCUT", "shorter than 8 bytes" } }) {
        SoundEffect effect {};
        effect.lump_number = W_GetNumForName(c.lump);
        EXPECT_EQ(I_PlayOnChannel(&effect, 2, 127, 128), -1) << c.why;
        EXPECT_FALSE(I_ChannelBusy(2)) << c.why;
    }
    // A count of 48 or less leaves nothing to play; a count beyond the lump reads outside it.
    std::vector<uint8_t> lump = effect_lump(11025, ramp(16));
    vorla::test::register_file("dsbad.lmp", lump);
    lump[4] = 100;
    vorla::test::register_file("dslong.lmp", lump);
    for (char const* name : { "dsbad.lmp", "dslong.lmp" }) {
        ASSERT_NE(W_AddWadFile(name), nullptr);
        SoundEffect effect {};
        effect.lump_number = int32_t(lump_count - 1);
        EXPECT_EQ(I_PlayOnChannel(&effect, 2, 127, 128), -1) << name;
    }
}

// The mixer reads a playing effect's lump between engine frames, so the lump is held in the
// zone while any channel plays it; once none does, it is a purgeable cache block again, so
// effects heard over a long session do not stay pinned all over the zone.
TEST_F(Sound, AnEffectLumpIsHeldOnlyWhileAChannelPlaysIt)
{
    int32_t const lump = W_GetNumForName("DSPLPAIN");
    auto tag = [lump] { return Z_HeaderOf(lump_info[lump].cache).tag; };
    struct Case {
        char const* how;
        void (*end)(int32_t channel);
    };
    Case const cases[] = {
        { "stopped", [](int32_t channel) { I_HaltChannel(channel); } },
        { "replaced", [](int32_t channel) { I_PlayOnChannel(row(SFX_SHOTGN), channel, 127, 128); } },
    };
    for (Case const& c : cases) {
        ASSERT_EQ(I_PlayOnChannel(row(SFX_PLPAIN), 0, 127, 128), 0);
        ASSERT_EQ(I_PlayOnChannel(row(SFX_PLPAIN), 1, 127, 128), 1);
        EXPECT_EQ(tag(), PU_STATIC) << c.how;
        c.end(0);
        EXPECT_EQ(tag(), PU_STATIC) << c.how << ": the other channel still plays it";
        c.end(1);
        EXPECT_EQ(tag(), PU_CACHE) << c.how;
        I_HaltChannel(0);
        I_HaltChannel(1);
    }

    // Played to its last sample: 100 samples at 48 kHz are done within 100 output frames.
    ASSERT_EQ(I_PlayOnChannel(row(SFX_PLPAIN), 4, 127, 128), 4);
    mix(100);
    EXPECT_FALSE(I_ChannelBusy(4));
    EXPECT_EQ(tag(), PU_CACHE);

    // A lump the mixer refuses is not held either.
    SoundEffect refused {};
    refused.lump_number = W_GetNumForName("DSOFORMAT");
    EXPECT_EQ(I_PlayOnChannel(&refused, 2, 127, 128), -1);
    EXPECT_EQ(Z_HeaderOf(lump_info[refused.lump_number].cache).tag, PU_CACHE);
}

TEST_F(Sound, MusicModuleKeepsOneSongAndPlaysNothing)
{
    ASSERT_EQ(music_module, &silent_music_module);
    int data = 0;
    void* first = I_TrackRegister(&data, 4);
    EXPECT_EQ(I_TrackRegister(&data, 8), first);
    EXPECT_EQ(music_module->busy(), 0);

    game_episode = 2;
    game_map = 3;
    S_StartLevelSound();
    EXPECT_EQ(music_playing, &music_tracks[12]);
    EXPECT_STREQ(music_playing->name, "e2m3");
    game_mode = GameMode::Commercial;
    game_map = 1;
    S_StartLevelSound();
    EXPECT_STREQ(music_playing->name, "runnin");
    EXPECT_EQ(engine_error([] { S_SwitchTrack(68, true); }), "DOOM error: Bad music number 68");
}

// The README tells a new player what DOOM here does: as many save slots as the menus have,
// and sound effects without music for as long as the one music module plays nothing.
TEST_F(Sound, TheReadmeSaysWhatTheEngineDoes)
{
    std::ifstream in(VORLA_SOURCE_DIR "/README.md");
    std::string readme((std::istreambuf_iterator<char>(in)), {});
    constexpr std::string_view before_count = "(Save Game and Load Game, or F2 and F3): ";
    auto sentence = readme.find(before_count);
    ASSERT_NE(sentence, std::string::npos);
    std::istringstream words(readme.substr(sentence + before_count.size()));
    std::string count;
    words >> count;
    constexpr std::string_view numbers[] = { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten" };
    auto named = std::ranges::find(numbers, count) - std::begin(numbers);
    EXPECT_EQ(named, SAVE_SLOT_COUNT) << "the README names " << count;
    EXPECT_EQ(LoadPage.item_count, SAVE_SLOT_COUNT);
    EXPECT_EQ(SavePage.item_count, SAVE_SLOT_COUNT);

    ASSERT_EQ(music_module, &silent_music_module);
    std::string flowing = readme;
    std::ranges::replace(flowing, '\n', ' ');
    EXPECT_NE(flowing.find("DOOM plays its sound effects but no music"), std::string::npos);
}

TEST_F(Sound, VolumeAndSeparationFollowTheListener)
{
    struct Case {
        int32_t x, y, map;
        bool audible;
        int32_t volume, separation;
    };
    // The listener stands at the origin facing east (+x); +y is to its left. A source dead
    // ahead reads the sine table's last entry (-25), one unit right of the middle.
    Case const cases[] = {
        { 150, 0, 1, true, 127, 129 },
        { 700, 0, 1, true, 127 * 500 / 1000, 129 },
        { 1300, 0, 1, false, 0, 0 },
        { 1300, 0, 8, true, 15, 129 },
        { 0, 300, 1, true, 127 * 900 / 1000, 33 },
        { 0, -300, 1, true, 127 * 900 / 1000, 224 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.x + c.y);
        game_map = c.map;
        MapObject source = at(c.x, c.y);
        int32_t volume = 0;
        int32_t separation = 0;
        ASSERT_EQ(S_AdjustParams(&listener, &source, &volume, &separation), c.audible);
        if (c.audible) {
            EXPECT_EQ(volume, c.volume);
            EXPECT_EQ(separation, c.separation);
        }
    }
    game_map = 1;
    MapObject far = at(1300, 0);
    S_PlayEffect(&far, SFX_PISTOL);
    EXPECT_EQ(busy_channels(), 0);
}

TEST_F(Sound, ChannelsAreStolenByPriorityAndRestartedPerSource)
{
    ASSERT_EQ(sound_channel_count, 8);
    MapObject monsters[9];
    for (int32_t i = 0; i < 8; ++i) {
        monsters[i] = at(10, i);
        S_PlayEffect(&monsters[i], SFX_PISTOL);
    }
    EXPECT_EQ(busy_channels(), 8);
    // "sawidl" (118) cannot take a channel from effects of priority 64.
    monsters[8] = at(20, 0);
    S_PlayEffect(&monsters[8], SFX_SAWIDL);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(sound_channels[i].origin, &monsters[i]);
    // Another "pistol" (64) takes the first channel.
    S_PlayEffect(&monsters[8], SFX_PISTOL);
    EXPECT_EQ(sound_channels[0].origin, &monsters[8]);
    EXPECT_EQ(sound_effects[SFX_PISTOL].usefulness, 8);

    // A second sound from the same source stops its first.
    S_PlayEffect(&monsters[3], SFX_SHOTGN);
    int from_three = 0;
    for (int32_t i = 0; i < 8; ++i)
        from_three += sound_channels[i].origin == &monsters[3];
    EXPECT_EQ(from_three, 1);

    // "chgun" plays the pistol's lump.
    S_StopOriginSound(&monsters[5]);
    S_PlayEffect(&monsters[5], SFX_CHGUN);
    int32_t channel = -1;
    for (int32_t i = 0; i < 8; ++i) {
        if (sound_channels[i].origin == &monsters[5])
            channel = i;
    }
    ASSERT_GE(channel, 0);
    EXPECT_EQ(sound_channels[channel].effect, &sound_effects[SFX_CHGUN]);
    EXPECT_EQ(mix_channels[sound_channels[channel].handle].data,
        static_cast<uint8_t const*>(W_CacheLumpByName("DSPISTOL", PU_STATIC)) + 24);

    // The level start frees every channel.
    S_StartLevelSound();
    EXPECT_EQ(busy_channels(), 0);
}

TEST_F(Sound, RefreshFreesFinishedAndFarChannels)
{
    MapObject near = at(100, 0);
    MapObject walker = at(100, 100);
    S_PlayEffect(&near, SFX_SHOTGN); // 200 samples at 48 kHz
    S_PlayEffect(&walker, SFX_PISTOL);
    EXPECT_EQ(busy_channels(), 2);
    walker.x = 2000 * FIXED_ONE;
    mix(300);
    S_RefreshChannels(&listener);
    EXPECT_EQ(busy_channels(), 0);
}

TEST_F(Sound, BadNumbersAndVolumesStopTheEngine)
{
    EXPECT_EQ(engine_error([] { S_PlayEffect(nullptr, 0); }), "DOOM error: Bad sfx #: 0");
    EXPECT_EQ(engine_error([] { S_PlayEffect(nullptr, 109); }), "DOOM error: Bad sfx #: 109");
    EXPECT_EQ(engine_error([] { S_SetEffectsLevel(128); }), "DOOM error: Attempt to set sfx volume at 128");
    EXPECT_EQ(engine_error([] { S_SetMusicLevel(-1); }), "DOOM error: Attempt to set music volume at -1");
    EXPECT_EQ(engine_error([] { S_Init(64, 200); }), "DOOM error: Attempt to set music volume at 200");
}

TEST_F(Sound, WithoutModulesNothingPlays)
{
    static char const* const arguments[] = { "doom", "-nosound" };
    arg_count = 2;
    arg_values = const_cast<char**>(arguments);
    I_ChooseSoundModules(1);
    EXPECT_EQ(sound_module, nullptr);
    EXPECT_EQ(music_module, nullptr);
    MapObject source = at(10, 0);
    S_PlayEffect(&source, SFX_PISTOL);
    S_RefreshChannels(&listener);
    EXPECT_EQ(busy_channels(), 0);
    arg_count = 0;
    arg_values = nullptr;

    // A sound device the mixer does not serve leaves effects out, music in.
    snd_sfxdevice = 1;
    I_ChooseSoundModules(1);
    EXPECT_EQ(sound_module, nullptr);
    EXPECT_EQ(music_module, &silent_music_module);
}

}
