// A restless player, seeded: random maps and skills, held keys and the mouse changing every few
// frames, the engine's menu walked at random, the six slots saved and loaded, levels left
// early, god mode half the time. Whatever history the zone is left with, every level still
// finds room and no engine error comes.
//
// VORLA_RESTLESS_SEED and VORLA_RESTLESS_FRAMES replace the case's seed and length, for long
// runs outside the suite.

#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/level/p_setup.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/system/mf_file.h"
#include "doom/engine/system/w_wad.h"
#include "doom/engine/system/z_zone.h"

#include "engine_run.h"
#include "support/seeded_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace vorla::doom::engine {

namespace {

using core::Key;
using vorla::test::from_environment;
using vorla::test::Random;

// The sanitizer build runs many times slower; it checks memory safety over a shorter run.
#if defined(VORLA_SANITIZE_BUILD)
constexpr uint64_t default_frames = 20000;
#else
constexpr uint64_t default_frames = 150000;
#endif

struct Iwad {
    char const* name;
    uint64_t seed;
};

void PrintTo(Iwad const& iwad, std::ostream* out) { *out << iwad.name; }

std::string iwad_case_name(::testing::TestParamInfo<Iwad> const& info)
{
    return vorla::test::iwad_stem(info.param.name);
}

// Keys a player holds in a level: moving, turning, firing, using, running, strafing, the
// weapons and the map.
constexpr Key play_keys[] = { Key::Up, Key::Up, Key::Down, Key::Left, Key::Right, Key::LCtrl, Key::LCtrl, Key::Space,
    Key::LShift, Key::LAlt, Key::Comma, Key::Period, Key::Num1, Key::Num2, Key::Num3, Key::Num4, Key::Num5, Key::Num6,
    Key::Num7, Key::Tab, Key::Minus, Key::Equals };

// Keys pressed one at a time while the menu is walked: its own keys, answers, letters for a
// savegame's description and every function key.
constexpr Key menu_keys[] = { Key::Escape, Key::Up, Key::Up, Key::Down, Key::Down, Key::Down, Key::Left, Key::Right,
    Key::Enter, Key::Enter, Key::Enter, Key::Backspace, Key::Y, Key::Y, Key::N, Key::A, Key::E, Key::S, Key::Space,
    Key::F1, Key::F2, Key::F3, Key::F4, Key::F5, Key::F6, Key::F7, Key::F8, Key::F9, Key::F10, Key::F11, Key::F12 };

struct Map {
    int32_t episode, map;
};

std::vector<Map> maps_of_iwad()
{
    std::vector<Map> maps;
    char name[9];
    for (int32_t episode = 1; episode <= 4; ++episode) {
        for (int32_t map = 1; map <= (game_mode == GameMode::Commercial ? 32 : 9); ++map) {
            P_MapLumpName(episode, map, name);
            if (W_FindLump(name) >= 0)
                maps.push_back({ episode, map });
        }
        if (game_mode == GameMode::Commercial)
            break;
    }
    return maps;
}

struct Figures {
    uint64_t frames = 0;
    int32_t new_games = 0;
    int32_t saves = 0;
    int32_t loads = 0;
    int32_t levels = 0;
    // The least, just after a level was set up, of the largest free block and of the largest
    // room (free and purgeable blocks together).
    int32_t least_free = INT32_MAX;
    int32_t least_room = INT32_MAX;
};

class RestlessPlay : public vorla::test::EngineRun, public ::testing::WithParamInterface<Iwad> {
protected:
    void SetUp() override { start_iwad(GetParam().name); }

    void play_frame()
    {
        m_audio.clear();
        m_core->run_frame(m_input, m_audio);
        (void)m_core->take_quit_request(); // a quit answered in the menu leaves the player running
        ++m_figures.frames;
        if (level_start_tic != m_level_start && game_state == GameState::Level) {
            m_level_start = level_start_tic;
            ++m_figures.levels;
            Z_CheckHeap();
            m_figures.least_free = std::min(m_figures.least_free, Z_LargestFreeBlock());
            m_figures.least_room = std::min(m_figures.least_room, Z_LargestRoom());
        }
        if (game_state == GameState::Level && !demo_playback && player_in_game[console_player]) {
            Player& player = players[console_player];
            player.cheats = m_god ? player.cheats | CF_GOD_MODE : player.cheats & ~CF_GOD_MODE;
        }
    }

    // Frames until `reached` holds, with the keys let go; false after `limit`.
    template<typename Condition>
    bool frames_until(Condition reached, int limit)
    {
        m_input = {};
        for (int i = 0; i < limit; ++i) {
            if (reached())
                return true;
            play_frame();
        }
        return reached();
    }

    bool in_own_level() const
    {
        return game_state == GameState::Level && !demo_playback && game_action == GameAction::None && user_game;
    }

    void new_game()
    {
        Map const& map = m_maps[size_t(m_random.below(int32_t(m_maps.size())))];
        int32_t skill = m_random.below(5);
        G_RequestNewGame(skill, map.episode, map.map);
        m_god = m_random.one_in(2);
        if (frames_until([] { return game_action == GameAction::None; }, 10))
            ++m_figures.new_games;
    }

    void save()
    {
        int32_t slot = m_random.below(6);
        char description[24];
        std::snprintf(description, sizeof description, "restless %d", m_figures.saves);
        engine::remove(P_SlotSaveName(slot));
        G_RequestSave(slot, description);
        if (frames_until([&] { return MF_Find(P_SlotSaveName(slot)) != nullptr; }, 10))
            ++m_figures.saves;
    }

    void load()
    {
        int32_t slot = m_random.below(6);
        if (!MF_Find(P_SlotSaveName(slot)))
            return;
        G_RequestLoad(P_SlotSaveName(slot));
        m_god = m_random.one_in(2);
        if (frames_until([] { return game_action == GameAction::None; }, 10))
            ++m_figures.loads;
    }

    // The next few frames' input: a walk of the menu goes on a key at a time; otherwise the
    // player holds a handful of play keys and moves the mouse.
    void change_input()
    {
        m_input = {};
        if (m_menu_presses > 0) {
            --m_menu_presses;
            if (!m_random.one_in(3))
                m_input.keys.set(m_random.pick(menu_keys), true);
            return;
        }
        for (int32_t held = m_random.below(5); held > 0; --held)
            m_input.keys.set(m_random.pick(play_keys), true);
        if (!m_random.one_in(3))
            m_input.mouse_dx = float(m_random.below(81) - 40);
        if (m_random.one_in(4))
            m_input.mouse_dy = float(m_random.below(41) - 20);
        m_input.mouse_buttons = uint8_t(m_random.one_in(3) ? m_random.below(8) : 0);
        if (m_random.one_in(20))
            m_input.wheel = m_random.one_in(2) ? 1 : -1;
    }

    // One of the player's own moves, now and then, between changes of input.
    void act()
    {
        int32_t roll = m_random.below(1000);
        if (roll < 4) {
            new_game();
        } else if (roll < 6 && in_own_level()) {
            m_random.one_in(4) ? G_LeaveLevelSecret() : G_LeaveLevel();
        } else if (roll < 14 && in_own_level()) {
            save();
        } else if (roll < 19) {
            load();
        } else if (roll < 27) {
            m_menu_presses = 4 + m_random.below(30);
        }
    }

    void report(char const* outcome)
    {
        std::printf("%s seed %llu: %s after %llu frames; %d new games, %d saves, %d loads, %d levels set up; "
                    "largest free block %d bytes at the end, %d at the least after a level's set-up; "
                    "largest room %d bytes at the end, %d at the least\n",
            GetParam().name, (unsigned long long)m_seed, outcome, (unsigned long long)m_figures.frames,
            m_figures.new_games, m_figures.saves, m_figures.loads, m_figures.levels, Z_LargestFreeBlock(),
            m_figures.least_free, Z_LargestRoom(), m_figures.least_room);
    }

    uint64_t m_seed = from_environment("VORLA_RESTLESS_SEED", GetParam().seed);
    Random m_random { m_seed };
    std::vector<Map> m_maps;
    core::CoreInput m_input {};
    int32_t m_menu_presses = 0;
    bool m_god = false;
    int64_t m_level_start = -1;
    Figures m_figures;
};

}

TEST_P(RestlessPlay, EveryLevelFindsRoomWhateverCameBefore)
{
    uint64_t const frames = from_environment("VORLA_RESTLESS_FRAMES", default_frames);
    m_maps = maps_of_iwad();
    ASSERT_FALSE(m_maps.empty());
    std::string error;
    try {
        while (m_figures.frames < frames) {
            change_input();
            for (int32_t hold = 1 + m_random.below(8); hold > 0; --hold)
                play_frame();
            act();
        }
        Z_CheckHeap();
    } catch (vorla::test::EngineFatal const& fatal) {
        error = fatal.text.substr(0, fatal.text.find('\n', 12));
    }
    report(error.empty() ? "played" : error.c_str());
    ASSERT_EQ(error, "") << "seed " << m_seed << ", frame " << m_figures.frames;
    EXPECT_GT(m_figures.new_games, 0);
    EXPECT_GT(m_figures.saves, 0);
    EXPECT_GT(m_figures.loads, 0);
}

INSTANTIATE_TEST_SUITE_P(Iwads, RestlessPlay,
    ::testing::Values(Iwad { "doom1.wad", 1 }, Iwad { "freedoom1.wad", 1 }, Iwad { "freedoom2.wad", 3 }),
    iwad_case_name);

}
