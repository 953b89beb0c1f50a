#pragma once

// The renderer's GPU side on OpenGL 3.3 core: the scene shader, the instance buffer, the
// uniform block, the sampler and the "atlas", "game" and "preview" textures. Built and
// destroyed while its context is current.

#include "app/gl_api.h"
#include "app/render_backend.h"

#include <memory>
#include <string>

namespace vorla::app {

class GlBackend final : public RenderBackend {
public:
    static Result<std::unique_ptr<GlBackend>, std::string> create(GlApi const&);
    ~GlBackend() override;

    void upload_atlas_rows(RowRange rows, std::span<uint8_t const> atlas) override;
    void replace_instance_buffer(uint64_t records) override;
    void upload_instances(std::span<Inst const>) override;
    void write_texture(TextureSlot, uint32_t width, uint32_t height, uint32_t stride, std::span<uint32_t const> pixels) override;
    void draw(RenderTarget const&, Uniforms const&, std::array<float, 3> clear, uint32_t instance_count) override;

    GlApi const& api() const { return m_gl; }
    uint64_t draw_calls() const { return m_draw_calls; }
    uint64_t instance_buffer_records() const { return m_instance_records; }

private:
    explicit GlBackend(GlApi const& api) : m_gl(api) { }
    Status<std::string> build();

    GlApi m_gl;
    GLuint m_program { 0 };
    GLuint m_vertex_array { 0 };
    GLuint m_instance_buffer { 0 };
    GLuint m_uniform_buffer { 0 };
    GLuint m_sampler { 0 };
    GLuint m_atlas { 0 };
    GLuint m_game { 0 };
    GLuint m_preview { 0 };
    uint64_t m_instance_records { 0 };
    uint64_t m_draw_calls { 0 };
};

}
