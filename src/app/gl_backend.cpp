/*
 * Implements the renderer's OpenGL side: one shader program, one instanced vertex layout, one
 * sampler and three square textures for the glyph atlas, the game picture and the preview. create
 * builds them all and fails with the compile, link or GL error text. After that the renderer
 * uploads changed atlas rows, pixel textures and instance records, then calls draw, which clears
 * the target and draws every instance in one instanced call. m_instance_records holds the instance
 * buffer's size in records, and every upload and draw is capped to it.
 */
#include "app/gl_backend.h"

#include "app/embedded_assets.h"
#include "app/renderer.h"

#include <fmt/format.h>
#include <vector>

namespace vorla::app {

static Result<GLuint, std::string> compile_stage(GlApi const& gl, GLenum stage, char const* stage_define)
{
    auto source = embedded::scene_shader();
    std::string prefix = fmt::format("#version 330 core\n#define {}\n#line 1\n", stage_define);
    char const* parts[] = { prefix.c_str(), source.data() };
    GLint lengths[] = { GLint(prefix.size()), GLint(source.size()) };
    GLuint shader = gl.CreateShader(stage);
    gl.ShaderSource(shader, 2, parts, lengths);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    GLint log_length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &log_length);
    // A log length of 0 still leaves one byte, so the log call gets a real buffer; c_str stops the
    // message at the log's terminator.
    std::string log(size_t(std::max(log_length, 1)), '\0');
    gl.GetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
    gl.DeleteShader(shader);
    return fail(fmt::format("shader {}: {}", stage_define, log.c_str()));
}

static GLuint make_texture(GlApi const& gl, GLint internal_format, GLenum format, uint32_t side, uint32_t bytes_per_pixel)
{
    // GL textures start undefined; these start zeroed, as the front end expects.
    std::vector<uint8_t> zeros(size_t(side) * side * bytes_per_pixel, 0);
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    // Alignment 1 lets rows of one-byte pixels upload without padding at any width.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.TexImage2D(GL_TEXTURE_2D, 0, internal_format, GLsizei(side), GLsizei(side), 0, format, GL_UNSIGNED_BYTE, zeros.data());
    // One level only: with the sampler's mipmap filter a texture with more levels declared
    // would be incomplete and sample black.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return texture;
}

Result<std::unique_ptr<GlBackend>, std::string> GlBackend::create(GlApi const& api)
{
    // If build fails, the unique_ptr frees the backend before the error is returned.
    std::unique_ptr<GlBackend> backend(new GlBackend(api));
    if (auto built = backend->build(); !built)
        return fail(built.error());
    return backend;
}

Status<std::string> GlBackend::build()
{
    auto const& gl = m_gl;
    auto vertex = compile_stage(gl, GL_VERTEX_SHADER, "VERTEX_STAGE");
    if (!vertex)
        return vertex.error();
    auto fragment = compile_stage(gl, GL_FRAGMENT_SHADER, "FRAGMENT_STAGE");
    if (!fragment) {
        // The vertex shader is deleted here because no program holds it yet.
        gl.DeleteShader(*vertex);
        return fragment.error();
    }
    m_program = gl.CreateProgram();
    gl.AttachShader(m_program, *vertex);
    gl.AttachShader(m_program, *fragment);
    gl.LinkProgram(m_program);
    // The shaders are deleted once the program is linked, since it keeps what it needs.
    gl.DeleteShader(*vertex);
    gl.DeleteShader(*fragment);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        // The link log is cut to 1023 characters.
        char log[1024] = {};
        gl.GetProgramInfoLog(m_program, sizeof log, nullptr, log);
        return fmt::format("shader link: {}", log);
    }
    gl.UseProgram(m_program);
    // The uniform block goes to binding point 0 and the three samplers to units 0, 1 and 2, the
    // same units draw binds its textures to.
    gl.UniformBlockBinding(m_program, gl.GetUniformBlockIndex(m_program, "Uniforms"), 0);
    gl.Uniform1i(gl.GetUniformLocation(m_program, "atlas_texture"), 0);
    gl.Uniform1i(gl.GetUniformLocation(m_program, "game_texture"), 1);
    gl.Uniform1i(gl.GetUniformLocation(m_program, "preview_texture"), 2);
    gl.UseProgram(0);

    gl.GenBuffers(1, &m_uniform_buffer);
    gl.BindBuffer(GL_UNIFORM_BUFFER, m_uniform_buffer);
    gl.BufferData(GL_UNIFORM_BUFFER, sizeof(Uniforms), nullptr, GL_DYNAMIC_DRAW);

    gl.GenVertexArrays(1, &m_vertex_array);
    gl.BindVertexArray(m_vertex_array);
    gl.GenBuffers(1, &m_instance_buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_instance_buffer);
    // The buffer starts at the renderer's initial capacity; replace_instance_buffer resizes it
    // later.
    m_instance_records = Renderer::initial_instance_capacity;
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instance_records * sizeof(Inst)), nullptr, GL_DYNAMIC_DRAW);
    // The first 80 bytes of each Inst are read as five vec4 attributes at 16-byte steps, with a
    // stride of sizeof(Inst). Divisor 1 makes them advance once per instance rather than per
    // vertex.
    for (GLuint field = 0; field < 5; ++field) {
        gl.EnableVertexAttribArray(field);
        gl.VertexAttribPointer(field, 4, GL_FLOAT, GL_FALSE, sizeof(Inst), reinterpret_cast<void const*>(uintptr_t(field * 16)));
        gl.VertexAttribDivisor(field, 1);
    }
    gl.BindVertexArray(0);

    gl.GenSamplers(1, &m_sampler);
    // With each texture's max level at 0, this mipmap filter samples only the base level.
    gl.SamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    gl.SamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.SamplerParameteri(m_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.SamplerParameteri(m_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.SamplerParameteri(m_sampler, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    gl.SamplerParameterf(m_sampler, GL_TEXTURE_MIN_LOD, 0.0f);
    gl.SamplerParameterf(m_sampler, GL_TEXTURE_MAX_LOD, 32.0f);

    m_atlas = make_texture(gl, GL_R8, GL_RED, Text::atlas_side, 1);
    m_game = make_texture(gl, GL_RGBA8, GL_RGBA, Renderer::texture_side, 4);
    m_preview = make_texture(gl, GL_RGBA8, GL_RGBA, Renderer::texture_side, 4);
    gl.BindTexture(GL_TEXTURE_2D, 0);

    // One check after all the calls reports any error still pending from the build.
    if (GLenum error = gl.GetError(); error != GL_NO_ERROR)
        return fmt::format("OpenGL error 0x{:x} while building the renderer", error);
    return {};
}

GlBackend::~GlBackend()
{
    auto const& gl = m_gl;
    GLuint textures[] = { m_atlas, m_game, m_preview };
    gl.DeleteTextures(3, textures);
    gl.DeleteSamplers(1, &m_sampler);
    GLuint buffers[] = { m_instance_buffer, m_uniform_buffer };
    gl.DeleteBuffers(2, buffers);
    gl.DeleteVertexArrays(1, &m_vertex_array);
    gl.DeleteProgram(m_program);
}

void GlBackend::upload_atlas_rows(RowRange rows, std::span<uint8_t const> atlas)
{
    auto const& gl = m_gl;
    gl.BindTexture(GL_TEXTURE_2D, m_atlas);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Atlas rows first to end replace the same texture rows; the source skips first whole rows of
    // atlas_side bytes. With a side of 1024, rows 64 to 80 start at byte 65536 and copy 16 rows.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, GLint(rows.first), GLsizei(Text::atlas_side), GLsizei(rows.end - rows.first),
        GL_RED, GL_UNSIGNED_BYTE, atlas.data() + size_t(rows.first) * Text::atlas_side);
}

void GlBackend::replace_instance_buffer(uint64_t records)
{
    auto const& gl = m_gl;
    gl.BindBuffer(GL_ARRAY_BUFFER, m_instance_buffer);
    // Pending errors are drained so the check below sees only this allocation's result.
    while (gl.GetError() != GL_NO_ERROR) { }
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(records * sizeof(Inst)), nullptr, GL_DYNAMIC_DRAW);
    if (gl.GetError() == GL_NO_ERROR) {
        m_instance_records = records;
        return;
    }
    // Out of memory: keep a buffer of the old size; the frame then draws what fits.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_instance_records * sizeof(Inst)), nullptr, GL_DYNAMIC_DRAW);
}

void GlBackend::upload_instances(std::span<Inst const> instances)
{
    auto const& gl = m_gl;
    // Records past the buffer's capacity are dropped, so after a failed grow only the first
    // m_instance_records are drawn.
    uint64_t count = std::min<uint64_t>(instances.size(), m_instance_records);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_instance_buffer);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(Inst)), instances.data());
}

void GlBackend::write_texture(TextureSlot slot, uint32_t width, uint32_t height, uint32_t stride, std::span<uint32_t const> pixels)
{
    auto const& gl = m_gl;
    gl.BindTexture(GL_TEXTURE_2D, slot == TextureSlot::Game ? m_game : m_preview);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A row length in pixels lets a stride wider than the width upload directly; it is reset so
    // later uploads read tightly packed rows.
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(stride));
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GlBackend::draw(RenderTarget const& target, Uniforms const& uniforms, std::array<float, 3> clear, uint32_t instance_count)
{
    auto const& gl = m_gl;
    gl.BindBuffer(GL_UNIFORM_BUFFER, m_uniform_buffer);
    gl.BufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(Uniforms), &uniforms);

    // Each state the draw relies on is set explicitly, so the frame does not depend on what
    // earlier GL use left behind.
    gl.BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    gl.Viewport(0, 0, GLsizei(target.width), GLsizei(target.height));
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_STENCIL_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_FRAMEBUFFER_SRGB);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.ClearColor(clear[0], clear[1], clear[2], 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);

    uint64_t count = std::min<uint64_t>(instance_count, m_instance_records);
    // With nothing to draw, the target is still cleared.
    if (count == 0)
        return;
    gl.UseProgram(m_program);
    gl.BindVertexArray(m_vertex_array);
    gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, m_uniform_buffer);
    GLuint const textures[] = { m_atlas, m_game, m_preview };
    for (GLuint unit = 0; unit < 3; ++unit) {
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.BindTexture(GL_TEXTURE_2D, textures[unit]);
        gl.BindSampler(unit, m_sampler);
    }
    // Unit 0 is left active, so later texture binds, such as the uploads, act on unit 0.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.Enable(GL_BLEND);
    gl.BlendEquation(GL_FUNC_ADD);
    // Premultiplied colour: source x 1 + destination x (1 - source alpha), for alpha too.
    gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Every attribute advances per instance, so the six vertices of each instance, two triangles
    // making one quad, can only tell their corners apart by the vertex index.
    gl.DrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(count));
    // Counts only the frames that issued a draw; a frame with no instances returns before this
    // line.
    ++m_draw_calls;
    gl.BindVertexArray(0);
    gl.UseProgram(0);
}

}
