#include "app/app.h"
#include "support/app_harness.h"
#include "support/probe_core.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

using Actions = std::vector<UiAction>;

struct KeyPress {
    Key key;
    bool repeat { false };
    bool alt { false };
};

Actions actions_for(App& app, KeyPress press)
{
    app.actions.clear();
    app.key(press.key, true, press.repeat, press.alt);
    return app.actions;
}

// Rows: PC (DOOM), NES with three games, GAME BOY with four; the Add slot ends the last row.
struct Shelf : AppHarness {
    Shelf()
    {
        for (char c : { '1', '2', '3' })
            add_entry(std::string("00000000000000a") + c, std::string("NES ") + c, "nes");
        for (char c : { '1', '2', '3', '4' })
            add_entry(std::string("00000000000000b") + c, std::string("GB ") + c, "gb");
        build();
    }
};

}

TEST(AppKeys, KeyTableByMode)
{
    struct Case {
        UiMode mode;
        KeyPress press;
        Actions expected;
    };
    Case const cases[] = {
        { UiMode::Shelf, { Key::W }, { UiAction::Up } },
        { UiMode::Shelf, { Key::Down }, { UiAction::Down } },
        { UiMode::Shelf, { Key::A }, { UiAction::Left } },
        { UiMode::Shelf, { Key::Right }, { UiAction::Right } },
        { UiMode::Shelf, { Key::Space }, { UiAction::Accept } },
        { UiMode::Shelf, { Key::Backspace }, { UiAction::Back } },
        { UiMode::Shelf, { Key::F12 }, { UiAction::Menu } },
        { UiMode::Shelf, { Key::Delete }, { UiAction::Remove } },
        { UiMode::Shelf, { Key::F }, { UiAction::FindGames } },
        { UiMode::Shelf, { Key::Grave }, {} },
        { UiMode::MenuOpen, { Key::Escape }, { UiAction::Back } },
        { UiMode::Leaving, { Key::Enter }, { UiAction::Accept } },
        // Held navigation keys repeat; removing and searching act once per press.
        { UiMode::Shelf, { Key::Right, true }, { UiAction::Right } },
        { UiMode::Shelf, { Key::Delete, true }, {} },
        { UiMode::Shelf, { Key::F, true }, {} },
        { UiMode::Launching, { Key::Escape }, { UiAction::Accept } },
        { UiMode::Launching, { Key::W }, {} },
        { UiMode::Playing, { Key::Escape }, { UiAction::Menu } },
        { UiMode::Playing, { Key::Grave }, { UiAction::Menu } },
        { UiMode::Playing, { Key::Enter }, {} },
        // Full screen is toggled, never also an action.
        { UiMode::Shelf, { Key::Enter, false, true }, {} },
        { UiMode::Shelf, { Key::F11 }, {} },
    };
    AppHarness h;
    h.build();
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " key " << int(c.press.key) << " repeat " << c.press.repeat);
        h.app->mode = c.mode;
        EXPECT_EQ(actions_for(*h.app, c.press), c.expected);
    }
}

TEST(AppKeys, EscapeReachesDoomButF12AndGraveOpenTheMenu)
{
    AppHarness h;
    h.build();
    h.play("doom-shareware");
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    EXPECT_EQ(actions_for(*h.app, { Key::Escape }), Actions {});
    EXPECT_TRUE(h.app->input.keys.has(Key::Escape));
    EXPECT_EQ(actions_for(*h.app, { Key::F12 }), Actions { UiAction::Menu });
    EXPECT_EQ(actions_for(*h.app, { Key::Grave }), Actions { UiAction::Menu });
}

TEST(AppKeys, HeldKeysInputModeAndFullScreen)
{
    AppHarness h;
    h.build();
    auto& app = *h.app;
    app.input.input_mode = InputMode::Touch;
    app.key(Key::Tab, true, false, false);
    EXPECT_TRUE(app.input.keys.has(Key::Tab));
    EXPECT_EQ(app.input.input_mode, InputMode::Keyboard);
    app.key(Key::Tab, false, false, false);
    EXPECT_FALSE(app.input.keys.has(Key::Tab));

    // Alt+Enter toggles once per press, in every mode; its repeats do nothing.
    app.mode = UiMode::Playing;
    app.key(Key::Enter, true, false, true);
    EXPECT_TRUE(app.settings.fullscreen);
    EXPECT_EQ(app.take_fullscreen_request(), std::optional(true));
    app.key(Key::Enter, true, true, true);
    EXPECT_FALSE(app.take_fullscreen_request());
    app.key(Key::F11, true, false, false);
    EXPECT_FALSE(app.settings.fullscreen);
    EXPECT_EQ(app.take_fullscreen_request(), std::optional(false));
    EXPECT_TRUE(app.actions.empty());
}

TEST(AppKeys, WheelStepsTheShelf)
{
    AppHarness h;
    h.build();
    auto& app = *h.app;
    struct Case {
        int32_t steps;
        Actions expected;
    };
    for (auto const& c : { Case { 1, { UiAction::Left } }, Case { 5, { UiAction::Left } }, Case { -3, { UiAction::Right } }, Case { 0, {} } }) {
        app.actions.clear();
        app.wheel(c.steps);
        EXPECT_EQ(app.actions, c.expected) << c.steps;
    }
    app.actions.clear();
    app.mode = UiMode::MenuOpen;
    app.wheel(1);
    EXPECT_TRUE(app.actions.empty());
}

TEST(AppKeys, SwipesAndTaps)
{
    struct Case {
        UiMode mode;
        float dx, dy;
        Actions expected; // a tap queues nothing here: it lands on no tile
    };
    float step = 90.0f; // view scale 1
    Case const cases[] = {
        { UiMode::Shelf, -2.6f * step, 10, Actions(3, UiAction::Right) },
        { UiMode::Shelf, 1.4f * step, 0, Actions(1, UiAction::Left) },
        { UiMode::Shelf, -20 * step, 0, Actions(8, UiAction::Right) },
        { UiMode::Shelf, 0, -1.2f * step, { UiAction::Down } },
        { UiMode::Shelf, 10, 1.2f * step, { UiAction::Up } },
        { UiMode::Shelf, 0.9f * step, 0, {} },
        { UiMode::MenuOpen, -3 * step, 0, {} },
    };
    AppHarness h;
    h.build();
    auto& app = *h.app;
    for (auto const& c : cases) {
        app.mode = c.mode;
        app.actions.clear();
        // Far above the room: a tap there hits nothing and, in the menu, lies outside the television.
        app.pointer_down(3, 500, -400);
        app.pointer_up(3, 500 + c.dx, -400 + c.dy);
        Actions expected = c.expected;
        if (c.mode == UiMode::MenuOpen)
            expected = { UiAction::Back }; // the swipe acts as a tap at its start
        EXPECT_EQ(app.actions, expected) << c.dx << " " << c.dy;
        EXPECT_FALSE(app.press);
    }

    // A second finger is ignored, and a lift of another finger ends nothing.
    app.mode = UiMode::Shelf;
    app.actions.clear();
    app.pointer_down(1, 0, 0);
    app.pointer_down(2, 0, 0);
    app.pointer_up(2, -500, 0);
    EXPECT_TRUE(app.press);
    app.pointer_up(1, -500, 0);
    EXPECT_EQ(app.actions, Actions(6, UiAction::Right));
    EXPECT_EQ(app.input.input_mode, InputMode::Touch);
}

TEST(AppKeys, TapsSelectAndLaunchTilesWithinTheirMargin)
{
    Shelf h;
    auto& app = *h.app;
    app.view_scale = 0.5f;
    app.view_offset = { 100, 20 };
    auto window = [&](float x, float y) { return std::pair { 100 + x * 0.5f, 20 + y * 0.5f }; };

    auto tiles = app.tile_layout();
    auto target = std::ranges::find_if(tiles, [](ShelfTile const& t) { return t.row == 1 && t.col == 2; });
    ASSERT_NE(target, tiles.end());
    struct Case {
        float x, y;
        bool hits;
    };
    Case const cases[] = {
        { target->x - 6, target->y - 6, true },
        { target->x - 6.5f, target->y + 10, false },
        { target->x + target->width + 5.9f, target->y + target->height + 5.9f, true },
        { target->x + target->width + 6.1f, target->y + 10, false },
    };
    for (auto const& c : cases) {
        app.cursor_row = 0;
        app.cursor_col = 0;
        auto [x, y] = window(c.x, c.y);
        app.tap(x, y);
        EXPECT_EQ(app.cursor_row == 1 && app.cursor_col == 2, c.hits) << c.x << " " << c.y;
    }

    // A tap on the selected tile starts it; a tap on the television starts the selection.
    auto [x, y] = window(target->x + 10, target->y + 10);
    app.cursor_row = 1;
    app.cursor_col = 2;
    app.tap(x, y);
    EXPECT_EQ(app.mode, UiMode::Launching);

    Shelf again;
    again.app->view_scale = 0.5f;
    again.app->view_offset = { 100, 20 };
    auto const& screen = again.app->layout.tv_screen;
    auto [tx, ty] = window(screen.x + 1, screen.y + 1);
    again.app->tap(tx, ty);
    EXPECT_EQ(again.app->mode, UiMode::Launching);
}

TEST(AppKeys, ShelfMovesAndColumnChoiceBetweenRows)
{
    Shelf h;
    auto& app = *h.app;
    auto step = [&](UiAction action) {
        app.actions = { action };
        app.update(frame_seconds);
        return std::pair { app.cursor_row, app.cursor_col };
    };
    using Pos = std::pair<size_t, size_t>;
    EXPECT_EQ(step(UiAction::Up), Pos(0, 0));
    EXPECT_EQ(step(UiAction::Left), Pos(0, 0));
    EXPECT_EQ(step(UiAction::Right), Pos(0, 0)); // DOOM alone on its row
    EXPECT_EQ(step(UiAction::Down), Pos(1, 0));
    EXPECT_EQ(step(UiAction::Right), Pos(1, 1));
    EXPECT_EQ(step(UiAction::Right), Pos(1, 2));
    EXPECT_EQ(step(UiAction::Right), Pos(1, 2)); // the last tile of a row that is not the last
    // NES slot 2 starts 240 in; Game Boy slots start at 0, 94, 188, 282: 282 is nearest.
    EXPECT_EQ(step(UiAction::Down), Pos(2, 3));
    EXPECT_EQ(step(UiAction::Right), Pos(2, 4)); // the Add slot
    EXPECT_EQ(step(UiAction::Right), Pos(2, 4));
    EXPECT_EQ(step(UiAction::Down), Pos(2, 4));
    // The Add slot starts 376 in; the nearest NES slot starts 240 in.
    EXPECT_EQ(step(UiAction::Up), Pos(1, 2));
    // A row of one slot gives column 0.
    EXPECT_EQ(step(UiAction::Up), Pos(0, 0));
    app.actions = { UiAction::Accept };
    app.update(frame_seconds);
    EXPECT_EQ(app.mode, UiMode::Launching);

    Shelf add;
    add.app->cursor_row = 2;
    add.app->cursor_col = 4;
    add.app->actions = { UiAction::Accept };
    add.app->update(frame_seconds);
    EXPECT_EQ(add.app->mode, UiMode::Shelf);
    EXPECT_TRUE(add.app->take_add_games_request());
    EXPECT_FALSE(add.app->take_add_games_request());
}

TEST(AppKeys, ActionsAfterALaunchInTheSameFrameLeaveTheShelfAlone)
{
    Shelf h;
    h.app->put_cursor_on("00000000000000a1");
    h.app->actions = { UiAction::Accept, UiAction::Remove, UiAction::Remove, UiAction::Right };
    h.app->update(frame_seconds);
    EXPECT_EQ(h.app->mode, UiMode::Launching);
    EXPECT_EQ(h.app->selected_id(), "00000000000000a1");
    EXPECT_TRUE(h.app->game_library.find("00000000000000a1"));
}

TEST(AppKeys, BindingLabels)
{
    auto const& nes = control_profile(SystemKind::Nes, "Probe");
    auto const& doom = control_profile(SystemKind::Doom, "DOOM");
    static constexpr PadBinding odd_pads[] = { { pad::Start | pad::Select, uint32_t(Button::A) }, { pad::Guide, uint32_t(Button::B) },
        { pad::LeftStick, uint32_t(Button::C) } };
    static constexpr KeyBinding odd_keys[] = { { 200, uint8_t(Button::A) } };
    static constexpr ControlProfile odd { "odd", odd_pads, odd_keys, {}, {}, {} };
    struct Case {
        ControlProfile const& profile;
        Button button;
        bool pad;
        std::string label;
    };
    Case const cases[] = {
        { nes, Button::A, true, "A" },
        { nes, Button::B, true, "X" }, // the first binding of B
        { nes, Button::Select, true, "Back" },
        { nes, Button::A, false, "X" },
        { nes, Button::Start, false, "Enter" },
        { nes, Button::Select, false, "Right Shift" },
        { nes, Button::Up, true, "Up" },
        { doom, Button::Left, false, "Left" },
        { nes, Button::Mode, true, "14" },
        { doom, Button::A, false, "4" },
        { odd, Button::A, true, "?" },
        { odd, Button::B, true, "?" },
        { odd, Button::C, true, "?" },
        { odd, Button::A, false, "?" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(App::binding_label(c.profile, c.button, c.pad), c.label) << c.profile.name << " " << int(c.button) << " " << c.pad;

    uint8_t const buttons[] = { uint8_t(Button::A), uint8_t(Button::Down), 99 };
    EXPECT_EQ(App::binding_labels(buttons, nes, InputMode::Keyboard), (std::vector<std::string> { "X", "Down", "99" }));
    EXPECT_EQ(App::binding_labels(buttons, nes, InputMode::Touch), (std::vector<std::string> { "A", "Down", "99" }));
}

namespace {

constexpr char const* nes_game = "00000000000000a1";

// A shelf of DOOM and one NES game, with the game of `id` started and playing.
struct Playing : AppHarness {
    explicit Playing(std::string_view id)
    {
        add_entry(nes_game, "NES 1", "nes");
        build();
        play(id);
    }
    ProbeCore& core() { return *consoles.last_core; }
    CoreInput const& seen() { return core().last_input(); }
    // Frames, with the key repeating on each, as a key held past the repeat delay does.
    void repeat_frames(Key key, int count)
    {
        for (int i = 0; i < count; ++i) {
            app->key(key, true, true, false);
            frames(1);
        }
    }
};

}

// The key that skips the launch animation is the front end's until it is let go: held on,
// it opens no menu of DOOM's and presses no Start. Pressed again, it is the game's.
TEST(AppKeys, TheKeyThatSkipsTheLaunchIsHeldBackUntilLetGo)
{
    struct Case {
        char const* id;
        Key key;
        uint16_t bits; // what the game sees of the key once pressed again
    };
    Case const cases[] = {
        { "doom-shareware", Key::Escape, 0 },
        { nes_game, Key::Enter, button_bit(Button::Start) },
        { nes_game, Key::Space, button_bit(Button::A) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " key " << int(c.key));
        AppHarness h;
        h.add_entry(nes_game, "NES 1", "nes");
        h.build();
        h.app->put_cursor_on(c.id);
        h.press_key(Key::Enter);
        h.frames(25);
        ASSERT_EQ(h.app->mode, UiMode::Launching);
        auto& core = *h.consoles.last_core;
        ASSERT_GT(core.frame(), 0u);

        h.app->key(c.key, true, false, false);
        for (int i = 0; i < 12; ++i) {
            h.frames(1);
            EXPECT_FALSE(core.last_input().keys.any());
            EXPECT_EQ(core.last_input().pads[0].button_bits, 0);
        }
        ASSERT_EQ(h.app->mode, UiMode::Playing);
        h.app->key(c.key, false, false, false);
        h.frames(2);

        h.app->key(c.key, true, false, false);
        h.frames(3);
        EXPECT_TRUE(core.last_input().keys.has(c.key));
        EXPECT_EQ(core.last_input().pads[0].button_bits, c.bits);
        EXPECT_EQ(h.app->mode, UiMode::Playing);
    }

    // A pad's A skips the launch the same way.
    AppHarness h;
    h.add_entry(nes_game, "NES 1", "nes");
    h.build();
    auto pad = pad_reading(3);
    h.gamepads->connected = { pad };
    h.app->put_cursor_on(nes_game);
    h.press_key(Key::Enter);
    h.polled_frames(25);
    auto& core = *h.consoles.last_core;
    pad.south = true;
    h.gamepads->connected = { pad };
    for (int i = 0; i < 12; ++i) {
        h.polled_frames(1);
        EXPECT_EQ(core.last_input().pads[0].button_bits, 0);
        EXPECT_EQ(core.last_input().pads[0].raw.pressed, 0u);
    }
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    pad.south = false;
    h.gamepads->connected = { pad };
    h.polled_frames(1);
    pad.south = true;
    h.gamepads->connected = { pad };
    h.polled_frames(2);
    EXPECT_EQ(core.last_input().pads[0].button_bits, button_bit(Button::A));
}

// A held key repeats only in the mode it went down in: the key that opened the menu does
// not close it, the key that put the game back does not start it again, the key that
// started it does not skip the animation.
TEST(AppKeys, RepeatsActOnlyWhereTheirKeyWentDown)
{
    struct Case {
        char const* name;
        char const* id;
        std::function<void(Playing&)> before; // from play, up to the key's press
        Key key;
        int frames;
        UiMode expected;
    };
    auto open_menu = [](Playing& h) {
        h.press_key(Key::F12);
        h.frames(25);
        ASSERT_EQ(h.app->mode, UiMode::MenuOpen);
    };
    Case const cases[] = {
        { "Escape opens the menu of a console game", nes_game, {}, Key::Escape, 60, UiMode::MenuOpen },
        { "F12 opens the menu over DOOM", "doom-shareware", {}, Key::F12, 60, UiMode::MenuOpen },
        { "Enter puts the game back", nes_game,
            [&](Playing& h) {
                open_menu(h);
                h.app->menu_cursor = h.app->menu_items().size() - 1;
            },
            Key::Enter, 60, UiMode::Shelf },
        { "Enter starts the game", nes_game,
            [](Playing& h) {
                h.app->to_shelf();
                h.frames(30);
                ASSERT_EQ(h.app->mode, UiMode::Shelf);
            },
            Key::Enter, 40, UiMode::Launching },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Playing h(c.id);
        ASSERT_EQ(h.app->mode, UiMode::Playing);
        if (c.before)
            c.before(h);
        h.app->key(c.key, true, false, false);
        h.repeat_frames(c.key, c.frames);
        EXPECT_EQ(h.app->mode, c.expected);
    }

    // Within its own mode a held key still repeats.
    Playing h(nes_game);
    open_menu(h);
    h.app->key(Key::Down, true, false, false);
    h.repeat_frames(Key::Down, 3);
    EXPECT_EQ(h.app->menu_cursor, 4u);
}

// Alt+Enter toggles full screen and is not also the game's Enter (Start), held or tapped.
TEST(AppKeys, TheFullScreenKeysAreNotTheGames)
{
    Playing h(nes_game);
    h.app->key(Key::LAlt, true, false, false);
    h.app->key(Key::Enter, true, false, true);
    h.frames(3);
    EXPECT_TRUE(h.app->settings.fullscreen);
    EXPECT_FALSE(h.seen().keys.has(Key::Enter));
    EXPECT_EQ(h.seen().pads[0].button_bits, 0);
    h.app->key(Key::Enter, false, false, true);
    h.app->key(Key::Enter, true, false, true);
    h.app->key(Key::Enter, false, false, true);
    h.app->key(Key::F11, true, false, false);
    h.app->key(Key::F11, false, false, false);
    h.frames(1);
    EXPECT_TRUE(h.app->settings.fullscreen);
    EXPECT_FALSE(h.seen().keys.has(Key::Enter));
    EXPECT_FALSE(h.seen().keys.has(Key::F11));
    EXPECT_EQ(h.seen().pads[0].button_bits, 0);

    // Enter without Alt is the game's Start.
    h.app->key(Key::LAlt, false, false, false);
    h.press_key(Key::Enter);
    h.frames(1);
    EXPECT_EQ(h.seen().pads[0].button_bits, button_bit(Button::Start));
}
