/*
 * Tests the Shell, which turns platform events (resume, suspend, idle, redraw, input, dropped
 * files, close) into calls on a front end, a window and a process starter. Here all three are
 * fakes that append to one shared CallLog, so the log records, in order, every call the Shell
 * made. A harness builds the Shell with a fake clock, a fixed program path, a report sink and a
 * data-folder release hook, then resumes it once. Each frame is an Idle event, followed by a
 * Redraw only when the Shell asks for one. The other tests cover wheel-step conversion, relaunch
 * id checks and the file-dialog tool fallback.
 */
#include "app/shell.h"

#include "support/fake_shell.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vorla::app;
using namespace vorla::app::shell_event;
using namespace vorla::core;
using vorla::test::CallLog;

namespace {

// The fakes are declared before `shell` because members are built in declaration order, and the
// setup binds references to them. The clock and report lambdas capture `this`, so each test reads
// time and reports straight from these members.
struct Harness {
    CallLog log;
    vorla::test::FakeClock clock;
    vorla::test::FakeFrontEnd front_end { log };
    vorla::test::FakeWindow window { log };
    vorla::test::FakeProcesses processes { log };
    std::vector<std::string> reports;
    // Positional setup: front end, window, processes, clock source, program path, error-report
    // sink and data-folder release hook. The hook only logs, which lets relaunch tests check that
    // the folder is released before the new process starts.
    Shell shell { ShellSetup {
        front_end,
        window,
        processes,
        [this] { return clock.now; },
        std::filesystem::path("/opt/vorla/vorla"),
        [this](std::string_view text) { reports.emplace_back(text); },
        [this] { log.push_back("release data folder"); },
    } };

    Harness()
    {
        // Resuming once opens the window. Clearing the log afterwards means each test sees only
        // its own calls, not the "open window" entry.
        shell.handle_event(Resumed {});
        log.clear();
    }

    // One idle turn and the redraw it asks for, dt seconds after the last.
    void frame(double dt = 1.0 / 60)
    {
        // The clock moves before Idle so the Shell measures `dt` since the previous frame. Skipped
        // redraws still let time pass, which the minimised and suspend tests rely on for clamping.
        clock.advance(dt);
        shell.handle_event(Idle {});
        if (shell.take_redraw_request())
            shell.handle_event(Redraw {});
    }

    // Returns what has been logged so far and leaves the log empty, so the next check counts only
    // newer calls.
    CallLog take_log() { return std::exchange(log, {}); }
};

}

// This test builds its own Shell so it can watch the state before any resume. Empty clock, path
// and callbacks are accepted here.
TEST(Shell, FirstResumeOpensTheWindowOnce)
{
    CallLog log;
    vorla::test::FakeFrontEnd front_end { log };
    vorla::test::FakeWindow window { log };
    vorla::test::FakeProcesses processes { log };
    front_end.fullscreen = true;
    Shell shell { ShellSetup { front_end, window, processes, {}, {}, {}, {} } };
    EXPECT_TRUE(shell.should_wait()) << "nothing to draw before the first resume";
    shell.handle_event(Idle {});
    EXPECT_FALSE(shell.take_redraw_request());

    // A second Resumed must not open a second window: `opened` must hold exactly one spec.
    shell.handle_event(Resumed {});
    shell.handle_event(Resumed {});
    ASSERT_EQ(window.opened.size(), 1u);
    auto const& spec = window.opened[0];
    EXPECT_EQ(spec.title, "Vorla");
    EXPECT_EQ(spec.width, 1280u);
    EXPECT_EQ(spec.height, 720u);
    EXPECT_EQ(spec.min_width, 480u);
    EXPECT_EQ(spec.min_height, 270u);
    EXPECT_TRUE(spec.fullscreen);
    EXPECT_FALSE(shell.should_wait());
}

// The fake window is closed first so the next Resumed tries to open it again. This time the open
// fails, the error text goes to the report sink, and the Shell ends with exit code 1.
TEST(Shell, WindowFailureIsFatal)
{
    Harness h;
    h.window.close();
    h.window.open_error = "create window: no display";
    h.shell.handle_event(Resumed {});
    EXPECT_TRUE(h.shell.finished());
    EXPECT_EQ(h.shell.exit_code(), 1);
    EXPECT_EQ(h.reports, std::vector<std::string> { "create window: no display" });
}

// Each frame calls scale, poll pads, update and present, in that order. A 5-second gap is clamped,
// so the front end sees `dt` = 0.1, not 5.
TEST(Shell, FrameOrderAndClampedFrameTime)
{
    Harness h;
    h.window.scale = 1.5f;
    h.frame(0.02);
    EXPECT_EQ(h.take_log(), (CallLog { "scale", "poll pads", "update", "present" }));
    EXPECT_EQ(h.front_end.display_scale, 1.5f);
    EXPECT_NEAR(h.front_end.frame_times.back(), 0.02f, 1e-5f);
    EXPECT_NEAR(h.window.frame_seconds.back(), 0.02f, 1e-5f) << "the renderer's time counts from the window's creation";

    h.frame(5.0);
    EXPECT_EQ(h.front_end.frame_times.back(), 0.1f);
}

// A zero-sized window makes `should_wait` true and stops updating and drawing. After 11 frames of
// 1/60 s (about 0.183 s) the restored frame's time is clamped to 0.1.
TEST(Shell, MinimisedWindowPausesTheGame)
{
    Harness h;
    h.frame();
    h.window.size = { 0, 0 };
    EXPECT_TRUE(h.shell.should_wait()) << "block for events instead of spinning";
    for (int i = 0; i < 10; ++i)
        h.frame();
    EXPECT_EQ(h.front_end.frame_times.size(), 1u) << "no update while minimised";
    EXPECT_EQ(h.window.frame_seconds.size(), 1u) << "no drawing while minimised";

    h.window.size = { 800, 600 };
    h.frame();
    EXPECT_EQ(h.front_end.frame_times.back(), 0.1f) << "the first frame after restoring is clamped";
}

// Fullscreen, save-settings and capture requests run only after a successful present. Each request
// is taken once. Losing focus releases the capture.
TEST(Shell, RequestsAfterPresent)
{
    Harness h;
    h.front_end.fullscreen_request = true;
    h.front_end.doom_playing = true;
    h.frame();
    EXPECT_EQ(h.take_log(), (CallLog { "scale", "poll pads", "update", "present", "fullscreen on", "save settings", "capture" }));

    h.frame();
    EXPECT_EQ(h.take_log(), (CallLog { "scale", "poll pads", "update", "present" })) << "requests are taken once; capture is kept";

    h.window.focused = false;
    h.frame();
    EXPECT_EQ(h.take_log().back(), "release") << "no capture without the keyboard focus";

    // No present (a lost surface): the requests wait for the next frame.
    h.window.presents = false;
    h.window.focused = true;
    h.front_end.fullscreen_request = false;
    h.frame();
    EXPECT_EQ(h.take_log(), (CallLog { "scale", "poll pads", "update", "no present" }));
    h.window.presents = true;
    h.frame();
    EXPECT_EQ(h.take_log(), (CallLog { "scale", "poll pads", "update", "present", "fullscreen off", "save settings", "capture" }));
}

// Two close requests give one "stop". After that the Shell is finished, and a further frame logs
// nothing.
TEST(Shell, CloseStopsTheFrontEndThenEnds)
{
    Harness h;
    h.frame();
    h.take_log();
    h.shell.handle_event(CloseRequested {});
    h.shell.handle_event(CloseRequested {});
    h.frame();
    EXPECT_EQ(h.take_log(), (CallLog { "stop" })) << "one stop, and nothing after it";
    EXPECT_TRUE(h.shell.finished());
    EXPECT_EQ(h.shell.exit_code(), 0);
}

TEST(Shell, SuspendSavesAndDropsTheWindowUntilResume)
{
    Harness h;
    h.front_end.doom_playing = true;
    h.frame();
    h.take_log();

    // Suspending saves through the front end, then closes the window. With no window the Shell
    // waits for events.
    h.shell.handle_event(Suspended {});
    EXPECT_EQ(h.take_log(), (CallLog { "suspend", "close window" }));
    EXPECT_TRUE(h.shell.should_wait());

    // Without a window, only the redraw's inbox step and the resume do anything.
    h.shell.handle_event(KeyInput { SDL_SCANCODE_A, true, false });
    h.shell.handle_event(CloseRequested {});
    h.shell.handle_event(FileDropped { "/tmp/game.nes" });
    h.shell.handle_event(Redraw {});
    h.frame();
    EXPECT_TRUE(h.take_log().empty());
    EXPECT_FALSE(h.shell.finished());

    h.shell.handle_event(Resumed {});
    // The 3-second gap since suspend is clamped to 0.1. The new window is captured again because
    // `doom_playing` is still set.
    h.frame(3.0);
    EXPECT_EQ(h.take_log(), (CallLog { "open window", "scale", "poll pads", "update", "present", "capture" }))
        << "the new window is captured afresh";
    EXPECT_EQ(h.front_end.frame_times.back(), 0.1f);
}

TEST(Shell, WheelSteps)
{
    using Unit = Wheel::Unit;
    constexpr auto int_max = std::numeric_limits<int32_t>::max();
    constexpr auto int_min = std::numeric_limits<int32_t>::min();
    struct Case {
        Unit unit;
        double delta;
        int32_t steps;
    };
    // Lines round half away from zero: 1.4 gives 1, 1.5 gives 2, -0.5 gives -1. Pixels behave like
    // 60 to a line: 30 gives 0.5, which rounds to 1; 120 gives 2. NaN gives 0, and out-of-range
    // values saturate to the int32 limits.
    Case const cases[] = {
        { Unit::Lines, 1.0, 1 }, { Unit::Lines, 1.4, 1 }, { Unit::Lines, 1.5, 2 }, { Unit::Lines, -0.5, -1 },
        { Unit::Lines, 0.49, 0 }, { Unit::Pixels, 30, 1 }, { Unit::Pixels, 29, 0 }, { Unit::Pixels, -30, -1 },
        { Unit::Pixels, 120, 2 }, { Unit::Lines, std::nan(""), 0 }, { Unit::Pixels, std::nan(""), 0 },
        { Unit::Lines, 1e300, int_max }, { Unit::Pixels, -1e12, int_min }, { Unit::Lines, -INFINITY, int_min },
    };
    for (auto const& c : cases)
        EXPECT_EQ(wheel_steps({ c.unit, c.delta }), c.steps) << c.delta << (c.unit == Unit::Pixels ? " px" : " lines");

    Harness h;
    // Each wheel event is passed on as its own step count: 2, then -1. The input state's `wheel`
    // keeps their sum, 1.
    h.shell.handle_event(Wheel { Unit::Lines, 2 });
    h.shell.handle_event(Wheel { Unit::Pixels, -60 });
    EXPECT_EQ(h.take_log(), (CallLog { "wheel 2", "wheel -1" }));
    EXPECT_EQ(h.front_end.input().wheel, 1);
    // Two int_max steps added together must stay at int_max instead of wrapping.
    h.shell.handle_event(Wheel { Unit::Lines, 1e300 });
    h.shell.handle_event(Wheel { Unit::Lines, 1e300 });
    EXPECT_EQ(h.front_end.input().wheel, int_max) << "the total saturates too";
}

TEST(Shell, DroppedFilesImportOneByOneInOrder)
{
    Harness h;
    // Each dropped file becomes its own import call holding one path, in arrival order.
    for (auto const* path : { "/a/one.nes", "/b/two.zip", "/c/three.wad" })
        h.shell.handle_event(FileDropped { path });
    ASSERT_EQ(h.front_end.imports.size(), 3u);
    EXPECT_EQ(h.front_end.imports[0], std::vector<std::string> { "/a/one.nes" });
    EXPECT_EQ(h.front_end.imports[1], std::vector<std::string> { "/b/two.zip" });
    EXPECT_EQ(h.front_end.imports[2], std::vector<std::string> { "/c/three.wad" });
}

TEST(Shell, InboxIsDrainedOnRedraw)
{
    Harness h;
    // `post_to_inbox` is shared state outside the harness. Both items are imported together in one
    // call on the next redraw, even while the window is minimised. The second frame finds the
    // inbox empty and logs nothing.
    post_to_inbox({ "one.nes", { 1, 2, 3 } });
    post_to_inbox({ "two.gb", {} });
    h.window.size = { 0, 0 };
    h.frame();
    EXPECT_EQ(h.take_log(), (CallLog { "import 2 items" })) << "drained even while minimised";
    h.frame();
    EXPECT_TRUE(h.take_log().empty());
}

TEST(Shell, InputRouting)
{
    Harness h;
    // Alt set by Modifiers applies to the next key, and clearing it affects the keys after. Keypad
    // 5 produces no log entry. For AC_BACK, only the first non-repeat press logs "back".
    h.shell.handle_event(Modifiers { modifier_alt });
    h.shell.handle_event(KeyInput { SDL_SCANCODE_RETURN, true, false });
    h.shell.handle_event(Modifiers { 0 });
    h.shell.handle_event(KeyInput { SDL_SCANCODE_RIGHT, true, true });
    h.shell.handle_event(KeyInput { SDL_SCANCODE_RIGHT, false, false });
    h.shell.handle_event(KeyInput { SDL_SCANCODE_KP_5, true, false });
    h.shell.handle_event(KeyInput { SDL_SCANCODE_AC_BACK, true, false });
    h.shell.handle_event(KeyInput { SDL_SCANCODE_AC_BACK, true, true });
    h.shell.handle_event(KeyInput { SDL_SCANCODE_AC_BACK, false, false });
    EXPECT_EQ(h.take_log(), (CallLog { "key Enter down alt", "key Right down repeat", "key Right up", "back" }));

    h.shell.handle_event(CursorMoved { 100.5, 200.25 });
    // Button bits: left is 0b001 and middle is 0b100; Other sets no bit. Only a left press logs a
    // tap, at the last cursor position.
    h.shell.handle_event(MouseButton { MouseButton::Which::Left, true });
    h.shell.handle_event(MouseButton { MouseButton::Which::Middle, true });
    h.shell.handle_event(MouseButton { MouseButton::Which::Other, true });
    EXPECT_EQ(h.front_end.input().mouse_buttons, 0b101);
    h.shell.handle_event(MouseButton { MouseButton::Which::Left, false });
    EXPECT_EQ(h.front_end.input().mouse_buttons, 0b100);
    EXPECT_EQ(h.take_log(), (CallLog { "tap 100.5 200.25" })) << "only a left press taps";

    using Phase = Touch::Phase;
    // Touch phases become pointer calls with the touch id. Cancelled is reported as "up", so the
    // front end never sees a pointer left down.
    h.shell.handle_event(Touch { Phase::Started, 7, 10, 20 });
    h.shell.handle_event(Touch { Phase::Moved, 7, 11, 21 });
    h.shell.handle_event(Touch { Phase::Ended, 7, 12, 22 });
    h.shell.handle_event(Touch { Phase::Cancelled, 8, 1, 2 });
    EXPECT_EQ(h.take_log(), (CallLog { "down 7 10 20", "move 7 11 21", "up 7 12 22", "up 8 1 2" }));

    // Raw motion adds up: 3 + 0.5 = 3.5 and -4 + 1 = -3.
    h.shell.handle_event(RawMotion { 3, -4 });
    h.shell.handle_event(RawMotion { 0.5, 1 });
    EXPECT_EQ(h.front_end.input().mouse_dx, 3.5f);
    EXPECT_EQ(h.front_end.input().mouse_dy, -3.0f);

    h.front_end.input().keys.set(Key::W, true);
    // Gaining focus keeps held keys. Losing it clears all keys and mouse buttons, so nothing stays
    // pressed after switching away.
    h.shell.handle_event(Focus { true });
    EXPECT_TRUE(h.front_end.input().keys.any());
    h.shell.handle_event(Focus { false });
    EXPECT_FALSE(h.front_end.input().keys.any());
    EXPECT_EQ(h.front_end.input().mouse_buttons, 0);

    // A zero width is raised to 1 before the window is configured: 0x300 becomes 1x300.
    h.shell.handle_event(Resized { { 0, 300 } });
    EXPECT_EQ(h.take_log(), (CallLog { "configure 1x300" }));
}

TEST(Shell, RelaunchStartsItselfWithPlayAndTheId)
{
    Harness h;
    h.front_end.relaunch_id = "0123456789abcdef";
    h.front_end.add_games_requested = true;
    h.frame();
    // On relaunch the Shell stops the front end and releases the data folder, then starts its own
    // program. Nothing follows the start, and the Shell ends with code 0.
    EXPECT_EQ(h.take_log(), (CallLog { "scale", "poll pads", "update", "present", "stop", "release data folder", "start /opt/vorla/vorla" }))
        << "saved and the data folder let go before the new process starts; nothing after it";
    ASSERT_EQ(h.processes.started.size(), 1u);
    EXPECT_EQ(h.processes.started[0].arguments, (std::vector<std::string> { "--play", "0123456789abcdef" }));
    EXPECT_TRUE(h.shell.finished());
    EXPECT_EQ(h.shell.exit_code(), 0);
}

TEST(Shell, RelaunchAcceptsOnlyLibraryIds)
{
    struct Case {
        char const* id;
        bool accepted;
    };
    // Accepted ids are exactly 16 lowercase hex digits, or "doom-shareware" with no trailing
    // space. Uppercase, wrong length, a non-hex letter and a leading dash are all refused.
    Case const cases[] = {
        { "0123456789abcdef", true }, { "doom-shareware", true }, { "--shot", false }, { "0123456789ABCDEF", false },
        { "0123456789abcde", false }, { "0123456789abcdef0", false }, { "", false }, { "0123456789abcdeg", false },
        { "-123456789abcdef", false }, { "doom-shareware ", false },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(is_library_id(c.id), c.accepted) << c.id;
        Harness h;
        h.front_end.relaunch_id = c.id;
        h.frame();
        EXPECT_EQ(h.processes.started.size(), c.accepted ? 1u : 0u) << c.id;
        EXPECT_EQ(h.shell.finished(), c.accepted) << c.id;
        // A refused id starts nothing, files one report and never stops the front end, so the
        // program keeps running.
        if (!c.accepted) {
            EXPECT_EQ(h.reports.size(), 1u) << c.id;
            EXPECT_EQ(std::count(h.log.begin(), h.log.end(), "stop"), 0) << "a refused relaunch keeps the program running";
        }
    }
}

TEST(Shell, RelaunchFailuresAreReported)
{
    Harness h;
    // The start error is reported, and the Shell still finishes, with exit code 1.
    h.processes.start_error = "cannot start /opt/vorla/vorla: No such file or directory";
    h.front_end.relaunch_id = "doom-shareware";
    h.frame();
    EXPECT_TRUE(h.shell.finished());
    EXPECT_EQ(h.shell.exit_code(), 1);
    ASSERT_EQ(h.reports.size(), 1u);
    EXPECT_NE(h.reports[0].find("No such file"), std::string::npos);

    CallLog log;
    vorla::test::FakeFrontEnd front_end { log };
    vorla::test::FakeWindow window { log };
    vorla::test::FakeProcesses processes { log };
    std::vector<std::string> reports;
    // With no program path, no process is started; the Shell still finishes with code 1 and one
    // report.
    Shell shell { ShellSetup { front_end, window, processes, {}, std::nullopt, [&](std::string_view text) { reports.emplace_back(text); }, {} } };
    shell.handle_event(Resumed {});
    front_end.relaunch_id = "doom-shareware";
    shell.handle_event(Redraw {});
    EXPECT_TRUE(processes.started.empty());
    EXPECT_TRUE(shell.finished()) << "the front end is already stopped: end anyway";
    EXPECT_EQ(shell.exit_code(), 1);
    EXPECT_EQ(reports.size(), 1u);
}

TEST(Shell, AddGamesDialog)
{
    Harness h;
    h.processes.installed["zenity"] = "/usr/bin/zenity";
    // Every dialog run moves the clock 30 s, standing in for the time the dialog is open.
    h.processes.while_running = [&] { h.clock.advance(30); };

    // Cancel: nothing is imported, and the time the dialog stood open is not a frame time.
    h.processes.outputs.push_back({ 1, "" });
    h.front_end.add_games_requested = true;
    h.frame();
    EXPECT_TRUE(h.front_end.imports.empty());
    h.frame(0.02);
    EXPECT_NEAR(h.front_end.frame_times.back(), 0.02f, 1e-5f);

    // The chosen paths, one per line, arrive in a single import call. Spaces inside a path are
    // kept.
    h.processes.outputs.push_back({ 0, "/home/me/a b.nes\n/home/me/c.zip\n" });
    h.front_end.add_games_requested = true;
    h.frame();
    ASSERT_EQ(h.front_end.imports.size(), 1u);
    EXPECT_EQ(h.front_end.imports[0], (std::vector<std::string> { "/home/me/a b.nes", "/home/me/c.zip" }));
    ASSERT_EQ(h.processes.ran.size(), 2u);
    EXPECT_EQ(h.processes.ran[1].arguments, zenity_arguments(add_games_request()));

    // Neither tool: a toast, and the program goes on.
    h.processes.installed.clear();
    h.front_end.add_games_requested = true;
    h.take_log();
    h.frame();
    auto log = h.take_log();
    EXPECT_EQ(log.back().rfind("toast ", 0), 0u);
    EXPECT_FALSE(h.shell.finished());
}

TEST(FileDialog, ToolsAndOutput)
{
    CallLog log;
    vorla::test::FakeProcesses processes { log };
    auto const& request = add_games_request();

    auto zenity = zenity_arguments(request);
    EXPECT_EQ(zenity[0], "--file-selection");
    EXPECT_NE(std::find(zenity.begin(), zenity.end(), "--multiple"), zenity.end());
    EXPECT_NE(std::find(zenity.begin(), zenity.end(), "--title=Add games to the shelf"), zenity.end());
    EXPECT_EQ(zenity.back(), "--file-filter=Games | *.nes *.NES *.gb *.GB *.gbc *.GBC *.md *.MD *.gen *.GEN *.smd *.SMD *.bin *.BIN *.wad *.WAD *.zip *.ZIP");

    // kdialog is the fallback: when zenity is missing, or cannot be started.
    processes.installed["kdialog"] = "/usr/bin/kdialog";
    processes.outputs.push_back({ 0, "/g/one.gb\n\n/g/two.md" });
    auto picked = open_files_dialog(processes, request);
    EXPECT_EQ(picked.outcome, OpenFilesResult::Outcome::Picked);
    EXPECT_EQ(picked.paths, (std::vector<std::string> { "/g/one.gb", "/g/two.md" }));
    ASSERT_EQ(processes.ran.size(), 1u);
    auto const& kdialog = processes.ran[0].arguments;
    EXPECT_NE(std::find(kdialog.begin(), kdialog.end(), "--getopenfilename"), kdialog.end());
    EXPECT_NE(std::find(kdialog.begin(), kdialog.end(), "--separate-output"), kdialog.end());
    EXPECT_NE(std::find(kdialog.begin(), kdialog.end(), "Add games to the shelf"), kdialog.end());

    processes.installed["zenity"] = "/usr/bin/zenity";
    processes.outputs.push_back({ 0, "\n" });
    // Success with only a newline chosen still counts as Cancelled.
    EXPECT_EQ(open_files_dialog(processes, request).outcome, OpenFilesResult::Outcome::Cancelled) << "OK with nothing chosen";
    // zenity fails to start (no queued output): kdialog answers.
    processes.outputs.clear();
    // The third run, zenity, finds no queued output and so fails to start. The hook queues a
    // cancel only for the fourth run, which has to be kdialog.
    processes.while_running = [&] { if (processes.ran.size() == 4) processes.outputs.push_back({ 1, "" }); };
    EXPECT_EQ(open_files_dialog(processes, request).outcome, OpenFilesResult::Outcome::Cancelled);
    EXPECT_EQ(processes.ran.back().program, "/usr/bin/kdialog");
}

// A front end without input state still gets key calls. Motion, wheel, button and focus events
// reach none of its logging entry points, and the Shell still redraws and stops it.
TEST(Shell, FrontEndWithoutInputState)
{
    // A front end that keeps no input of its own (the test card): input events only reach
    // its entry points.
    struct Bare final : FrontEnd {
        CallLog& log;
        explicit Bare(CallLog& calls) : log(calls) { }
        void poll_pads() override { }
        void update(float) override { }
        void draw(Renderer&) override { }
        void key(Key, bool, bool, bool) override { log.push_back("key"); }
        void pointer_down(uint64_t, float, float) override { }
        void pointer_up(uint64_t, float, float) override { }
        void import_paths(std::vector<std::filesystem::path> const&) override { }
        // Only `key` and `stop` log, so the expected log shows exactly which front-end calls were
        // made, next to the window's "open window" and "present".
        void stop() override { log.push_back("stop"); }
        void set_display_scale(float) override { }
        void set_input_mode(InputMode) override { }
    };
    CallLog log;
    Bare front_end { log };
    vorla::test::FakeWindow window { log };
    vorla::test::FakeProcesses processes { log };
    Shell shell { ShellSetup { front_end, window, processes, {}, {}, {}, {} } };
    shell.handle_event(Resumed {});
    shell.handle_event(RawMotion { 1, 1 });
    shell.handle_event(Wheel { Wheel::Unit::Lines, 1 });
    shell.handle_event(MouseButton { MouseButton::Which::Left, true });
    shell.handle_event(Focus { false });
    shell.handle_event(KeyInput { SDL_SCANCODE_A, true, false });
    shell.handle_event(Idle {});
    ASSERT_TRUE(shell.take_redraw_request());
    shell.handle_event(Redraw {});
    shell.handle_event(CloseRequested {});
    EXPECT_EQ(log, (CallLog { "open window", "key", "present", "stop" }));
}
