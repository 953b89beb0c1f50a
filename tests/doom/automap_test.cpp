#include "doom/engine/game/g_game.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/math/m_random.h"
#include "doom/engine/play/p_inter.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_segs.h"
#include "doom/host.h"

#include "level_screen_support.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace vorla::doom::engine {

using vorla::test::screen_crc;
using vorla::test::test_screen;

namespace {

class Automap : public vorla::test::LevelScreenTest {
protected:
    void SetUp() override
    {
        LevelScreenTest::SetUp();
        if (IsSkipped())
            return;
        // One frame of the 3-D view marks the lines in sight as seen.
        tics(1);
        draw(true);
    }

    static void hold(int32_t key, int32_t tic_count)
    {
        post(EventType::KeyDown, key, key < 128 ? key : 0);
        tics(tic_count);
        post(EventType::KeyUp, key, key < 128 ? key : 0);
    }

    // How many pixels of the map area have each colour.
    static std::array<int32_t, 256> colours()
    {
        std::array<int32_t, 256> counts {};
        for (int32_t i = 0; i < AM_WIDTH * AM_HEIGHT; ++i)
            ++counts[test_screen[i]];
        return counts;
    }

    static Fixed centre_x() { return automap.x + automap.width / 2; }
    static Fixed centre_y() { return automap.y + automap.height / 2; }
};

}

TEST_F(Automap, TabOpensAndCloses)
{
    EXPECT_FALSE(AM_HandleEvent({ EventType::KeyDown, 'x', 'x', 0, 0 }));
    EXPECT_TRUE(AM_HandleEvent({ EventType::KeyDown, key_map_toggle, 0, 0, 0 }));
    EXPECT_TRUE(automap_active);
    EXPECT_FALSE(view_active);
    EXPECT_FALSE(AM_HandleEvent({ EventType::KeyUp, key_map_toggle, 0, 0, 0 }));
    // Open, the automap leaves the game's keys alone.
    EXPECT_FALSE(AM_HandleEvent({ EventType::KeyDown, key_fire, 0, 0, 0 }));
    EXPECT_TRUE(AM_HandleEvent({ EventType::KeyDown, key_map_toggle, 0, 0, 0 }));
    EXPECT_FALSE(automap_active);
    EXPECT_TRUE(view_active);

    // Through the event path: the bar stays on under the map over a full-screen view.
    press(key_map_toggle);
    EXPECT_TRUE(automap_active);
    EXPECT_EQ(automap.player, &player());
    tics(1);
    draw();
    EXPECT_EQ(test_screen[AM_WIDTH * (AM_HEIGHT + 1) / 2], 96); // the centre mark
    press(key_map_toggle);
    EXPECT_FALSE(automap_active);
}

TEST_F(Automap, OpensCentredOnThePlayer)
{
    press(key_map_toggle);
    tics(1);
    draw(true);
    vorla::test::write_screen_png("automap_e1m1_start");
    EXPECT_EQ(screen_crc(), 2628046669u);
    MapObject const* body = player().thing;
    EXPECT_NEAR(centre_x(), body->x, 2 * automap.inverse_scale);
    EXPECT_NEAR(centre_y(), body->y, 2 * automap.inverse_scale);
    // It opens a little closer than the whole map.
    EXPECT_EQ(automap.scale, Fixed_Div(automap.min_scale, 45875));
    EXPECT_EQ(automap.max_scale, Fixed_Div(168 * FIXED_ONE, 32 * FIXED_ONE));

    // Seen lines only, by kind: walls, steps in the floor and in the ceiling; the arrow.
    auto counts = colours();
    EXPECT_GT(counts[176], 0);
    EXPECT_GT(counts[64], 0);
    EXPECT_GT(counts[231], 0);
    EXPECT_GT(counts[209], 0);
    EXPECT_EQ(counts[96], 1); // the centre mark only: no other two-sided lines without the cheat
    EXPECT_EQ(counts[112], 0);
}

TEST_F(Automap, FollowsThePlayerOrPans)
{
    press(key_map_toggle);
    tics(1);
    MapObject* body = player().thing;
    // Following: the window recentres on the player's pixel as it moves; the arrows pan nothing.
    EXPECT_FALSE(AM_HandleEvent({ EventType::KeyDown, key_map_east, 0, 0, 0 }));
    body->x += 64 * FIXED_ONE;
    tics(1);
    EXPECT_NEAR(centre_x(), body->x, 2 * automap.inverse_scale);

    EXPECT_EQ((press('f'), std::string(message())), "Follow Mode OFF");
    EXPECT_FALSE(automap.follow);
    Fixed left = automap.x;
    Fixed bottom = automap.y;
    Fixed step = Fixed_Mul(4 * FIXED_ONE, automap.inverse_scale);
    hold(key_map_east, 3);
    EXPECT_EQ(automap.x, left + 3 * step);
    tics(2); // the key is up: the pan stopped
    EXPECT_EQ(automap.x, left + 3 * step);
    hold(key_map_north, 2);
    EXPECT_EQ(automap.y, bottom + 2 * step);
    hold(key_map_west, 1);
    hold(key_map_south, 1);
    EXPECT_EQ(automap.x, left + 2 * step);
    EXPECT_EQ(automap.y, bottom + step);

    // Panning keeps the window's centre over the map.
    hold(key_map_west, 2000);
    EXPECT_EQ(centre_x(), automap.min_x);

    // Following again: back over the player at the next tic; a pan key is not taken.
    EXPECT_EQ((press('f'), std::string(message())), "Follow Mode ON");
    tics(1);
    EXPECT_NEAR(centre_x(), body->x, 2 * automap.inverse_scale);
    EXPECT_FALSE(AM_HandleEvent({ EventType::KeyDown, key_map_north, 0, 0, 0 }));

    // A pan still running when following starts turns following off again.
    press('f');
    post(EventType::KeyDown, key_map_east, 0);
    press('f');
    tics(1);
    EXPECT_FALSE(automap.follow);
    post(EventType::KeyUp, key_map_east, 0);
}

TEST_F(Automap, ZoomsBetweenItsLimits)
{
    press(key_map_toggle);
    tics(1);
    Fixed scale = automap.scale;
    Fixed centre = centre_x();
    hold('=', 1);
    EXPECT_EQ(automap.scale, Fixed_Mul(scale, 66846));
    EXPECT_EQ(automap.width, Fixed_Mul(AM_WIDTH * FIXED_ONE, automap.inverse_scale));
    EXPECT_NEAR(centre_x(), centre, 2);
    tics(3); // the key is up: the zoom stopped
    EXPECT_EQ(automap.scale, Fixed_Mul(scale, 66846));
    hold('=', 400);
    EXPECT_EQ(automap.scale, automap.max_scale);
    hold('-', 600);
    EXPECT_EQ(automap.scale, automap.min_scale);

    // The whole-map key zooms all the way out and back to where it was.
    hold('=', 40);
    Fixed zoomed = automap.scale;
    Fixed width = automap.width;
    press('0');
    EXPECT_TRUE(automap.whole_map);
    EXPECT_EQ(automap.scale, automap.min_scale);
    press('0');
    EXPECT_FALSE(automap.whole_map);
    EXPECT_EQ(automap.width, width);
    EXPECT_NEAR(automap.scale, zoomed, zoomed / 1000);

    // Closing and opening on the same level keeps the zoom.
    press(key_map_toggle);
    press(key_map_toggle);
    EXPECT_EQ(automap.width, width);
}

TEST_F(Automap, GridMarksAndTheirClearing)
{
    press(key_map_toggle);
    tics(1);
    draw();
    EXPECT_EQ(colours()[104], 0);
    press('g');
    EXPECT_STREQ(message(), "Grid ON");
    draw();
    EXPECT_GT(colours()[104], 0);
    press('g');
    EXPECT_STREQ(message(), "Grid OFF");

    for (int32_t i = 0; i < 10; ++i) {
        press('m');
        EXPECT_EQ(message(), "Marked Spot " + std::to_string(i));
        EXPECT_EQ(automap.marks[i].x, centre_x());
        EXPECT_EQ(automap.marks[i].y, centre_y());
    }
    // The eleventh mark replaces the first.
    press('f');
    hold(key_map_east, 5);
    press('m');
    EXPECT_STREQ(message(), "Marked Spot 0");
    EXPECT_EQ(automap.marks[0].x, centre_x());
    EXPECT_EQ(automap.next_mark, 1);

    // Marks stay when the map reopens on the same level.
    MapPoint kept = automap.marks[0];
    press(key_map_toggle);
    press(key_map_toggle);
    EXPECT_EQ(automap.marks[0].x, kept.x);
    EXPECT_EQ(automap.marks[0].y, kept.y);
    press('c');
    EXPECT_STREQ(message(), "All Marks Cleared");
    for (MapPoint const& mark : automap.marks)
        EXPECT_EQ(mark.x, -1);
    EXPECT_EQ(automap.next_mark, 0);

    // Another level forgets them.
    press('m');
    press(key_map_toggle);
    G_BeginGame(2, 1, 2);
    tics(1);
    press(key_map_toggle);
    EXPECT_EQ(automap.marks[0].x, -1);
}

TEST_F(Automap, CheatCyclesThroughLinesAndThings)
{
    press(key_map_toggle);
    tics(1);
    // The cheat's keys still pass to the game.
    for (char c : std::string("qzw"))
        EXPECT_FALSE(AM_HandleEvent({ EventType::KeyDown, c, c, 0, 0 }));
    EXPECT_FALSE(AM_HandleEvent({ EventType::KeyDown, 'v', 'v', 0, 0 }));
    EXPECT_EQ(automap_cheat_level, 1);
    draw();
    auto counts = colours();
    EXPECT_GT(counts[96], 1); // two-sided lines without steps
    EXPECT_EQ(counts[112], 0);
    type("qzwv");
    EXPECT_EQ(automap_cheat_level, 2);
    draw();
    EXPECT_GT(colours()[112], 0); // things
    type("qzwv");
    EXPECT_EQ(automap_cheat_level, 0);

    deathmatch_mode = 1;
    type("qzwv");
    EXPECT_EQ(automap_cheat_level, 0);
    deathmatch_mode = 0;

    // The all-map power shows the lines not seen yet, in grey.
    draw();
    EXPECT_EQ(colours()[99], 0);
    player().powers[PW_ALL_MAP] = 1;
    draw();
    EXPECT_GT(colours()[99], 0);
}

TEST_F(Automap, LinesTakeTheColourOfTheirKind)
{
    press(key_map_toggle);
    press('0'); // every line in view
    tics(1);
    // The level reduced to one two-sided line between two sectors of the test's own.
    Line* line = nullptr;
    for (int32_t i = 0; i < line_count && !line; ++i) {
        if (lines[i].back_sector)
            line = &lines[i];
    }
    ASSERT_NE(line, nullptr);
    Line* level_lines = lines;
    int32_t level_line_count = line_count;
    lines = line;
    line_count = 1;
    Sector front = *line->front_sector;
    Sector back = *line->back_sector;
    line->front_sector = &front;
    line->back_sector = &back;
    int16_t const plain_flags = int16_t(line->flags & ~(LINE_MAPPED | LINE_SECRET | 0x80));

    struct Case {
        char const* name;
        bool one_sided, seen, secret, never_shown, all_map_power;
        int16_t special;
        Fixed floor, ceiling; // of the back sector, relative to the front
        int32_t cheat;
        int32_t colour; // -1: not drawn
    };
    Case const cases[] = {
        { "one-sided wall", true, true, false, false, false, 0, 0, 0, 0, 176 },
        { "teleporter", false, true, false, false, false, 39, 8, 0, 0, 184 },
        { "secret door", false, true, true, false, false, 0, 8, 0, 0, 176 },
        { "floor step", false, true, false, false, false, 0, 8, 16, 0, 64 },
        { "ceiling step", false, true, false, false, false, 0, 0, 16, 0, 231 },
        { "flat two-sided", false, true, false, false, false, 0, 0, 0, 0, -1 },
        { "flat two-sided, cheating", false, true, false, false, false, 0, 0, 0, 1, 96 },
        { "not seen", false, false, false, false, false, 0, 8, 0, 0, -1 },
        { "not seen, cheating", false, false, false, false, false, 0, 8, 0, 2, 64 },
        { "never shown", false, true, false, true, false, 0, 8, 0, 0, -1 },
        { "never shown, cheating", false, true, false, true, false, 0, 8, 0, 1, 64 },
        { "not seen, all-map power", false, false, false, false, true, 0, 8, 0, 0, 99 },
        { "never shown, all-map power", false, false, false, true, true, 0, 8, 0, 0, -1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        line->back_sector = c.one_sided ? nullptr : &back;
        line->special = c.special;
        line->flags = int16_t(plain_flags | (c.seen ? LINE_MAPPED : 0) | (c.secret ? LINE_SECRET : 0)
            | (c.never_shown ? 0x80 : 0));
        back.floor_height = front.floor_height + c.floor * FIXED_ONE;
        back.ceiling_height = front.ceiling_height + c.ceiling * FIXED_ONE;
        automap_cheat_level = c.cheat;
        player().powers[PW_ALL_MAP] = c.all_map_power;
        draw();
        auto counts = colours();
        for (int32_t colour : { 176, 184, 64, 231, 99 })
            EXPECT_EQ(counts[colour] > 0, colour == c.colour) << colour;
        if (c.colour == 96 || c.colour == -1) {
            EXPECT_EQ(counts[96] > 1, c.colour == 96); // beyond the centre mark
        }
    }
    lines = level_lines;
    line_count = level_line_count;
}

TEST_F(Automap, WholeMapWithGridAndCheatZoomed)
{
    press(key_map_toggle);
    press('g');
    type("qzwvqzwv");
    hold('=', 20);
    tics(1);
    vorla::doom::host_take_log();
    draw(true);
    vorla::test::write_screen_png("automap_e1m1_grid_cheat_zoomed");
    EXPECT_EQ(screen_crc(), 2269889615u);
    // Lines crossing the edges are clipped to the map area: none reaches the plotter outside.
    EXPECT_EQ(vorla::doom::host_take_log().find("AM_PlotLine"), std::string::npos);
}

TEST_F(Automap, ClosesAtLevelEndAndOnDeath)
{
    press(key_map_toggle);
    G_LeaveLevel();
    tics(1);
    EXPECT_FALSE(automap_active);
    EXPECT_EQ(game_state, GameState::Intermission);

    G_BeginGame(2, 1, 1);
    tics(1);
    press(key_map_toggle);
    ASSERT_TRUE(automap_active);
    P_ThingDamage(player().thing, nullptr, nullptr, 10000);
    EXPECT_FALSE(automap_active);
}

TEST_F(Automap, NeverDrawsFromThePlayGenerator)
{
    int32_t play = play_random_index;
    press(key_map_toggle);
    press('g');
    for (int32_t i = 0; i < 10; ++i) {
        AM_Tick();
        AM_Draw();
    }
    press(key_map_toggle);
    EXPECT_EQ(play_random_index, play);
}

}
