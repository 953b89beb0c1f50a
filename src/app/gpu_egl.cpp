/*
 * Opens a headless OpenGL 3.3 core context through EGL's Mesa surfaceless platform and makes it
 * current. create checks the client extensions for that platform, then opens and initialises the
 * display and requires surfaceless contexts. It binds desktop OpenGL, picks a config only when
 * config-less contexts are not offered, and creates and binds the context; each step EGL refuses
 * becomes the error text. The destructor unbinds and destroys the context but keeps the display.
 */
#include "app/gpu_egl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <fmt/format.h>
#include <string_view>

namespace vorla::app {

// Matches whole space-separated names only. In the list "EGL_KHR_a EGL_KHR_ab", the name
// "EGL_KHR_a" matches the first entry and never the prefix of the second. A null list holds no
// names.
static bool has_extension(char const* list, std::string_view name)
{
    if (!list)
        return false;
    std::string_view rest = list;
    while (!rest.empty()) {
        auto end = rest.find(' ');
        if (rest.substr(0, end) == name)
            return true;
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

static std::string egl_error_text()
{
    return fmt::format("EGL error 0x{:x}", eglGetError());
}

Result<std::unique_ptr<EglContext>, std::string> EglContext::create()
{
    // Asked of EGL_NO_DISPLAY, the query lists the client extensions, which can be used before any
    // display exists.
    if (!has_extension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
        return fail(std::string("no GPU adapter: EGL offers no surfaceless platform"));
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!get_platform_display)
        return fail(std::string("no GPU adapter: EGL cannot open a platform display"));
    EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail(fmt::format("no GPU adapter: {}", egl_error_text()));

    // From here a failed return runs the destructor, which unbinds and destroys whatever context
    // was made.
    std::unique_ptr<EglContext> context(new EglContext);
    context->m_display = display;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        // Cleared so that the destructor does nothing with a display that failed to initialise.
        context->m_display = nullptr;
        return fail(fmt::format("no GPU adapter: {}", egl_error_text()));
    }
    char const* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!has_extension(extensions, "EGL_KHR_surfaceless_context"))
        return fail(std::string("the EGL display cannot draw without a surface"));
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail(fmt::format("no desktop OpenGL: {}", egl_error_text()));

    // With EGL_KHR_no_config_context the context is made without a config; otherwise the first
    // config that can render desktop OpenGL is used.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!has_extension(extensions, "EGL_KHR_no_config_context")) {
        EGLint const wanted[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE };
        EGLint found = 0;
        if (!eglChooseConfig(display, wanted, &config, 1, &found) || found == 0)
            return fail(fmt::format("no OpenGL configuration: {}", egl_error_text()));
    }
    EGLint const attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 3,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    EGLContext gl_context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
    if (gl_context == EGL_NO_CONTEXT)
        return fail(fmt::format("no OpenGL 3.3 core context: {}", egl_error_text()));
    context->m_context = gl_context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, gl_context))
        return fail(fmt::format("cannot use the OpenGL context: {}", egl_error_text()));
    return context;
}

EglContext::~EglContext()
{
    if (!m_display)
        return;
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context)
        eglDestroyContext(m_display, m_context);
    // The display is one per process and stays initialised: terminating it unloads Mesa's
    // driver and orphans what the driver still holds, and the next context would set it all
    // up again.
    eglReleaseThread();
}

void* EglContext::proc_address(char const* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}
