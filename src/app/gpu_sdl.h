#pragma once

// The window's OpenGL 3.3 core context, made through SDL.

#include "core/result.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace vorla::app {

class SdlGlContext {
public:
    // Asks SDL for the context attributes; must come before the window is created.
    static void request_attributes();
    // Makes the context current on this thread and turns on vertical sync where the driver
    // offers it. The error text names what was refused.
    static Result<std::unique_ptr<SdlGlContext>, std::string> create(SDL_Window*);
    ~SdlGlContext();

    SdlGlContext(SdlGlContext const&) = delete;
    SdlGlContext& operator=(SdlGlContext const&) = delete;

    static void* proc_address(char const* name);

    void present();
    bool has_vsync() const { return m_vsync; }

private:
    SdlGlContext(SDL_Window* window, void* context) : m_window(window), m_context(context) { }

    SDL_Window* m_window;
    void* m_context;
    bool m_vsync { false };
};

}
