#pragma once

// The window shell: the handler the event loop feeds. It opens the window on the first
// resume, turns idle turns into redraws, runs one front-end frame per redraw, routes input
// and dropped files to the front end, and carries out the front end's requests after each
// present (full screen, mouse capture, relaunch, the add-games dialog). Platform events
// arrive already translated into the plain events below.

#include "app/file_dialog.h"
#include "app/front_end.h"
#include "app/process.h"
#include "app/shell_window.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorla::app {

namespace shell_event {

struct Resumed { };
struct Suspended { };
struct Idle { };
struct Redraw { };
struct Resized {
    PixelSize size;
};
struct CloseRequested { };
struct FileDropped {
    std::string path;
};
struct Focus {
    bool focused { false };
};
// A physical key, as an SDL scancode.
struct KeyInput {
    int scancode { 0 };
    bool pressed { false };
    bool repeat { false };
};
struct Modifiers {
    uint32_t bits { 0 }; // bit 8 is Alt
};
struct CursorMoved {
    double x { 0 }; // window pixels
    double y { 0 };
};
struct Wheel {
    enum class Unit : uint8_t { Lines, Pixels };
    Unit unit { Unit::Lines };
    double delta_y { 0 }; // positive away from the user
};
struct MouseButton {
    enum class Which : uint8_t { Left, Right, Middle, Other };
    Which which { Which::Left };
    bool pressed { false };
};
struct Touch {
    enum class Phase : uint8_t { Started, Moved, Ended, Cancelled };
    Phase phase { Phase::Started };
    uint64_t id { 0 };
    double x { 0 }; // window pixels
    double y { 0 };
};
// Raw motion of the mouse device, also while the cursor is locked.
struct RawMotion {
    double dx { 0 };
    double dy { 0 };
};

}

using ShellEvent = std::variant<shell_event::Resumed, shell_event::Suspended, shell_event::Idle, shell_event::Redraw,
    shell_event::Resized, shell_event::CloseRequested, shell_event::FileDropped, shell_event::Focus, shell_event::KeyInput,
    shell_event::Modifiers, shell_event::CursorMoved, shell_event::Wheel, shell_event::MouseButton, shell_event::Touch,
    shell_event::RawMotion>;

inline constexpr uint32_t modifier_alt = 1u << 8;

using ShellClock = std::function<std::chrono::steady_clock::time_point()>;

struct ShellSetup {
    FrontEnd& front_end;
    ShellWindow& window;
    ProcessRunner& processes;
    ShellClock clock;
    // The program's own executable, for the relaunch.
    std::optional<std::filesystem::path> executable;
    // Diagnostics for standard error.
    std::function<void(std::string_view)> report;
    // Lets go of the data folder once everything is saved, so the restarted program can take it.
    std::function<void()> release_data_folder;
};

class Shell {
public:
    explicit Shell(ShellSetup);

    void handle_event(ShellEvent const&);

    // Set by an idle turn; the loop answers with a Redraw.
    bool take_redraw_request();
    // The loop should block for events instead of spinning: no window, or nothing to draw into.
    bool should_wait() const;

    bool finished() const { return m_exit_code.has_value(); }
    int exit_code() const { return m_exit_code.value_or(0); }

private:
    void on_resume();
    void on_suspend();
    void on_idle();
    void on_window_event(ShellEvent const&);
    void redraw();
    void relaunch(std::string const& id);
    void add_games();
    void finish(int exit_code);

    ShellSetup m_setup;
    std::chrono::steady_clock::time_point m_last_frame {};
    std::chrono::steady_clock::time_point m_start_time {};
    float m_cursor_x { 0 };
    float m_cursor_y { 0 };
    bool m_cursor_grabbed { false };
    uint32_t m_modifiers { 0 };
    bool m_redraw_requested { false };
    std::optional<int> m_exit_code;
};

// Whole wheel steps from one delta: lines rounded, pixels per 60 rounded, halves away from
// zero, saturated to 32 bits; not-a-number counts 0.
int32_t wheel_steps(shell_event::Wheel const&);

// An id the library writes: 16 lower-case hex digits, or a built-in id. Only such an id is
// handed to a new process of the program.
bool is_library_id(std::string_view id);

// The argument list of the relaunch (after the executable path).
std::vector<std::string> relaunch_arguments(std::string const& id);

// The title and extension filter of the add-games dialog.
OpenFilesRequest const& add_games_request();

}
