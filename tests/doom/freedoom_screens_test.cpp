/*
 * Drives the intermission and finale screens over Freedoom IWADs and checks them against picture
 * checksums, recorded sound effects and engine state. Each case calls start first, which loads the
 * IWAD or skips the case, then arms the fatal-error trap and the effect recorder and clears any
 * leftover title step or game action. The case body must return when skipped. finish_map begins a
 * game at skill 2 and leaves the level, so one tic enters the intermission or the finale. skip
 * presses fire for one tic and then runs an empty one. Several cases write PNGs of chosen screens.
 */
#include "doom/engine/game/d_ticcmd.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/info.h"
#include "doom/engine/render/v_video.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/wi_intermission.h"
#include "doom/engine/sound/s_effects.h"

#include "screen_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vorla::doom::engine {

using vorla::test::engine_error;
using vorla::test::run_tic;

namespace {

// The screens over a Freedoom IWAD, which has the pictures the shareware IWAD lacks. Each
// case starts its IWAD; ctest runs every case in a process of its own.
class FreedoomScreens : public ::testing::Test {
protected:
    // Without the IWAD the case is skipped, and its body must return (IsSkipped()).
    void start(char const* iwad, GameVersion version)
    {
        // An empty reason means the IWAD started. GTEST_SKIP only returns from this helper, so the
        // caller must check IsSkipped itself.
        std::string reason = vorla::test::start_freedoom_game(iwad, version);
        if (!reason.empty())
            GTEST_SKIP() << reason;
        // The trap and the recorder are built only after the game started, so a skipped case never
        // installs them.
        m_trap.emplace();
        m_recorder.emplace();
        G_SinglePlayerDefaults();
        // Cleared so a title step or game action left by loading cannot run during the first tic
        // of the case.
        title_advance_requested = false;
        game_action = GameAction::None;
    }

    // Each call returns the effects recorded since the previous call, which the shot loop below
    // relies on to see one counter at a time.
    std::vector<int32_t> sounds() { return m_recorder->take(); }

    // Draws the lump at the origin over the screen, so the checksum can be compared with a screen
    // the engine drew itself. The lump is cached as PU_CACHE, so the zone may reclaim it later.
    static uint32_t crc_of_picture(char const* lump)
    {
        V_DrawPatch(0, 0, static_cast<Patch const*>(W_CacheLumpByName(lump, PU_CACHE)));
        return vorla::test::screen_crc();
    }

    // Finishes the map through the game flow: the intermission (or the finale) starts.
    static void finish_map(int32_t episode, int32_t map)
    {
        // Begins the game at skill 2. Leaving the level only requests the exit; the tic that
        // follows carries it out.
        G_BeginGame(2, episode, map);
        G_LeaveLevel();
        run_tic();
    }

    static void skip()
    {
        // The fire tic is followed by an empty one, so consecutive skips are separate presses and
        // not one held button.
        TicCommand fire {};
        fire.buttons = BTN_ATTACK;
        run_tic(fire);
        run_tic();
    }

    // Held in optionals so they exist only for a started game and are destroyed with the fixture.
    std::optional<vorla::test::FatalTrap> m_trap;
    std::optional<vorla::test::EffectRecorder> m_recorder;
};

}

TEST_F(FreedoomScreens, EveryEpisodeEndsOnItsOwnPicture)
{
    start("freedoom1.wad", GameVersion::Ultimate);
    if (IsSkipped())
        return;
    ASSERT_EQ(game_mode, GameMode::Retail);
    struct Case {
        int32_t episode;
        char const* flat;
        char const* picture; // null: the scroll
    };
    Case const cases[] = {
        { 1, "FLOOR4_8", "CREDIT" },
        { 2, "SFLR6_1", "VICTORY2" },
        { 4, "MFLR8_3", "ENDPIC" },
        { 3, "MFLR8_4", nullptr },
    };
    // Episode 3 comes last so the scroll checks below run on its finale, which is still on screen.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.episode);
        finish_map(c.episode, 8);
        ASSERT_EQ(game_state, GameState::Finale);
        EXPECT_EQ(finale.text, text_screens[c.episode - 1].text);
        EXPECT_STREQ(finale.flat, c.flat);
        F_Draw();
        // Sets the counter to the full typing time plus the wait, so the next tic finds the text
        // finished and, as asserted, moves on to the art stage.
        finale.counter = int32_t(std::strlen(finale.text)) * TEXT_SPEED + TEXT_WAIT;
        run_tic();
        ASSERT_EQ(finale.stage, FinaleStage::ShowArt);
        if (c.picture) {
            F_Draw();
            uint32_t const shown = vorla::test::screen_crc();
            EXPECT_EQ(shown, crc_of_picture(c.picture));
        }
    }

    // The third episode scrolls from one picture to the other, then the end grows with shots.
    EXPECT_EQ(music_playing, &music_tracks[MUSIC_BUNNY]);
    auto scroll_at = [](int32_t counter) {
        finale.counter = counter;
        F_Draw();
        return vorla::test::screen_crc();
    };
    // The scroll starts on PFUB1 and ends on PFUB2. Counter 231 is the last value still showing
    // PFUB1 whole, and 870 is the first showing PFUB2 whole.
    uint32_t const left = crc_of_picture("PFUB2");
    uint32_t const right = crc_of_picture("PFUB1");
    EXPECT_EQ(scroll_at(231), right);
    EXPECT_NE(scroll_at(232), right);
    EXPECT_EQ(scroll_at(870), left);
    EXPECT_NE(scroll_at(869), left);
    scroll_at(600);
    vorla::test::write_screen_png("finale_e3_scroll");

    // Drops the effects recorded so far, so only the shots of the end picture are counted.
    sounds();
    std::vector<int32_t> shots;
    for (int32_t counter = 1100; counter < 1300; ++counter) {
        finale.counter = counter;
        F_Draw();
        if (!sounds().empty())
            shots.push_back(counter);
    }
    // Six shots, one every five counters from 1185 to 1210.
    EXPECT_EQ(shots, (std::vector<int32_t> { 1185, 1190, 1195, 1200, 1205, 1210 }));
    vorla::test::write_screen_png("finale_e3_end");
}

TEST_F(FreedoomScreens, EpisodeMapsOfTheRegisteredEpisodes)
{
    start("freedoom1.wad", GameVersion::Ultimate);
    if (IsSkipped())
        return;
    // Every episode's statistics and map draw; the tower of the second grows with the levels.
    for (int32_t episode = 1; episode <= 4; ++episode) {
        for (int32_t map = 1; map <= 9; map += 2) {
            SCOPED_TRACE(testing::Message() << "E" << episode << "M" << map);
            // Resets the misc random index so every finished map starts its intermission
            // animations from the same point.
            misc_random_index = 0;
            finish_map(episode, map);
            ASSERT_EQ(game_state, GameState::Intermission);
            // Background animation counts expected for episodes 1 to 3. The fourth episode has
            // none.
            EXPECT_EQ(background_anim_count, episode == 1 ? 10 : episode == 2 ? 9 : episode == 3 ? 6 : 0);
            WI_Draw();
            // Two presses move from the statistics to the episode map.
            skip();
            skip();
            ASSERT_EQ(intermission.state, IntermissionState::ShowMap);
            for (int32_t i = 0; i < 60; ++i) {
                run_tic();
                WI_Draw();
            }
            // In episode 2 only the row of the next map has started (counter 0); the rows not yet
            // reached stay at -1.
            if (episode == 2) {
                int32_t const next = intermission.summary->next_map;
                for (int32_t row = 0; row < 7; ++row)
                    EXPECT_EQ(background_anims[row].counter, row + 1 == next ? 0 : -1) << row;
            }
            if (episode == 2 && map == 7)
                vorla::test::write_screen_png("intermission_e2_map");
            if (episode == 4 && map == 1) {
                // No par time beyond the third episode; the fourth has no map to splat.
                intermission.state = IntermissionState::Counting;
                WI_Draw();
                vorla::test::write_screen_png("intermission_e4_counted");
            }
        }
    }
}

TEST_F(FreedoomScreens, CommercialLevelsWaitThenShowTheirTexts)
{
    start("freedoom2.wad", GameVersion::V1_9);
    if (IsSkipped())
        return;
    ASSERT_EQ(game_mode, GameMode::Commercial);
    // MAP06 is followed by a text screen, so waiting out the intermission leads to the finale
    // rather than the next level.
    finish_map(1, 6);
    ASSERT_EQ(game_state, GameState::Intermission);
    EXPECT_EQ(music_playing, &music_tracks[MUSIC_COMMERCIAL_INTERMISSION]);
    EXPECT_EQ(background_anim_count, 0);
    WI_Draw();
    vorla::test::write_screen_png("intermission_map06");
    skip();
    skip();
    // No episode map: the counting goes straight to the wait.
    EXPECT_EQ(intermission.state, IntermissionState::Waiting);
    WI_Draw();
    // WAITING_TICS tics use up the wait and start the finale.
    for (int32_t i = 0; i < WAITING_TICS; ++i)
        run_tic();
    ASSERT_EQ(game_state, GameState::Finale);
    EXPECT_EQ(finale.text, text_screens[4].text);
    EXPECT_STREQ(finale.flat, "SLIME16");
    EXPECT_EQ(music_playing, &music_tracks[MUSIC_COMMERCIAL_TEXT]);
    finale.counter = 400;
    F_Draw();
    vorla::test::write_screen_png("finale_map06");
    TicCommand fire {};
    fire.buttons = BTN_ATTACK;
    // Fire followed by an empty tic leaves the text screen and loads the next map.
    run_tic(fire);
    run_tic();
    EXPECT_EQ(game_state, GameState::Level);
    EXPECT_EQ(game_map, 7);

    // The level after the last named one has no name; the one after that cannot be shown.
    finish_map(1, 32);
    // Summary map numbers are 0-based, so 32 and 33 stand for the 33rd and 34th levels.
    level_summary.last_map = 32;
    level_summary.next_map = 33;
    WI_Draw();
    intermission.state = IntermissionState::Waiting;
    WI_Draw();
    intermission.state = IntermissionState::Counting;
    level_summary.last_map = 33;
    // The engine error is trapped and compared whole with the message raised by V_DrawPatch.
    EXPECT_EQ(engine_error([] { WI_Draw(); }),
        "DOOM error: Bad V_DrawPatch x=-1 y=1 patch.width=320 patch.height=200 topoffset=1 leftoffset=1");
}

TEST_F(FreedoomScreens, TheCastCallParadesTheMonsters)
{
    start("freedoom2.wad", GameVersion::V1_9);
    if (IsSkipped())
        return;
    finish_map(1, 30);
    skip();
    skip();
    for (int32_t i = 0; i < WAITING_TICS; ++i)
        run_tic();
    ASSERT_EQ(game_state, GameState::Finale);
    EXPECT_EQ(finale.text, text_screens[7].text);
    TicCommand fire {};
    fire.buttons = BTN_USE;
    // Waits past SKIP_DELAY tics, so the use press that follows is taken and starts the cast.
    for (int32_t i = 0; i <= SKIP_DELAY; ++i)
        run_tic();
    // Set beforehand so the check below shows that starting the cast resets it to -1.
    wipe_game_state = int32_t(GameState::Finale);
    run_tic(fire);
    ASSERT_EQ(finale.stage, FinaleStage::ShowCast);
    EXPECT_EQ(finale.member, 0);
    EXPECT_EQ(wipe_game_state, -1);
    EXPECT_EQ(music_playing, &music_tracks[MUSIC_CAST]);
    // Clears the command left from the press before the cast is ticked directly.
    players[console_player].cmd = {};
    F_Draw();
    vorla::test::write_screen_png("finale_cast_zombieman");

    // Every member walks, attacks and dies on a key; every frame draws.
    int32_t members_seen = 1;
    int32_t last_member = 0;
    // Stops once more changes of member than CAST_SIZE have been seen, which means the parade has
    // wrapped around. The tic limit keeps a stuck parade from looping forever.
    for (int32_t tic = 0; tic < 17 * 400 && members_seen <= CAST_SIZE; ++tic) {
        F_Tick();
        // A space every 150 tics makes the current member die, so the parade moves on.
        if (tic % 150 == 149)
            F_HandleEvent({ EventType::KeyDown, ' ', ' ', 0, 0 });
        F_Draw();
        if (finale.member != last_member) {
            ++members_seen;
            last_member = finale.member;
            if (finale.member == 14)
                vorla::test::write_screen_png("finale_cast_spider");
        }
    }
    // Seeing more than CAST_SIZE members and ending back on member 0 shows that the cast wrapped
    // around.
    EXPECT_GT(members_seen, CAST_SIZE);
    EXPECT_EQ(finale.member, 0);
}

}
