/*
 * Opens one SDL window with an OpenGL context, loads the GL functions, and builds the frame fences
 * and renderer over them. Every later call goes through the window pointer and the Gpu bundle, and
 * the bundle is set only after open has built all of it. On a closed window, the queries return
 * zeros, 1.0 or false without calling SDL. draw_frame waits on the fences, lets the front end fill
 * the renderer, renders, presents and counts the frame. close frees the Gpu bundle before the
 * window, and the destructor calls close.
 */
#include "app/sdl_window.h"

#include "app/front_end.h"
#include "app/gl_backend.h"
#include "app/gl_frame_fences.h"
#include "app/gpu_sdl.h"
#include "app/renderer.h"

#include <SDL.h>
#include <fmt/format.h>
#include <optional>

namespace vorla::app {

// Declared so that the renderer's GPU objects go before their context.
struct SdlWindow::Gpu {
    std::unique_ptr<SdlGlContext> context;
    std::optional<Renderer> renderer;
    // A frame is drawn once the one before it is done, whether or not the driver waits at
    // present.
    std::optional<FrameFences> frames;
};

SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow()
{
    close();
}

Status<std::string> SdlWindow::open(WindowSpec const& spec)
{
    // A second open on an open window succeeds and changes nothing, even with a different spec.
    if (m_window)
        return {};
    // GL attributes are set before SDL_CreateWindow, which fixes the window's pixel format from
    // them.
    SdlGlContext::request_attributes();
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (spec.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_window = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(spec.width), int(spec.height), flags);
    if (!m_window)
        return fmt::format("create window: {}", SDL_GetError());
    SDL_SetWindowMinimumSize(m_window, int(spec.min_width), int(spec.min_height));
    // Keys are read by position; no input method should compose text from them.
    SDL_StopTextInput();

    auto context = SdlGlContext::create(m_window);
    if (!context) {
        // Each failure after the window exists destroys it, so a failed open leaves is_open false.
        close();
        return context.error();
    }
    auto gpu = std::make_unique<Gpu>();
    gpu->context = std::move(context.value());
    auto gl = GlApi::load(SdlGlContext::proc_address);
    if (!gl) {
        // The bundle is still local, so close would not free it; resetting it here drops the
        // context while its window still exists.
        gpu.reset();
        close();
        return gl.error();
    }
    gpu->frames.emplace(*gl, 1);
    auto backend = GlBackend::create(*gl);
    if (!backend) {
        gpu.reset();
        close();
        return backend.error();
    }
    gpu->renderer.emplace(std::move(backend.value()));
    // Moved in only when complete, so draw_frame's null check also covers the renderer and fences.
    m_gpu = std::move(gpu);
    return {};
}

void SdlWindow::close()
{
    // The GPU objects go first, while the window their context belongs to is still alive.
    m_gpu.reset();
    if (m_window) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

PixelSize SdlWindow::client_size() const
{
    // A minimized or hidden window reports 0x0.
    if (!m_window || (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
        return {};
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    // Negative sizes are clamped to 0 before the unsigned conversion.
    return { uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)) };
}

float SdlWindow::scale_factor() const
{
    auto context = event_context();
    if (context.window.width == 0)
        return 1.0f;
    // A window 1280 wide with a drawable 2560 wide gives 2.0; a zero-width window gives 1.0 rather
    // than a division by zero.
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

bool SdlWindow::draw_frame(FrontEnd& front_end, PixelSize size, float seconds)
{
    if (!m_gpu)
        return false;
    m_gpu->frames->wait_for_room();
    auto& renderer = *m_gpu->renderer;
    renderer.begin_frame(float(size.width), float(size.height), seconds);
    front_end.draw(renderer);
    renderer.render(RenderTarget { 0, size.width, size.height }, { 0, 0, 0 });
    m_gpu->context->present();
    // Recorded after present, so this frame's commands are counted before the next wait_for_room.
    m_gpu->frames->frame_submitted();
    // Frames refused for lack of a GPU are not counted.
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
        // Turning capture off undoes both the relative mode and the grab, since turning it on may
        // have taken either one.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(m_window, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
}

}
