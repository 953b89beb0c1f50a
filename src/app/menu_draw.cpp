#include "app/frame_draw.h"
#include "app/scene_paint.h"

namespace vorla::app {

static constexpr Color phosphor = Color::rgb8(140, 245, 154);
static constexpr Color phosphor_bright = Color::rgb8(214, 255, 220);

float menu_opacity(UiMode mode, float progress)
{
    switch (mode) {
    case UiMode::MenuOpening: return smoothstep01(progress);
    case UiMode::MenuOpen: return 1;
    case UiMode::MenuClosing: return 1 - smoothstep01(progress);
    default: return 0;
    }
}

void draw_pause_menu(Renderer& renderer, App const& app)
{
    float g = menu_opacity(app.mode, app.mode_progress);
    if (g <= 0.01f)
        return;
    auto [sx, sy, sw, sh] = app.layout.tv_screen;
    if (app.session)
        renderer.text(FONT_CONDENSED_BOLD, 22, sx + 34, sy + 24, with_alpha(phosphor, 0.6f * g), app.session->entry.title);

    auto items = app.menu_items();
    float label_x = sx + 54;
    for (size_t k = 0; k < items.size(); ++k) {
        float row_y = sy + 66 + 42 * float(k);
        bool selected = k == app.menu_cursor;
        if (selected)
            fill(renderer, { label_x - 16, row_y + 6, 6, 28 }, with_alpha(phosphor, g), 1);
        auto label = app.menu_label(items[k]);
        renderer.text(FONT_CONDENSED_BOLD, 31, label_x + 2, row_y + 4, Color { 0, 0, 0, 0.6f * g }, label);
        Color colour = selected ? with_alpha(phosphor_bright, g) : with_alpha(phosphor, 0.7f * g);
        renderer.text(FONT_CONDENSED_BOLD, 31, label_x, row_y + 2, colour, label);
    }

    if (app.session && app.session->supports_save_states()) {
        std::string_view hint = app.input.input_mode == InputMode::Pad
            ? "While playing:  RT fast-forward   LT rewind"
            : "While playing:  hold Tab to fast-forward,  R to rewind";
        renderer.text(FONT_CONDENSED_BOLD, 18, sx + 34, sy + sh - 38, with_alpha(phosphor, 0.5f * g), hint);
    }
}

}
