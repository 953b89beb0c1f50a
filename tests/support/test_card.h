#pragma once

// A fixed picture that exercises the whole renderer: every material, the three screen filters
// on a small game picture, premultiplied blending, text in each face, more quads than the
// first instance buffer holds, and a touch-controls region in the touch input mode. It shows
// renderer faults apart from the room.

#include "app/front_end.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vorla::app {

class TestCard final : public FrontEnd {
public:
    static constexpr uint32_t picture_width = 64;
    static constexpr uint32_t picture_height = 48;
    static constexpr float design_width = 1920;
    static constexpr float design_height = 1080;
    static constexpr uint32_t field_columns = 280;
    static constexpr uint32_t field_rows = 18;

    TestCard();

    void poll_pads() override { }
    void update(float dt) override;
    void draw(Renderer&) override;
    void key(core::Key, bool pressed, bool repeat, bool alt) override;
    void pointer_down(uint64_t pointer, float x, float y) override;
    void pointer_up(uint64_t pointer, float x, float y) override;
    void import_paths(std::vector<std::filesystem::path> const&) override;
    void stop() override { m_stopped = true; }
    void set_display_scale(float scale) override { m_display_scale = scale; }
    void set_input_mode(InputMode mode) override { m_input_mode = mode; }

    // The game picture it shows: colour bars over a one-pixel checkerboard, a white frame.
    static std::vector<uint32_t> game_picture();

private:
    void draw_materials(Renderer&);
    void draw_filters(Renderer&);
    void draw_text(Renderer&);
    void draw_blending(Renderer&);
    void draw_field(Renderer&);
    void draw_status(Renderer&);
    void draw_touch(Renderer&);

    std::vector<uint32_t> m_game_picture;
    std::vector<uint32_t> m_preview_picture;
    uint64_t m_frames { 0 };
    float m_display_scale { 1 };
    InputMode m_input_mode { InputMode::Keyboard };
    std::string m_last_key { "none" };
    std::optional<std::array<float, 2>> m_last_tap;
    size_t m_imports { 0 };
    bool m_stopped { false };
    std::string m_status;
};

FrontEndFactory test_card_factory();

}
