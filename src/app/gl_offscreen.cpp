/*
 * Makes an RGBA8 texture wrapped in a framebuffer so the renderer can draw without a window, and
 * copies its pixels back to memory top row first. create sizes it within the GPU's limits and
 * checks that the framebuffer is complete before handing it out. read_rgba binds that framebuffer,
 * reads it and flips the rows. Both need the context current.
 */
#include "app/gl_offscreen.h"

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

namespace vorla::app {

Result<std::unique_ptr<OffscreenTarget>, std::string> OffscreenTarget::create(GlApi const& gl, uint32_t width, uint32_t height)
{
    GLint max_texture = 0;
    GLint max_viewport[2] = {};
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    gl.GetIntegerv(GL_MAX_VIEWPORT_DIMS, max_viewport);
    // The picture must fit both a texture and a viewport, so the smallest limit caps both sides:
    // with a 16384 texture limit and 8192x8192 viewports, 10000x100 fails on its width.
    int64_t largest = std::min<int64_t>({ max_texture, max_viewport[0], max_viewport[1] });
    if (width == 0 || height == 0 || width > largest || height > largest)
        return fail(fmt::format("{}x{} is beyond this GPU's largest picture ({}x{})", width, height, largest, largest));

    // From here on a failed return drops the target, and its destructor deletes the texture and
    // framebuffer made so far.
    std::unique_ptr<OffscreenTarget> target(new OffscreenTarget(gl, width, height));
    gl.GenTextures(1, &target->m_texture);
    gl.BindTexture(GL_TEXTURE_2D, target->m_texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    gl.GenFramebuffers(1, &target->m_framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, target->m_framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->m_texture, 0);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        return fail(fmt::format("cannot draw into a {}x{} picture (framebuffer status 0x{:x})", width, height, status));
    if (GLenum error = gl.GetError(); error != GL_NO_ERROR)
        return fail(fmt::format("cannot make a {}x{} picture (OpenGL error 0x{:x})", width, height, error));
    return target;
}

OffscreenTarget::~OffscreenTarget()
{
    m_gl.DeleteFramebuffers(1, &m_framebuffer);
    m_gl.DeleteTextures(1, &m_texture);
}

Result<std::vector<uint8_t>, std::string> OffscreenTarget::read_rgba() const
{
    auto const& gl = m_gl;
    size_t row_bytes = size_t(m_width) * 4;
    std::vector<uint8_t> bottom_up(row_bytes * m_height);
    gl.BindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // At 4 bytes a pixel every row is a multiple of 4 bytes, so alignment 4 adds no padding and
    // row_bytes times height fills the buffer exactly.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Clears older errors so the one read after ReadPixels is its own.
    while (gl.GetError() != GL_NO_ERROR) { }
    gl.ReadPixels(0, 0, GLsizei(m_width), GLsizei(m_height), GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    GLenum error = gl.GetError();
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (error != GL_NO_ERROR)
        return fail(fmt::format("cannot read the picture back (OpenGL error 0x{:x})", error));
    // OpenGL's first row is the bottom one.
    std::vector<uint8_t> pixels(bottom_up.size());
    // Output row r takes input row height-1-r: for height 3, rows 0, 1 and 2 come from rows 2, 1
    // and 0.
    for (size_t row = 0; row < m_height; ++row)
        std::memcpy(&pixels[row * row_bytes], &bottom_up[(m_height - 1 - row) * row_bytes], row_bytes);
    return pixels;
}

}
