/*
 * Paints a fixed landscape into a picture buffer this core owns. It repaints on construction, on
 * each run_frame and after each load_state. Only the block moves, and its position comes from the
 * frame count alone, so saving and loading that count is enough to bring the picture back.
 */
#include "support/scene_core.h"

#include "core/state.h"

#include <cstdlib>

namespace vorla::test {

using namespace vorla::core;

static constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b)
{
    // Bytes R, G, B, A in memory order on a little-endian machine.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

uint32_t const SceneCore::sky = rgba(92, 148, 252);
uint32_t const SceneCore::ground = rgba(200, 76, 12);

SceneCore::SceneCore(SystemKind system)
    : m_system(system)
    , m_picture(size_t(width) * height)
{
    paint();
}

void SceneCore::paint()
{
    uint32_t const hill = rgba(0, 168, 0);
    uint32_t const sun = rgba(252, 216, 168);
    uint32_t const block = rgba(252, 252, 252);
    // The block steps two pixels a frame over width + 16 = 272 positions, starting 16 pixels off
    // the left edge. Frame 0 gives -16, frame 8 gives 0, frame 135 gives 254, and frame 136 wraps
    // back to -16.
    auto block_x = int(m_frame * 2 % (width + 16)) - 16;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            int dx = int(x) - 200;
            int dy = int(y) - 48;
            // The hill tops form a sawtooth with a period of 128 columns: the top is at 180 where
            // x % 128 is 0 and at 150 where it is 64.
            int hill_top = 150 + int(30.0 * std::abs(int(x % 128) - 64) / 64.0);
            uint32_t pixel = sky;
            // Each later layer overwrites the earlier ones, so hills cover the sun, the ground
            // covers hills, and the block covers whatever lies in rows 184 to 199.
            if (dx * dx + dy * dy < 20 * 20)
                pixel = sun;
            if (int(y) > hill_top)
                pixel = hill;
            if (y >= 200)
                pixel = ground;
            if (y >= 184 && y < 200 && int(x) >= block_x && int(x) < block_x + 16)
                pixel = block;
            m_picture[size_t(y) * width + x] = pixel;
        }
    }
}

void SceneCore::run_frame(CoreInput const&, std::vector<float>& audio)
{
    ++m_frame;
    paint();
    // Every frame appends 1600 silent samples; the input is ignored.
    audio.resize(audio.size() + 1600, 0.0f);
}

FrameView SceneCore::frame_view() const
{
    return { m_picture.data(), m_picture.size(), width, height, width, 4.0f / 3.0f };
}

void SceneCore::save_state(std::vector<uint8_t>& out) const
{
    StateWriter writer(out);
    writer.write_header("SCNE", 1);
    writer.write_u64(m_frame);
}

StateStatus SceneCore::load_state(StateReader& reader)
{
    VORLA_TRY(reader.expect_header("SCNE", 1));
    VORLA_TRY(reader.read_u64(m_frame));
    // Repainting here makes the picture match the loaded frame count before the next run_frame.
    paint();
    return {};
}

app::CoreFactory scene_core_factory()
{
    return [](app::CoreSource source) -> LoadResult { return std::unique_ptr<Core>(std::make_unique<SceneCore>(source.system)); };
}

}
