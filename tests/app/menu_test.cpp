/*
 * Tests of the pause menu on the harness: which items each core gets, their labels, stepping the
 * screen filter, cursor wrap, the state slot, reset and resume, and pointer hit-testing. Paused
 * builds the App with one library entry, starts it with Enter, plays 70 frames, opens the menu
 * with F12 and waits 25 frames, so each test begins with the menu open. act hands the App a list
 * of actions and runs one frame to handle them in order. Several tests set menu_cursor by index,
 * which relies on the NES item order checked in ItemsFollowTheRunningCore.
 */
#include "app/app.h"
#include "support/app_harness.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

constexpr char const* game_id = "00000000000000e1";

// A game of `system` paused in the open menu.
struct Paused : AppHarness {
    explicit Paused(std::string system = "nes", std::string id = game_id)
    {
        // The id doom-shareware gets no entry added here; every other id is added as a game of
        // `system`.
        if (id != "doom-shareware")
            add_entry(id, "Paused Game", system);
        build();
        app->put_cursor_on(id);
        press_key(Key::Enter);
        frames(70);
        press_key(Key::F12);
        frames(25);
    }

    // Copies the menu list into a vector so that it compares with Items.
    std::vector<MenuItem> items() const
    {
        auto list = app->menu_items();
        return { list.begin(), list.end() };
    }
    void act(std::vector<UiAction> queued)
    {
        // Replaces whatever was queued, so only these actions are handled in the next frame.
        app->actions = std::move(queued);
        frames(1);
    }
};

using Items = std::vector<MenuItem>;

}

TEST(Menu, ItemsFollowTheRunningCore)
{
    using enum MenuItem;
    Paused nes;
    ASSERT_EQ(nes.app->mode, UiMode::MenuOpen);
    // This order fixes the indices used below: 0 Resume, 1 SaveState, 2 LoadState, 3 Screen, 4
    // RunAhead, 5 Reset, 6 PutBack.
    EXPECT_EQ(nes.items(), (Items { Resume, SaveState, LoadState, Screen, RunAhead, Reset, PutBack }));

    Paused doom("doom", "doom-shareware");
    ASSERT_EQ(doom.app->mode, UiMode::MenuOpen);
    EXPECT_EQ(doom.items(), (Items { Resume, Screen, PutBack }));

    // A core without state support drops SaveState, LoadState and RunAhead; the list is read two
    // frames after launch, with no menu opened.
    AppHarness no_states;
    no_states.consoles.base.supports_states = false;
    no_states.add_entry(game_id, "No States", "nes");
    no_states.build();
    no_states.app->put_cursor_on(game_id);
    no_states.press_key(Key::Enter);
    no_states.frames(2);
    auto list = no_states.app->menu_items();
    EXPECT_EQ(Items(list.begin(), list.end()), (Items { Resume, Screen, Reset, PutBack }));

    // With the session gone, the list still leaves out the state items.
    no_states.app->session.reset();
    list = no_states.app->menu_items();
    EXPECT_EQ(Items(list.begin(), list.end()), (Items { Resume, Screen, Reset, PutBack }));
}

TEST(Menu, LabelsName)
{
    Paused h;
    auto& app = *h.app;
    app.settings.filter = 1;
    app.settings.run_ahead = false;
    EXPECT_EQ(app.menu_label(MenuItem::Screen), "Screen: Scanlines");
    EXPECT_EQ(app.menu_label(MenuItem::RunAhead), "Run-ahead: off");
    app.settings.filter = 7;
    app.settings.run_ahead = true;
    EXPECT_EQ(app.menu_label(MenuItem::Screen), "Screen: CRT");
    EXPECT_EQ(app.menu_label(MenuItem::RunAhead), "Run-ahead: on (less lag)");
    EXPECT_EQ(app.menu_label(MenuItem::PutBack), "Put it back on the shelf");
}

TEST(Menu, ScreenStepsTheFilterOfTheRunningKind)
{
    struct Case {
        char const* system;
        bool handheld;
    };
    // gb and gbc step handheld_filter while nes and md step filter, and the other field must stay
    // at 2.
    for (auto c : { Case { "nes", false }, Case { "gb", true }, Case { "gbc", true }, Case { "md", false } }) {
        SCOPED_TRACE(c.system);
        Paused h(c.system);
        auto& app = *h.app;
        ASSERT_EQ(app.mode, UiMode::MenuOpen);
        app.settings.filter = 2;
        app.settings.handheld_filter = 2;
        // Screen is expected at index 3 for every system in the table.
        app.menu_cursor = 3; // Screen
        uint8_t& stepped = c.handheld ? app.settings.handheld_filter : app.settings.filter;
        uint8_t const& kept = c.handheld ? app.settings.filter : app.settings.handheld_filter;

        // CRT, Scanlines, Sharp, CRT: Left and Right step the same way.
        h.act({ UiAction::Left });
        // Left, Right and Accept all step down by one, wrapping 0 to 2: 2 goes to 1, then 0, then
        // 2 again.
        EXPECT_EQ(stepped, 1);
        EXPECT_EQ(app.menu_label(MenuItem::Screen), "Screen: Scanlines");
        h.act({ UiAction::Right });
        EXPECT_EQ(stepped, 0);
        h.act({ UiAction::Accept });
        EXPECT_EQ(stepped, 2);
        EXPECT_EQ(kept, 2);
        EXPECT_EQ(app.mode, UiMode::MenuOpen);
        // Each step writes settings.json at once, and the file parses back equal to the live
        // settings.
        auto text = read_text(h.dir() / "settings.json");
        auto saved = Settings::from_json({ reinterpret_cast<uint8_t const*>(text.data()), text.size() });
        ASSERT_TRUE(saved);
        EXPECT_EQ(*saved, app.settings);
    }
}

TEST(Menu, NavigationWrapsAndLeftRightOnlyStepSettings)
{
    Paused h;
    auto& app = *h.app;
    h.act({ UiAction::Up });
    // Up from Resume at 0 wraps to 6; two Downs then go 6 to 0 to 1.
    EXPECT_EQ(app.menu_cursor, 6u);
    h.act({ UiAction::Down, UiAction::Down });
    EXPECT_EQ(app.menu_cursor, 1u);
    // Left on Save state does nothing; Run-ahead toggles.
    h.act({ UiAction::Left, UiAction::Remove, UiAction::FindGames });
    EXPECT_FALSE(app.toast);
    app.menu_cursor = 4;
    bool run_ahead = app.settings.run_ahead;
    h.act({ UiAction::Right });
    EXPECT_EQ(app.settings.run_ahead, !run_ahead);
    // Accept ends the frame's handling: the Down after it is not applied.
    app.menu_cursor = 0;
    h.act({ UiAction::Accept, UiAction::Down });
    EXPECT_EQ(app.mode, UiMode::MenuClosing);
    EXPECT_EQ(app.menu_cursor, 0u);
}

TEST(Menu, SlotSaveAndLoad)
{
    Paused h;
    auto& app = *h.app;
    // The frame before any save; a later load must bring the core back to it.
    uint64_t saved_at = h.consoles.last_core->frame();
    app.menu_cursor = 2;
    h.act({ UiAction::Accept });
    // Loading with no slot file only warns and leaves the menu open.
    EXPECT_EQ(h.toast_text(), "no saved state yet");
    EXPECT_EQ(app.mode, UiMode::MenuOpen);

    app.menu_cursor = 1;
    h.act({ UiAction::Accept });
    EXPECT_EQ(h.toast_text(), "State saved");
    EXPECT_EQ(app.mode, UiMode::MenuOpen);
    EXPECT_TRUE(fs::exists(h.dir() / "states" / (std::string(game_id) + ".state1")));

    h.act({ UiAction::Back });
    h.frames(60);
    ASSERT_EQ(app.mode, UiMode::Playing);
    ASSERT_GT(h.consoles.last_core->frame(), saved_at);
    h.press_key(Key::F12);
    h.frames(25);
    app.menu_cursor = 2;
    h.act({ UiAction::Accept });
    EXPECT_EQ(h.toast_text(), "State loaded");
    // Unlike a save, a successful load also closes the menu.
    EXPECT_EQ(app.mode, UiMode::MenuClosing);
    EXPECT_EQ(h.consoles.last_core->frame(), saved_at);
}

TEST(Menu, ResetAndResume)
{
    Paused h;
    auto& app = *h.app;
    // Reset logs a soft reset on the test core and takes its frame count back to 0.
    app.menu_cursor = 5;
    h.act({ UiAction::Accept });
    EXPECT_EQ(app.mode, UiMode::MenuClosing);
    EXPECT_NE(std::ranges::find(*h.consoles.log, "reset soft"), h.consoles.log->end());
    EXPECT_EQ(h.consoles.last_core->frame(), 0u);

    Paused again;
    // A fresh Paused has its cursor on Resume, so Accept closes the menu.
    again.act({ UiAction::Accept });
    EXPECT_EQ(again.app->mode, UiMode::MenuClosing);
}

TEST(Menu, PointerRowsAndOutside)
{
    Paused h;
    auto& app = *h.app;
    auto const& screen = app.layout.tv_screen;
    struct Case {
        float x, y;
        std::optional<size_t> item;
        std::vector<UiAction> actions;
    };
    // Rows start 54 units in from each side of the screen and 66 down; each is 40 tall at a 42
    // pitch, so row 3's last point is 3*42+39.5 below the first row.
    float left = screen.x + 54;
    float first = screen.y + 66;
    Case const cases[] = {
        { left, first, 0, { UiAction::Accept } },
        { left + screen.w - 108 - 0.5f, first + 42 * 3 + 39.5f, 3, { UiAction::Accept } },
        // The 2-unit gap between rows, inside the television: nothing.
        { left + 10, first + 41, std::nullopt, {} },
        { left - 1, first + 5, std::nullopt, {} },
        { left + 10, first + 42 * 7 + 5, std::nullopt, {} }, // past the seventh item
        // Outside the television body: the menu closes.
        { app.layout.tv_body.x - 1, first, std::nullopt, { UiAction::Back } },
    };
    for (auto const& c : cases) {
        app.actions.clear();
        // The cursor starts at 6 for each case: a tap on a row moves it there and queues Accept, a
        // tap that hits no row leaves it at 6.
        app.menu_cursor = 6;
        EXPECT_EQ(app.menu_item_at(c.x, c.y), c.item) << c.x << " " << c.y;
        app.tap(c.x, c.y);
        EXPECT_EQ(app.actions, c.actions) << c.x << " " << c.y;
        EXPECT_EQ(app.menu_cursor, c.item.value_or(6));
    }
}
