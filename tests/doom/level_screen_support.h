#pragma once

// E1M1 of the shareware IWAD at skill 2 with the status bar and the automap for real: keys
// typed through the engine's event path, tics run as the tic loop runs them, and a frame
// drawn as the main loop draws a level (without the heads-up text, which is not theirs).

#include "doom/engine/game/d_event.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/system/i_video.h"

#include "game_support.h"
#include "render_support.h"

#include <string>

namespace vorla::test {

class LevelScreenTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        using namespace doom::engine;
        game_mode = GameMode::Shareware;
        game_version = GameVersion::V1_9;
        game_mission = GameMission::Doom;
        net_game = false;
        deathmatch_mode = 0;
        forget_status_bar();
        forget_automap();
        G_BeginGame(2, 1, 1);
        R_RequestViewSize(10, 0); // the view above the bar
        R_ApplyViewSize();
    }

    // Puts the automap back as it starts, as if no earlier case of this program had opened it
    // (ctest runs every case alone; running the program whole must give the same results).
    static void forget_automap()
    {
        using namespace doom::engine;
        if (automap_active)
            AM_Close();
        automap_active = false;
        automap.follow = true;
        automap.grid = false;
        automap.whole_map = false;
        automap_cheat_level = 0;
        if (players[console_player].thing) {
            // An opening on another map number sets the next one on E1M1 up afresh.
            int32_t map = game_map;
            game_map = 0;
            AM_Open();
            AM_Close();
            game_map = map;
        }
    }

    // Brings the face back to how a level starts it: at rest, its timer run out.
    static void forget_status_bar()
    {
        using namespace doom::engine;
        Player& p = players[console_player];
        if (!p.thing)
            return;
        p.health = 100;
        p.damage_count = p.bonus_count = p.attack_down = p.cheats = 0;
        p.powers[PW_INVULNERABILITY] = 0;
        for (int32_t i = 0; i < 200 && face_timer != 16; ++i)
            ST_Tick();
        while (face_timer != 0)
            ST_Tick();
    }

    static void post(doom::engine::EventType type, int32_t key, int32_t character)
    {
        doom::engine::D_QueueEvent({ type, key, character, 0, 0 });
        doom::engine::D_DispatchEvents();
    }

    // A key pressed and released; printable keys type their character.
    static void press(int32_t key)
    {
        int32_t character = key < 128 ? key : 0;
        post(doom::engine::EventType::KeyDown, key, character);
        post(doom::engine::EventType::KeyUp, key, character);
    }

    static void type(std::string const& text)
    {
        for (char c : text)
            press(c);
    }

    static void tics(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            run_tic();
    }

    // A level frame: the automap or the 3-D view, and the status bar.
    static void draw(bool refresh = false)
    {
        using namespace doom::engine;
        if (automap_active)
            AM_Draw();
        ST_DrawBar(view_height == SCREEN_HEIGHT, refresh);
        if (!automap_active)
            R_DrawPlayerView(&players[display_player]);
    }

    static doom::engine::Player& player() { return doom::engine::players[doom::engine::console_player]; }
    static char const* message() { return player().message ? player().message : ""; }
};

}
