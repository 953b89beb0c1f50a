#pragma once

// The front end as the shell and the screenshot runner drive it: the App's entry points.
// The shelf App implements it; until it lands the screenshot runner draws a test card.

#include "app/renderer.h"
#include "app/ui_action.h"
#include "core/input.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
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
};

// Library::load over the data folder, then App::new with it.
using FrontEndFactory = std::function<Result<std::unique_ptr<FrontEnd>, std::string>(std::filesystem::path const& data_folder)>;

}
