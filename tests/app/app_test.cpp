#include "app/app.h"
#include "support/app_harness.h"
#include "support/play_time_window.h"
#include "support/recording_backend.h"
#include "support/small_file_system.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;
using namespace vorla::test;

namespace {

constexpr char const* nes_id = "00000000000000a1";

// An App with one NES game selected on the shelf.
struct NesShelf : AppHarness {
    NesShelf()
    {
        add_entry(nes_id, "Probe", "nes");
        build();
        app->put_cursor_on(nes_id);
    }

    // Starts the game and runs the launch animation to its end.
    void play()
    {
        press_key(Key::Enter);
        frames(1);
        ASSERT_EQ(app->mode, UiMode::Launching);
        while (app->mode == UiMode::Launching)
            frames(1);
    }
    uint64_t core_frames() const { return consoles.last_core ? consoles.last_core->frame() : 0; }

    int frames_until(UiMode wanted, int limit = 200)
    {
        for (int count = 1; count <= limit; ++count) {
            frames(1);
            if (app->mode == wanted)
                return count;
        }
        return -1;
    }
};

}

TEST(App, ModeTimelineFromLaunchToShelf)
{
    NesShelf h;
    h.press_key(Key::Enter);
    h.frames(1);
    ASSERT_EQ(h.app->mode, UiMode::Launching);
    ASSERT_TRUE(h.app->session);

    // No frame runs until the launch animation is past 0.35 of its 0.95 s.
    int launching = 0;
    while (h.app->mode == UiMode::Launching && h.core_frames() == 0) {
        h.frames(1);
        ++launching;
    }
    EXPECT_EQ(launching, 20); // 20 / 60 s is the first frame past 0.35 x 0.95 s
    EXPECT_GT(h.app->mode_progress, 0.35f);
    int rest = h.frames_until(UiMode::Playing);
    EXPECT_NEAR(launching + rest, 57, 1); // 0.95 s
    uint64_t played = h.core_frames();

    // Pausing: F12 opens the menu; the game stands still while it is up.
    h.press_key(Key::F12);
    h.frames(1);
    EXPECT_EQ(h.app->mode, UiMode::MenuOpening);
    EXPECT_NEAR(h.frames_until(UiMode::MenuOpen), 19, 1); // 0.32 s
    h.press_key(Key::Escape);
    h.frames(1);
    EXPECT_EQ(h.app->mode, UiMode::MenuClosing);
    EXPECT_NEAR(h.frames_until(UiMode::Playing), 19, 1);
    EXPECT_EQ(h.core_frames(), played);

    // Leaving keeps the session (its picture) until the animation ends.
    h.app->to_shelf();
    EXPECT_EQ(h.app->mode, UiMode::Leaving);
    EXPECT_TRUE(h.app->session);
    EXPECT_NEAR(h.frames_until(UiMode::Shelf), 27, 1); // 0.45 s
    EXPECT_FALSE(h.app->session);
    EXPECT_GT(h.app->game_library.find(nes_id)->last_played, 0u);
}

TEST(App, AcceptOrBackDuringLaunchPlaysAtOnce)
{
    std::function<void(NesShelf&)> const skips[] = {
        [](NesShelf& h) { h.press_key(Key::Enter); },
        [](NesShelf& h) { h.press_key(Key::Space); },
        [](NesShelf& h) { h.press_key(Key::Escape); },
        [](NesShelf& h) { h.app->back(); },
    };
    for (auto const& skip : skips) {
        NesShelf h;
        h.press_key(Key::Enter);
        h.frames(2);
        ASSERT_EQ(h.app->mode, UiMode::Launching);
        skip(h);
        h.frames(1);
        EXPECT_EQ(h.app->mode, UiMode::Playing);
    }
}

TEST(App, CoreQuitRequestLeavesLikePuttingItBack)
{
    NesShelf h;
    h.play();
    h.consoles.last_core->request_quit();
    h.frames(1);
    EXPECT_EQ(h.app->mode, UiMode::Leaving);
    EXPECT_GT(h.app->game_library.find(nes_id)->last_played, 0u);
    EXPECT_TRUE(fs::exists(h.dir() / "states" / (std::string(nes_id) + ".resume")));
}

TEST(App, FastForwardAndRewindControls)
{
    struct Case {
        char const* title;
        char const* system;
        std::function<void(InputState&)> hold;
        Overlay expected;
    };
    Case const cases[] = {
        { "Probe", "nes", [](InputState&) {}, Overlay::None },
        { "Probe", "nes", [](InputState& in) { in.keys.set(Key::Tab, true); }, Overlay::Fast },
        { "Probe", "nes", [](InputState& in) { in.pads[2] = { .rt = 0.6f, .connected = true }; }, Overlay::Fast },
        { "Probe", "nes", [](InputState& in) { in.pads[0] = { .rt = 0.5f, .connected = true }; }, Overlay::None },
        { "Probe", "nes", [](InputState& in) { in.keys.set(Key::R, true); }, Overlay::Rewind },
        { "Probe", "nes", [](InputState& in) { in.pads[1] = { .lt = 0.9f, .connected = true }; }, Overlay::Rewind },
        // A fighting game binds the right trigger: only Tab fast-forwards it.
        { "Street Fighter II", "md", [](InputState& in) { in.pads[0] = { .rt = 1.0f, .connected = true }; }, Overlay::None },
        { "Street Fighter II", "md", [](InputState& in) { in.keys.set(Key::Tab, true); }, Overlay::Fast },
        // DOOM has no rewind or fast-forward: it reads Tab and R itself.
        { "DOOM", "doom", [](InputState& in) { in.keys.set(Key::Tab, true); }, Overlay::None },
        { "DOOM", "doom", [](InputState& in) { in.keys.set(Key::R, true); }, Overlay::None },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.system);
        AppHarness h;
        h.add_entry("00000000000000b1", c.title, c.system);
        h.build();
        h.app->put_cursor_on("00000000000000b1");
        h.press_key(Key::Enter);
        h.frames(80);
        ASSERT_EQ(h.app->mode, UiMode::Playing);
        uint64_t before = h.consoles.last_core->frame();
        c.hold(h.app->input);
        h.frames(2);
        EXPECT_EQ(h.app->overlay, c.expected);
        uint64_t after = h.consoles.last_core->frame();
        switch (c.expected) {
        case Overlay::Fast: EXPECT_GE(after, before + 3); break;
        case Overlay::Rewind: EXPECT_LT(after, before); break;
        default: EXPECT_LE(after, before + 2); break;
        }
    }
}

TEST(App, RewindingPastTheOldestSnapshotFreezesTheGame)
{
    NesShelf h;
    h.play();
    h.app->input.keys.set(Key::R, true);
    h.frames(200);
    EXPECT_EQ(h.app->overlay, Overlay::RewindEnd);
    uint64_t frozen = h.core_frames();
    h.frames(5);
    EXPECT_EQ(h.app->overlay, Overlay::RewindEnd);
    EXPECT_EQ(h.core_frames(), frozen);
    h.app->input.keys.set(Key::R, false);
    h.frames(1);
    EXPECT_EQ(h.app->overlay, Overlay::None);
}

TEST(App, StartFailuresBecomeToasts)
{
    struct Case {
        std::function<void(AppHarness&)> arrange;
        std::string toast;
        std::optional<std::string> relaunch;
    };
    Case const cases[] = {
        { [](AppHarness& h) { fs::remove(h.dir() / "roms/00000000000000c1.nes"); }, "roms/00000000000000c1.nes is missing from the library", {} },
        { [](AppHarness& h) { h.consoles.next_error = LoadError::corrupt("bad header"); }, "corrupt file: bad header", {} },
        // The DOOM engine of this process already runs another IWAD: a fresh process opens it.
        { [](AppHarness& h) {
              h.consoles.running_wad = "freedoom2.wad";
              h.app->put_cursor_on("doom-shareware");
          },
            "Opening DOOM\u2026", "doom-shareware" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.toast);
        AppHarness h;
        h.add_entry("00000000000000c1", "Broken", "nes");
        h.build();
        h.app->put_cursor_on("00000000000000c1");
        c.arrange(h);
        h.press_key(Key::Enter);
        h.frames(1);
        EXPECT_EQ(h.app->mode, UiMode::Shelf);
        EXPECT_FALSE(h.app->session);
        EXPECT_EQ(h.toast_text(), c.toast);
        EXPECT_EQ(h.app->take_relaunch_id(), c.relaunch);
    }
}

// "--play ID" with an id the shelf does not hold leaves the shelf as it was and says so.
TEST(App, StartingAGameNotOnTheShelfSaysSo)
{
    NesShelf h;
    h.app->start_entry("00000000000000ff");
    h.frames(1);
    EXPECT_EQ(h.app->mode, UiMode::Shelf);
    EXPECT_EQ(*h.app->selected_id(), nes_id);
    EXPECT_EQ(h.toast_text(), "no game on the shelf has the id 00000000000000ff");
}

TEST(App, ToastLastsThreeSecondsFromTheFrameAfterItWasSet)
{
    AppHarness h;
    h.build();
    // Remove on the built-in game sets a toast inside the update.
    h.press_key(Key::Delete);
    h.frames(1);
    ASSERT_TRUE(h.app->toast);
    EXPECT_EQ(h.app->toast->time_left, 3.0f);
    h.frames(179);
    EXPECT_TRUE(h.app->toast);
    h.frames(2);
    EXPECT_FALSE(h.app->toast);
}

TEST(App, InitialCursorIsOnTheGamePlayedLast)
{
    struct Case {
        std::vector<std::pair<char const*, uint64_t>> played; // NES games in library order
        std::optional<std::string> selected;                  // none: the first tile
    };
    Case const cases[] = {
        { { { "00000000000000d1", 0 }, { "00000000000000d2", 0 } }, std::nullopt },
        { { { "00000000000000d1", 50 }, { "00000000000000d2", 90 }, { "00000000000000d3", 10 } }, "00000000000000d2" },
        { { { "00000000000000d1", 90 }, { "00000000000000d2", 90 } }, "00000000000000d2" },
    };
    for (auto const& c : cases) {
        AppHarness h;
        for (auto const& [id, time] : c.played)
            h.add_entry(id, id, "nes", time);
        h.build();
        auto selected = h.app->selected_id();
        if (c.selected) {
            EXPECT_EQ(selected, *c.selected);
        } else {
            EXPECT_EQ(h.app->cursor_row, 0u);
            EXPECT_EQ(h.app->cursor_col, 0u);
        }
    }
}

TEST(App, ClosingTheWindowEndsTheSessionOnce)
{
    for (bool while_leaving : { false, true }) {
        NesShelf h;
        h.play();
        h.app->session->start_time -= std::chrono::seconds(10);
        PlayTimeWindow play_time;
        play_time.open(h.app->session->start_time);
        if (while_leaving)
            h.app->to_shelf();
        h.app->stop();
        play_time.close();
        EXPECT_FALSE(h.app->session);
        auto reloaded = Library::load(h.dir(), std::nullopt);
        EXPECT_TRUE(play_time.holds(reloaded.find(nes_id)->play_seconds));
        EXPECT_TRUE(fs::exists(h.dir() / "settings.json"));
    }
}

// A game without save states leaves nothing else to report a full disk: the play time and
// a setting that could not be saved say so. What was saved before stays whole, and the quit
// after room is made saves both.
TEST(App, AFullDiskIsToldForPlayTimeAndSettings)
{
    auto unavailable = run_on_small_file_system(1 << 20, [](SmallFileSystem& disk) {
        AppHarness h;
        fs::create_directories(disk.path() / "data");
        fs::create_directory_symlink(disk.path() / "data", h.dir());
        h.build();
        PlayTimeWindow play_time;
        auto play_for = [&](int seconds) {
            h.play("doom-shareware");
            ASSERT_EQ(h.app->mode, UiMode::Playing);
            h.app->session->start_time -= std::chrono::seconds(seconds);
            play_time.open(h.app->session->start_time);
            h.press_key(Key::F12);
            h.frames(25);
            ASSERT_EQ(h.app->mode, UiMode::MenuOpen);
        };
        auto put_back = [&] {
            h.app->menu_cursor = h.app->menu_items().size() - 1;
            ASSERT_EQ(h.app->menu_items()[h.app->menu_cursor], MenuItem::PutBack);
            h.press_key(Key::Enter);
            h.frames(1);
            play_time.close();
        };
        play_for(10);
        put_back();
        EXPECT_EQ(h.toast_text(), "");
        h.frames(30);
        h.app->save_settings();
        auto history = read_text(h.dir() / "builtin-history.json");
        auto settings = read_text(h.dir() / "settings.json");

        disk.leave_free(0);
        play_for(20);
        h.app->menu_cursor = 1;
        ASSERT_EQ(h.app->menu_items()[h.app->menu_cursor], MenuItem::Screen);
        uint8_t filter = h.app->settings.filter;
        h.press_key(Key::Enter);
        h.frames(1);
        EXPECT_EQ(h.toast_text(), "can't save the settings");
        put_back();
        EXPECT_EQ(h.toast_text(), "can't save the play time");
        EXPECT_EQ(read_text(h.dir() / "builtin-history.json"), history);
        EXPECT_EQ(read_text(h.dir() / "settings.json"), settings);

        disk.drop_padding();
        h.app->stop();
        EXPECT_TRUE(play_time.holds(Library::load(h.dir(), std::nullopt).find("doom-shareware")->play_seconds));
        EXPECT_NE(Settings::load(h.dir()).filter, filter);
    });
    if (unavailable)
        GTEST_SKIP() << *unavailable;
}

TEST(App, SuspendSavesWithoutPlayTimeAndComesBackPaused)
{
    NesShelf h;
    h.play();
    h.app->session->start_time -= std::chrono::seconds(10);
    h.app->suspend();
    EXPECT_EQ(h.app->mode, UiMode::MenuOpen);
    EXPECT_EQ(h.app->menu_cursor, 0u);
    EXPECT_TRUE(fs::exists(h.dir() / "states" / (std::string(nes_id) + ".resume")));
    EXPECT_EQ(Library::load(h.dir(), std::nullopt).find(nes_id)->play_seconds, 0u);
}

TEST(App, VolumeIsKeptButTheGainStaysInRange)
{
    struct Case {
        float volume;
        float gain;
    };
    for (auto c : { Case { 0.8f, 0.8f }, Case { 0.0f, 0.0f }, Case { 7.5f, 1.0f }, Case { -2.0f, 0.0f }, Case { NAN, 0.0f } })
        EXPECT_EQ(audio_gain(c.volume), c.gain) << c.volume;

    AppHarness h;
    write_file(h.dir() / "settings.json", std::string(R"({"filter": 1, "volume": 40, "fullscreen": false})"));
    h.build();
    EXPECT_EQ(h.app->settings.volume, 40.0f);
    EXPECT_EQ(h.app->settings.filter, 1);
    EXPECT_EQ(h.app->audio_out.shared_ring->gain(), 1.0f);
}

TEST(App, DoomGetsRawPadsMouseAndTouch)
{
    AppHarness h;
    h.build();
    h.play("doom-shareware");
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    ASSERT_TRUE(h.app->wants_mouse_capture());
    auto& core = *h.consoles.last_core;

    // At 35 frames per second against 60 updates, the next update runs no frame.
    h.app->session->frame_acc = 0;
    uint64_t frames = core.frame();

    auto& input = h.app->input;
    input.keys.set(Key::E, true);
    input.mouse_dx = 12;
    input.mouse_dy = 3;
    input.wheel = -1;
    input.pads[1] = { .pressed = pad::A, .connected = true };
    // A finger on the touch controls drives player 1 while no gamepad sits in slot 1; the
    // controls are laid out for the last frame's target.
    h.app->target_size = { 1920, 1080 };
    h.app->pointer_down(7, 1736, 896); // Fire
    h.app->pointer_down(8, 1000, 300); // the look area
    h.app->pointer_move(8, 1010, 300);
    h.frames(1);
    ASSERT_EQ(core.frame(), frames);
    // Motion of an update that ran no frame waits for the next frame, the finger's too.
    EXPECT_EQ(input.mouse_dx, 12.0f + 16.0f);
    h.app->pointer_move(8, 1015, 300);
    h.frames(1);
    ASSERT_EQ(core.frame(), frames + 1);

    auto const& seen = core.last_input();
    EXPECT_TRUE(seen.keys.has(Key::E));
    EXPECT_EQ(seen.mouse_dx, 12.0f + 24.0f);
    EXPECT_EQ(seen.mouse_dy, 3.0f);
    EXPECT_EQ(seen.wheel, -1);
    EXPECT_EQ(seen.pads[0].raw.pressed & pad::RT, pad::RT);
    EXPECT_TRUE(seen.pads[0].raw.connected);
    EXPECT_EQ(seen.pads[1].raw.pressed, pad::A);
    for (auto const& pad : seen.pads)
        EXPECT_EQ(pad.button_bits, 0);
    EXPECT_EQ(input.mouse_dx, 0.0f);
    EXPECT_EQ(input.wheel, 0);
}

TEST(App, FirstTapAfterKeysPressesTheControlUnderTheFinger)
{
    // Started with Enter: the frames drawn since lay no touch controls out.
    NesShelf h;
    h.play();
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    ASSERT_EQ(h.app->input.input_mode, InputMode::Keyboard);
    vorla::test::RecordingRenderer recording;
    recording.renderer.begin_frame(1920, 1080, 0);
    h.app->draw(recording.renderer);

    // The pause button "II" of a 1920 x 1080 target is centred at (1855.2, 86.4).
    h.app->pointer_down(1, 1855, 86);
    h.app->pointer_up(1, 1855, 86);
    h.frames(1);
    EXPECT_EQ(h.app->mode, UiMode::MenuOpening) << "the first tap pauses";
}

// A key pressed and let go within one displayed frame, or between two frames of a game that
// runs slower than the display, reaches the game for exactly one of its frames. Presses the
// front end takes for itself (skipping the launch, the pause menu) never reach the game.
TEST(App, ATapReachesTheGameForOneFrame)
{
    NesShelf nes;
    nes.play();
    auto& probe = *nes.consoles.last_core;
    nes.press_key(Key::X);
    nes.frames(1);
    EXPECT_TRUE(probe.last_input().keys.has(Key::X));
    EXPECT_EQ(probe.last_input().pads[0].button_bits, button_bit(Button::A));
    nes.frames(1);
    EXPECT_FALSE(probe.last_input().keys.has(Key::X));
    EXPECT_EQ(probe.last_input().pads[0].button_bits, 0);

    // Enter chooses Resume in the pause menu; the game never sees it.
    nes.press_key(Key::F12);
    ASSERT_GT(nes.frames_until(UiMode::MenuOpen), 0);
    nes.press_key(Key::Enter);
    uint64_t before = probe.frame();
    nes.frames_until(UiMode::Playing);
    nes.frames(3);
    EXPECT_GT(probe.frame(), before);
    EXPECT_FALSE(probe.last_input().keys.any());

    AppHarness doom;
    doom.build();
    doom.app->put_cursor_on("doom-shareware");
    doom.press_key(Key::Enter);
    doom.frames(25);
    ASSERT_EQ(doom.app->mode, UiMode::Launching);
    auto& engine = *doom.consoles.last_core;
    // The Enter that skips the launch animation is the front end's.
    doom.press_key(Key::Enter);
    doom.frames(1);
    ASSERT_EQ(doom.app->mode, UiMode::Playing);
    EXPECT_FALSE(engine.last_input().keys.any());

    // At 35 frames per second the next update runs no frame: the tap waits for the one after.
    doom.app->session->frame_acc = 0;
    uint64_t frames = engine.frame();
    doom.press_key(Key::E);
    doom.frames(1);
    ASSERT_EQ(engine.frame(), frames);
    doom.frames(1);
    ASSERT_EQ(engine.frame(), frames + 1);
    EXPECT_TRUE(engine.last_input().keys.has(Key::E));
    doom.frames(2);
    ASSERT_EQ(engine.frame(), frames + 2);
    EXPECT_FALSE(engine.last_input().keys.has(Key::E));
}

// Motion and wheel made while no game frame runs are the front end's: moving the mouse to
// click Resume does not turn DOOM's view, nor do the wheel's notches change its weapon; the
// same for the shelf and the launch animation before the game's first frame.
TEST(App, MotionWhileNoGameFrameRunsIsDropped)
{
    AppHarness h;
    h.build();
    auto& input = h.app->input;
    // What the window does with a mouse moved 400 pixels and a wheel turned three notches.
    auto move_mouse = [&] {
        input.mouse_dx += 400;
        input.mouse_dy += 40;
        input.wheel += 3;
        h.app->wheel(3);
    };
    auto first_frame_after = [&](ProbeCore& engine) {
        uint64_t before = engine.frame();
        for (int i = 0; i < 40 && engine.frame() == before; ++i)
            h.frames(1);
        EXPECT_GT(engine.frame(), before);
        return engine.last_input();
    };

    h.app->put_cursor_on("doom-shareware");
    move_mouse();
    h.press_key(Key::Enter);
    h.frames(1);
    ASSERT_EQ(h.app->mode, UiMode::Launching);
    move_mouse();
    auto& engine = *h.consoles.last_core;
    auto seen = first_frame_after(engine);
    EXPECT_EQ(seen.mouse_dx, 0.0f);
    EXPECT_EQ(seen.mouse_dy, 0.0f);
    EXPECT_EQ(seen.wheel, 0);
    h.frames(60);
    ASSERT_EQ(h.app->mode, UiMode::Playing);

    // A finger on the look area, held through the pause and sliding while it lasts.
    h.app->target_size = { 1920, 1080 };
    h.app->pointer_down(8, 1000, 300);
    float finger_x = 1000;
    h.press_key(Key::F12);
    h.frames(1);
    ASSERT_EQ(h.app->mode, UiMode::MenuOpening);
    while (h.app->mode != UiMode::MenuOpen) {
        move_mouse();
        h.app->pointer_move(8, finger_x += 20, 300);
        h.frames(1);
    }
    move_mouse();
    // The button that clicks Resume, still held when the game runs again, does not fire.
    input.set_mouse_button(1, true);
    h.press_key(Key::Enter); // Resume
    h.frames(1);
    ASSERT_EQ(h.app->mode, UiMode::MenuClosing);
    while (h.app->mode != UiMode::Playing) {
        move_mouse();
        h.app->pointer_move(8, finger_x += 20, 300);
        h.frames(1);
    }
    // The first update back runs a frame.
    h.app->session->frame_acc = 1.0 / 35;
    seen = first_frame_after(engine);
    EXPECT_EQ(seen.mouse_dx, 0.0f);
    EXPECT_EQ(seen.mouse_dy, 0.0f);
    EXPECT_EQ(seen.wheel, 0);
    EXPECT_EQ(seen.mouse_buttons, 0);
    // Once let go, the next click is the game's.
    input.set_mouse_button(1, false);
    input.set_mouse_button(1, true);
    seen = first_frame_after(engine);
    EXPECT_EQ(seen.mouse_buttons, 1);
}

// Pads are followed by who they are, not by their slot: a pad that goes away moves no other
// pad, so no held button of another pad becomes a press and no player changes pads.
TEST(App, APadThatLeavesChangesNoOtherPad)
{
    NesShelf h;
    auto one = pad_reading(7);
    auto two = pad_reading(9);
    h.gamepads->connected = { one, two };
    h.press_key(Key::Enter);
    h.polled_frames(80);
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    auto& probe = *h.consoles.last_core;

    // Pad 2 holds A from before the pause; the menu's cursor is on putting the game back.
    two.south = true;
    h.gamepads->connected = { one, two };
    h.polled_frames(2);
    EXPECT_EQ(probe.last_input().pads[1].button_bits, button_bit(Button::A));
    h.press_key(Key::F12);
    h.polled_frames(25);
    ASSERT_EQ(h.app->mode, UiMode::MenuOpen);
    h.app->menu_cursor = h.app->menu_items().size() - 1;
    ASSERT_EQ(h.app->menu_items()[h.app->menu_cursor], MenuItem::PutBack);
    h.gamepads->connected = { two };
    h.polled_frames(3);
    ASSERT_EQ(h.app->mode, UiMode::MenuOpen);

    // Back in the game pad 2 is still player 2; a pad plugged in takes the free slot.
    h.press_key(Key::Escape);
    h.polled_frames(25);
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    EXPECT_FALSE(probe.last_input().pads[0].raw.connected);
    EXPECT_EQ(probe.last_input().pads[1].button_bits, button_bit(Button::A));
    auto three = pad_reading(12);
    h.gamepads->connected = { two, three };
    h.polled_frames(1);
    EXPECT_TRUE(probe.last_input().pads[0].raw.connected);
    EXPECT_EQ(probe.last_input().pads[0].button_bits, 0);
    EXPECT_EQ(probe.last_input().pads[1].button_bits, button_bit(Button::A));

    // The next game starts with the pads still there as players 1, 2...
    h.gamepads->connected = { two };
    h.polled_frames(1);
    h.app->to_shelf();
    h.polled_frames(30);
    ASSERT_EQ(h.app->mode, UiMode::Shelf);
    h.press_key(Key::Enter);
    h.polled_frames(80);
    ASSERT_EQ(h.app->mode, UiMode::Playing);
    auto const& next = h.consoles.last_core->last_input();
    EXPECT_TRUE(next.pads[0].raw.connected);
    EXPECT_EQ(next.pads[0].button_bits, button_bit(Button::A));
    EXPECT_FALSE(next.pads[1].raw.connected);
}
