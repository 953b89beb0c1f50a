/*
 * Drives the app from a stream of already translated shell events. handle_event sends window
 * events to on_window_event and handles resume, suspend, idle and raw motion itself; once finish
 * has recorded an exit code, later events are dropped. Each Redraw imports inbox items, advances
 * the front end by the time since the last frame and draws. After a presented frame it carries out
 * the front end's requests in a fixed order: full screen, cursor capture, relaunch, then the
 * add-games dialog.
 */
#include "app/shell.h"

#include "app/library.h"

#include <SDL_scancode.h>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace vorla::app {

using namespace shell_event;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t window_width = 1280;
constexpr uint32_t window_height = 720;
constexpr uint32_t window_min_width = 480;
constexpr uint32_t window_min_height = 270;
// A frame's dt is capped at 0.1 s, so a long stall advances the game by at most that.
constexpr float max_frame_time = 0.1f;

float seconds_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<float>(to - from).count();
}

int32_t saturating_add(int32_t a, int32_t b)
{
    int64_t sum = int64_t(a) + int64_t(b);
    // The sum is taken in 64 bits, so int32 max plus 1 clamps to max instead of wrapping.
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool is_window_event(ShellEvent const& event)
{
    // These four are handled even with no window; every other event goes through on_window_event.
    return !std::holds_alternative<Resumed>(event) && !std::holds_alternative<Suspended>(event)
        && !std::holds_alternative<Idle>(event) && !std::holds_alternative<RawMotion>(event);
}

}

int32_t wheel_steps(Wheel const& wheel)
{
    // Pixels count 60 per step: 90 pixels is 1.5, rounded to 2, and -30 is -0.5, rounded to -1.
    double steps = wheel.unit == Wheel::Unit::Pixels ? wheel.delta_y / 60.0 : wheel.delta_y;
    if (std::isnan(steps))
        return 0;
    steps = std::round(steps); // halves away from zero
    // Infinite deltas clamp to the int32 limits.
    return int32_t(std::clamp<double>(steps, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool is_library_id(std::string_view id)
{
    // Games-folder entries carry content ids like user entries; the shareware episode its own.
    return id == shareware_id || is_user_id(id);
}

std::vector<std::string> relaunch_arguments(std::string const& id)
{
    return { "--play", id };
}

OpenFilesRequest const& add_games_request()
{
    static OpenFilesRequest const request {
        "Add games to the shelf",
        "Games",
        { "nes", "gb", "gbc", "md", "gen", "smd", "bin", "wad", "zip" },
    };
    return request;
}

Shell::Shell(ShellSetup setup)
    : m_setup(std::move(setup))
{
    // The default clock and reporter let later code call both without checks.
    if (!m_setup.clock)
        m_setup.clock = [] { return Clock::now(); };
    if (!m_setup.report)
        m_setup.report = [](std::string_view text) { fmt::print(stderr, "vorla: {}\n", text); };
}

bool Shell::take_redraw_request()
{
    // The flag is read and cleared at once, so one idle turn yields at most one true.
    return std::exchange(m_redraw_requested, false);
}

bool Shell::should_wait() const
{
    if (!m_setup.window.is_open())
        return true;
    auto size = m_setup.window.client_size();
    return size.width == 0 || size.height == 0;
}

void Shell::handle_event(ShellEvent const& event)
{
    if (finished())
        return;
    if (is_window_event(event)) {
        on_window_event(event);
        return;
    }
    std::visit(
        [this](auto const& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Resumed>) {
                on_resume();
            } else if constexpr (std::is_same_v<E, Suspended>) {
                on_suspend();
            } else if constexpr (std::is_same_v<E, Idle>) {
                on_idle();
            } else if constexpr (std::is_same_v<E, RawMotion>) {
                // Raw motion piles up in the front end's input state, or is dropped when there is
                // none.
                if (auto* input = m_setup.front_end.input_state()) {
                    input->mouse_dx += float(e.dx);
                    input->mouse_dy += float(e.dy);
                }
            }
        },
        event);
}

void Shell::on_resume()
{
    auto& window = m_setup.window;
    // A resume while the window is open keeps that window.
    if (window.is_open())
        return;
    WindowSpec spec { "Vorla", window_width, window_height, window_min_width, window_min_height, m_setup.front_end.fullscreen_setting() };
    auto opened = window.open(spec);
    if (!opened) {
        m_setup.report(opened.error());
        finish(1);
        return;
    }
    // Both times restart here, so the first frame's dt counts from the window's opening.
    m_last_frame = m_start_time = m_setup.clock();
    m_cursor_grabbed = false;
}

void Shell::on_suspend()
{
    m_setup.front_end.suspend();
    m_setup.window.close();
    m_cursor_grabbed = false;
}

void Shell::on_idle()
{
    if (m_setup.window.is_open())
        m_redraw_requested = true;
}

void Shell::on_window_event(ShellEvent const& event)
{
    // Redraw is tested before the open check because redraw imports inbox items even without a
    // window.
    if (std::holds_alternative<Redraw>(event)) {
        redraw();
        return;
    }
    if (!m_setup.window.is_open())
        return;
    auto& front_end = m_setup.front_end;
    std::visit(
        [&](auto const& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Resized>) {
                // Zero sizes are raised to 1 before the surface is reconfigured.
                m_setup.window.configure({ std::max(e.size.width, 1u), std::max(e.size.height, 1u) });
            } else if constexpr (std::is_same_v<E, CloseRequested>) {
                front_end.stop();
                finish(0);
            } else if constexpr (std::is_same_v<E, FileDropped>) {
                front_end.import_paths({ std::filesystem::path(e.path) });
            } else if constexpr (std::is_same_v<E, Focus>) {
                // Releases that happen while another window has the focus never arrive.
                if (auto* input = front_end.input_state(); input && !e.focused)
                    input->release_all();
            } else if constexpr (std::is_same_v<E, KeyInput>) {
                // The back scancode bypasses map_key and fires back once per press, ignoring
                // releases and repeats.
                if (e.scancode == SDL_SCANCODE_AC_BACK) {
                    if (e.pressed && !e.repeat)
                        front_end.back();
                    return;
                }
                if (auto key = map_key(e.scancode))
                    front_end.key(*key, e.pressed, e.repeat, (m_modifiers & modifier_alt) != 0);
            } else if constexpr (std::is_same_v<E, Modifiers>) {
                m_modifiers = e.bits;
            } else if constexpr (std::is_same_v<E, CursorMoved>) {
                m_cursor_x = float(e.x);
                m_cursor_y = float(e.y);
            } else if constexpr (std::is_same_v<E, Wheel>) {
                int32_t steps = wheel_steps(e);
                if (auto* input = front_end.input_state())
                    input->wheel = saturating_add(input->wheel, steps);
                // Steps add to the input's running wheel total and are also passed on as a wheel
                // event.
                front_end.wheel(steps);
            } else if constexpr (std::is_same_v<E, MouseButton>) {
                uint8_t bit = 0;
                switch (e.which) {
                // Buttons map to bits 1, 2 and 4; Other returns before input is touched.
                case MouseButton::Which::Left: bit = 1; break;
                case MouseButton::Which::Right: bit = 2; break;
                case MouseButton::Which::Middle: bit = 4; break;
                case MouseButton::Which::Other: return;
                }
                if (auto* input = front_end.input_state())
                    input->set_mouse_button(bit, e.pressed);
                if (e.which == MouseButton::Which::Left && e.pressed)
                    front_end.tap(m_cursor_x, m_cursor_y);
            } else if constexpr (std::is_same_v<E, Touch>) {
                float x = float(e.x), y = float(e.y);
                switch (e.phase) {
                case Touch::Phase::Started: front_end.pointer_down(e.id, x, y); break;
                case Touch::Phase::Moved: front_end.pointer_move(e.id, x, y); break;
                case Touch::Phase::Ended:
                // A cancelled touch ends like a lifted one.
                case Touch::Phase::Cancelled: front_end.pointer_up(e.id, x, y); break;
                }
            }
        },
        event);
}

void Shell::redraw()
{
    auto& front_end = m_setup.front_end;
    auto& window = m_setup.window;
    // Inbox items are imported before the open check, so they arrive even while the window is
    // closed.
    if (auto items = take_inbox(); !items.empty())
        front_end.import_items(std::move(items));
    if (!window.is_open())
        return;

    // A minimised window stops here, so a running game stands still.
    auto size = window.client_size();
    if (size.width == 0 || size.height == 0)
        return;

    auto now = m_setup.clock();
    // 0.5 s since the last frame becomes a dt of 0.1.
    float dt = std::min(seconds_between(m_last_frame, now), max_frame_time);
    m_last_frame = now;
    front_end.set_display_scale(window.scale_factor());
    front_end.poll_pads();
    front_end.update(dt);

    // When no frame is presented, the front end's requests stay pending until a later frame.
    if (!window.draw_frame(front_end, size, seconds_between(m_start_time, now)))
        return;

    if (auto fullscreen = front_end.take_fullscreen_request()) {
        window.set_fullscreen(*fullscreen);
        front_end.save_settings();
    }

    // Capture is dropped while the window lacks focus, and set_cursor_captured runs only when the
    // wanted state changes.
    bool capture = front_end.wants_mouse_capture() && window.has_focus();
    if (capture != m_cursor_grabbed) {
        window.set_cursor_captured(capture);
        m_cursor_grabbed = capture;
    }

    if (auto id = front_end.take_relaunch_id()) {
        relaunch(*id);
        // A relaunch that finished the shell skips the add-games dialog.
        if (finished())
            return;
    }

    if (front_end.take_add_games_request())
        add_games();
}

void Shell::relaunch(std::string const& id)
{
    // The id comes from library.json; anything else (an option such as "--shot") must not
    // reach the new process's command line.
    if (!is_library_id(id)) {
        m_setup.report(fmt::format("not restarting for the entry id \"{}\": not an id of the library", id));
        return;
    }
    // The front end stops before the path check, so a missing path still stops it and exits with
    // 1.
    m_setup.front_end.stop();
    if (!m_setup.executable) {
        m_setup.report("cannot restart: the program's own path is unknown");
        finish(1);
        return;
    }
    // The data folder is released only once the front end has stopped, just before the new process
    // starts.
    if (m_setup.release_data_folder)
        m_setup.release_data_folder();
    auto started = m_setup.processes.start(*m_setup.executable, relaunch_arguments(id));
    if (!started) {
        m_setup.report(fmt::format("cannot restart: {}", started.error()));
        finish(1);
        return;
    }
    // A started process ends this one with exit code 0.
    finish(0);
}

void Shell::add_games()
{
    auto picked = open_files_dialog(m_setup.processes, add_games_request());
    switch (picked.outcome) {
    case OpenFilesResult::Outcome::Picked:
        m_setup.front_end.import_paths(std::vector<std::filesystem::path>(picked.paths.begin(), picked.paths.end()));
        break;
    case OpenFilesResult::Outcome::Cancelled:
        break;
    case OpenFilesResult::Outcome::Unavailable:
        m_setup.front_end.show_toast("No file dialog here: install zenity or kdialog, or drop games on the window");
        break;
    }
    // The time the dialog stayed open must not reach the next frame.
    m_last_frame = m_setup.clock();
}

void Shell::finish(int exit_code)
{
    // Only the first exit code is kept; later calls change nothing.
    if (!m_exit_code)
        m_exit_code = exit_code;
}

}
