#pragma once

// A renderer back end without a GPU: it keeps what the renderer asked of the GPU as data,
// so front-end tests can check quads, text runs and texture writes by number.
//
//   vorla::test::RecordingRenderer recording;
//   recording.renderer.begin_frame(1920, 1080, 0);
//   app.draw(recording.renderer);
//   recording.log->text_runs[0].text == "Add your games"

#include "app/renderer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorla::test {

struct RecordedTextureWrite {
    app::TextureSlot slot {};
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint32_t> pixels; // width x height, rows packed
};

struct RecordedTextRun {
    uint8_t font { 0 };
    float size { 0 };
    float x { 0 };
    float y { 0 };
    app::Color color;
    std::string text;
    float width { 0 }; // what Renderer::text returned
    float scale { 1 };
    std::array<float, 2> offset {};
};

struct RecordedDraw {
    app::Uniforms uniforms {};
    std::array<float, 3> clear {};
    uint32_t instance_count { 0 };
};

class RecordingBackend final : public app::RenderBackend {
public:
    // Of the frame being built; emptied by Renderer::begin_frame.
    std::vector<RecordedTextRun> text_runs;
    std::vector<RecordedTextureWrite> texture_writes;
    // Since the renderer was made.
    std::vector<app::RowRange> atlas_uploads;
    std::vector<uint64_t> buffer_replacements;
    std::vector<RecordedDraw> draws;
    std::vector<app::Inst> last_drawn; // the instances of the last draw
    uint64_t buffer_records { app::Renderer::initial_instance_capacity };

    void upload_atlas_rows(app::RowRange rows, std::span<uint8_t const>) override { atlas_uploads.push_back(rows); }
    void replace_instance_buffer(uint64_t records) override;
    void upload_instances(std::span<app::Inst const>) override;
    void write_texture(app::TextureSlot, uint32_t width, uint32_t height, uint32_t stride, std::span<uint32_t const>) override;
    void draw(app::RenderTarget const&, app::Uniforms const&, std::array<float, 3> clear, uint32_t instance_count) override;
    void frame_started() override;
    void note_text_run(app::TextRun const&) override;

private:
    std::vector<app::Inst> m_buffer;
};

// A renderer over a recording back end; `log` lives as long as `renderer`.
struct RecordingRenderer {
    RecordingRenderer();
    RecordingRenderer(RecordingRenderer const&) = delete;
    RecordingRenderer& operator=(RecordingRenderer const&) = delete;
    RecordingBackend* log;
    app::Renderer renderer;
};

}
