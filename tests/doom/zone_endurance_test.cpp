// The zone over a long evening: the title loop left running for many passes of its demos, and
// one game taken through every map of the IWAD, each map played for a while with its sounds.
// A block that stays pinned once used (a sound lump, a texture composite, a status bar picture
// first taken at a level start) ends up scattered through the fixed zone until a level's large
// allocation finds no hole big enough.

#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/level/p_spec.h"
#include "doom/engine/sound/i_sound.h"
#include "doom/engine/system/i_clock.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include "engine_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace vorla::doom::engine {

namespace {

// The sanitizer build runs a few times slower; it checks memory safety over fewer passes.
#if defined(VORLA_SANITIZE_BUILD)
constexpr int32_t title_passes = 3;
#else
constexpr int32_t title_passes = 12;
#endif
constexpr int32_t tics_per_map = 350;

struct Iwad {
    char const* name;
};

void PrintTo(Iwad const& iwad, std::ostream* out) { *out << iwad.name; }

std::string iwad_case_name(::testing::TestParamInfo<Iwad> const& info)
{
    return vorla::test::iwad_stem(info.param.name);
}

class ZoneEndurance : public vorla::test::EngineRun, public ::testing::WithParamInterface<Iwad> {
protected:
    void SetUp() override { start_iwad(GetParam().name); }

    // Frames until `reached` holds; false after `limit`.
    template<typename Condition>
    bool frames_until(Condition reached, int limit)
    {
        for (int i = 0; i < limit; ++i) {
            if (reached())
                return true;
            frame();
        }
        return reached();
    }

    // Saved in the slot through the tic commands, as the menu saves; false when no file comes.
    bool save_game(int32_t slot, char const* description)
    {
        engine::remove(P_SlotSaveName(slot));
        G_RequestSave(slot, description);
        return frames_until([&] { return MF_Find(P_SlotSaveName(slot)) != nullptr; }, 10);
    }

    // Loaded from the slot as the menu loads, through the wipe after; false when it never ends.
    bool load_game(int32_t slot)
    {
        G_RequestLoad(P_SlotSaveName(slot));
        if (!frames_until([] { return game_action == GameAction::None; }, 10))
            return false;
        finish_wipe();
        return true;
    }

    // The engine error's first line.
    static std::string first_line(vorla::test::EngineFatal const& fatal)
    {
        return fatal.text.substr(0, fatal.text.find('\n', 12));
    }

    // The engine's clock counts the frames run: one tic each.
    void report(char const* what, int32_t count, char const* unit)
    {
        std::printf("%s %s: %d %s, %lld frames, largest free block %d bytes\n", GetParam().name, what, count, unit,
            (long long)I_TicCount(), Z_LargestFreeBlock());
    }
};

// Demos the title loop plays in one pass.
int32_t title_demos()
{
    bool seven_steps = game_version == GameVersion::Ultimate || game_version == GameVersion::Final;
    return seven_steps ? 4 : 3;
}

// Maps in the order one game meets them: the secret exit of the map that has one leads to the
// secret map, which returns to the map after.
struct Stop {
    int32_t episode, map;
    bool secret_exit;
};

std::vector<Stop> tour()
{
    std::vector<Stop> stops;
    char name[9];
    if (game_mode == GameMode::Commercial) {
        bool secret_maps = W_FindLump("MAP31") >= 0;
        for (int32_t map = 1; map <= 30; ++map) {
            std::snprintf(name, sizeof name, "MAP%02d", map);
            if (W_FindLump(name) < 0)
                break;
            stops.push_back({ 1, map, secret_maps && map == 15 });
            if (secret_maps && map == 15) {
                stops.push_back({ 1, 31, W_FindLump("MAP32") >= 0 });
                if (W_FindLump("MAP32") >= 0)
                    stops.push_back({ 1, 32, false });
            }
        }
        return stops;
    }
    constexpr int32_t secret_exit_map[] = { 3, 5, 6, 2 };
    for (int32_t episode = 1; episode <= 4; ++episode) {
        std::snprintf(name, sizeof name, "E%dM1", episode);
        if (W_FindLump(name) < 0)
            break;
        int32_t from = secret_exit_map[episode - 1];
        for (int32_t map = 1; map <= 8; ++map) {
            stops.push_back({ episode, map, map == from });
            if (map == from)
                stops.push_back({ episode, 9, false });
        }
    }
    return stops;
}

// Every line special of the map set off by the player, as walking, pressing and shooting
// would: a movers' thinker for each tagged sector, more than a player starts in one go. The
// exits and teleporters are left alone: the tour leaves by its own way, from where it stands.
void trigger_every_line(MapObject* thing)
{
    constexpr int16_t left_alone[] = { 11, 51, 52, 124, 39, 97, 125, 126 };
    for (int32_t i = 0; i < line_count; ++i) {
        Line* line = &lines[i];
        if (line->special == 0 || std::ranges::find(left_alone, line->special) != std::end(left_alone))
            continue;
        P_LineCrossed(i, 0, thing);
        if (line->special)
            P_LineUsed(thing, line, 0);
        if (line->special)
            P_LineShot(thing, line);
    }
}

bool any_channel_playing()
{
    for (MixChannel const& channel : mix_channels) {
        if (channel.data)
            return true;
    }
    return false;
}

}

// The title loop runs pass after pass: every demo of every pass loads its level and plays.
TEST_P(ZoneEndurance, TheTitleLoopRunsPassAfterPass)
{
    int32_t const demos_per_pass = title_demos();
    int32_t passes = 0;
    int32_t demos = 0;
    int32_t last_step = title_step;
    bool was_playing = demo_playback;
    std::string error;
    try {
        while (passes < title_passes) {
            frame();
            if (demo_playback && !was_playing)
                ++demos;
            was_playing = demo_playback;
            if (title_step == 0 && last_step != 0)
                ++passes;
            last_step = title_step;
            ASSERT_LT(I_TicCount(), title_passes * 40000) << "the title loop stopped advancing";
        }
    } catch (vorla::test::EngineFatal const& fatal) {
        error = first_line(fatal);
    }
    report("title loop", passes, "passes");
    ASSERT_EQ(error, "") << "after " << passes << " passes";
    EXPECT_EQ(demos, passes * demos_per_pass);
    Z_CheckHeap();
}

// One game on the default skill through every map in the order the game meets them, each map
// played for a while with the trigger held, so shots, monsters and doors fill the channels, with
// every line special set off on the way, the view narrowed part way and the game saved and
// loaded back before moving on.
TEST_P(ZoneEndurance, OneGameGoesThroughEveryMap)
{
    press(KEY_ESCAPE);
    press('n');
    press(KEY_ENTER);
    if (game_mode != GameMode::Commercial)
        press(KEY_ENTER); // the first episode
    press(KEY_ENTER); // the skill the cursor starts on
    frame();
    finish_wipe();
    ASSERT_EQ(game_state, GameState::Level);
    int32_t const skill = game_skill;
    EXPECT_EQ(skill, 2);

    std::vector<Stop> const stops = tour();
    int32_t maps = 0;
    std::string error;
    try {
        for (size_t i = 0; i < stops.size(); ++i) {
            Stop const& stop = stops[i];
            char where[16];
            std::snprintf(where, sizeof where, "E%dM%d", stop.episode, stop.map);
            SCOPED_TRACE(where);
            if (game_episode != stop.episode) {
                // A new episode is a new game from the menu's episode choice, on the same skill.
                G_RequestNewGame(skill, stop.episode, stop.map);
                ASSERT_TRUE(frames_until([&] { return game_state == GameState::Level && game_episode == stop.episode; },
                    400));
                finish_wipe();
            }
            ASSERT_EQ(game_state, GameState::Level);
            ASSERT_EQ(game_map, stop.map);
            ++maps;

            // Kept alive and armed, so the map runs its full time with the trigger held.
            Player& player = players[console_player];
            player.cheats |= CF_GOD_MODE;
            for (int32_t ammo = 0; ammo < NUM_AMMO; ++ammo)
                player.ammo[ammo] = player.max_ammo[ammo];
            bool heard = false;
            D_EnginePostEvent(int32_t(EventType::KeyDown), key_fire, 0, 0, 0);
            for (int32_t tic = 0; tic < tics_per_map; ++tic) {
                if (tic == tics_per_map / 2)
                    trigger_every_line(player.thing);
                // A third of the way through, the player narrows the view and keeps that size.
                if (maps == int32_t(stops.size()) / 3 && tic == 100)
                    post_key(key_menu_decscreen);
                frame();
                heard = heard || any_channel_playing();
            }
            D_EnginePostEvent(int32_t(EventType::KeyUp), key_fire, 0, 0, 0);
            EXPECT_TRUE(heard);

            // Saved with every mover running and loaded back: the load frees the level's
            // thinkers and builds them again where the zone has room. So many movers make a
            // savegame larger than the original games could hold.
            davevir_savegame_limit = 0;
            ASSERT_TRUE(save_game(0, where));
            ASSERT_TRUE(load_game(0));
            ASSERT_EQ(game_map, stop.map);
            frame(35);

            if (stop.secret_exit)
                G_LeaveLevelSecret();
            else
                G_LeaveLevel();
            bool last_of_episode = i + 1 == stops.size() || stops[i + 1].episode != stop.episode;
            // The intermission's counting, its last screen and a story screen between maps
            // each end with the use key.
            bool moved_on = frames_until(
                [&] {
                    if (last_of_episode && game_state == GameState::Finale)
                        return true;
                    // Held for a few tics at a time, so the tic commands see it.
                    if (game_state != GameState::Level && I_TicCount() % 16 == 0)
                        D_EnginePostEvent(int32_t(EventType::KeyDown), key_use, 0, 0, 0);
                    if (I_TicCount() % 16 == 8)
                        D_EnginePostEvent(int32_t(EventType::KeyUp), key_use, 0, 0, 0);
                    return !last_of_episode && game_state == GameState::Level && game_map == stops[i + 1].map;
                },
                4000);
            ASSERT_TRUE(moved_on) << "the next map never came";
            if (last_of_episode)
                frame(200); // some of the story
        }
    } catch (vorla::test::EngineFatal const& fatal) {
        error = first_line(fatal);
    }
    report("map tour", maps, "maps");
    ASSERT_EQ(error, "") << "after " << maps << " maps";
    EXPECT_EQ(maps, int32_t(stops.size()));
    Z_CheckHeap();
}

// The map with the most data: the one whose arrays need the largest pieces of the zone.
Stop largest_map(std::vector<Stop> const& stops)
{
    Stop largest = stops.front();
    int64_t most = -1;
    for (Stop const& stop : stops) {
        char name[9];
        P_MapLumpName(stop.episode, stop.map, name);
        int32_t marker = W_GetNumForName(name);
        int64_t bytes = 0;
        for (int32_t lump = marker + 1; lump <= marker + 10; ++lump)
            bytes += W_LumpLength(lump);
        if (bytes > most) {
            most = bytes;
            largest = stop;
        }
    }
    return largest;
}

// The largest map started straight from the title, then its savegame loaded from every other
// map after playing there: wherever another level left its music, its movers and the zone's
// rover, the large map finds room for its arrays.
TEST_P(ZoneEndurance, TheLargestMapLoadsFromEveryOther)
{
    std::vector<Stop> const stops = tour();
    Stop const largest = largest_map(stops);
    int32_t const skill = 2;
    davevir_savegame_limit = 0;
    // A new game on the map, as the level cheat starts one; false when it never comes.
    auto start_map = [&](Stop const& stop) {
        G_RequestNewGame(skill, stop.episode, stop.map);
        if (!frames_until(
                [&] { return game_state == GameState::Level && game_episode == stop.episode && game_map == stop.map; }, 400))
            return false;
        finish_wipe();
        players[console_player].cheats |= CF_GOD_MODE;
        return true;
    };

    int32_t loads = 0;
    std::string error;
    try {
        ASSERT_TRUE(start_map(largest));
        frame(100);
        trigger_every_line(players[console_player].thing);
        frame(100);
        ASSERT_TRUE(save_game(1, "largest"));

        for (Stop const& stop : stops) {
            char where[16];
            std::snprintf(where, sizeof where, "E%dM%d", stop.episode, stop.map);
            SCOPED_TRACE(where);
            ASSERT_TRUE(start_map(stop));
            D_EnginePostEvent(int32_t(EventType::KeyDown), key_fire, 0, 0, 0);
            frame(150);
            trigger_every_line(players[console_player].thing);
            frame(150);
            D_EnginePostEvent(int32_t(EventType::KeyUp), key_fire, 0, 0, 0);
            ASSERT_TRUE(load_game(1));
            ASSERT_EQ(game_map, largest.map);
            frame(35);
            ++loads;
        }
    } catch (vorla::test::EngineFatal const& fatal) {
        error = first_line(fatal);
    }
    report("largest map's loads", loads, "loads");
    ASSERT_EQ(error, "") << "after " << loads << " loads";
    EXPECT_EQ(loads, int32_t(stops.size()));
    Z_CheckHeap();
}

INSTANTIATE_TEST_SUITE_P(Iwads, ZoneEndurance,
    ::testing::Values(Iwad { "doom1.wad" }, Iwad { "freedoom1.wad" }, Iwad { "freedoom2.wad" }),
    iwad_case_name);

}
