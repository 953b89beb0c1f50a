/*
 * Wraps SDL's OpenGL context for the window. The attributes are requested before the window
 * exists. create makes the context current and sets the swap interval, present swaps the window's
 * buffers, and the destructor unbinds the context and then deletes it.
 */
#include "app/gpu_sdl.h"

#include <SDL.h>
#include <fmt/format.h>

namespace vorla::app {

void SdlGlContext::request_attributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // The shader's colours are stored as they are, without sRGB encoding.
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 0);
}

Result<std::unique_ptr<SdlGlContext>, std::string> SdlGlContext::create(SDL_Window* window)
{
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return fail(fmt::format("no GPU device: {}", SDL_GetError()));
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        // The message is copied first, because deleting the context may make SDL record a new
        // error.
        std::string error = SDL_GetError();
        SDL_GL_DeleteContext(context);
        return fail(fmt::format("no GPU device: {}", error));
    }
    // The vsync request below asks for interval 1 only if adaptive sync (-1) was refused;
    // has_vsync stays false when both are refused.
    std::unique_ptr<SdlGlContext> made(new SdlGlContext(window, context));
    // Adaptive sync where offered (a late frame tears instead of waiting a whole refresh),
    // else plain vertical sync.
    made->m_vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    return made;
}

SdlGlContext::~SdlGlContext()
{
    // Unbinds first so that the thread is not left with a current context that is being deleted.
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_context);
}

void* SdlGlContext::proc_address(char const* name)
{
    return SDL_GL_GetProcAddress(name);
}

void SdlGlContext::present()
{
    SDL_GL_SwapWindow(m_window);
}

}
