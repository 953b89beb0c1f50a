// The road a player takes from the title to the end of the first episode, run by the whole
// engine (no module replaced by a stand-in): the demos behind the title, and the screens on
// the way pinned by their CRC: the title, E1M1 with the status bar, its automap, its
// intermission and the episode-one finale text (the main menu is pinned by the menu tests).

#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_demo.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/f_finale.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/screens/st_bar.h"
#include "doom/engine/screens/wi_intermission.h"

#include "engine_run.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorla::doom::engine {

namespace {

class EngineRoad : public vorla::test::EngineRun {
protected:
    // A key held for one tic, so that the tic command sees it (fire, use).
    void hold(int32_t code)
    {
        D_EnginePostEvent(int32_t(EventType::KeyDown), code, 0, 0, 0);
        frame();
        D_EnginePostEvent(int32_t(EventType::KeyUp), code, 0, 0, 0);
        frame();
    }

    // Frames until `reached` holds; fails after `limit`.
    template<typename Condition>
    void frames_until(Condition reached, int limit = 2000)
    {
        for (int i = 0; i < limit; ++i) {
            if (reached())
                return;
            frame();
        }
        FAIL() << "not reached in " << limit << " frames";
    }

    // Leaves the running level as its exit does and waits until the counting has ended.
    void leave_to_counted_intermission()
    {
        G_LeaveLevel();
        frames_until([] { return game_state == GameState::Intermission; });
        finish_wipe();
        // The use key skips the counting to its end.
        hold(key_use);
        frames_until([] { return intermission.stage == SOLO_LAST_STAGE; });
        frame();
    }
};

}

TEST_F(EngineRoad, TitleThenMenuThenE1M1WithTheBarAndItsAutomap)
{
    EXPECT_EQ(game_state, GameState::DemoScreen);
    EXPECT_STREQ(title_page, "TITLEPIC");
    EXPECT_FALSE(demo_playback);
    expect_picture("road-title", 3056143425u);

    // The title stays up for its 170 tics, then the first demo plays behind it.
    frames_until([] { return demo_playback; });
    EXPECT_NEAR(game_tic, 170, 2);
    finish_wipe();

    press(KEY_ENTER);
    ASSERT_TRUE(menu_active);
    EXPECT_EQ(current_page, &MainPage);
    start_e1m1();
    EXPECT_EQ(game_episode, 1);
    EXPECT_EQ(game_map, 1);
    EXPECT_FALSE(demo_playback);
    EXPECT_EQ(screenblocks, 10); // the default view leaves room for the bar
    frame(20); // the pistol comes up
    expect_picture("road-e1m1", 2945322127u);

    press(key_map_toggle);
    ASSERT_TRUE(automap_active);
    frame();
    expect_picture("road-e1m1-automap", 1549024014u);
}

TEST_F(EngineRoad, LeavingE1M1ShowsItsIntermission)
{
    start_e1m1();
    frame(35);
    leave_to_counted_intermission();
    EXPECT_EQ(intermission.state, IntermissionState::Counting);
    expect_picture("road-e1m1-intermission", 4102875574u);
}

TEST_F(EngineRoad, TheEndOfTheFirstEpisodeTellsItsStory)
{
    start_e1m1();
    G_RequestNewGame(2, 1, 8);
    frame();
    finish_wipe();
    ASSERT_EQ(game_map, 8);
    // The last map of an episode has no intermission: its exit goes to the finale.
    G_LeaveLevel();
    frames_until([] { return game_state == GameState::Finale; });
    finish_wipe();
    ASSERT_EQ(finale.stage, FinaleStage::ShowText);
    int32_t const typed = TEXT_SPEED * int32_t(std::strlen(finale.text)) + 10;
    frames_until([typed] { return finale.counter >= typed; });
    expect_picture("road-finale-e1", 706425913u);
}

}

namespace vorla::doom::engine {

// The title loop's three demos, drawn frame by frame with the status bar, the heads-up
// display and the menus ticking, end exactly where their recordings did.
TEST_F(EngineRoad, TheDemosPlayInStepBehindTheTitle)
{
    struct Case {
        int32_t tics, kills, items, secrets, random_index;
    };
    Case const cases[] = { { 5026, 61, 7, 1, 181 }, { 3836, 41, 14, 0, 77 }, { 2134, 20, 9, 0, 207 } };
    for (Case const& c : cases) {
        frames_until([] { return demo_playback; });
        int64_t const start = game_tic;
        frames_until([] { return !demo_playback; }, 6000);
        Player const& player = players[console_player];
        EXPECT_EQ(game_tic - start, c.tics);
        EXPECT_EQ(player.kill_count, c.kills);
        EXPECT_EQ(player.item_count, c.items);
        EXPECT_EQ(player.secret_count, c.secrets);
        EXPECT_EQ(play_random_index, c.random_index);
    }
}

}
