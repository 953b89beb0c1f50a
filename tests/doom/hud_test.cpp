#include "doom/engine/game/d_mode.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/m_controls.h"
#include "doom/engine/render/r_draw.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/hu_lib.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"

#include "engine_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vorla::doom::engine {

namespace {

constexpr int32_t F(int n) { return vorla::test::function_key(n); }

// E1M1 on the whole screen.
class HeadsUp : public vorla::test::EngineRun {
protected:
    void SetUp() override
    {
        EngineRun::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        start_e1m1();
        press('=');
        finish_wipe();
    }

    static std::string shown() { return message_widget.lines[message_widget.current].text; }

    static bool key(int32_t code, int32_t typed, EventType type = EventType::KeyDown)
    {
        return HU_HandleEvent({ type, code, typed, 0, 0 });
    }

    static std::string drain_chat_queue()
    {
        std::string queued;
        while (char c = HU_NextChatChar())
            queued += c;
        return queued;
    }

    // Whether any pixel of rows [first, last] differs from zero.
    static bool drawn_in_rows(int first, int last)
    {
        return std::any_of(screen0 + first * 320, screen0 + (last + 1) * 320, [](uint8_t p) { return p != 0; });
    }
};

// The chat of a network game, without running its tics.
class Chat : public HeadsUp {
protected:
    void SetUp() override
    {
        HeadsUp::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        net_game = true;
        player_in_game[1] = true;
        drain_chat_queue();
    }
    void TearDown() override
    {
        net_game = false;
        player_in_game[1] = player_in_game[2] = false;
        chat_on = false;
    }
};

}

TEST_F(HeadsUp, AMessageShowsForItsTime)
{
    players[console_player].message = "Picked up a clip.";
    frame();
    EXPECT_TRUE(message_on);
    EXPECT_EQ(shown(), "Picked up a clip.");
    EXPECT_EQ(players[console_player].message, nullptr);
    frame(HU_MESSAGE_TICS - 1);
    EXPECT_TRUE(message_on);
    frame();
    EXPECT_FALSE(message_on);

    // Enter brings the last one back.
    press(KEY_ENTER);
    EXPECT_TRUE(message_on);
    EXPECT_EQ(shown(), "Picked up a clip.");
}

TEST_F(HeadsUp, TheMenusForceTheirMessageAndOthersWait)
{
    // Turning messages off is still shown, and stays up until its time runs out.
    press(F(8));
    EXPECT_EQ(show_messages, 0);
    EXPECT_EQ(shown(), "Messages OFF");
    EXPECT_TRUE(message_sticky);
    players[console_player].message = "Picked up a clip.";
    frame(HU_MESSAGE_TICS + 5);
    EXPECT_FALSE(message_on);
    EXPECT_STREQ(players[console_player].message, "Picked up a clip."); // kept, not shown

    // A forced message replaces a sticky one; an ordinary one waits for it to end.
    press(F(8));
    EXPECT_EQ(shown(), "Messages ON");
    expect_picture("e1m1-message", 0x19F85EA4u);
    players[console_player].message = "Picked up a shotgun.";
    frame(HU_MESSAGE_TICS - 1);
    EXPECT_EQ(shown(), "Messages ON");
    frame();
    EXPECT_EQ(shown(), "Picked up a shotgun.");
    EXPECT_FALSE(message_sticky);
}

TEST_F(HeadsUp, TheLevelTitleShowsOnTheAutomap)
{
    EXPECT_STREQ(title_widget.text, "E1M1: Hangar");
    press(key_map_toggle);
    ASSERT_TRUE(automap_active);
    expect_picture("e1m1-automap-title", 0xB405D3EAu);

    struct Case {
        GameMission mission;
        GameVersion version;
        int32_t episode;
        int32_t map;
        char const* title;
    };
    Case const cases[] = {
        { GameMission::Doom, GameVersion::V1_9, 3, 6, "E3M6: Mt. Erebus" },
        { GameMission::Doom, GameVersion::Ultimate, 4, 9, "E4M9: Fear" },
        { GameMission::Doom, GameVersion::V1_9, 5, 2, "NEWLEVEL" },
        { GameMission::Doom, GameVersion::V1_9, 6, 1, "Unknown level" }, // beyond the table
        { GameMission::Chex, GameVersion::Chex, 1, 3, "E1M3: Toxin Refinery" },
        { GameMission::Doom2, GameVersion::V1_9, 1, 1, "level 1: entryway" },
        { GameMission::Hacx, GameVersion::Hacx, 1, 30, "level 30: icon of sin" },
        { GameMission::Plutonia, GameVersion::Final, 1, 32, "level 32: go 2 it" },
        { GameMission::Tnt, GameVersion::Final, 1, 1, "level 1: system control" },
        { GameMission::Tnt, GameVersion::Final, 1, 33, "Unknown level" },
        { GameMission::Heretic, GameVersion::V1_9, 1, 1, "Unknown level" },
    };
    GameMission mission = game_mission;
    GameVersion version = game_version;
    for (Case const& c : cases) {
        game_mission = c.mission;
        game_version = c.version;
        game_episode = c.episode;
        game_map = c.map;
        EXPECT_STREQ(HU_LevelTitle(), c.title) << c.episode << " " << c.map;
    }
    game_mission = mission;
    game_version = version;
}

TEST_F(HeadsUp, TextLinesHoldEightyCharactersAndClipAtTheRightEdge)
{
    TextLine line;
    HUlib_InitTextLine(&line, 300, 50, hu_font, HU_FONT_START);
    for (int i = 0; i < HU_MAX_LINE_LENGTH; ++i)
        EXPECT_TRUE(HUlib_AddChar(&line, 'W'));
    EXPECT_FALSE(HUlib_AddChar(&line, 'W'));
    EXPECT_EQ(line.length, HU_MAX_LINE_LENGTH);
    EXPECT_EQ(line.redraw_count, HU_REDRAW_FRAMES);

    // Only what fits before column 320 is drawn, and the cursor only when it fits too.
    std::memset(screen0, 0, 320 * 200);
    HUlib_DrawTextLine(&line, true);
    int32_t w = hu_font['W' - HU_FONT_START]->width;
    int32_t drawn_right = 300 + (20 / w) * w;
    for (int y = 50; y < 50 + hu_font[0]->height; ++y) {
        for (int x = drawn_right; x < 320; ++x)
            EXPECT_EQ(screen0[y * 320 + x], 0) << x << "," << y;
    }
    EXPECT_TRUE(drawn_in_rows(50, 50 + hu_font[0]->height));

    HUlib_ClearTextLine(&line);
    HUlib_AddChar(&line, 'a');
    std::memset(screen0, 0, 320 * 200);
    HUlib_DrawTextLine(&line, true);
    int32_t a_width = hu_font['A' - HU_FONT_START]->width;
    bool cursor_drawn = false;
    for (int x = 300 + a_width; x < 320; ++x)
        cursor_drawn |= screen0[(50 + hu_font[0]->height - 1) * 320 + x] != 0;
    EXPECT_TRUE(cursor_drawn);

    // A glyph wider than the cursor that no longer fits ends the text, but the cursor fits.
    Patch const* underscore = hu_font['_' - HU_FONT_START];
    std::string_view const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    auto wide = std::find_if(letters.begin(), letters.end(),
        [&](char c) { return hu_font[c - HU_FONT_START]->width > underscore->width; });
    ASSERT_NE(wide, letters.end());
    HUlib_InitTextLine(&line, 320 - underscore->width, 50, hu_font, HU_FONT_START);
    HUlib_AddChar(&line, *wide);
    std::memset(screen0, 0, 320 * 200);
    HUlib_DrawTextLine(&line, true);
    EXPECT_TRUE(drawn_in_rows(50, 50 + hu_font[0]->height + 4));
}

TEST_F(HeadsUp, InputLinesTakeWhatTheFontHas)
{
    InputText input;
    bool on = true;
    HUlib_InitInputText(&input, 0, 10, hu_font, HU_FONT_START, &on);
    struct Case {
        int c;
        bool taken;
        char const* text;
    };
    Case const cases[] = {
        { 127, true, "" }, // nothing to delete: still taken
        { 'a', true, "A" },
        { '_', true, "A_" },
        { '{', false, "A_" },
        { 200, false, "A_" },
        { 13, true, "A_" },
        { 127, true, "A" },
        { ' ', true, "A " },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(HUlib_KeyInInputText(&input, char(c.c)), c.taken) << c.c;
        EXPECT_STREQ(input.line.text, c.text) << c.c;
    }
    // A left margin keeps what lies before it.
    input.left_margin = 1;
    HUlib_KeyInInputText(&input, 127);
    HUlib_KeyInInputText(&input, 127);
    EXPECT_STREQ(input.line.text, "A");
}

TEST_F(HeadsUp, ErasingRestoresTheBorderAroundANarrowView)
{
    press('-');
    press('-');
    frame();
    ASSERT_EQ(screenblocks, 9);
    ASSERT_GT(view_window_x, 0);
    ASSERT_NE(background_buffer, nullptr);

    players[console_player].message = "Picked up a clip.";
    frame();
    TextLine& line = message_widget.lines[message_widget.current];
    int32_t last_row = hu_font[0]->height;
    std::memset(screen0, 0xAB, 320 * 200);
    line.redraw_count = 1;
    HUlib_EraseTextLine(&line);
    EXPECT_EQ(line.redraw_count, 0);
    // The message rows lie above the view: restored whole; the row below is not touched.
    EXPECT_EQ(std::memcmp(screen0, background_buffer, size_t(320 * (last_row + 1))), 0);
    EXPECT_EQ(screen0[(last_row + 1) * 320], 0xAB);

    // Once counted down, nothing more is erased.
    std::memset(screen0, 0xAB, 320 * 200);
    HUlib_EraseTextLine(&line);
    EXPECT_EQ(screen0[0], 0xAB);

    // Rows inside the view window get only their borders back.
    TextLine inside;
    HUlib_InitTextLine(&inside, 0, view_window_y + 1, hu_font, HU_FONT_START);
    HUlib_EraseTextLine(&inside);
    int32_t row = (view_window_y + 1) * 320;
    EXPECT_EQ(screen0[row], background_buffer[row]);
    EXPECT_EQ(screen0[row + view_window_x], 0xAB);
    EXPECT_EQ(screen0[row + view_window_x + scaled_view_width], background_buffer[row + view_window_x + scaled_view_width]);
}

TEST_F(Chat, TheChatLineQueuesWhatItTakes)
{
    // In a game of two the keys that pick a player do nothing.
    EXPECT_FALSE(key('g', 'g'));
    EXPECT_FALSE(chat_on);

    EXPECT_TRUE(key('t', 't'));
    EXPECT_TRUE(chat_on);
    EXPECT_TRUE(key('h', 'h'));
    EXPECT_TRUE(key('i', 'i'));
    EXPECT_FALSE(key(F(1), 0));
    EXPECT_EQ(chat_widget.line.text, std::string("HI"));
    EXPECT_TRUE(key(KEY_ENTER, KEY_ENTER));
    EXPECT_FALSE(chat_on);
    EXPECT_STREQ(players[console_player].message, "HI");
    EXPECT_EQ(drain_chat_queue(), "\5hi\r");

    // Escape leaves without sending anything more.
    key('t', 't');
    EXPECT_FALSE(key(KEY_ESCAPE, KEY_ESCAPE));
    EXPECT_FALSE(chat_on);
    EXPECT_EQ(drain_chat_queue(), "\5");

    // Alt and a digit send a macro between two Enters; Alt and anything else is no macro.
    key('t', 't');
    key(KEY_ALT, 0);
    EXPECT_FALSE(key(' ', ' '));
    EXPECT_FALSE(key('a', 'a'));
    EXPECT_TRUE(chat_on);
    EXPECT_TRUE(key('2', '2'));
    key(KEY_ALT, 0, EventType::KeyUp);
    EXPECT_FALSE(chat_on);
    EXPECT_STREQ(players[console_player].message, "I'm OK.");
    EXPECT_EQ(drain_chat_queue(), "\5\rI'm OK.\r");

    // The queue keeps one slot free; what does not fit is dropped and the player told.
    for (int i = 0; i < HU_CHAT_QUEUE_SIZE - 1; ++i)
        HU_QueueChatChar('x');
    players[console_player].message = nullptr;
    HU_QueueChatChar('y');
    EXPECT_STREQ(players[console_player].message, "[Message unsent]");
    EXPECT_EQ(drain_chat_queue(), std::string(HU_CHAT_QUEUE_SIZE - 1, 'x'));
}

TEST_F(Chat, InAGameOfThreeTheKeysPickAPlayer)
{
    player_in_game[2] = true;
    EXPECT_TRUE(key('i', 'i')); // the second player
    EXPECT_TRUE(chat_on);
    EXPECT_EQ(drain_chat_queue(), "\2");
    key(KEY_ESCAPE, KEY_ESCAPE);

    // The own key only talks to oneself, more wildly each time.
    struct Step {
        int presses;
        char const* message;
    };
    Step const steps[] = { { 1, "You mumble to yourself" }, { 2, "Who's there?" }, { 3, "You scare yourself" },
        { 3, "You start to rave" }, { 23, "You've lost it..." } };
    for (Step const& step : steps) {
        for (int i = 0; i < step.presses; ++i)
            EXPECT_FALSE(key('g', 'g'));
        EXPECT_STREQ(players[console_player].message, step.message);
    }
    EXPECT_FALSE(chat_on);
}

TEST_F(Chat, ALineFromAnotherPlayerShowsWithTheirColour)
{
    auto receive = [](std::string const& characters) {
        for (char c : characters) {
            players[1].cmd.chat_char = uint8_t(c);
            HU_Tick();
            EXPECT_EQ(players[1].cmd.chat_char, 0);
        }
    };
    receive("\4hello\r"); // to the fourth player: not shown here
    EXPECT_FALSE(message_on);
    receive("\1hi\r");
    EXPECT_TRUE(message_on);
    EXPECT_TRUE(message_sticky);
    EXPECT_EQ(shown(), "Indigo: HI");
    receive("\5bye\r");
    EXPECT_EQ(shown(), "Indigo: BYE");
}

}
