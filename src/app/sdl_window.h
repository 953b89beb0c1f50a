#pragma once

// The shell's window on SDL: one resizable, high-density aware window with an OpenGL 3.3
// core context and the renderer over it.

#include "app/sdl_events.h"
#include "app/shell_window.h"

#include <memory>

struct SDL_Window;

namespace vorla::app {

class SdlGlContext;

class SdlWindow final : public ShellWindow {
public:
    SdlWindow();
    ~SdlWindow() override;

    Status<std::string> open(WindowSpec const&) override;
    void close() override;
    bool is_open() const override { return m_window != nullptr; }
    PixelSize client_size() const override;
    float scale_factor() const override;
    bool has_focus() const override;
    void configure(PixelSize) override { }
    bool draw_frame(FrontEnd&, PixelSize, float seconds) override;
    void set_fullscreen(bool) override;
    void set_cursor_captured(bool) override;

    SdlEventContext event_context() const;
    // The display's refresh rate in Hz; 0 when unknown.
    int refresh_rate() const;
    uint64_t presented_frames() const { return m_presented; }

private:
    struct Gpu;

    SDL_Window* m_window { nullptr };
    std::unique_ptr<Gpu> m_gpu;
    uint64_t m_presented { 0 };
};

}
