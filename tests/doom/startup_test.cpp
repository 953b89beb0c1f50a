/*
 * Tests that start the engine through D_EngineCreate with a command line, then check the game
 * globals it sets, the subsystems the fakes saw it start and the console log it wrote. Each case
 * first gives the engine an IWAD as an in-memory file: the shareware IWAD, or a WAD built in the
 * test. The fixture claims the process's one engine and skips the case when it is taken. It then
 * drains the host log, so the text that start returns is only the start-up's own output.
 * expect_in_order checks that chosen log lines appear in sequence, with anything allowed between
 * them.
 */
#include "doom/engine/game/d_engine.h"
#include "doom/engine/game/d_main.h"
#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/g_state.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/system/i_video.h"
#include "doom/host.h"

#include "engine_support.h"
#include "support/doom_engine_fakes.h"
#include "support/engine_claim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorla::doom::engine {

using vorla::test::doom_fakes::calls;

namespace {

// The engine starts once per process; ctest runs each case in a process of its own.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only one engine can start per process; when the claim fails the case is skipped, with
        // the text of engine_taken as the reason.
        if (!vorla::test::claim_engine())
            GTEST_SKIP() << vorla::test::engine_taken;
        // Taking the log here throws away earlier output, so the later host_take_log in start
        // returns only what the start-up printed.
        host_take_log();
    }

    // Runs the start-up with these arguments; returns the console log.
    std::string start(std::vector<std::string> arguments)
    {
        // The strings are moved into the fixture before any pointer is taken from them, so the
        // char pointers handed to the engine stay valid while the fixture lives.
        m_arguments = std::move(arguments);
        for (auto& argument : m_arguments)
            m_pointers.push_back(argument.data());
        // A trailing null after the last argument, as a C argv has; it is not counted in the argc
        // passed below.
        m_pointers.push_back(nullptr);
        D_EngineCreate(int32_t(m_arguments.size()), m_pointers.data());
        return host_take_log();
    }

    // The text between two log lines, in order: each must follow the one before.
    static void expect_in_order(std::string const& log, std::vector<std::string> const& lines)
    {
        // Each search starts just past the previous match, so the lines must occur in the given
        // order. For a log of "A\nB\n", the list {"B", "A"} fails on "A".
        size_t at = 0;
        for (auto const& line : lines) {
            size_t found = log.find(line, at);
            // The ASSERT only leaves this helper, not the calling test; the whole log is printed
            // so a failure shows what was actually written.
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n--- log:\n" << log;
            at = found + line.size();
        }
    }

    std::vector<std::string> m_arguments;
    std::vector<char*> m_pointers;
};

// Makes the shareware IWAD's bytes reachable under the name "doom1.wad", which is the name the
// -iwad argument asks for.
void register_shareware()
{
    auto const& iwad = vorla::test::shareware_iwad();
    MF_RegisterStatic("doom1.wad", iwad.data(), iwad.size());
}

}

TEST_F(Startup, SharewareComesUpOnTheTitleSequence)
{
    register_shareware();
    std::string log = start({ "doom", "-iwad", "doom1.wad" });

    EXPECT_EQ(game_mission, GameMission::Doom);
    EXPECT_EQ(game_mode, GameMode::Shareware);
    EXPECT_EQ(game_version, GameVersion::V1_9);
    EXPECT_STREQ(game_description, "DOOM Shareware");
    // Only the listed lines are checked, in this order; the R_Init line is matched without its
    // end, because more text follows it on the same line.
    expect_in_order(log, {
        std::string(30, ' ') + "Morvane 0.1\n",
        "Z_Init: Init zone memory allocation daemon. \n",
        "Using . for configuration and saves\n",
        "V_Init: allocate screens.\n",
        "M_LoadDefaults: Load system defaults.\n",
        "saving config in .default.cfg\n",
        "W_Init: Init WADfiles.\n",
        " adding doom1.wad\n",
        "Using ./.savegame/ for savegames\n",
        "DOOM Shareware\n",
        "I_Init: Setting up machine state.\n",
        "M_Init: Init miscellaneous info.\n",
        "R_Init: Init DOOM refresh daemon - ",
        "\nP_Init: Init Playloop state.\n",
        "S_Init: Setting up sound.\n",
        "D_CheckNetGame: Checking network game status.\n",
        "startskill 2  deathmatch: 0  startmap: 1  startepisode: 1\n",
        "player 1 of 1 (1 nodes)\n",
        "Emulating the behavior of the 'Doom 1.9' executable.\n",
        "HU_Init: Setting up heads up display.\n",
        "ST_Init: Init status bar.\n",
    });
    // The fakes record the name of each subsystem start call in order, so this checks both which
    // subsystems started and the order they started in.
    EXPECT_EQ(calls.started, (std::vector<std::string> { "I_ChooseSoundModules", "I_StartMusicModule", "M_Init",
                                 "R_Init", "P_Init", "S_Init", "HU_Init", "ST_Init" }));

    // No game was asked for: the title sequence waits for its first step.
    EXPECT_EQ(title_step, -1);
    EXPECT_TRUE(title_advance_requested);
    EXPECT_EQ(game_action, GameAction::None);

    // The start-up already ran the first engine frame: one tic and a drawn, presented screen.
    EXPECT_EQ(calls.tics_run, 1);
    EXPECT_EQ(game_tic, 1);
    EXPECT_TRUE(graphics_ready);
    EXPECT_EQ(calls.frames_drawn, 1);
    EXPECT_EQ(frame_rgba[0], 0xFF010101u); // palette entry 0 (black) through gamma 0

    // Nothing was written, no configuration file either; the bindings keep their defaults.
    EXPECT_EQ(MF_CountWritable(), 0u);
    EXPECT_EQ(key_up, 173);
}

TEST_F(Startup, OptionsShapeTheGame)
{
    register_shareware();
    // The option names are matched regardless of case, since "-SKILL" is accepted. -warp takes an
    // episode and a map, -altdeath gives deathmatch mode 2, and -turbo 1000 is held down to 400%.
    std::string log = start({ "doom", "-iwad", "doom1.wad", "-SKILL", "4", "-warp", "2", "3", "-turbo", "1000",
        "-nomonsters", "-fast", "-altdeath", "-timer", "5" });
    // Skill 4 on the command line is stored as 3, counting from zero.
    EXPECT_EQ(start_skill, 3);
    EXPECT_EQ(start_episode, 2);
    EXPECT_EQ(start_map, 3);
    EXPECT_TRUE(autostart);
    EXPECT_TRUE(no_monsters);
    EXPECT_TRUE(fast_option);
    EXPECT_EQ(deathmatch_mode, 2);
    // These are 400% of base moves of 25 and 50 forward and 40 sideways: 25*4 = 100, 50*4 = 200,
    // 40*4 = 160.
    EXPECT_EQ(forward_move[0], 100);
    EXPECT_EQ(forward_move[1], 200);
    EXPECT_EQ(side_move[1], 160);
    // A warp sets autostart, so the start-up ends by beginning a game instead of the title
    // sequence.
    EXPECT_EQ(calls.started.back(), "G_BeginGame");
    expect_in_order(log, { "turbo scale: 400%\n", "startskill 3  deathmatch: 2  startmap: 3  startepisode: 2\n",
                             "Levels will end after 5 minutes.\n" });
}

TEST_F(Startup, TurboIsAtLeastTenAndWarpAloneStartsMapOne)
{
    register_shareware();
    // Turbo 5 is raised to the 10% floor, and a -warp with only an episode starts that episode's
    // first map.
    std::string log = start({ "doom", "-iwad", "doom1.wad", "-turbo", "5", "-warp", "2" });
    // 10% of the base moves truncates: 25 becomes 2 and 40 becomes 4.
    EXPECT_EQ(forward_move[0], 2);
    EXPECT_EQ(side_move[1], 4);
    EXPECT_EQ(start_episode, 2);
    EXPECT_EQ(start_map, 1);
    EXPECT_NE(log.find("turbo scale: 10%\n"), std::string::npos);
}

TEST_F(Startup, TurboWithoutAValueDoubles)
{
    register_shareware();
    // With no number after -turbo the scale is 200%, so the base forward move of 50 becomes 100.
    std::string log = start({ "doom", "-iwad", "doom1.wad", "-turbo" });
    EXPECT_EQ(forward_move[1], 100);
    EXPECT_NE(log.find("turbo scale: 200%\n"), std::string::npos);
}

TEST_F(Startup, CommercialGameFromItsLumps)
{
    // PLAYPAL is sized as 14 palettes of 768 bytes each and left all zero. The MAP01 lump makes
    // the game commercial, and -pack TNT picks the mission.
    std::vector<uint8_t> playpal(768 * 14, 0);
    vorla::test::register_file("mygame.wad",
        vorla::test::WadBuilder("IWAD").lump("PLAYPAL", playpal).lump("MAP01", "").lump("TITLEPIC", "").build());
    std::string log = start({ "doom", "-iwad", "mygame.wad", "-pack", "TNT" });
    EXPECT_EQ(game_mission, GameMission::Tnt);
    EXPECT_EQ(game_mode, GameMode::Commercial);
    EXPECT_EQ(game_version, GameVersion::Final);
    EXPECT_STREQ(game_description, "DOOM 2: TNT - Evilution");
    EXPECT_FALSE(store_demo);
    EXPECT_NE(log.find("Emulating the behavior of the 'Zavaz Arov' executable.\n"), std::string::npos);
}

TEST_F(Startup, IwadWithoutAFirstMapIsRefused)
{
    // An IWAD holding one unrelated lump matches no known game, so the start-up stops with a fatal
    // error.
    vorla::test::register_file("mystery.wad", vorla::test::WadBuilder("IWAD").lump("STUFF", "x").build());
    EXPECT_EQ(vorla::test::engine_error([&] { start({ "doom", "-iwad", "mystery.wad" }); }),
        "DOOM error: Unknown or invalid IWAD file.");
}

TEST_F(Startup, UnknownGameVersionListsTheKnownOnes)
{
    register_shareware();
    // engine_fatal_text gives the whole fatal text. Its first line is the error, and the supported
    // versions follow, one per tab-indented line.
    std::string text = vorla::test::engine_fatal_text([&] { start({ "doom", "-iwad", "doom1.wad", "-gameversion", "2.0" }); });
    EXPECT_EQ(text.substr(0, text.find('\n')), "DOOM error: Unknown game version '2.0'");
    EXPECT_NE(text.find("Supported game versions:\n\t1.666 (Doom 1.666)\n"), std::string::npos);
    EXPECT_NE(text.find("\tchex (Chex Quest)\n"), std::string::npos);
}

TEST_F(Startup, MissingIwadStops)
{
    // No file was registered under this name, so the IWAD lookup fails.
    EXPECT_EQ(vorla::test::engine_error([&] { start({ "doom", "-iwad", "gone.wad" }); }),
        "DOOM error: IWAD file 'gone.wad' not found!");
}

}
