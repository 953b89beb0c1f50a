#include "app/app.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vorla::app {

using namespace vorla::core;

// A swipe moves the cursor one tile per this many design units, at most this many tiles.
static constexpr float swipe_step = 90.0f;
static constexpr float smallest_swipe_scale = 0.3f;
static constexpr uint32_t longest_swipe = 8;
// Taps reach this far around a tile.
static constexpr float tile_tap_margin = 6.0f;

// The shelf's and the menu's keys.
static std::optional<UiAction> navigation_action(Key key, bool repeat)
{
    switch (key) {
    case Key::W:
    case Key::Up: return UiAction::Up;
    case Key::S:
    case Key::Down: return UiAction::Down;
    case Key::A:
    case Key::Left: return UiAction::Left;
    case Key::D:
    case Key::Right: return UiAction::Right;
    case Key::Enter:
    case Key::Space: return UiAction::Accept;
    case Key::Escape:
    case Key::Backspace: return UiAction::Back;
    case Key::F12: return UiAction::Menu;
    // Removing and searching act once per press.
    case Key::Delete: return repeat ? std::nullopt : std::optional(UiAction::Remove);
    case Key::F: return repeat ? std::nullopt : std::optional(UiAction::FindGames);
    default: return std::nullopt;
    }
}

// The opening menu takes the keys the open menu will: a key held from one into the other
// goes on repeating.
static UiMode key_mode(UiMode mode)
{
    return mode == UiMode::MenuOpening ? UiMode::MenuOpen : mode;
}

void App::key(Key key, bool pressed, bool repeat, bool alt)
{
    bool toggle = (key == Key::Enter && alt) || key == Key::F11;
    auto& pressed_in = m_key_modes[static_cast<size_t>(key)];
    if (repeat) {
        // A key that changed the mode has done its work: it acts again only when pressed again.
        if (!pressed || toggle || pressed_in != key_mode(mode))
            return;
    } else {
        input.set_key(key, pressed);
        if (!pressed)
            return;
        pressed_in = key_mode(mode);
        input.input_mode = InputMode::Keyboard;
        if (toggle) {
            input.take_key(key);
            settings.fullscreen = !settings.fullscreen;
            fullscreen_request = settings.fullscreen;
            return;
        }
    }

    // A key the front end acts on is not the game's as well, for as long as it is held.
    auto take = [&](UiAction action) {
        actions.push_back(action);
        input.take_key(key);
    };
    switch (mode) {
    case UiMode::Launching:
        if (key == Key::Enter || key == Key::Escape || key == Key::Space)
            take(UiAction::Accept);
        break;
    case UiMode::Playing:
        // DOOM uses Escape for its own menu.
        if ((key == Key::Escape && !is_doom_running()) || key == Key::F12 || key == Key::Grave)
            take(UiAction::Menu);
        break;
    default:
        if (auto action = navigation_action(key, repeat))
            take(*action);
        break;
    }
}

void App::wheel(int32_t steps)
{
    if (steps == 0 || mode != UiMode::Shelf)
        return;
    actions.push_back(steps >= 1 ? UiAction::Left : UiAction::Right);
}

void App::pointer_down(uint64_t id, float x, float y)
{
    input.input_mode = InputMode::Touch;
    if (mode == UiMode::Playing) {
        // Only frames drawn in touch mode lay the controls out, so after keys or a pad the
        // list may be empty or another game's: the first tap must already meet this game's.
        lay_out_touch_controls(target_size[0], target_size[1]);
        touch_controls.press(id, x, y);
        return;
    }
    if (!press)
        press = Press { id, x, y };
}

void App::pointer_move(uint64_t id, float x, float y)
{
    touch_controls.move(id, x, y);
}

void App::pointer_up(uint64_t id, float x, float y)
{
    touch_controls.release(id);
    if (!press || press->id != id)
        return;
    Press start = *press;
    press.reset();
    float dx = x - start.x;
    float dy = y - start.y;
    float step = std::max(view_scale, smallest_swipe_scale) * swipe_step;

    if (std::abs(dy) < std::abs(dx) && step < std::abs(dx) && mode == UiMode::Shelf) {
        auto tiles = uint32_t(std::min(std::round(std::abs(dx) / step), float(longest_swipe)));
        // The finger drags the shelf: moving it left brings the tiles on the right.
        auto action = dx < 0 ? UiAction::Right : UiAction::Left;
        actions.insert(actions.end(), tiles, action);
        return;
    }
    if (mode == UiMode::Shelf && std::abs(dy) > step && std::abs(dy) > std::abs(dx)) {
        actions.push_back(dy < 0 ? UiAction::Down : UiAction::Up);
        return;
    }
    tap(start.x, start.y);
}

void App::tap(float x, float y)
{
    if (!(view_scale > 0))
        return;
    float px = (x - view_offset.x) / view_scale;
    float py = (y - view_offset.y) / view_scale;

    if (mode == UiMode::MenuOpen) {
        if (auto item = menu_item_at(px, py)) {
            menu_cursor = *item;
            actions.push_back(UiAction::Accept);
        } else if (!layout.tv_body.contains(px, py)) {
            actions.push_back(UiAction::Back);
        }
        return;
    }
    if (mode != UiMode::Shelf)
        return;
    // A tap on the television plays the selected game (or asks for files on the Add slot).
    if (layout.tv_screen.contains(px, py)) {
        launch();
        return;
    }
    for (auto const& tile : tile_layout()) {
        DesignRect reach { tile.x - tile_tap_margin, tile.y - tile_tap_margin, tile.width + 2 * tile_tap_margin,
            tile.height + 2 * tile_tap_margin };
        if (!reach.contains(px, py))
            continue;
        if (tile.row == cursor_row && tile.col == cursor_col) {
            launch();
        } else {
            cursor_row = tile.row;
            cursor_col = tile.col;
        }
        return;
    }
}

void App::shelf_action(UiAction action)
{
    switch (action) {
    case UiAction::Up:
        if (cursor_row > 0)
            move_row(cursor_row - 1);
        break;
    case UiAction::Down:
        if (cursor_row + 1 < rows.size())
            move_row(cursor_row + 1);
        break;
    case UiAction::Left:
        if (cursor_col > 0)
            --cursor_col;
        break;
    case UiAction::Right:
        if (cursor_row < rows.size() && cursor_col + 1 < slot_count(cursor_row))
            ++cursor_col;
        break;
    case UiAction::Accept:
        launch();
        break;
    default:
        break;
    }
}

// Up and Down land on the tile of the new row whose left edge is nearest to the old one's,
// so the cursor keeps its place on the shelf rather than its column number.
void App::move_row(size_t to_row)
{
    float from_x = slot_left(cursor_row, cursor_col);
    cursor_row = to_row;
    cursor_col = nearest_slot(to_row, from_x);
}

// Pad buttons by their bit in PadState::pressed.
static constexpr std::string_view pad_button_names[16] = {
    "A", "B", "X", "Y", "LB", "RB", "LT", "RT", "?", "?", "Start", "Back", "Up", "Down", "Left", "Right",
};

std::string App::binding_label(ControlProfile const& profile, Button button, bool pad)
{
    switch (button) {
    case Button::Up:
    case Button::Down:
    case Button::Left:
    case Button::Right:
        return button_name(button);
    default:
        break;
    }
    auto code = static_cast<unsigned>(button);
    if (pad) {
        auto binding = std::ranges::find_if(profile.pad_bindings, [&](PadBinding const& b) { return b.bit == code; });
        if (binding == profile.pad_bindings.end())
            return std::to_string(code);
        uint32_t mask = binding->pad_mask;
        if (std::popcount(mask) != 1 || mask > 0xFFFF)
            return "?";
        return std::string(pad_button_names[std::countr_zero(mask)]);
    }
    auto binding = std::ranges::find_if(profile.key_bindings, [&](KeyBinding const& b) { return b.bit == code; });
    if (binding == profile.key_bindings.end())
        return std::to_string(code);
    if (binding->key >= key_count)
        return "?";
    return std::string(key_name(static_cast<Key>(binding->key)));
}

std::vector<std::string> App::binding_labels(std::span<uint8_t const> buttons, ControlProfile const& profile, InputMode mode)
{
    std::vector<std::string> labels;
    labels.reserve(buttons.size());
    for (auto button : buttons) {
        // Codes outside the enumeration can only be named by number.
        if (button >= button_count)
            labels.push_back(std::to_string(button));
        else
            labels.push_back(binding_label(profile, static_cast<Button>(button), mode != InputMode::Keyboard));
    }
    return labels;
}

}
