/*
 * Draws the pause menu over the TV screen with a fade driven by the UI mode and its progress.
 * Every size passes through the menu geometry's at() helper, which is built from the same layout
 * that menu_item_at hit-tests, so the drawn rows line up with the clickable rows. The rows come
 * from App::menu_items and App::menu_label, so the drawing shows exactly the list that input acts
 * on.
 */
#include "app/frame_draw.h"
#include "app/scene_paint.h"
#include "app/wrap_text.h"

namespace vorla::app {

static constexpr Color phosphor = Color::rgb8(140, 245, 154);
static constexpr Color phosphor_bright = Color::rgb8(214, 255, 220);

// Opening eases from 0 to 1 and closing eases from 1 to 0; any other mode hides the menu.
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
    // A nearly invisible menu is skipped entirely.
    if (g <= 0.01f)
        return;
    auto geometry = menu_geometry(app.layout);
    float sx = geometry.screen.x;
    float sy = geometry.screen.y;
    auto at = [&](float length) { return geometry.at(length); };
    if (app.session) {
        // A long title is cut short rather than run off the screen onto the bezel.
        float title_size = at(22);
        auto measure = [&](std::string_view text) { return renderer.measure(FONT_CONDENSED_BOLD, title_size, text); };
        auto title = fit_line(measure, app.session->entry.title, geometry.screen.w - 2 * at(34));
        renderer.text(FONT_CONDENSED_BOLD, title_size, sx + at(34), sy + at(24), with_alpha(phosphor, 0.6f * g), title);
    }

    auto items = app.menu_items();
    float label_x = geometry.label_left();
    for (size_t k = 0; k < items.size(); ++k) {
        float row_y = geometry.row_top(k);
        bool selected = k == app.menu_cursor;
        // A small bar left of the label marks the cursor row.
        if (selected)
            fill(renderer, { label_x - at(16), row_y + at(6), at(6), at(28) }, with_alpha(phosphor, g), 1);
        auto label = app.menu_label(items[k]);
        // A dark copy offset slightly down and right is drawn first, so it sits behind the label
        // as a drop shadow.
        renderer.text(FONT_CONDENSED_BOLD, at(31), label_x + at(2), row_y + at(4), Color { 0, 0, 0, 0.6f * g }, label);
        Color colour = selected ? with_alpha(phosphor_bright, g) : with_alpha(phosphor, 0.7f * g);
        renderer.text(FONT_CONDENSED_BOLD, at(31), label_x, row_y + at(2), colour, label);
    }

    // The fast-forward and rewind hint appears only for sessions that report save-state support;
    // the wording follows whether the last input came from a pad.
    if (app.session && app.session->supports_save_states()) {
        std::string_view hint = app.input.input_mode == InputMode::Pad
            ? "While playing:  RT fast-forward   LT rewind"
            : "While playing:  hold Tab to fast-forward,  R to rewind";
        renderer.text(FONT_CONDENSED_BOLD, at(18), sx + at(34), sy + geometry.screen.h - at(38), with_alpha(phosphor, 0.5f * g), hint);
    }
}

}
