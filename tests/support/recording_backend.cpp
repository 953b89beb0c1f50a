#include "support/recording_backend.h"

#include <algorithm>

namespace vorla::test {

void RecordingBackend::replace_instance_buffer(uint64_t records)
{
    buffer_replacements.push_back(records);
    // Replacing the buffer empties it, so a draw before the next upload records no instances.
    buffer_records = records;
    m_buffer.clear();
}

void RecordingBackend::upload_instances(std::span<app::Inst const> instances)
{
    m_buffer.assign(instances.begin(), instances.end());
}

void RecordingBackend::write_texture(app::TextureSlot slot, uint32_t width, uint32_t height, uint32_t stride, std::span<uint32_t const> pixels)
{
    RecordedTextureWrite write { slot, width, height, {} };
    write.pixels.reserve(size_t(width) * height);
    // Only width words of each stride-wide row are kept. With width 3 and stride 4, the fourth
    // word of each row is dropped.
    for (uint32_t row = 0; row < height; ++row)
        write.pixels.insert(write.pixels.end(), pixels.begin() + size_t(row) * stride, pixels.begin() + size_t(row) * stride + width);
    texture_writes.push_back(std::move(write));
}

void RecordingBackend::draw(app::RenderTarget const&, app::Uniforms const& uniforms, std::array<float, 3> clear, uint32_t instance_count)
{
    draws.push_back(RecordedDraw { uniforms, clear, instance_count });
    // The count is clamped to what was uploaded, so a larger count copies only the buffer's
    // contents.
    last_drawn.assign(m_buffer.begin(), m_buffer.begin() + std::min<size_t>(instance_count, m_buffer.size()));
}

void RecordingBackend::frame_started()
{
    // Only per-frame records are cleared; the lists since creation grow.
    text_runs.clear();
    texture_writes.clear();
}

void RecordingBackend::note_text_run(app::TextRun const& run)
{
    text_runs.push_back(RecordedTextRun { run.font, run.size, run.x, run.y, run.color, std::string(run.text), run.width, run.scale, run.offset });
}

static std::unique_ptr<RecordingBackend> make_backend(RecordingBackend*& log)
{
    // log is set before ownership moves into the renderer. This works because log is declared
    // before renderer, so its nullptr initialization runs first and is then overwritten here.
    auto backend = std::make_unique<RecordingBackend>();
    log = backend.get();
    return backend;
}

RecordingRenderer::RecordingRenderer()
    : log(nullptr)
    , renderer(make_backend(log))
{
}

}
