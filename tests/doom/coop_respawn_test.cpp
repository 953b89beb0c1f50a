// A co-op game from a demo on a user map that sets off the intercept overrun: the overrun
// rewrites player 1's start, and player 1 must still come back after dying. Each case starts
// its own engine, which a process can do once: ctest runs every case alone.

#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_mobj.h"

#include "engine_run.h"
#include "support/wad_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorla::doom::engine {

namespace {

using vorla::test::engine_error;

constexpr int16_t player1_x = 1056;
constexpr int16_t player1_y = -3616;
constexpr int32_t bonus_count = 145;
constexpr int shot_tic = 40;
constexpr int use_tic = 100;
constexpr int demo_tics = 400;

void put16(std::vector<uint8_t>& bytes, int16_t value)
{
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(uint16_t(value) >> 8));
}

// E1M1 with 145 health bonuses heaped just in front of player 1's start: a shot ahead meets
// them all, and the intercepts past the 129th run over the player starts.
std::vector<uint8_t> bonus_heap_iwad()
{
    auto wad = vorla::test::shareware_iwad();
    auto old_things = vorla::test::entry_bytes(wad, vorla::test::map_lump_entry(wad, "E1M1", "THINGS"));
    std::vector<uint8_t> things(old_things.begin(), old_things.end());
    for (int32_t i = 0; i < bonus_count; ++i) {
        for (int16_t value : { player1_x, int16_t(player1_y + 4), int16_t(90), int16_t(2014), int16_t(7) })
            put16(things, value);
    }
    size_t entry = vorla::test::map_lump_entry(wad, "E1M1", "THINGS");
    vorla::test::put_wad_u32(wad, entry, uint32_t(wad.size()));
    vorla::test::put_wad_u32(wad, entry + 4, uint32_t(things.size()));
    wad.insert(wad.end(), things.begin(), things.end());

    // Two players on E1M1, no monsters: player 1 fires one shot ahead, and once dead (the test
    // sees to that) keeps pressing use; player 2 stands still.
    std::vector<uint8_t> demo { 109, 2, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0 };
    for (int tic = 0; tic < demo_tics; ++tic) {
        uint8_t buttons = tic == shot_tic ? BTN_ATTACK : tic >= use_tic ? BTN_USE : 0;
        demo.insert(demo.end(), { 0, 0, 0, buttons });
        demo.insert(demo.end(), { 0, 0, 0, 0 });
    }
    demo.push_back(0x80);
    return vorla::test::with_lump_bytes(std::move(wad), "DEMO1", demo);
}

class CoopRespawn : public vorla::test::EngineRun {
protected:
    void SetUp() override { }
};

}

TEST_F(CoopRespawn, APlayerWhoseStartTheOverrunRewroteComesBack)
{
    start("doom1.wad", bonus_heap_iwad());
    G_RequestDemo("demo1");
    while (!(demo_playback && game_state == GameState::Level))
        frame();
    ASSERT_TRUE(net_game);
    finish_wipe();
    while (level_time < shot_tic + 10)
        frame();
    // The overrun wrote a start that names no player.
    ASSERT_EQ(player_starts[0].type, 0);

    Player& player = players[0];
    MapObject* body = player.thing;
    P_ThingDamage(body, nullptr, nullptr, 10000);
    ASSERT_EQ(player.player_state, PlayerState::Dead);
    while (level_time < use_tic + 10)
        frame();

    // Reborn on the first use press, and back at once with a body of its own; the old body is
    // queued once.
    ASSERT_EQ(player.player_state, PlayerState::Live);
    ASSERT_NE(player.thing, nullptr);
    EXPECT_NE(player.thing, body);
    EXPECT_EQ(player.thing->player, &player);
    EXPECT_EQ(player.health, 100);
    EXPECT_EQ(std::count(std::begin(body_queue), std::end(body_queue), body), 1);
    EXPECT_EQ(body->player, nullptr);

    // Use held to the end of the demo: the body queue never takes the player's own body.
    EXPECT_EQ(engine_error([&] {
        while (demo_playback)
            frame();
    }),
        "no error");
    EXPECT_EQ(std::count(std::begin(body_queue), std::end(body_queue), player.thing), 0);

    // A queued body removed some other way leaves the queue, which would destroy it again.
    P_ThingDestroy(body);
    EXPECT_EQ(std::count(std::begin(body_queue), std::end(body_queue), body), 0);
}

}
