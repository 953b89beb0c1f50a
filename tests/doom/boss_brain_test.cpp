// The level boss of Freedoom: Phase 2's last map, saved while its spitter spits and loaded in
// a fresh start of the engine: the final fight goes on. The engine starts once per process and
// keeps what it has seen, so the save is made in a process of its own. Each case starts its
// own engine: ctest runs every case alone.

#include "doom/engine/game/g_game.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/play/info.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/system/mf_file.h"

#include "engine_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <vector>

namespace vorla::doom::engine {

namespace {

std::vector<MapObject*> things_of_type(int32_t type)
{
    std::vector<MapObject*> found;
    for (Thinker* t = thinker_head.next; t != &thinker_head; t = t->next) {
        if (P_IsMapObject(t) && P_AsMapObject(t)->type == type)
            found.push_back(P_AsMapObject(t));
    }
    return found;
}

bool spitting(MapObject const* spitter)
{
    return spitter->state && P_StateNumber(spitter->state) == thing_infos[THING_SPITTER].see_state + 1;
}

class BossBrain : public vorla::test::EngineRun {
protected:
    void SetUp() override
    {
        auto folder = vorla::test::freedoom_dir();
        if (!folder || !std::filesystem::is_regular_file(*folder / "freedoom2.wad"))
            GTEST_SKIP() << "no freedoom2.wad";
    }

    // Runs `count` frames and counts the spawn cubes launched meanwhile; every cube in flight
    // must aim at a spawn target of the running level.
    int count_new_cubes(int count)
    {
        int launched = 0;
        std::set<MapObject*> seen;
        for (int i = 0; i < count; ++i) {
            frame();
            std::vector<MapObject*> targets = things_of_type(THING_SPAWN_TARGET);
            std::set<MapObject*> now;
            for (MapObject* cube : things_of_type(THING_SPAWN_CUBE)) {
                now.insert(cube);
                launched += !seen.count(cube);
                EXPECT_NE(std::find(targets.begin(), targets.end(), cube->target), targets.end()) << "frame " << i;
            }
            seen = now;
        }
        return launched;
    }

    // In this process: MAP30 until its spitter has launched a few cubes, then saved in slot 0,
    // whose file is written to `path`. Exits with 0 when all went so.
    [[noreturn]] void save_spitting_map30(std::filesystem::path const& path)
    {
        start_freedoom("freedoom2.wad");
        G_RequestNewGame(2, 1, 30);
        frame();
        finish_wipe();
        players[console_player].cheats |= CF_GOD_MODE;
        // Woken as if it had seen the player, who would have to find the way to it first.
        std::vector<MapObject*> spitters = things_of_type(THING_SPITTER);
        if (spitters.size() != 1)
            std::_Exit(1);
        P_ThingEnterState(spitters[0], thing_infos[THING_SPITTER].see_state);
        int cubes = count_new_cubes(1500);
        std::cerr << cubes << " cubes before the save\n";
        if (cubes < 2 || !spitting(spitters[0]))
            std::_Exit(1);
        G_RequestSave(0, "MAP30");
        frame(2);
        std::vector<uint8_t> saved = file_bytes(P_SlotSaveName(0));
        if (saved.empty())
            std::_Exit(1);
        vorla::test::write_file(path, saved);
        std::_Exit(0);
    }

    // In this process: the saved game loaded, and the frames after it.
    void load_in_this_start(std::vector<uint8_t> const& saved)
    {
        ASSERT_FALSE(saved.empty());
        start_freedoom("freedoom2.wad");
        MF_WriteFile(P_SlotSaveName(0), saved.data(), saved.size());
        G_RequestLoad(P_SlotSaveName(0));
        frame();
        finish_wipe();
        ASSERT_EQ(game_map, 30);
        std::vector<MapObject*> spitters = things_of_type(THING_SPITTER);
        ASSERT_EQ(spitters.size(), 1u);
        ASSERT_TRUE(spitting(spitters[0]));
        EXPECT_GT(count_new_cubes(1500), 2);
    }
};

}

}

// Outside the engine's namespace, whose stream names the death test macros would take.
using vorla::doom::engine::BossBrain;

TEST_F(BossBrain, ASpitterLoadedInAFreshStartSpitsOn)
{
    if (IsSkipped())
        return;
    vorla::test::TempFolder folder;
    std::filesystem::path save_file = folder.path / "doomsav0.dsg";
    EXPECT_EXIT(save_spitting_map30(save_file), ::testing::ExitedWithCode(0), "cubes before the save");
    load_in_this_start(vorla::test::read_file(save_file));
}
