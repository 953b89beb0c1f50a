/*
 * Declares fakes for a front end, a window and a process runner, plus a clock moved by hand.
 * Public fields let a test set the answers the shell will get and read back what it was asked. The
 * `take_` methods hand out a pending request once and then clear it. Each fake holds the CallLog
 * by reference, so the log must outlive every fake built on it.
 */
#pragma once

// Fakes for the window shell: a front end, a window and a process runner that record what
// the shell asks of them, in one shared call log so tests can check order across them.

#include "app/front_end.h"
#include "app/process.h"
#include "app/shell_window.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorla::test {

using CallLog = std::vector<std::string>;

// Records every input the shell forwards. Its public fields are both the settings the shell reads
// and what the test inspects.
class FakeFrontEnd final : public app::FrontEnd {
public:
    explicit FakeFrontEnd(CallLog& log);

    void poll_pads() override { m_log.push_back("poll pads"); }
    void update(float dt) override;
    void draw(app::Renderer&) override;
    void key(core::Key, bool pressed, bool repeat, bool alt) override;
    void wheel(int32_t steps) override;
    void tap(float x, float y) override;
    void pointer_down(uint64_t id, float x, float y) override;
    void pointer_move(uint64_t id, float x, float y) override;
    void pointer_up(uint64_t id, float x, float y) override;
    void back() override;
    app::InputState* input_state() override { return &m_input; }
    app::InputState& input() { return m_input; }
    void import_paths(std::vector<std::filesystem::path> const& paths) override;
    void import_items(std::vector<app::InboxItem> items) override;
    void show_toast(std::string text) override;
    void stop() override;
    void suspend() override;
    void set_display_scale(float scale) override;
    void set_input_mode(app::InputMode) override { }
    bool fullscreen_setting() const override { return fullscreen; }
    void save_settings() override;
    bool wants_mouse_capture() const override { return doom_playing; }
    // std::exchange returns the pending value and leaves the field empty, so the shell sees each
    // request only once.
    std::optional<bool> take_fullscreen_request() override { return std::exchange(fullscreen_request, std::nullopt); }
    std::optional<std::string> take_relaunch_id() override { return std::exchange(relaunch_id, std::nullopt); }
    bool take_add_games_request() override { return std::exchange(add_games_requested, false); }

    bool fullscreen { false };
    bool doom_playing { false };
    std::optional<bool> fullscreen_request;
    std::optional<std::string> relaunch_id;
    bool add_games_requested { false };
    std::vector<float> frame_times;
    std::vector<std::vector<std::string>> imports;
    // Stays 0 until set_display_scale is called.
    float display_scale { 0 };

private:
    CallLog& m_log;
    app::InputState m_input { nullptr };
};

class FakeWindow final : public app::ShellWindow {
public:
    explicit FakeWindow(CallLog& log) : m_log(log) { }

    Status<std::string> open(app::WindowSpec const& spec) override;
    void close() override;
    bool is_open() const override { return m_open; }
    app::PixelSize client_size() const override { return size; }
    float scale_factor() const override { return scale; }
    bool has_focus() const override { return focused; }
    void configure(app::PixelSize configured) override;
    bool draw_frame(app::FrontEnd&, app::PixelSize, float seconds) override;
    void set_fullscreen(bool on) override;
    void set_cursor_captured(bool on) override;

    // When set, open fails with this text and the window stays closed.
    std::optional<std::string> open_error;
    std::vector<app::WindowSpec> opened;
    // Tests can change these between calls; the fake reports them as they stand at the moment of
    // asking.
    app::PixelSize size { 1280, 720 };
    float scale { 1.0f };
    bool focused { true };
    bool presents { true };
    std::vector<float> frame_seconds;

private:
    CallLog& m_log;
    bool m_open { false };
};

class FakeProcesses final : public app::ProcessRunner {
public:
    explicit FakeProcesses(CallLog& log) : m_log(log) { }

    std::optional<std::filesystem::path> find_program(std::string_view name) const override;
    Status<std::string> start(std::filesystem::path const& program, std::vector<std::string> const& arguments) override;
    Result<app::ProcessOutput, std::string> run(std::filesystem::path const& program, std::vector<std::string> const& arguments) override;

    struct Call {
        std::filesystem::path program;
        std::vector<std::string> arguments;
    };
    // std::less<> lets find_program look up a string_view without building a string.
    std::map<std::string, std::filesystem::path, std::less<>> installed; // name -> path
    std::optional<std::string> start_error;
    std::deque<app::ProcessOutput> outputs; // answers of run, in order
    std::function<void()> while_running;    // e.g. the clock moving while a dialog is open
    // `started` holds only successful start calls; `ran` holds every run call, answered or not.
    std::vector<Call> started;
    std::vector<Call> ran;

private:
    CallLog& m_log;
};

// A clock that moves only when told.
struct FakeClock {
    // Starts 1000 s past the clock's epoch rather than at zero.
    std::chrono::steady_clock::time_point now { std::chrono::seconds(1000) };
    // Converts fractional seconds to the clock's own tick type; duration_cast drops any part finer
    // than one tick.
    void advance(double seconds) { now += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)); }
};

}
