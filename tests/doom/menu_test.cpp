#include "doom/engine/game/d_main.h"
#include "doom/engine/game/g_game.h"
#include "doom/engine/game/m_config.h"
#include "doom/engine/game/p_saveg.h"
#include "doom/engine/level/p_level.h"
#include "doom/engine/play/p_mobj.h"
#include "doom/engine/render/r_main.h"
#include "doom/engine/screens/am_map.h"
#include "doom/engine/screens/hu_messages.h"
#include "doom/engine/screens/m_menu.h"
#include "doom/engine/sound/s_effects.h"
#include "doom/engine/sound/s_sound.h"
#include "doom/host.h"

#include "engine_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorla::doom::engine {

namespace {

constexpr int32_t F(int n) { return vorla::test::function_key(n); }

class Menu : public vorla::test::EngineRun {
protected:
    // The menu open on `page` at `item`, as a test starts from it.
    void open_on(MenuPage* page, int16_t item)
    {
        if (!menu_active)
            press(KEY_ESCAPE);
        ASSERT_TRUE(menu_active);
        current_page = page;
        current_item = item;
    }

    static bool sounding(int32_t effect)
    {
        for (int32_t i = 0; i < sound_channel_count; ++i) {
            if (sound_channels[i].effect == &sound_effects[effect])
                return true;
        }
        return false;
    }

    static void silence()
    {
        for (int32_t i = 0; i < sound_channel_count; ++i)
            sound_channels[i].effect = nullptr;
    }

    static std::string box_text() { return message_box_active ? message_box_text : "(no box)"; }

    // Saves the running level into `slot` (0-based) under `name` through the save page.
    void save_through_menu(int slot, std::string const& name)
    {
        press(F(2));
        ASSERT_EQ(current_page, &SavePage);
        press('1' + slot);
        press(KEY_ENTER);
        ASSERT_TRUE(save_entry_active);
        type(name);
        press(KEY_ENTER);
        frame(2); // the request goes out in a tic command, the save runs in the next tic
    }

    // The running game's state that a load puts back (besides the level time, which goes back).
    struct Snapshot {
        int32_t health;
        Fixed x;
        Fixed y;
        Angle angle;
        bool operator==(Snapshot const&) const = default;
    };
    static Snapshot snapshot()
    {
        Player const& player = players[console_player];
        return { player.health, player.thing->x, player.thing->y, player.thing->angle };
    }

    // Hurts the player, so that a load shows by the health coming back.
    static void hurt()
    {
        players[console_player].health = 7;
        players[console_player].thing->health = 7;
    }
};

}

TEST_F(Menu, AKeyOnTheTitleOpensTheMainMenu)
{
    EXPECT_FALSE(menu_active);
    press('a');
    ASSERT_TRUE(menu_active);
    EXPECT_EQ(current_page, &MainPage);
    EXPECT_EQ(current_item, 0);
    expect_picture("menu-main", 0x838A3269u);

    press(KEY_ESCAPE);
    EXPECT_FALSE(menu_active);
    EXPECT_TRUE(sounding(SFX_SWTCHX));
    // Escape opens it again where the cursor was left.
    current_page->last_item = 3;
    press(KEY_ESCAPE);
    EXPECT_TRUE(menu_active);
    EXPECT_EQ(current_item, 3);
    EXPECT_TRUE(sounding(SFX_SWTCHN));
}

TEST_F(Menu, TheCursorWrapsSkipsSpacersAndTakesHotKeys)
{
    struct Case {
        MenuPage* page;
        int16_t from;
        int32_t key;
        int16_t to;
    };
    Case const cases[] = {
        { &MainPage, 0, KEY_UP_ARROW, 5 },
        { &MainPage, 5, KEY_DOWN_ARROW, 0 },
        // Never on a spacer: from the screen size down lands on the sensitivity.
        { &OptionsPage, 3, KEY_DOWN_ARROW, 5 },
        { &OptionsPage, 5, KEY_UP_ARROW, 3 },
        { &OptionsPage, 7, KEY_DOWN_ARROW, 0 },
        { &SoundPage, 2, KEY_DOWN_ARROW, 0 }, // the last item is a spacer too
        { &SoundPage, 0, KEY_UP_ARROW, 2 },
        // Hot keys search from the item after the cursor round to the cursor.
        { &MainPage, 0, 'q', 5 },
        { &OptionsPage, 1, 'm', 5 },
        { &OptionsPage, 5, 'm', 1 },
        { &SkillPage, 2, 'h', 1 },
        { &SkillPage, 1, 'h', 2 },
        { &MainPage, 2, 'z', 2 },
        // Left and right move nothing but sliders.
        { &MainPage, 1, KEY_RIGHT_ARROW, 1 },
    };
    for (Case const& c : cases) {
        open_on(c.page, c.from);
        press(c.key);
        EXPECT_EQ(current_page, c.page) << c.from << " " << c.key;
        EXPECT_EQ(current_item, c.to) << c.from << " " << c.key;
    }

    // Backspace goes back to where the cursor was on the page before; the main page stays.
    open_on(&MainPage, 1);
    press(KEY_ENTER);
    ASSERT_EQ(current_page, &OptionsPage);
    press('s');
    press('s');
    press(KEY_ENTER);
    ASSERT_EQ(current_page, &SoundPage);
    press(KEY_BACKSPACE);
    EXPECT_EQ(current_page, &OptionsPage);
    EXPECT_EQ(current_item, 7);
    press(KEY_BACKSPACE);
    EXPECT_EQ(current_page, &MainPage);
    EXPECT_EQ(current_item, 1);
    press(KEY_BACKSPACE);
    EXPECT_EQ(current_page, &MainPage);
    EXPECT_TRUE(menu_active);
}

TEST_F(Menu, NewGameGoesThroughEpisodeAndSkillToE1M1)
{
    press(KEY_ENTER);
    press(KEY_ENTER);
    ASSERT_EQ(current_page, &EpisodePage);
    // The one-episode IWAD runs as version 1.9: three episodes are offered.
    EXPECT_EQ(EpisodePage.item_count, 3);
    press(KEY_ENTER);
    ASSERT_EQ(current_page, &SkillPage);
    EXPECT_EQ(current_item, 2);
    expect_picture("menu-skill", 0x73591813u);

    press(KEY_ENTER);
    EXPECT_FALSE(menu_active);
    frame();
    finish_wipe();
    EXPECT_EQ(game_state, GameState::Level);
    EXPECT_EQ(game_episode, 1);
    EXPECT_EQ(game_map, 1);
    EXPECT_EQ(game_skill, 2);
    EXPECT_TRUE(user_game);
}

TEST_F(Menu, NightmareIsAskedFirst)
{
    open_on(&SkillPage, 0);
    press('n');
    ASSERT_EQ(current_item, 4);
    press(KEY_ENTER);
    EXPECT_EQ(box_text(), "are you sure? this skill level\nisn't even remotely fair.\n\npress y or n.");
    expect_picture("menu-nightmare", 0xF0E5AAF0u);

    // Only an answer closes the question; another key goes past the menu.
    press('w');
    EXPECT_TRUE(message_box_active);
    press('n');
    EXPECT_FALSE(message_box_active);
    EXPECT_FALSE(menu_active);
    frame(2);
    EXPECT_EQ(game_state, GameState::DemoScreen);

    open_on(&SkillPage, 4);
    press(KEY_ENTER);
    press('y');
    EXPECT_FALSE(menu_active);
    frame();
    finish_wipe();
    EXPECT_EQ(game_state, GameState::Level);
    EXPECT_EQ(game_skill, 4);
}

TEST_F(Menu, SaveAndLoadGoThroughTheSavegameFiles)
{
    start_e1m1();
    press('='); // the whole screen: nothing of the status bar under the pictures
    finish_wipe();
    ASSERT_EQ(screenblocks, 11);

    press(F(2));
    ASSERT_EQ(current_page, &SavePage);
    for (auto const& text : slot_texts)
        EXPECT_STREQ(text, "empty slot");
    press('3');
    press(KEY_ENTER);
    ASSERT_TRUE(save_entry_active);
    EXPECT_STREQ(slot_texts[2], "");
    type("hangar ru");
    press(KEY_BACKSPACE);
    type("n");
    EXPECT_STREQ(slot_texts[2], "HANGAR RN");
    expect_picture("menu-save-typing", 0xBEB175A8u);

    press(KEY_ENTER);
    EXPECT_FALSE(menu_active);
    frame(2);
    char const* name = P_SlotSaveName(2);
    std::vector<uint8_t> saved = file_bytes(name);
    ASSERT_GT(saved.size(), size_t(SAVE_TEXT_SIZE));
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(saved.data())), "HANGAR RN");
    // The host keeps the engine's files in its save blob.
    auto blob = m_core->battery();
    ASSERT_TRUE(blob.has_value());
    EXPECT_NE(std::search(blob->begin(), blob->end(), saved.begin(), saved.end()), blob->end());

    Snapshot at_save = snapshot();
    hurt();
    frame(3);
    int32_t time_before_load = level_time;

    press(F(3));
    ASSERT_EQ(current_page, &LoadPage);
    EXPECT_STREQ(slot_texts[2], "HANGAR RN");
    EXPECT_EQ(LoadPage.items[2].status, MENU_NORMAL);
    EXPECT_EQ(LoadPage.items[0].status, MENU_INACTIVE);
    // An empty slot cannot be chosen.
    press('1');
    press(KEY_ENTER);
    EXPECT_TRUE(menu_active);
    press('3');
    press(KEY_ENTER);
    EXPECT_FALSE(menu_active);
    frame();
    EXPECT_EQ(snapshot(), at_save);
    EXPECT_LT(level_time, time_before_load);
}

TEST_F(Menu, TheSaveNameEditor)
{
    start_e1m1();
    press(F(2));
    press(KEY_ENTER);
    ASSERT_TRUE(save_entry_active);
    EXPECT_EQ(save_entry_slot, 0);

    // Escape gives the slot its old text back; the page stays.
    type("abc");
    press(KEY_ESCAPE);
    EXPECT_FALSE(save_entry_active);
    EXPECT_STREQ(slot_texts[0], "empty slot");
    EXPECT_EQ(current_page, &SavePage);

    // Enter on an empty name saves nothing.
    press(KEY_ENTER);
    press(KEY_ENTER);
    EXPECT_FALSE(save_entry_active);
    EXPECT_TRUE(menu_active);
    frame(2);
    EXPECT_TRUE(file_bytes(P_SlotSaveName(0)).empty());

    struct Case {
        std::string typed;
        char const* text;
    };
    Case const cases[] = {
        { "go-go_{}~", "GO-GO_" }, // beyond '_' the font has nothing
        { std::string(30, 'i'), "IIIIIIIIIIIIIIIIIIIIIII" }, // 23 characters at most
        { std::string(30, 'w'), "WWWWWWWWWWWWWWWWWWWW" },    // or 175 pixels
    };
    for (Case const& c : cases) {
        press(KEY_ENTER);
        ASSERT_TRUE(save_entry_active);
        type(c.typed);
        EXPECT_STREQ(slot_texts[0], c.text) << c.typed;
        press(KEY_ESCAPE);
    }
    // Keys that type nothing add nothing, Backspace stops at the start.
    press(KEY_ENTER);
    press(F(1));
    press(KEY_UP_ARROW);
    press(KEY_BACKSPACE);
    EXPECT_STREQ(slot_texts[0], "");
    EXPECT_TRUE(save_entry_active);
}

TEST_F(Menu, SlotsAreReadFromTheSavegameFiles)
{
    auto put = [](int slot, std::string const& bytes) {
        MF_WriteFile(P_SlotSaveName(slot), reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size());
    };
    put(0, std::string(24, 'A') + "1.9 and the rest of a savegame");
    put(1, std::string("LONG DESCRIPTION") + std::string(8, '\0') + "and more");
    press(F(3));
    EXPECT_EQ(std::string(slot_texts[0]), std::string(24, 'A')); // a full description stays whole
    EXPECT_STREQ(slot_texts[1], "LONG DESCRIPTION");
    EXPECT_STREQ(slot_texts[2], "empty slot");
    EXPECT_EQ(LoadPage.items[1].status, MENU_NORMAL);
    EXPECT_EQ(LoadPage.items[2].status, MENU_INACTIVE);
    press(KEY_ESCAPE);

    // A file shorter than a description leaves nothing of the text read before.
    put(1, "HI");
    press(F(3));
    EXPECT_STREQ(slot_texts[1], "HI");
}

TEST_F(Menu, QuickSaveAndQuickLoadAskFirst)
{
    // Without a game quick save only grunts, and quick load has no slot.
    press(F(6));
    EXPECT_FALSE(menu_active);
    EXPECT_TRUE(sounding(SFX_OOF));
    press(F(9));
    EXPECT_EQ(box_text(), "you haven't picked a quicksave slot yet!\n\npress a key.");
    press(KEY_ENTER);
    EXPECT_FALSE(menu_active);

    // The first quick save picks its slot on the save page.
    start_e1m1();
    press(F(6));
    ASSERT_EQ(current_page, &SavePage);
    EXPECT_EQ(quick_save_slot, -2);
    press('2');
    press(KEY_ENTER);
    type("quick");
    press(KEY_ENTER);
    frame(2);
    EXPECT_EQ(quick_save_slot, 1);
    EXPECT_STREQ(slot_texts[1], "QUICK");
    std::vector<uint8_t> first = file_bytes(P_SlotSaveName(1));
    ASSERT_FALSE(first.empty());

    frame(10);
    press(F(6));
    EXPECT_EQ(box_text(), "quicksave over your game named\n\n'QUICK'?\n\npress y or n.");
    press('n');
    frame(2);
    EXPECT_EQ(file_bytes(P_SlotSaveName(1)), first);
    press(F(6));
    press('y');
    EXPECT_FALSE(menu_active);
    frame(2);
    EXPECT_NE(file_bytes(P_SlotSaveName(1)), first);
    Snapshot at_save = snapshot();

    // The longest name still leaves the question whole.
    std::strcpy(slot_texts[1], "QUICKQUICKQUICKQUICKQUI");
    press(F(9));
    EXPECT_EQ(box_text(), "do you want to quickload the game named\n\n'QUICKQUICKQUICKQUICKQUI'?\n\npress y or n.");
    press('n');
    std::strcpy(slot_texts[1], "QUICK");

    hurt();
    frame(10);
    int32_t time_before_load = level_time;
    press(F(9));
    EXPECT_EQ(box_text(), "do you want to quickload the game named\n\n'QUICK'?\n\npress y or n.");
    press('y');
    EXPECT_FALSE(menu_active);
    frame();
    EXPECT_EQ(snapshot(), at_save);
    EXPECT_LT(level_time, time_before_load);
}

TEST_F(Menu, ADamagedSavegameIsReportedAndChangesNothing)
{
    start_e1m1();
    save_through_menu(0, "good");
    char const* name = P_SlotSaveName(0);
    std::vector<uint8_t> damaged = file_bytes(name);
    ASSERT_GT(damaged.size(), 400u);
    damaged.resize(damaged.size() / 2);
    MF_WriteFile(name, damaged.data(), damaged.size());

    // The report stays with the player while messages are off, where the test can read it.
    show_messages = 0;
    frame(5);
    Snapshot before = snapshot();
    int32_t time_before = level_time;
    press(F(3));
    press(KEY_ENTER);
    EXPECT_FALSE(menu_active);
    frame();
    EXPECT_STREQ(players[console_player].message, "bad savegame: not loaded.");
    EXPECT_EQ(game_state, GameState::Level);
    EXPECT_EQ(file_bytes(name), damaged);
    EXPECT_EQ(snapshot(), before);
    EXPECT_GT(level_time, time_before);
}

// Away from a game of the player's own no heads-up message would show: the menu tells it.
TEST_F(Menu, ADamagedSavegameLoadedFromTheTitleIsReportedByTheMenu)
{
    std::vector<uint8_t> cut(50, 0);
    std::memcpy(cut.data(), "CUT SHORT", 9);
    std::memcpy(cut.data() + 24, "version 109", 11);
    cut[40] = 2, cut[41] = 1, cut[42] = 1, cut[43] = 1; // skill, episode, map, player 1
    cut.resize(120);
    char const* name = P_SlotSaveName(0);
    MF_WriteFile(name, cut.data(), cut.size());

    press(F(3));
    ASSERT_EQ(current_page, &LoadPage);
    EXPECT_STREQ(slot_texts[0], "CUT SHORT");
    press(KEY_ENTER);
    frame();
    EXPECT_EQ(box_text(), "bad savegame: not loaded.\n\npress a key.");
    EXPECT_EQ(game_state, GameState::DemoScreen);
    EXPECT_EQ(file_bytes(name), cut);
    press('x');
    EXPECT_FALSE(menu_active);
}

TEST_F(Menu, OptionsChangeTheirSettings)
{
    struct Case {
        MenuPage* page;
        int16_t item;
        int32_t key;
        int presses;
        int32_t const* value;
        int32_t expected;
    };
    Case const cases[] = {
        { &OptionsPage, 3, KEY_LEFT_ARROW, 10, &screenblocks, 3 },
        { &OptionsPage, 3, KEY_RIGHT_ARROW, 10, &screenblocks, 11 },
        { &OptionsPage, 3, KEY_LEFT_ARROW, 1, &screen_size, 7 },
        { &OptionsPage, 3, KEY_ENTER, 1, &screen_size, 8 }, // Enter on a slider steps it up
        { &OptionsPage, 5, KEY_LEFT_ARROW, 12, &mouse_sensitivity, 0 },
        { &OptionsPage, 5, KEY_RIGHT_ARROW, 12, &mouse_sensitivity, 9 },
        { &SoundPage, 0, KEY_LEFT_ARROW, 20, &sfx_volume, 0 },
        { &SoundPage, 0, KEY_LEFT_ARROW, 0, &effects_volume, 0 },
        { &SoundPage, 0, KEY_RIGHT_ARROW, 20, &sfx_volume, 15 },
        { &SoundPage, 0, KEY_RIGHT_ARROW, 0, &effects_volume, 120 },
        { &SoundPage, 2, KEY_LEFT_ARROW, 3, &music_volume, 5 },
        { &SoundPage, 2, KEY_RIGHT_ARROW, 20, &music_volume, 15 },
        { &OptionsPage, 1, KEY_ENTER, 1, &show_messages, 0 },
        { &OptionsPage, 1, KEY_ENTER, 1, &show_messages, 1 },
        { &OptionsPage, 2, KEY_ENTER, 1, &detaillevel, 1 },
        { &OptionsPage, 2, KEY_ENTER, 1, &detaillevel, 0 },
    };
    for (Case const& c : cases) {
        open_on(c.page, c.item);
        for (int i = 0; i < c.presses; ++i)
            post_key(c.key);
        frame();
        EXPECT_EQ(*c.value, c.expected) << c.item << " " << c.key << " x" << c.presses;
    }
    EXPECT_EQ(screenblocks, screen_size + 3);

    // The toggles tell the player; turning messages off is told even though they are off.
    open_on(&OptionsPage, 1);
    press(KEY_ENTER);
    EXPECT_EQ(show_messages, 0);
    EXPECT_STREQ(players[console_player].message, "Messages OFF");
    EXPECT_TRUE(message_forced);
    open_on(&OptionsPage, 2);
    press(KEY_ENTER);
    EXPECT_STREQ(players[console_player].message, "Low detail");
    EXPECT_EQ(detail_shift, 1);
}

TEST_F(Menu, EndGameAndQuitAskFirst)
{
    // Ending a game that is not running asks nothing.
    open_on(&OptionsPage, 0);
    press(KEY_ENTER);
    EXPECT_FALSE(message_box_active);
    EXPECT_EQ(current_page, &OptionsPage);

    open_on(&MainPage, 0);
    press('q');
    press(KEY_ENTER);
    std::string question = box_text();
    ASSERT_GT(question.size(), 27u);
    EXPECT_EQ(question.substr(question.size() - 27), "\n\n(press y to quit to dos.)");
    press(KEY_ESCAPE);
    EXPECT_FALSE(menu_active);
    EXPECT_FALSE(host_take_quit_request());
    // The engine only raises the request; the player leaves the game and the engine runs on.
    press(F(10));
    ASSERT_TRUE(message_box_active);
    press('y');
    EXPECT_TRUE(host_take_quit_request());
    EXPECT_FALSE(menu_active);
    frame();

    start_e1m1();
    press(F(7));
    EXPECT_EQ(box_text(), "are you sure you want to end the game?\n\npress y or n.");
    press('n');
    frame();
    EXPECT_EQ(game_state, GameState::Level);
    press(F(7));
    press('y');
    frame();
    finish_wipe();
    EXPECT_EQ(game_state, GameState::DemoScreen);
    EXPECT_FALSE(user_game);
}

TEST_F(Menu, FunctionKeysOutsideTheMenu)
{
    struct Case {
        int32_t key;
        MenuPage* page; // or none when a box shows
        char const* box;
    };
    Case const cases[] = {
        { F(1), &HelpPage1, nullptr },
        { F(2), nullptr, "you can't save if you aren't playing!\n\npress a key." },
        { F(3), &LoadPage, nullptr },
        { F(4), &SoundPage, nullptr },
        { F(9), nullptr, "you haven't picked a quicksave slot yet!\n\npress a key." },
    };
    for (Case const& c : cases) {
        press(c.key);
        ASSERT_TRUE(menu_active) << c.key;
        if (c.page) {
            EXPECT_EQ(current_page, c.page) << c.key;
            EXPECT_EQ(current_item, 0) << c.key;
        } else {
            EXPECT_EQ(box_text(), c.box) << c.key;
        }
        press(KEY_ESCAPE);
        ASSERT_FALSE(menu_active) << c.key;
    }

    // The help pages follow each other and tell the main loop they cover the screen.
    press(F(1));
    EXPECT_TRUE(help_screen_active);
    press(KEY_ENTER);
    EXPECT_EQ(current_page, &HelpPage2);
    press(KEY_ENTER);
    EXPECT_EQ(current_page, &MainPage);
    EXPECT_FALSE(help_screen_active);
    press(KEY_ESCAPE);

    // Detail and messages toggle at once, with a word to the player.
    press(F(5));
    EXPECT_EQ(detaillevel, 1);
    EXPECT_STREQ(players[console_player].message, "Low detail");
    press(F(8));
    EXPECT_EQ(show_messages, 0);
    EXPECT_STREQ(players[console_player].message, "Messages OFF");
    EXPECT_TRUE(message_forced);
    EXPECT_FALSE(menu_active);

    // Gamma cycles through its five levels, each loading the palette again.
    char const* gamma_messages[] = { "Gamma correction level 1", "Gamma correction level 2", "Gamma correction level 3",
        "Gamma correction level 4", "Gamma correction OFF" };
    uint32_t black = palette_words[0];
    for (int level = 1; level <= 5; ++level) {
        press(F(11));
        EXPECT_EQ(usegamma, level % 5);
        EXPECT_STREQ(players[console_player].message, gamma_messages[level - 1]);
        if (level == 4) {
            EXPECT_NE(palette_words[0], black);
        }
    }
    EXPECT_EQ(palette_words[0], black);
    EXPECT_FALSE(menu_active);

    // The screen size keys, except while the automap or the chat line has the keys.
    press('-');
    EXPECT_EQ(screenblocks, 9);
    press('=');
    press('=');
    EXPECT_EQ(screenblocks, 11);
    EngineEvent const minus { EventType::KeyDown, '-', '-', 0, 0 };
    automap_active = true;
    EXPECT_FALSE(M_HandleEvent(minus));
    automap_active = false;
    chat_on = true;
    EXPECT_FALSE(M_HandleEvent(minus));
    chat_on = false;
    EXPECT_EQ(screenblocks, 11);
}

TEST_F(Menu, TheScreenshotKeyAsksTheGame)
{
    key_menu_screenshot = 'p';
    press('p');
    EXPECT_FALSE(menu_active);
    frame();
    EXPECT_FALSE(file_bytes("DOOM00.pcx").empty());
    // In the development mode F1 takes a picture instead of the help.
    dev_parm = true;
    press(F(1));
    EXPECT_FALSE(menu_active);
    frame();
    EXPECT_FALSE(file_bytes("DOOM01.pcx").empty());
}

TEST_F(Menu, MouseAndJoystickStepTheCursor)
{
    auto mouse = [](int32_t buttons, int32_t dx, int32_t dy) {
        D_EnginePostEvent(int32_t(EventType::Mouse), buttons, dx, dy, 0);
    };
    open_on(&MainPage, 0);
    mouse(0, 0, -31);
    frame();
    EXPECT_EQ(current_item, 1);
    mouse(0, 0, -31); // too soon after the last step
    frame();
    EXPECT_EQ(current_item, 1);
    frame(6);
    mouse(0, 0, -20);
    frame();
    EXPECT_EQ(current_item, 1); // 31 - 30 + 20: not a step yet
    frame(6);
    mouse(0, 0, -20);
    frame();
    EXPECT_EQ(current_item, 2);
    frame(6);
    mouse(1, 0, 0); // the left button chooses
    frame();
    EXPECT_EQ(current_page, &LoadPage);

    frame(16);
    D_EnginePostEvent(int32_t(EventType::Joystick), 2, 0, 0, 0); // the second button goes back
    frame();
    EXPECT_EQ(current_page, &MainPage);
    frame(6);
    D_EnginePostEvent(int32_t(EventType::Joystick), 0, 0, -1, 0);
    frame();
    EXPECT_EQ(current_item, 1);
}

TEST_F(Menu, TheControlTestOnlyQuits)
{
    start_e1m1();
    test_controls = true;
    press(F(1));
    EXPECT_FALSE(menu_active);
    EXPECT_FALSE(host_take_quit_request());
    press(KEY_ESCAPE);
    EXPECT_TRUE(host_take_quit_request());
    EXPECT_FALSE(menu_active);
    test_controls = false;
}

}

namespace vorla::doom::engine {

namespace {

// The second game: five main items, no episodes, one help page.
class CommercialMenu : public Menu {
protected:
    void SetUp() override { start_freedoom("freedoom2.wad"); }
};

// Four episodes and the retail help page.
class RetailMenu : public Menu {
protected:
    void SetUp() override { start_freedoom("freedoom1.wad"); }
};

}

TEST_F(CommercialMenu, HasNoEpisodesAndOneHelpPage)
{
    ASSERT_EQ(game_mode, GameMode::Commercial);
    EXPECT_EQ(MainPage.item_count, 5);
    EXPECT_STREQ(MainPage.items[4].lump, "M_QUITG");
    EXPECT_EQ(MainPage.y, 72);

    press(F(1));
    ASSERT_EQ(current_page, &HelpPage1);
    EXPECT_TRUE(help_screen_active);
    EXPECT_EQ(HelpPage1.x, 330);
    EXPECT_EQ(HelpPage1.y, 165);
    press(KEY_ENTER);
    EXPECT_EQ(current_page, &MainPage);

    press(KEY_ENTER);
    ASSERT_EQ(current_page, &SkillPage);
    press(KEY_BACKSPACE);
    EXPECT_EQ(current_page, &MainPage);
    press(KEY_ENTER);
    press(KEY_ENTER);
    frame();
    finish_wipe();
    EXPECT_EQ(game_map, 1);
    EXPECT_STREQ(title_widget.text, "level 1: entryway");
}

TEST_F(RetailMenu, OffersTheFourthEpisode)
{
    ASSERT_EQ(game_version, GameVersion::Ultimate);
    press(F(1));
    ASSERT_EQ(current_page, &HelpPage2);
    EXPECT_TRUE(help_screen_active);
    press(KEY_ESCAPE);

    open_on(&MainPage, 0);
    press(KEY_ENTER);
    ASSERT_EQ(current_page, &EpisodePage);
    EXPECT_EQ(EpisodePage.item_count, 4);
    press(KEY_UP_ARROW);
    press(KEY_ENTER);
    press(KEY_ENTER);
    frame();
    finish_wipe();
    EXPECT_EQ(game_episode, 4);
    EXPECT_STREQ(title_widget.text, "E4M1: Hell Beneath");
}

}
