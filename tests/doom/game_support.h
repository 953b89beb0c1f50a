#pragma once

// The engine over the shareware IWAD of the shared test data, started as far as a game
// needs (renderer data, play simulation, sound, menus, heads-up display, status bar); a test
// program may replace the intermission and the finale by quiet stand-ins
// (tests/support/doom_screen_fakes.cpp). The game runs one tic at a time as the
// tic loop would run it.

#include "doom/engine/game/d_loop.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/level/p_init.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/sound/i_sound.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/engine/system/w_wad.h"

#include "engine_support.h"
#include "render_support.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace vorla::test {

inline std::optional<std::filesystem::path> shared_doom1_wad()
{
    auto roms = testroms_dir();
    if (!roms)
        return std::nullopt;
    auto path = *roms / "doom" / "doom1.wad";
    if (!std::filesystem::is_regular_file(path))
        return std::nullopt;
    return path;
}

// Starts the engine over an IWAD's bytes as far as a game needs; false when it does not load.
inline bool start_engine(char const* name, std::vector<uint8_t> bytes, doom::engine::GameVersion version)
{
    using namespace doom::engine;
    ensure_zone();
    register_file(name, std::move(bytes));
    if (!W_AddWadFile(name))
        return false;
    W_BuildHashTable();
    D_IdentifyGame();
    game_version = version;
    use_test_screen();
    screenblocks = 11;
    R_Init();
    R_ApplyViewSize();
    P_Init();
    I_ChooseSoundModules(1);
    S_Init(sfx_volume * 8, music_volume * 8);
    M_Init();
    HU_Init();
    ST_Init();
    console_player = 0;
    player_in_game[0] = true;
    return true;
}

// Starts the engine once per program; false when the shared IWAD is absent.
inline bool start_shareware_game()
{
    static bool const started = [] {
        auto path = shared_doom1_wad();
        return path && start_engine("doom1.wad", read_file(*path), doom::engine::GameVersion::V1_9);
    }();
    return started;
}

// Runs one game tic with an empty command for the console player, as the tic loop would.
inline void run_tic(doom::engine::TicCommand command = {})
{
    using namespace doom::engine;
    TicCommand commands[TIC_RING_PLAYERS] = { command };
    int32_t in_game[TIC_RING_PLAYERS] = { 1 };
    G_RunTic(commands, in_game);
    ++game_tic;
}

// A test of the started game: skipped without the shared IWAD; no title step or game action
// left over from an earlier test; an engine error fails the test.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!start_shareware_game())
            GTEST_SKIP() << "no shared doom1.wad";
        m_trap.emplace();
        doom::engine::title_advance_requested = false;
        doom::engine::game_action = doom::engine::GameAction::None;
        doom::engine::menu_active = false;
    }

    std::optional<FatalTrap> m_trap;
};

}
