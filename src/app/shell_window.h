#pragma once

// The one top-level window with its GPU context and renderer, as the shell sees it. The SDL
// back end implements it; tests use a fake.

#include "core/result.h"

#include <cstdint>
#include <string>

namespace vorla::app {

class FrontEnd;

struct PixelSize {
    uint32_t width { 0 };
    uint32_t height { 0 };
    bool operator==(PixelSize const&) const = default;
};

struct WindowSpec {
    std::string title;
    uint32_t width { 0 };  // logical pixels
    uint32_t height { 0 };
    uint32_t min_width { 0 };
    uint32_t min_height { 0 };
    bool fullscreen { false }; // borderless, on the current monitor
};

class ShellWindow {
public:
    virtual ~ShellWindow() = default;

    // Creates the window, then its GPU context and renderer. The error is the fatal message.
    virtual Status<std::string> open(WindowSpec const&) = 0;
    // Drops the renderer, the GPU context and the window.
    virtual void close() = 0;
    virtual bool is_open() const = 0;

    // The client area in physical pixels; 0 x 0 while minimised.
    virtual PixelSize client_size() const = 0;
    // Physical pixels per logical pixel.
    virtual float scale_factor() const = 0;
    virtual bool has_focus() const = 0;
    // Reconfigures the drawing surface after a resize.
    virtual void configure(PixelSize) = 0;

    // One frame: empties the renderer, sets its screen size and time, lets the front end
    // draw, renders over black and presents. False when no frame could be presented.
    virtual bool draw_frame(FrontEnd&, PixelSize, float seconds) = 0;

    virtual void set_fullscreen(bool) = 0;
    // Locks and hides the cursor (confining it when locking is refused), or frees it.
    virtual void set_cursor_captured(bool) = 0;
};

}
