#include "app/sdl_window.h"

#include "app/front_end.h"
#include "app/gpu_sdl.h"

#include <SDL.h>
#include <fmt/format.h>

namespace vorla::app {

struct SdlWindow::Gpu {
    std::unique_ptr<SdlGlContext> context;
    void (*clear_color)(float, float, float, float) { nullptr };
    void (*clear)(unsigned) { nullptr };
};

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow()
{
    close();
}

Status<std::string> SdlWindow::open(WindowSpec const& spec)
{
    if (m_window)
        return {};
    SdlGlContext::request_attributes();
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (spec.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(spec.width), int(spec.height), flags);
    if (!m_window)
        return fmt::format("create window: {}", SDL_GetError());
    SDL_SetWindowMinimumSize(m_window, int(spec.min_width), int(spec.min_height));

    auto context = SdlGlContext::create(m_window);
    if (!context) {
        close();
        return context.error();
    }
    m_gpu = std::make_unique<Gpu>();
    m_gpu->context = std::move(context.value());
    m_gpu->clear_color = reinterpret_cast<void (*)(float, float, float, float)>(SdlGlContext::proc_address("glClearColor"));
    m_gpu->clear = reinterpret_cast<void (*)(unsigned)>(SdlGlContext::proc_address("glClear"));
    return {};
}

void SdlWindow::close()
{
    m_gpu.reset();
    if (m_window) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

PixelSize SdlWindow::client_size() const
{
    if (!m_window || (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
        return {};
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    return { uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)) };
}

float SdlWindow::scale_factor() const
{
    auto context = event_context();
    if (context.window.width == 0)
        return 1.0f;
    return float(context.drawable.width) / float(context.window.width);
}

bool SdlWindow::has_focus() const
{
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS);
}

SdlEventContext SdlWindow::event_context() const
{
    if (!m_window)
        return {};
    int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
    SDL_GetWindowSize(m_window, &window_w, &window_h);
    SDL_GL_GetDrawableSize(m_window, &drawable_w, &drawable_h);
    return { { uint32_t(std::max(window_w, 0)), uint32_t(std::max(window_h, 0)) },
        { uint32_t(std::max(drawable_w, 0)), uint32_t(std::max(drawable_h, 0)) } };
}

int SdlWindow::refresh_rate() const
{
    SDL_DisplayMode mode {};
    if (!m_window || SDL_GetWindowDisplayMode(m_window, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}

bool SdlWindow::draw_frame(FrontEnd&, PixelSize, float)
{
    if (!m_gpu)
        return false;
    if (m_gpu->clear_color && m_gpu->clear) {
        m_gpu->clear_color(0, 0, 0, 1);
        m_gpu->clear(0x4000); // colour buffer
    }
    m_gpu->context->present();
    ++m_presented;
    return true;
}

void SdlWindow::set_fullscreen(bool on)
{
    if (m_window)
        SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::set_cursor_captured(bool on)
{
    if (!m_window)
        return;
    if (on) {
        // Locking gives raw motion without a cursor; where it is refused, keep the cursor
        // inside the window instead.
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0)
            SDL_SetWindowGrab(m_window, SDL_TRUE);
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(m_window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
}

}
