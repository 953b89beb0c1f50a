#include "doom/engine/game/g_demo.h"
#include "doom/engine/play/d_player.h"
#include "doom/engine/system/i_clock.h"

#include "game_support.h"
#include "support/engine_claim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorla::doom::engine {

namespace {

// The last tic of a demo lump in which the recording player moves, turns, fires or uses,
// counted as playback counts its tics (the first command is tic 0); -1 when there is none.
int32_t last_input_tic(std::vector<uint8_t> const& lump)
{
    if (lump.size() < size_t(DEMO_HEADER_SIZE))
        return -1;
    int64_t command_size = lump[0] == DEMO_LONG_TURN_VERSION ? 5 : 4;
    int32_t recorder = lump[8];
    int32_t last = -1;
    int64_t at = DEMO_HEADER_SIZE;
    for (int32_t tic = 0; at < int64_t(lump.size()) && lump[size_t(at)] != DEMO_END_MARKER; ++tic) {
        for (int32_t player = 0; player < MAX_PLAYERS; ++player) {
            if (!lump[size_t(9 + player)])
                continue;
            if (at + command_size > int64_t(lump.size()))
                return last;
            uint8_t const* command = lump.data() + at;
            at += command_size;
            if (player != recorder)
                continue;
            bool turns = command[2] || (command_size == 5 && command[3]);
            uint8_t buttons = command[command_size - 1];
            bool acts = !(buttons & BTN_SPECIAL) && (buttons & (BTN_ATTACK | BTN_USE));
            if (command[0] || command[1] || turns || acts)
                last = tic;
        }
    }
    return last;
}

std::vector<uint8_t> lump_bytes(char const* name)
{
    int32_t lump = W_GetNumForName(name);
    auto const* data = static_cast<uint8_t const*>(W_CacheLumpNum(lump, PU_STATIC));
    std::vector<uint8_t> bytes(data, data + W_LumpLength(lump));
    W_ReleaseLumpNum(lump);
    return bytes;
}

struct DemoEnd {
    std::optional<int32_t> death; // the console player's first death
    std::optional<int32_t> exit;  // the first tic that leaves the level
    int32_t last_input = -1;
};

// Plays a demo lump to its end, asked for by name as the title loop asks, one tic at a time.
DemoEnd play_demo(char const* name)
{
    DemoEnd end;
    end.last_input = last_input_tic(lump_bytes(name));
    title_advance_requested = false;
    G_RequestDemo(name);
    for (int32_t tic = 0; tic == 0 || demo_playback; ++tic) {
        Player const& player = players[console_player];
        bool alive = player.health > 0;
        vorla::test::run_tic();
        if (alive && player.health <= 0 && !end.death)
            end.death = tic;
        if ((game_state == GameState::Intermission || game_state == GameState::Finale) && !end.exit)
            end.exit = tic;
    }
    return end;
}

// A recording ends by the recorder's death or the level's exit; the player stays in step
// with it when that happens within two seconds of the recorder's last input. A single
// wrong table entry or random draw sends the player astray, to die early or to wander on.
void expect_demos_in_step(char const* iwad, GameVersion version, std::vector<char const*> const& demos)
{
    if (!vorla::test::claim_engine())
        GTEST_SKIP() << vorla::test::engine_taken;
    std::vector<uint8_t> bytes;
    if (iwad == std::string("doom1.wad")) {
        bytes = vorla::test::shareware_iwad();
    } else {
        auto folder = vorla::test::freedoom_dir();
        if (!folder || !std::filesystem::is_regular_file(*folder / iwad))
            GTEST_SKIP() << "no " << iwad << " (scripts/fetch-freedoom.sh)";
        bytes = vorla::test::read_file(*folder / iwad);
    }
    ASSERT_TRUE(vorla::test::start_engine(iwad, std::move(bytes), version));
    vorla::test::FatalTrap trap;
    for (char const* demo : demos) {
        SCOPED_TRACE(demo);
        DemoEnd end = play_demo(demo);
        ASSERT_GE(end.last_input, 0);
        std::optional<int32_t> first = end.death;
        if (end.exit && (!first || *end.exit < *first))
            first = end.exit;
        ASSERT_TRUE(first) << "neither died nor left the level; last input at " << end.last_input;
        EXPECT_LE(std::abs(*first - end.last_input), TICRATE * 2)
            << (end.death == first ? "died" : "left the level") << " at " << *first << ", last input at "
            << end.last_input;
    }
}

}

TEST(IwadDemos, SharewareDemosEndInStep)
{
    expect_demos_in_step("doom1.wad", GameVersion::V1_9, { "demo1", "demo2", "demo3" });
}

TEST(IwadDemos, FreedoomPhase1DemosEndInStep)
{
    expect_demos_in_step("freedoom1.wad", GameVersion::Ultimate, { "demo1", "demo2", "demo3", "demo4" });
}

// The title loop of this version never plays DEMO4; it is asked for by name.
TEST(IwadDemos, FreedoomPhase2DemosEndInStep)
{
    expect_demos_in_step("freedoom2.wad", GameVersion::V1_9, { "demo1", "demo2", "demo3", "demo4" });
}

}
