// Damaged copies of the shareware IWAD played as the player plays them. A map or demo the
// engine cannot play stops it with an engine error that names the map or demo and what is
// wrong; nothing may go on through the freed level. Each case starts its own engine, which a
// process can do once: ctest runs every case alone.

#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/m_menu.h"

#include "engine_run.h"
#include "support/wad_edit.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace vorla::doom::engine {

namespace {

using vorla::test::engine_error;
using vorla::test::put_lump_i16;

std::vector<uint8_t> shareware() { return vorla::test::shareware_iwad(); }

// The map's player 1 start made a player 2 start.
std::vector<uint8_t> without_player1_start(char const* map)
{
    auto wad = shareware();
    auto things = vorla::test::entry_bytes(wad, vorla::test::map_lump_entry(wad, map, "THINGS"));
    for (size_t at = 0; at + 10 <= things.size(); at += 10) {
        if (things[at + 6] == 1 && things[at + 7] == 0)
            put_lump_i16(things, at + 6, 2);
    }
    return wad;
}

// A four-player deathmatch on E1M1 viewed from the second player: each walks and turns its own
// way for `tics` tics.
std::vector<uint8_t> deathmatch_demo(int tics)
{
    std::vector<uint8_t> demo { 109, 2, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1 };
    for (int tic = 0; tic < tics; ++tic) {
        for (int player = 0; player < 4; ++player) {
            demo.push_back(uint8_t(25));
            demo.push_back(uint8_t(player - 2));
            demo.push_back(uint8_t((tic / 35) % 2 ? 2 : -2));
            demo.push_back(uint8_t(tic % 20 == player ? 1 : 0)); // a shot now and then
        }
    }
    demo.push_back(0x80);
    return demo;
}

class DamagedIwad : public vorla::test::EngineRun {
protected:
    void SetUp() override { }

    // Frames until the engine stops; the error's first line, or "no error" after `count`.
    std::string error_within(int count)
    {
        return engine_error([&] { frame(count); });
    }
};

}

TEST_F(DamagedIwad, AFirstLevelWithoutPlayer1StartStopsTheEngine)
{
    start("doom1.wad", without_player1_start("E1M1"));
    EXPECT_EQ(engine_error([&] { start_e1m1(); }), "DOOM error: P_LoadMap: E1M1 has no player 1 start");
}

// A level after another: the old level's body must not be taken for the player's.
TEST_F(DamagedIwad, ALaterLevelWithoutPlayer1StartStopsTheEngine)
{
    start("doom1.wad", without_player1_start("E1M3"));
    start_e1m1();
    frame(10);
    EXPECT_EQ(engine_error([&] {
        type("bantiz13");
        frame(10);
    }),
        "DOOM error: P_LoadMap: E1M3 has no player 1 start");
}

TEST_F(DamagedIwad, ANodeTreeWithACycleStopsTheEngine)
{
    auto wad = shareware();
    auto nodes = vorla::test::entry_bytes(wad, vorla::test::map_lump_entry(wad, "E1M1", "NODES"));
    int32_t root = int32_t(nodes.size() / 28) - 1;
    put_lump_i16(nodes, size_t(root) * 28 + 24, root);
    start("doom1.wad", wad);
    EXPECT_EQ(engine_error([&] { start_e1m1(); }), "DOOM error: P_LoadMap: E1M1 node tree has a cycle");
}

// The title's first demo, with a console player the game does not have.
struct DemoPlayers {
    char const* name;
    uint8_t console_player;
    uint8_t in_game[4];
    friend void PrintTo(DemoPlayers const& players, std::ostream* out) { *out << players.name; }
};

class DemoWithoutItsViewer : public DamagedIwad, public ::testing::WithParamInterface<DemoPlayers> { };

TEST_P(DemoWithoutItsViewer, StopsTheEngine)
{
    auto wad = shareware();
    auto demo = vorla::test::entry_bytes(wad, vorla::test::wad_entry(wad, "DEMO1"));
    demo[8] = GetParam().console_player;
    std::copy_n(GetParam().in_game, 4, demo.begin() + 9);
    start("doom1.wad", wad);
    EXPECT_EQ(error_within(400), "DOOM error: Demo demo1: console player is not in the game");
}

INSTANTIATE_TEST_SUITE_P(Headers, DemoWithoutItsViewer,
    ::testing::Values(DemoPlayers { "ConsolePlayer4WithOnlyPlayer1", 3, { 1, 0, 0, 0 } },
        DemoPlayers { "NoPlayerAtAll", 0, { 0, 0, 0, 0 } }),
    [](auto const& info) { return std::string(info.param.name); });

// Side offsets at the ends of their range carry the texture rows of the walls past 32 bits.
TEST_F(DamagedIwad, ExtremeSideOffsetsAreDrawn)
{
    auto wad = shareware();
    auto sides = vorla::test::entry_bytes(wad, vorla::test::map_lump_entry(wad, "E1M1", "SIDEDEFS"));
    for (size_t at = 0; at + 30 <= sides.size(); at += 30) {
        bool odd = (at / 30) % 2;
        put_lump_i16(sides, at, odd ? 32767 : -32768);
        put_lump_i16(sides, at + 2, odd ? -32768 : 32767);
    }
    start("doom1.wad", wad);
    start_e1m1();
    // Turning round shows every wall near the start, near and far.
    D_EnginePostEvent(int32_t(EventType::KeyDown), KEY_RIGHT_ARROW, 0, 0, 0);
    EXPECT_EQ(error_within(140), "no error");
}

// A savegame loaded from the menu while the title plays a deathmatch demo viewed from another
// player starts as it was saved, viewed from its own player, with nothing of the demo left.
TEST_F(DamagedIwad, ASavegameLoadedOverADeathmatchDemoStartsAsSaved)
{
    start("doom1.wad", vorla::test::with_lump_bytes(shareware(), "DEMO1", deathmatch_demo(2000)));
    start_e1m1();
    frame(20);
    G_RequestSave(0, "BEFORE DEMO");
    frame(2);
    ASSERT_NE(MF_Find(P_SlotSaveName(0)), nullptr);
    MapObject const saved = *players[0].thing;
    int32_t const saved_health = players[0].health;

    press(vorla::test::function_key(7));
    press('y');
    frame();
    finish_wipe();
    ASSERT_EQ(game_state, GameState::DemoScreen);
    // A demo of several players refuses the load page, so it is opened on the title's picture
    // and stays open while the demo starts behind it.
    press(vorla::test::function_key(3));
    ASSERT_EQ(current_page, &LoadPage);
    for (int i = 0; i < 400 && !(demo_playback && game_state == GameState::Level); ++i)
        frame();
    ASSERT_TRUE(demo_playback);
    ASSERT_EQ(deathmatch_mode, 1);
    frame(35);
    ASSERT_TRUE(menu_active);
    ASSERT_EQ(display_player, 1);

    press('1');
    press(KEY_ENTER);
    frame();
    finish_wipe();
    EXPECT_EQ(deathmatch_mode, 0);
    EXPECT_FALSE(net_game);
    EXPECT_FALSE(demo_playback);
    EXPECT_EQ(console_player, 0);
    EXPECT_EQ(display_player, 0);
    for (int i = 0; i < MAX_PLAYERS; ++i) {
        EXPECT_EQ(player_in_game[i], i == 0) << i;
        if (i > 0) {
            EXPECT_EQ(players[i].thing, nullptr) << i;
        }
    }
    ASSERT_NE(players[0].thing, nullptr);
    EXPECT_EQ(players[0].thing->x, saved.x);
    EXPECT_EQ(players[0].thing->y, saved.y);
    EXPECT_EQ(players[0].thing->angle, saved.angle);
    EXPECT_EQ(players[0].health, saved_health);
    EXPECT_EQ(engine_error([&] { frame(35); }), "no error");
}

}
