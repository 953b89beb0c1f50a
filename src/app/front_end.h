#pragma once

// The front end as the shell and the screenshot runner drive it: the App's entry points.
// The shelf App implements it; until it lands the screenshot runner draws a test card.

#include "app/inbox.h"
#include "app/input_state.h"
#include "app/renderer.h"
#include "app/ui_action.h"
#include "core/input.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorla::app {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // InputState::poll_pads of the front end's input, once per frame before update.
    virtual void poll_pads() = 0;
    // App::update: one frame of the front end; dt in seconds, already clamped.
    virtual void update(float dt) = 0;
    // App::draw: fills the renderer for one frame (quads, text, texture writes).
    virtual void draw(Renderer&) = 0;
    // App::key.
    virtual void key(core::Key, bool pressed, bool repeat, bool alt) = 0;
    // App::pointer_down and App::pointer_up: a touch at a window position in pixels.
    virtual void pointer_down(uint64_t pointer, float x, float y) = 0;
    virtual void pointer_up(uint64_t pointer, float x, float y) = 0;
    // App::import_paths.
    virtual void import_paths(std::vector<std::filesystem::path> const&) = 0;
    // App::stop: the final save.
    virtual void stop() = 0;

    // The App's display_scale and its InputState's input_mode.
    virtual void set_display_scale(float) = 0;
    virtual void set_input_mode(InputMode) = 0;

    // What the window shell needs besides. The defaults are those of a front end without
    // the feature (the test card); the App implements every one.

    // The "--play" start: puts the shelf cursor on the first tile holding the entry id, row by
    // row, and calls App::launch; an id on no shelf does nothing.
    virtual void start_entry(std::string const&) { }
    // App::wheel, with whole steps; App::tap at a window position (a left click).
    virtual void wheel(int32_t) { }
    virtual void tap(float, float) { }
    // TouchControls::move of a finger that is down.
    virtual void pointer_move(uint64_t, float, float) { }
    // App::back: the platform's back key.
    virtual void back() { }
    // The App's input: held keys, mouse buttons and the wheel and motion totals.
    virtual InputState* input_state() { return nullptr; }
    // Library::import_many with files handed over whole, then App::report_imports.
    virtual void import_items(std::vector<InboxItem>) { }
    virtual void show_toast(std::string) { }
    // The window goes away for now: Session::leave when a game runs (no play time added),
    // Library::save, Settings::save, and Playing becomes MenuOpen.
    virtual void suspend() { }
    // What a suspension writes (the running game's battery, resume state and thumbnail, the
    // library and the settings), without pausing anything.
    virtual void save_all() { }
    // The fullscreen setting, and Settings::save after the shell applied a toggle.
    virtual bool fullscreen_setting() const { return false; }
    virtual void save_settings() { }
    // True while a DOOM game is playing (mode Playing, session's system DOOM).
    virtual bool wants_mouse_capture() const { return false; }
    // The App's requests, each taken once (leaving none): fullscreen_request, relaunch_id
    // and add_games_requested.
    virtual std::optional<bool> take_fullscreen_request() { return std::nullopt; }
    virtual std::optional<std::string> take_relaunch_id() { return std::nullopt; }
    virtual bool take_add_games_request() { return false; }
};

// Library::load over the data folder, then App::new with it.
using FrontEndFactory = std::function<Result<std::unique_ptr<FrontEnd>, std::string>(std::filesystem::path const& data_folder)>;

}
