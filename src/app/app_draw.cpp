/*
 * Draws one frame of the front end. App::draw records the target size, copies the running game's
 * picture and, when the selection has changed, the selected game's thumbnail into their textures,
 * then draws either the letterboxed game with its touch controls and overlay text (Playing) or the
 * room. The room is drawn back to front through a camera that zooms onto the television during
 * launch and menu transitions, followed by the pause menu or the shelf's panel and hint bar. The
 * toast goes over both. The renderer's scale and offset are shared state: each part that draws in
 * window pixels sets them itself and restores or resets them afterwards.
 */
#include "app/app.h"
#include "app/cartridge_draw.h"
#include "app/frame_draw.h"
#include "app/scene_paint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace vorla::app {

using namespace vorla::core;

static constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b, float alpha = 1.0f) { return Color::rgb8(r, g, b, alpha); }

static constexpr Color ink = rgb(42, 33, 26);
static constexpr Color red_ink = rgb(143, 34, 25);
static constexpr Color chip_text = rgb(239, 230, 210);
static constexpr Color hint_key = rgb(242, 230, 208, 0.78f);
static constexpr Color hint_label = rgb(232, 217, 192, 0.45f);
static constexpr Color arrow = rgb(232, 217, 192, 0.6f);
static constexpr Color phosphor = rgb(140, 245, 154);

// Launching: the cartridge flies into the console during the first 40 % of the animation.
static constexpr float flight_share = 0.4f;
// The game's picture starts to appear on the television at this launch progress.
static constexpr float picture_from = 0.35f;
// Over this share of the launch the picture fades in: at progress 0.45 its opacity is (0.45 -
// 0.35) / 0.2 = 0.5.
static constexpr float picture_fade_share = 0.2f;
// Behind the pause menu the picture is this much darker.
static constexpr float menu_dim = 0.62f;

// A toast's box: room around its text, room kept from the window's sides, and how a long
// message is laid out.
static constexpr float toast_padding = 20;
static constexpr float toast_margin = 20;
static constexpr float toast_line_step = 22;
static constexpr size_t toast_max_lines = 4;

// The smaller of two fit ratios; the first when the smaller is not a number.
static float fit_ratio(float first, float second)
{
    float ratio = std::min(first, second);
    return std::isnan(ratio) ? first : ratio;
}

// How far the camera has moved from the whole room (0) to the television filling the window (1).
// Opening the menu zooms out from the game, closing zooms back in, and a launch zooms in only
// after 58 % of its time: at progress 0.79 the value is smoothstep01(0.5).
float zoom_amount(UiMode mode, float progress)
{
    switch (mode) {
    case UiMode::MenuOpening: return 1 - smoothstep01(progress);
    case UiMode::MenuClosing: return smoothstep01(progress);
    case UiMode::Launching: return smoothstep01((progress - 0.58f) / 0.42f);
    default: return 0;
    }
}

// The scale moves geometrically from the room's fit to the scale at which the whole screen fits
// the window. With fit 0.5, screen scale 2 and zoom 0.5, the scale is exp(log 0.5 + log 4 * 0.5) =
// 1. A zoom above 1 counts as 1; zero, negative or NaN gives the plain fit.
RoomCamera zoom_camera(SceneLayout const& layout, float width, float height, float fit_scale, DesignPoint fit_offset, float zoom)
{
    if (!(zoom > 0))
        return { fit_scale, fit_offset };
    float k = std::min(zoom, 1.0f);
    auto const& screen = layout.tv_screen;
    DesignPoint centre { screen.x + screen.w / 2, screen.y + screen.h / 2 };
    float screen_scale = fit_ratio(height / screen.h, width / screen.w);
    float scale = std::exp(std::log(fit_scale) + (std::log(screen_scale) - std::log(fit_scale)) * k);
    // The screen's centre slides in a straight line to the window's centre.
    DesignPoint start { fit_offset.x + fit_scale * centre.x, fit_offset.y + fit_scale * centre.y };
    DesignPoint at { start.x + k * (width / 2 - start.x), start.y + k * (height / 2 - start.y) };
    // The offset is solved so that the screen's centre lands exactly on the interpolated point.
    return { scale, { at.x - scale * centre.x, at.y - scale * centre.y } };
}

// The largest rectangle of the given aspect centred in the window. For 1920 x 1080 at 4:3 the
// window is wider, so it is 1440 x 1080 at x = 240. For 800 x 1000 it is 800 x 600 at y = 200.
Rect letterbox(float width, float height, float aspect)
{
    float w = width;
    float h = width / aspect;
    if (width / height > aspect) {
        w = height * aspect;
        h = height;
    }
    return { (width - w) / 2, (height - h) / 2, w, h };
}

// Full opacity until the last 0.4 s, then a linear fade: 0.2 s left gives 0.5.
float toast_alpha(float time_left)
{
    return std::min(time_left / 0.4f, 1.0f);
}

static constexpr HintPair keyboard_hints[] = {
    { "Arrows", "choose" }, { "Enter", "play" }, { "Delete", "remove" }, { "F11", "full screen" }, { "Esc", "pause a game" },
};
static constexpr HintPair pad_hints[] = {
    { "D-pad", "choose" }, { "A", "play" }, { "Y", "remove" }, { "Back + Start", "pause a game" },
};
static constexpr HintPair touch_hints[] = {
    { "Tap", "pick" }, { "Tap again", "play" }, { "Swipe", "browse" },
};

// Any mode other than pad or touch shows the keyboard's pairs.
std::span<HintPair const> hint_pairs(InputMode mode)
{
    switch (mode) {
    case InputMode::Pad: return pad_hints;
    case InputMode::Touch: return touch_hints;
    default: return keyboard_hints;
    }
}

// On the shelf, the Add slot shows snow captioned "Add games". A game whose thumbnail loaded shows
// it with CONTINUE; otherwise snow shows the title, or no caption for an id without an entry.
// During a launch there is snow until picture_from, then the fading picture. The menu modes dim
// the picture by an eased share of menu_dim.
TvView choose_tv_view(App const& app)
{
    float p = app.mode_progress;
    switch (app.mode) {
    case UiMode::Shelf: {
        auto id = app.selected_id();
        if (!id)
            return TvView::snow("Add games");
        if (app.preview_ready)
            return TvView::preview("CONTINUE");
        auto const* entry = app.slot_entry(app.cursor_row, app.cursor_col);
        if (!entry)
            return TvView::snow(std::nullopt);
        return TvView::snow(std::string_view(entry->title));
    }
    case UiMode::Launching:
        if (p < picture_from)
            return TvView::snow(std::nullopt);
        return TvView::picture(std::min((p - picture_from) / picture_fade_share, 1.0f), 0);
    case UiMode::MenuOpening: return TvView::picture(1, menu_dim * smoothstep01(p));
    case UiMode::MenuOpen: return TvView::picture(1, menu_dim);
    case UiMode::MenuClosing: return TvView::picture(1, menu_dim * (1 - smoothstep01(p)));
    case UiMode::Playing:
    case UiMode::Leaving: return TvView::off();
    }
    // Reached only for a mode value outside the enumerators.
    return TvView::off();
}

// Always three boards: the visible rows in order, with their labels, at their current board y. Any
// places left get the layout's fixed row_y without a label. With one visible row, the boards are
// that row's, then row_y[1] and row_y[2].
ShelfBoards shelf_board_views(App const& app)
{
    ShelfBoards result;
    auto const& row_y = app.layout.row_y;
    for (size_t row = 0; row < app.rows.size() && result.count < 3; ++row) {
        if (app.row_visible(row))
            result.boards[result.count++] = { app.row_board_y(row), app.rows[row].label };
    }
    for (size_t n = result.count; n < 3; ++n)
        result.boards[result.count++] = { row_y[n], {} };
    return result;
}

// The game's picture into "game", every frame while a session exists.
static void copy_game_picture(App const& app, Renderer& renderer)
{
    // Without a session the game texture and game_used keep their last values.
    if (!app.session)
        return;
    auto view = app.session->frame_view();
    uint32_t side = Renderer::texture_side;
    // A picture larger than the texture keeps only what fits. game_used records the clipped size,
    // which draw_playing turns into texture coordinates.
    auto w = uint32_t(std::min<uint64_t>(view.width, side));
    auto h = uint32_t(std::min<uint64_t>(view.height, side));
    // Larger pictures are cut to their top-left corner; a view that does not describe its
    // buffer (checked by the renderer) writes nothing.
    if (view.width != 0 && view.height != 0 && view.pixels && view.stride <= std::numeric_limits<uint32_t>::max())
        renderer.write_texture(TextureSlot::Game, { view.pixels, size_t(view.pixel_count) }, w, h, uint32_t(view.stride));
    // Set even when nothing was written this frame.
    renderer.game_used = { w, h };
}

// The selected game's thumbnail into "preview", once each time the selection changes.
static void load_preview(App& app, Renderer& renderer)
{
    // Runs every frame but acts only when the selected id differs from preview_id. No selection on
    // both sides also counts as the same.
    auto id = app.selected_id();
    bool same = id ? app.preview_id && *app.preview_id == *id : !app.preview_id;
    if (same)
        return;
    // Reset before any check, so a failed load leaves preview_ready false and is not retried until
    // the selection changes.
    app.preview_id = id ? std::optional<std::string>(*id) : std::nullopt;
    app.preview_ready = false;
    if (!id)
        return;
    // Only a core with save states leaves a resume state; a game without one starts afresh
    // at Enter, so its last picture must not promise to go on from there.
    std::error_code error;
    // The error_code overload makes a filesystem error count as no resume file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(app.game_library.resume_path(*id), error))
        return;
    auto thumb = read_thumb(app.game_library, *id);
    if (!thumb)
        return;
    // A thumbnail larger than the texture is clipped. The stride passed stays thumb->width so each
    // row still starts in the right place.
    uint32_t w = std::min(thumb->width, Renderer::texture_side);
    uint32_t h = std::min(thumb->height, Renderer::texture_side);
    if (w == 0 || h == 0)
        return;
    // preview_ready, and with it the CONTINUE view and the panel's resume line, turns on only when
    // the texture write succeeds.
    if (renderer.write_texture(TextureSlot::Preview, thumb->pixels, w, h, thumb->width)) {
        renderer.preview_used = { w, h };
        app.preview_ready = true;
    }
}

static bool is_handheld(SystemKind kind)
{
    return kind == SystemKind::GameBoy || kind == SystemKind::GameBoyColor;
}

static std::string_view overlay_text(Overlay overlay)
{
    switch (overlay) {
    case Overlay::Fast: return "FAST  x4";
    case Overlay::Rewind: return "REWIND";
    case Overlay::RewindEnd: return "REWIND  can't go further back";
    case Overlay::None: break;
    }
    return {};
}

// Everything here is in window pixels, so the room's camera is cleared first.
static void draw_playing(App& app, Renderer& renderer)
{
    renderer.scale = 1;
    renderer.offset = { 0, 0 };
    float width = renderer.screen_size[0];
    float height = renderer.screen_size[1];
    if (app.session) {
        auto view = app.session->frame_view();
        float aspect = view.aspect;
        // A core that names no usable aspect is shown with square pixels.
        if (!(aspect > 0) || !std::isfinite(aspect))
            aspect = renderer.game_used[1] ? float(renderer.game_used[0]) / float(renderer.game_used[1]) : 1.0f;
        auto rect = letterbox(width, height, aspect);
        // The filter setting goes to the game material as its last parameter: the handheld setting
        // for Game Boy and Game Boy Color, the general one otherwise.
        float filter = float(is_handheld(app.session->info.system_kind) ? app.settings.handheld_filter : app.settings.filter);
        float side = float(Renderer::texture_side);
        // The texture coordinates cover only game_used out of the square texture, so unused texels
        // are never sampled.
        renderer.insts.push_back(Inst {
            { rect.x, rect.y, rect.width, rect.height },
            { 1, 1, 1, 1 },
            { 0, 0, 0, 0 },
            { MAT_GAME, 0, 1, filter },
            { 0, 0, float(renderer.game_used[0]) / side, float(renderer.game_used[1]) / side },
        });
    }

    // The controls are laid out again each frame, so they follow window resizes while touch is the
    // input mode.
    if (app.input.input_mode == InputMode::Touch) {
        app.lay_out_touch_controls(width, height);
        app.touch_controls.draw(renderer);
    }

    if (app.overlay != Overlay::None) {
        // The overlay text is positioned in room design units and scaled like the room, with a
        // zero offset so it sits at the window's top left. The first call draws a shadow 2 units
        // down and right.
        renderer.scale = fit_ratio(width / app.layout.size.x, height / app.layout.size.y);
        auto text = overlay_text(app.overlay);
        renderer.text(FONT_CONDENSED_BOLD, 34, 42, 30, Color { 0, 0, 0, 0.6f }, text);
        renderer.text(FONT_CONDENSED_BOLD, 34, 40, 28, phosphor, text);
        renderer.scale = 1;
        renderer.offset = { 0, 0 };
    }
}

static float tile_lift_of(App const& app, std::string const& id)
{
    auto found = app.tile_lift.find(id);
    return found == app.tile_lift.end() ? 0.0f : found->second;
}

// A column past the row's ids is the Add slot. Its card is highlighted only on the shelf with the
// cursor on it.
static void draw_tiles(App const& app, Renderer& renderer, std::vector<ShelfTile> const& tiles)
{
    for (auto const& tile : tiles) {
        DesignRect rect { tile.x, tile.y, tile.width, tile.height };
        auto const& ids = app.rows[tile.row].ids;
        if (tile.col >= ids.size()) {
            bool selected = app.mode == UiMode::Shelf && app.cursor_row == tile.row && app.cursor_col == tile.col;
            draw_add_card(renderer, rect, selected);
            continue;
        }
        // Every slot holding the session's id is skipped, so a game on several slots disappears
        // from all of them while it is out.
        auto const& id = ids[tile.col];
        // That cartridge is in the console or in flight.
        if (app.session && app.session->entry.id == id)
            continue;
        // An id with no library entry leaves an empty gap.
        if (auto const* entry = app.slot_entry(tile.row, tile.col))
            draw_cartridges(renderer, rect, cartridge_kind(entry->system), entry->title, tile_lift_of(app, id));
    }
}

// Draws a left arrow when a row has scrolled more than one unit, and a right arrow when its last
// slot still ends more than one unit past the shelf's right edge. A missing scroll entry counts as
// 0.
static void draw_row_arrows(App const& app, Renderer& renderer)
{
    auto const& layout = app.layout;
    for (size_t row = 0; row < app.rows.size(); ++row) {
        if (!app.row_visible(row))
            continue;
        float y = app.row_board_y(row);
        float scroll = row < app.row_scroll.size() ? app.row_scroll[row] : 0.0f;
        if (scroll > 1)
            renderer.text(FONT_SEMIBOLD, 22, layout.shelf_left - 16, y - 70, arrow, "\u2039");
        size_t last = app.slot_count(row) - 1;
        float right = app.slot_left(row, last) + app.tile_size(row, last).width - scroll;
        if (right > layout.shelf_right + 1)
            renderer.text(FONT_SEMIBOLD, 22, layout.shelf_right + 6, y - 70, arrow, "\u203A");
    }
}

// The session's cartridge: standing in the console, or flying between shelf and console.
static void draw_session_cartridge(App const& app, Renderer& renderer, std::vector<ShelfTile> const& tiles, bool flying)
{
    // Called twice per frame. First, with flying false, before the console is drawn, so the
    // standing cartridge sits behind the console's front. Then, with flying true, after it, so a
    // cartridge in flight passes over it.
    auto const& entry = app.session->entry;
    auto box = system_tile_size(system_code(entry));
    DesignRect in_slot = slot_rect(app.layout, box.width, box.height);
    auto kind = cartridge_kind(entry.system);
    bool launching = app.mode == UiMode::Launching;
    float p = app.mode_progress;
    // The cartridge stands in the slot except while leaving and during the flight part of a
    // launch.
    if (!flying) {
        if (app.mode != UiMode::Leaving && !(launching && p < flight_share))
            draw_cartridges(renderer, in_slot, kind, entry.title, 0);
        return;
    }
    if (launching && p < flight_share) {
        // The flight fraction runs 0 to 1 over the first 40 %: progress 0.2 is halfway from
        // launch_rect to the slot.
        draw_cartridges(renderer, flight_rect(app.launch_rect, in_slot, p / flight_share), kind, entry.title, 0);
    } else if (app.mode == UiMode::Leaving) {
        // On the way home the cartridge aims at the tile holding its id, the last one in layout
        // order if several do. With no such tile wholly on view it returns to where it launched
        // from.
        DesignRect home = app.launch_rect;
        for (auto const& tile : tiles) {
            auto const& ids = app.rows[tile.row].ids;
            if (tile.col < ids.size() && ids[tile.col] == entry.id)
                home = { tile.x, tile.y, tile.width, tile.height };
        }
        draw_cartridges(renderer, flight_rect(in_slot, home, p), kind, entry.title, 0);
    }
}

static std::string_view shelf_system_name(SystemKind kind)
{
    switch (kind) {
    case SystemKind::Nes: return "NES";
    case SystemKind::GameBoy: return "Game Boy";
    case SystemKind::GameBoyColor: return "Game Boy Color";
    case SystemKind::MegaDrive: return "Mega Drive";
    // DOOM, like any unnamed kind, is shown as "PC".
    case SystemKind::Doom: break;
    }
    return "PC";
}

static std::string_view play_line(InputMode mode)
{
    switch (mode) {
    case InputMode::Pad: return "Press A to play";
    case InputMode::Touch: return "Tap again to play";
    default: return "Enter to play";
    }
}

// A text move shows its pad text only in pad mode; touch and keyboard show the key text. Other
// moves join their binding labels with " + ".
static std::string move_keys(MoveHint const& move, ControlProfile const& profile, InputMode mode)
{
    if (move.kind == MoveHint::Kind::Text)
        return std::string(mode == InputMode::Pad ? move.pad_text : move.key_text);
    std::string keys;
    for (auto const& label : App::binding_labels(move.bits, profile, mode)) {
        if (!keys.empty())
            keys += " + ";
        keys += label;
    }
    return keys;
}

static void rule(Renderer& renderer, float x, float y, float width)
{
    fill(renderer, { x, y, width, 1 }, with_alpha(ink, 0.25f), 0);
}

static void draw_info_card(App const& app, Renderer& renderer, Entry const& entry)
{
    auto [px, py, pw, ph] = app.layout.panel.rect;
    float x = px + 22;
    float line_width = pw - 44;
    App::draw_pinned_card(renderer, app.layout.panel.rect);

    // Titles and tags come from file names and users: a word wider than the card is broken
    // rather than run off the paper.
    auto title_lines = wrap_design_within(renderer, FONT_SEMIBOLD, 25, entry.title, line_width, 3);
    for (size_t i = 0; i < title_lines.size(); ++i)
        renderer.text(FONT_SEMIBOLD, 25, x, py + 26 + 29 * float(i), ink, title_lines[i]);
    float y = py + 26 + 29 * float(title_lines.size());

    auto system = system_code(entry);
    // Tags follow the system name after a middle dot.
    std::string description = entry.tags.empty() ? std::string(shelf_system_name(system)) : fmt::format("{} \u00B7 {}", shelf_system_name(system), entry.tags);
    auto description_lines = wrap_design_within(renderer, FONT_MEDIUM, 14, description, line_width, 2);
    for (size_t i = 0; i < description_lines.size(); ++i) {
        renderer.text(FONT_MEDIUM, 14, x, y + 2, with_alpha(ink, 0.6f), description_lines[i]);
        y += 18;
    }
    rule(renderer, x, y + 12, line_width);
    y += 26;

    auto mode = app.input.input_mode;
    auto const& profile = control_profile(system, entry.title);
    for (size_t i = 0; i < profile.moves.size() && i < 6; ++i) {
        auto const& move = profile.moves[i];
        auto keys = move_keys(move, profile, mode);
        // The chip is the key text plus 6 units on each side, placed 22 units inside the card's
        // right edge. The label wraps into the room left of it, and only its first line is drawn.
        float kw = renderer.measure(FONT_CONDENSED_BOLD, 15, keys) + 12;
        float cx = px + pw - 22 - kw;
        auto label_lines = wrap_design(renderer, FONT_MEDIUM, 15, move.label, cx - x - 8);
        // Falls back to the whole label when wrapping returns no lines.
        std::string_view label = label_lines.empty() ? move.label : std::string_view(label_lines[0]);
        renderer.text(FONT_MEDIUM, 15, x, y, ink, label);
        fill(renderer, { cx, y - 1, kw, 21 }, with_alpha(ink, 0.9f), 4);
        renderer.text(FONT_CONDENSED_BOLD, 15, cx + 6, y + 0.5f, chip_text, keys);
        y += 29;
    }

    float yb = py + ph - 34;
    rule(renderer, x, yb - 12, line_width);
    std::string line(play_line(mode));
    if (app.preview_ready)
        line = fmt::format("{} \u00B7 picks up where you left off", line);
    // A longer line may take two rows: it starts a little higher.
    float lift = line.size() >= 31 ? 6.0f : 0.0f;
    auto play_lines = wrap_design(renderer, FONT_SEMIBOLD, 14, line, line_width);
    for (size_t i = 0; i < play_lines.size() && i < 2; ++i)
        renderer.text(FONT_SEMIBOLD, 14, x, yb + 17 * float(i) - lift, red_ink, play_lines[i]);
}

// The card's text and the format table are fixed. Only the key names at the bottom change with the
// input mode.
static void draw_add_panel(App const& app, Renderer& renderer)
{
    auto [px, py, pw, ph] = app.layout.panel.rect;
    float x = px + 22;
    float line_width = pw - 44;
    App::draw_pinned_card(renderer, app.layout.panel.rect);
    renderer.text(FONT_SEMIBOLD, 25, x, py + 26, ink, "Add your games");

    static constexpr std::string_view body = "Drop game files or zips anywhere on this window. Vorla works out what each one is, names it and sets up its controls.";
    auto lines = wrap_design(renderer, FONT_MEDIUM, 15, body, line_width);
    for (size_t i = 0; i < lines.size(); ++i)
        renderer.text(FONT_MEDIUM, 15, x, py + 66 + 20 * float(i), with_alpha(ink, 0.8f), lines[i]);
    float y = py + 66 + 20 * float(lines.size());
    rule(renderer, x, y + 12, line_width);
    y += 26;

    struct Format {
        std::string_view name;
        std::string_view extensions;
    };
    static constexpr Format formats[] = {
        { "NES", ".nes" },
        { "Game Boy", ".gb  .gbc" },
        { "Mega Drive", ".md  .gen  .bin" },
        { "DOOM mods", ".wad" },
    };
    for (auto const& format : formats) {
        renderer.text(FONT_MEDIUM, 15, x, y, ink, format.name);
        float tw = renderer.measure(FONT_CONDENSED_BOLD, 15, format.extensions);
        renderer.text(FONT_CONDENSED_BOLD, 15, px + pw - 22 - tw, y + 0.5f, with_alpha(ink, 0.6f), format.extensions);
        y += 25;
    }

    float yb = py + ph - 64;
    rule(renderer, x, yb - 12, line_width);
    // Only pad mode shows pad names; touch reads the keyboard's.
    bool pad = app.input.input_mode == InputMode::Pad;
    renderer.text(FONT_SEMIBOLD, 14, x, yb, red_ink, fmt::format("{}  choose files", pad ? "A" : "Enter"));
    renderer.text(FONT_SEMIBOLD, 14, x, yb + 22, red_ink, fmt::format("{}  find games on this computer", pad ? "X" : "F"));
}

// The hint bar's pairs laid out at a text size: their width from the first key to the end
// of the last label.
static float hint_pairs_width(Renderer& renderer, std::span<HintPair const> pairs, float size)
{
    // Each pair takes key width + 0.45 size + label width + 1.6 size. This is the same spacing
    // draw_hint_bar steps by, minus the trailing gap after the last label.
    float width = 0;
    for (auto const& pair : pairs)
        width += renderer.measure(FONT_SEMIBOLD, size, pair.key) + 0.45f * size + renderer.measure(FONT_MEDIUM, size, pair.label) + 1.6f * size;
    return width - 1.6f * size;
}

// The hint bar keeps this far inside the right edge of the room.
static constexpr float hint_right_margin = 20;

static void draw_hint_bar(App const& app, Renderer& renderer)
{
    auto [hx, hy, hs] = app.layout.hint;
    auto pairs = hint_pairs(app.input.input_mode);
    // On the compact table the keyboard's pairs are wider than the room: the bar shrinks to
    // fit rather than run off the window.
    float available = app.layout.size.x - hint_right_margin - hx;
    // Up to eight passes, each scaling the size by available / width, at least 0.5, times 0.99, so
    // text that does not shrink exactly in proportion still ends up fitting. A bar 1200 wide with
    // 1000 available shrinks by about 0.825. After eight passes it is drawn as it stands.
    for (int attempt = 0; attempt < 8 && hint_pairs_width(renderer, pairs, hs) > available; ++attempt)
        hs *= std::max(available / hint_pairs_width(renderer, pairs, hs), 0.5f) * 0.99f;
    for (auto const& pair : pairs) {
        float key_width = renderer.text(FONT_SEMIBOLD, hs, hx, hy, hint_key, pair.key);
        float label_x = hx + key_width + 0.45f * hs;
        float label_width = renderer.text(FONT_MEDIUM, hs, label_x, hy, hint_label, pair.label);
        hx = label_x + label_width + 1.6f * hs;
    }
    // Only the wide table has room for the drop hint, 8 units after the last pair.
    if (!app.layout.compact)
        renderer.text(FONT_MEDIUM, hs, hx + 8, hy, rgb(232, 217, 192, 0.32f), "Drop game files anywhere on this window to add them");
}

// Black around the screen as the zoom completes, in window pixels.
static void draw_zoom_mask(App const& app, Renderer& renderer, float zoom)
{
    // Darkness starts at zoom 0.6 and is full at 1: zoom 0.8 gives 0.5. A NaN zoom draws nothing.
    if (!(zoom > 0.6f))
        return;
    float a = std::min((zoom - 0.6f) / 0.4f, 1.0f);
    float s = renderer.scale;
    auto offset = renderer.offset;
    auto const& screen = app.layout.tv_screen;
    // The television screen in window pixels under the current camera.
    float left = screen.x * s + offset[0];
    float top = screen.y * s + offset[1];
    float right = left + screen.w * s;
    float bottom = top + screen.h * s;
    float width = renderer.screen_size[0];
    float height = renderer.screen_size[1];
    Color shade { 0, 0, 0, a };
    renderer.scale = 1;
    renderer.offset = { 0, 0 };
    // Four bands around the screen: above, below, left and right. Each is clamped to a
    // non-negative size for when the screen overhangs the window.
    renderer.fill({ 0, 0, width, std::max(top, 0.0f) }, shade, 0);
    renderer.fill({ 0, bottom, width, std::max(height - bottom, 0.0f) }, shade, 0);
    renderer.fill({ 0, top, std::max(left, 0.0f), std::max(bottom - top, 0.0f) }, shade, 0);
    renderer.fill({ right, top, std::max(width - right, 0.0f), std::max(bottom - top, 0.0f) }, shade, 0);
    renderer.scale = s;
    renderer.offset = offset;
}

// fit_view also chooses the layout table and stores view_offset, so it must run before anything
// reads app.layout.
static void draw_room(App& app, Renderer& renderer)
{
    float width = renderer.screen_size[0];
    float height = renderer.screen_size[1];
    float fit_scale = app.fit_view(width, height);
    float zoom = zoom_amount(app.mode, app.mode_progress);
    auto camera = zoom_camera(app.layout, width, height, fit_scale, app.view_offset, zoom);
    renderer.scale = camera.scale;
    renderer.offset = { camera.offset.x, camera.offset.y };

    auto const& layout = app.layout;
    draw_backdrop(renderer, layout);
    draw_ceiling_lamp(renderer, layout);
    draw_shelf_light(renderer, layout);
    auto boards = shelf_board_views(app);
    draw_shelf_boards(renderer, layout, boards.view());
    draw_board_decorations(renderer, layout, boards.view());
    auto tiles = app.tile_layout();
    draw_tiles(app, renderer, tiles);
    draw_row_arrows(app, renderer);
    draw_sideboard(renderer, layout);
    if (app.session)
        draw_session_cartridge(app, renderer, tiles, false);
    // The console is drawn as occupied while a session exists, except during the leave animation,
    // when the cartridge is flying out.
    draw_console(renderer, layout, app.session && app.mode != UiMode::Leaving);
    if (app.session)
        draw_session_cartridge(app, renderer, tiles, true);
    draw_tv(renderer, layout, choose_tv_view(app));

    switch (app.mode) {
    case UiMode::MenuOpening:
    case UiMode::MenuOpen:
    case UiMode::MenuClosing:
        draw_pause_menu(renderer, app);
        break;
    case UiMode::Shelf:
        // The panel needs both a layout that has one and at least one row; the hint bar is drawn
        // either way.
        if (layout.panel.present && !app.rows.empty()) {
            if (app.selected_id()) {
                // An id without an entry shows no panel at all.
                if (auto const* entry = app.slot_entry(app.cursor_row, app.cursor_col))
                    draw_info_card(app, renderer, *entry);
            } else {
                draw_add_panel(app, renderer);
            }
        }
        draw_hint_bar(app, renderer);
        break;
    default:
        break;
    }

    // The mask goes last in the room so it also covers the menu drawn above the screen.
    draw_zoom_mask(app, renderer, zoom);
}

void App::lay_out_touch_controls(float w, float h)
{
    // Without a session or a profile the controls keep their last layout.
    if (!session || !session->profile)
        return;
    auto game = is_doom_running() ? TouchControls::Game::Doom : TouchControls::Game::Console;
    touch_controls.layout(w, h, *session->profile, game);
}

void App::draw(Renderer& renderer)
{
    // Stored first, so touches arriving before the next frame are matched against the controls
    // laid out for this frame's size.
    target_size = renderer.screen_size;
    renderer.filter_strength = 1.0f;
    // Both textures are filled before drawing, so this frame already shows the new picture and
    // thumbnail.
    copy_game_picture(*this, renderer);
    load_preview(*this, renderer);
    if (mode == UiMode::Playing)
        draw_playing(*this, renderer);
    else
        draw_room(*this, renderer);
    draw_toast(renderer);
}

void App::draw_pinned_card(Renderer& renderer, DesignRect card)
{
    auto [x, y, w, h] = card;
    // A soft shadow offset down and right, the paper with its two-tone fill, then the pin's shadow
    // and the red pin centred on the top edge.
    fill(renderer, { x + 6, y + 10, w, h }, Color { 0, 0, 0, 0.55f }, 3, soft(18));
    fill(renderer, card, rgb(239, 230, 210), rgb(228, 216, 191), 2);
    fill(renderer, { x + w / 2 - 7, y - 3, 14, 14 }, Color { 0, 0, 0, 0.6f }, 7, soft(5));
    fill(renderer, { x + w / 2 - 8, y - 8, 16, 16 }, rgb(217, 73, 58), rgb(143, 34, 25), 8);
}

void App::draw_toast(Renderer& renderer) const
{
    if (!toast)
        return;
    float saved_scale = renderer.scale;
    auto saved_offset = renderer.offset;
    float width = renderer.screen_size[0];
    float height = renderer.screen_size[1];
    // The toast uses the room's fit scale, enlarged 1.6 times on the compact table, and keeps its
    // own position with a zero offset.
    float s = fit_ratio(width / layout.size.x, height / layout.size.y);
    if (layout.compact)
        s *= 1.6f;
    renderer.scale = s;
    renderer.offset = { 0, 0 };

    // Titles and paths make toasts of any length: one too wide for the window is wrapped onto
    // a few lines, its long words broken, and the box grows upward from where it sits. The
    // margin keeps the box's soft shadow on the window too.
    float screen_width = width / s;
    float widest_line = screen_width - 2 * (toast_margin + toast_padding);
    std::vector<std::string> wrapped;
    // Wrapped only when the text is wider than the room left inside margin and padding, and then
    // onto at most toast_max_lines lines.
    if (renderer.measure(FONT_SEMIBOLD, 18, toast->text) > widest_line)
        wrapped = wrap_design_within(renderer, FONT_SEMIBOLD, 18, toast->text, widest_line, toast_max_lines);
    // Unwrapped text is shown as a single line taken straight from the toast.
    std::span<std::string const> lines = wrapped.empty() ? std::span(&toast->text, 1) : std::span<std::string const>(wrapped);

    float tw = 0;
    for (auto const& line : lines)
        tw = std::max(tw, renderer.measure(FONT_SEMIBOLD, 18, line));
    // One line gives a box 40 tall. Each further line adds 22 and raises the top by the same
    // amount, so the bottom always stays at height / s - 70.
    float extra_height = toast_line_step * float(lines.size() - 1);
    float top = height / s - 110 - extra_height;
    DesignRect box { (screen_width - tw) / 2 - toast_padding, top, tw + 2 * toast_padding, 40 + extra_height };
    float alpha = toast_alpha(toast->time_left);
    fill(renderer, box, Color { 0, 0, 0, 0.5f * alpha }, 20, soft(16));
    fill(renderer, box, rgb(21, 17, 14, 0.92f * alpha), 20);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each line is centred on its own, not aligned to the widest one.
        float x = (screen_width - renderer.measure(FONT_SEMIBOLD, 18, lines[i])) / 2;
        renderer.text(FONT_SEMIBOLD, 18, x, top + 9 + toast_line_step * float(i), rgb(242, 230, 208, alpha), lines[i]);
    }

    // Restored because the toast is drawn after the room, whose camera the caller may still use.
    renderer.scale = saved_scale;
    renderer.offset = saved_offset;
}

}
