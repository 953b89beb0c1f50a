#pragma once

// A core that shows a small landscape (sky, sun, hills, a ground strip and a block that
// walks across) at the NES picture size, for tests that look at the game's picture on
// screen. Its state is the frame count, so it offers save states like the consoles do.

#include "app/core_factory.h"
#include "core/core.h"

#include <vector>

namespace vorla::test {

class SceneCore final : public core::Core {
public:
    static constexpr uint32_t width = 256;
    static constexpr uint32_t height = 240;
    // Colours of the picture, as RGBA words.
    static uint32_t const sky;
    static uint32_t const ground;

    explicit SceneCore(core::SystemKind system = core::SystemKind::Nes);
    core::CoreInfo info() const override { return { 60.0988, 48000, m_system }; }
    void run_frame(core::CoreInput const& input, std::vector<float>& audio) override;
    core::FrameView frame_view() const override;
    void reset(core::ResetKind) override { m_frame = 0; }
    void save_state(std::vector<uint8_t>& out) const override;
    core::StateStatus load_state(core::StateReader& reader) override;
    std::optional<std::span<uint8_t const>> battery() const override { return std::nullopt; }
    void load_battery(std::span<uint8_t const>) override { }
    bool supports_save_states() const override { return true; }
    bool take_quit_request() override { return false; }

private:
    void paint();

    core::SystemKind m_system;
    uint64_t m_frame { 0 };
    std::vector<uint32_t> m_picture;
};

// Builds a SceneCore for every game, whatever its system.
app::CoreFactory scene_core_factory();

}
