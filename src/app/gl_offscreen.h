#pragma once

// A texture the renderer draws into without a window, and reading it back.

#include "app/gl_api.h"
#include "app/render_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorla::app {

class OffscreenTarget {
public:
    // An RGBA8 (not sRGB) texture with its framebuffer; fails when the context cannot make
    // one that large.
    static Result<std::unique_ptr<OffscreenTarget>, std::string> create(GlApi const&, uint32_t width, uint32_t height);
    ~OffscreenTarget();

    RenderTarget target() const { return { m_framebuffer, m_width, m_height }; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }

    // Waits for the drawing and returns the pixels as RGBA bytes, top row first.
    Result<std::vector<uint8_t>, std::string> read_rgba() const;

private:
    OffscreenTarget(GlApi const& api, uint32_t width, uint32_t height) : m_gl(api), m_width(width), m_height(height) { }

    GlApi m_gl;
    uint32_t m_width;
    uint32_t m_height;
    GLuint m_texture { 0 };
    GLuint m_framebuffer { 0 };
};

}
