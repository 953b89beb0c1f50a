#pragma once

// What the window shell needs of the front end: one frame (update, draw), the input entry
// points, file imports, the final save, and the requests the front end leaves for the shell
// to carry out after the frame is presented.

#include "app/inbox.h"
#include "app/input_state.h"
#include "core/input.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorla::app {

class Renderer;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // One frame; dt is already clamped by the shell.
    virtual void update(float dt) = 0;
    // Pushes the frame's quads and text; the caller has emptied the renderer's list and set
    // its screen size and time, and renders afterwards.
    virtual void draw(Renderer&) = 0;

    // Keys arrive mapped; repeat is the platform's auto-repeat, alt the Alt modifier.
    virtual void key(core::Key, bool pressed, bool repeat, bool alt) = 0;
    virtual void wheel(int32_t steps) = 0;
    // A click or tap at a window position in pixels.
    virtual void tap(float x, float y) = 0;
    virtual void pointer_down(uint64_t id, float x, float y) = 0;
    // A finger moving; goes to the touch controls.
    virtual void pointer_move(uint64_t id, float x, float y) = 0;
    virtual void pointer_up(uint64_t id, float x, float y) = 0;
    // The platform's back key.
    virtual void back() = 0;
    // Held keys, mouse buttons, wheel and motion totals, and the pads.
    virtual InputState& input() = 0;

    // Imports files by path and reports each result as a toast.
    virtual void import_paths(std::vector<std::string> const& paths) = 0;
    // Imports files handed over as bytes and reports the results.
    virtual void import_items(std::vector<InboxItem> items) = 0;
    virtual void show_toast(std::string text) = 0;

    // The window closes (or the program restarts itself): end the session, save everything.
    virtual void stop() = 0;
    // The window goes away for now: save the session without counting play time, save the
    // library and settings, and come back paused in the pause menu.
    virtual void suspend() = 0;

    virtual void set_display_scale(float scale) = 0;
    virtual bool fullscreen_setting() const = 0;
    virtual void save_settings() = 0;
    // True while a DOOM game is playing: the mouse is captured when the window has focus.
    virtual bool wants_mouse_capture() const = 0;

    // Requests, each taken once (leaving none).
    virtual std::optional<bool> take_fullscreen_request() = 0;
    virtual std::optional<std::string> take_relaunch_id() = 0;
    virtual bool take_add_games_request() = 0;
};

}
