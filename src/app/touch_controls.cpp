/*
 * Places on-screen touch controls for a w x h target, tracks fingers by id against them, turns
 * what the fingers hold into a TouchState, and draws the set. layout rebuilds the list (the menu
 * button first, then a stick, look area and fixed buttons for Doom, or a d-pad and the
 * ControlProfile's buttons) and drops holds whose index now names another control. press, move and
 * release keep the active map of finger records, each holding an index into the list. state also
 * consumes the look movement it reports, so two calls in a row differ.
 */
#include "app/touch_controls.h"

#include "app/renderer.h"
#include "app/text.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorla::app {

using Kind = TouchControl::Kind;
using core::Button;
using core::button_bit;

namespace {

// A fixed Doom button, its place and radius in units u of one hundredth of the target's shorter
// side.
struct DoomButton {
    uint32_t mask;
    std::string_view label;
    float right; // centre x = w - right * u
    float down;  // centre y = h - down * u, or down * u from the top when negative
    float radius;
};

constexpr DoomButton doom_buttons[] = {
    { core::pad::RT, "Fire", 17, 17, 11 },
    { core::pad::A, "Use", 41, 15, 8 },
    { core::pad::RB, "Gun", 16, 40, 7 },
    { core::pad::Select, "Map", 22, -8, 5.5f },
    { core::pad::Start, "Menu", 38, -8, 5.5f },
};

// Size classes beyond the last use its radius.
constexpr float button_radius[] = { 7, 9, 12 }; // by ButtonSpec size class

bool is_button(Kind kind)
{
    // The menu button counts here, so a finger that came down on it may slide onto another button,
    // though move never lets it land back on a menu button.
    return kind == Kind::CoreButton || kind == Kind::PadButton || kind == Kind::MenuButton;
}

}

// The controls of a game over a target of w x h pixels, appended in order.
static void place_controls(std::vector<TouchControl>& controls, float w, float h, ControlProfile const& profile, TouchControls::Game game)
{
    float u = std::min(w, h) / 100;
    // The menu button is always index 0, top right.
    controls.push_back({ Kind::MenuButton, 0, 0, "II", w - 6 * u, 8 * u, 5.5f * u });

    if (game == TouchControls::Game::Doom) {
        controls.push_back({ Kind::Stick, 0, 0, {}, 23 * u, h - 23 * u, 17 * u });
        // The look area has radius 0; control_at never hits it by distance and treats it
        // separately.
        controls.push_back({ Kind::Look, 0, 0, {}, 0.62f * w, 0.5f * h, 0 });
        for (auto const& button : doom_buttons) {
            float y = button.down < 0 ? -button.down * u : h - button.down * u;
            controls.push_back({ Kind::PadButton, 0, button.mask, button.label, w - button.right * u, y, button.radius * u });
        }
        return;
    }

    controls.push_back({ Kind::DPad, 0, 0, {}, 23 * u, h - 23 * u, 17 * u });

    float cx = w - 18 * u;
    float cy = h - 18 * u;
    size_t count = profile.buttons.size();
    for (size_t i = 0; i < count; ++i) {
        auto const& spec = profile.buttons[i];
        float x = cx;
        float y = cy;
        if (count >= 4) {
            // Four or more buttons form a grid of three columns: i % 3 picks the column, ending at
            // cx, and i / 3 the row, so 0 to 2 sit 19u above 3 to 5, and index 3 is at (cx - 38u,
            // cy).
            x = cx - 19 * u * float(2 - int(i % 3));
            y = cy - 19 * u * float(1 - int(i / 3));
        } else if (i > 0) {
            // Up and to the left of the first button, then to its left and slightly lower.
            double angle = (0.28 * double(i) + 0.5) * std::numbers::pi;
            // i = 1 lands at 0.78 pi, about (cx - 17.6u, cy - 14.8u); i = 2 at 1.06 pi, about (cx
            // - 22.6u, cy + 4.3u).
            x = cx + 23 * u * float(std::cos(angle));
            y = cy - 23 * u * float(std::sin(angle));
        }
        float radius = button_radius[std::min<size_t>(spec.size, std::size(button_radius) - 1)] * u;
        controls.push_back({ Kind::CoreButton, spec.bit, 0, spec.label, x, y, radius });
    }

    size_t extras = profile.extra_buttons.size();
    for (size_t j = 0; j < extras; ++j) {
        auto const& extra = profile.extra_buttons[j];
        // Extras are centred on the middle of the target, 18u apart: three of them sit at -18u, 0
        // and +18u.
        float x = w / 2 + 18 * u * (float(j) - float(extras - 1) / 2);
        controls.push_back({ Kind::CoreButton, extra.bit, 0, extra.label, x, h - 6 * u, 5.5f * u });
    }
}

// Whether index `index` is the same control in both lists, wherever it now stands.
static bool same_control(std::vector<TouchControl> const& before, std::vector<TouchControl> const& after, size_t index)
{
    if (index >= before.size() || index >= after.size())
        return false;
    auto const& old_control = before[index];
    auto const& new_control = after[index];
    // Position and radius are not compared, so a resize keeps each finger on its control.
    return old_control.kind == new_control.kind && old_control.bit == new_control.bit && old_control.mask == new_control.mask
        && old_control.label == new_control.label;
}

void TouchControls::layout(float w, float h, ControlProfile const& profile, Game game)
{
    screen_w = w;
    screen_h = h;
    // The previous list is kept for the comparison below; swapping keeps both allocations.
    std::swap(controls, m_previous);
    controls.clear();
    place_controls(controls, w, h, profile, game);
    // A finger keeps its control while the list is rebuilt for another size; when another
    // game's controls take the index (a finger held from one game into the next), it holds
    // nothing rather than whatever now stands there.
    for (auto& [id, record] : active) {
        if (record.control && !same_control(m_previous, controls, *record.control))
            record.control.reset();
    }
}

std::optional<size_t> TouchControls::control_at(float x, float y) const
{
    std::optional<size_t> nearest;
    float nearest_distance = 0;
    std::optional<size_t> look;
    for (size_t i = 0; i < controls.size(); ++i) {
        auto const& control = controls[i];
        if (control.kind == Kind::Look) {
            if (!look)
                look = i;
            continue;
        }
        float distance = std::hypot(x - control.x, y - control.y);
        // A touch reaches 1.35 times a control's radius; among overlapping controls the nearest
        // wins, and on a tie the earlier index.
        if (distance < 1.35f * control.radius && (!nearest || distance < nearest_distance)) {
            nearest = i;
            nearest_distance = distance;
        }
    }
    if (nearest)
        return nearest;
    // Only when no control is hit, and only in the right 60 percent of the width, does the first
    // look area take the touch.
    if (look && x > 0.4f * screen_w)
        return look;
    return std::nullopt;
}

TouchControl const* TouchControls::held(TouchRecord const& record) const
{
    // An index beyond the current list holds nothing.
    if (!record.control || *record.control >= controls.size())
        return nullptr;
    return &controls[*record.control];
}

void TouchControls::press(uint64_t id, float x, float y)
{
    auto control = control_at(x, y);
    // Only press sets the menu request; nothing here clears it.
    if (control && controls[*control].kind == Kind::MenuButton)
        menu_requested = true;
    // A new press with an id still in the map replaces its record; start, pos and last_x all begin
    // at the touch point.
    active[id] = TouchRecord { control, { x, y }, { x, y }, x };
}

void TouchControls::move(uint64_t id, float x, float y)
{
    auto found = active.find(id);
    if (found == active.end())
        return;
    auto& record = found->second;
    record.pos = { x, y };
    // A finger on a button slides between buttons; one on the d-pad, stick or look area keeps
    // it wherever it goes, and one that came down on nothing never picks a button up.
    auto const* control = held(record);
    if (!control || !is_button(control->kind))
        return;
    auto chosen = control_at(x, y);
    bool lands_on_button = chosen && (controls[*chosen].kind == Kind::CoreButton || controls[*chosen].kind == Kind::PadButton);
    // Sliding off every button leaves the finger holding nothing, and since held then returns null
    // it stays that way until lifted.
    record.control = lands_on_button ? chosen : std::nullopt;
}

void TouchControls::release(uint64_t id)
{
    active.erase(id);
}

uint16_t dpad_bits(float dx, float dy)
{
    // A dead zone of 0.2 of the radius; a NaN length also yields no bits.
    if (!(std::hypot(dx, dy) > 0.2f))
        return 0;
    // Eight directions with screen y downwards; each diagonal covers 45 degrees.
    double angle = std::atan2(double(dy), double(dx)) * 180.0 / std::numbers::pi;
    uint16_t bits = 0;
    // (1, -1) is -45 degrees and gives Up and Right; (0, 1) is 90 and gives Down alone; (-1, 0) is
    // 180 and gives Left alone.
    if (angle > -157.5 && angle < -22.5)
        bits |= button_bit(Button::Up);
    if (angle > 22.5 && angle < 157.5)
        bits |= button_bit(Button::Down);
    if (std::abs(angle) > 112.5)
        bits |= button_bit(Button::Left);
    if (std::abs(angle) < 67.5)
        bits |= button_bit(Button::Right);
    return bits;
}

TouchState TouchControls::state()
{
    TouchState state;
    // Connected whenever any finger is down, even one that holds nothing.
    state.pad.connected = !active.empty();
    for (auto& [id, record] : active) {
        auto const* control = held(record);
        if (!control)
            continue;
        switch (control->kind) {
        case Kind::DPad:
            // The radius check keeps the division from dividing by zero.
            if (control->radius > 0)
                state.core_bits |= dpad_bits((record.pos.x - control->x) / control->radius, (record.pos.y - control->y) / control->radius);
            break;
        case Kind::Stick:
            // Measured from where the finger came down, not from the control's centre.
            if (control->radius > 0) {
                // Offsets are divided by the radius and clamped to -1..1, with y positive
                // downwards.
                state.pad.left_x = std::clamp((record.pos.x - record.start.x) / control->radius, -1.0f, 1.0f);
                state.pad.left_y = std::clamp((record.pos.y - record.start.y) / control->radius, -1.0f, 1.0f);
            }
            break;
        case Kind::Look:
            // Reports the horizontal travel since the previous state call, then resets the
            // reference.
            state.look += record.pos.x - record.last_x;
            record.last_x = record.pos.x;
            break;
        case Kind::CoreButton:
            // The modulo keeps the shift inside the 16-bit mask.
            state.core_bits |= uint16_t(1u << (control->bit % 16));
            break;
        case Kind::PadButton:
            state.pad.pressed |= control->mask;
            // Holding RT also reports a fully pulled trigger.
            if (control->mask == core::pad::RT)
                state.pad.rt = 1.0f;
            break;
        case Kind::MenuButton:
            break;
        }
    }
    return state;
}

namespace {

constexpr Color warm = Color::rgb8(242, 230, 208);

Color warm_with(float alpha)
{
    return { warm.r, warm.g, warm.b, alpha };
}

enum class Feather : uint8_t { OnePixel, Scale };

// A round quad in target pixels: a square of side 2r whose corner radius is r.
void disc(Renderer& renderer, float x, float y, float radius, Color color, Feather feather)
{
    auto c = color.array();
    // Feather picks the third material value: 1, or the renderer's scale.
    float width = feather == Feather::Scale ? renderer.scale : 1.0f;
    renderer.insts.push_back({ { x - radius, y - radius, 2 * radius, 2 * radius }, c, c, { MAT_FILL, radius, width, 0 }, { 0, 0, 1, 1 } });
}

void bar(Renderer& renderer, float x, float y, float width, float height, Color color)
{
    auto c = color.array();
    // Bars use a corner radius of six scaled pixels.
    renderer.insts.push_back({ { x - width / 2, y - height / 2, width, height }, c, c, { MAT_FILL, 6 * renderer.scale, 1, 0 }, { 0, 0, 1, 1 } });
}

}

void TouchControls::draw(Renderer& renderer) const
{
    for (size_t i = 0; i < controls.size(); ++i) {
        auto const& control = controls[i];
        TouchRecord const* holder = nullptr;
        // The first finger holding index i marks the control as held; the optional compares
        // unequal to i when it is empty.
        for (auto const& [id, record] : active) {
            if (record.control == i) {
                holder = &record;
                break;
            }
        }
        float r = control.radius;
        switch (control.kind) {
        case Kind::DPad:
        case Kind::Stick:
            disc(renderer, control.x, control.y, r, Color { 0, 0, 0, 0.28f }, Feather::OnePixel);
            disc(renderer, control.x, control.y, r, warm_with(0.35f), Feather::Scale);
            if (control.kind == Kind::Stick) {
                // The knob follows the finger but stays within the radius.
                float dx = 0, dy = 0;
                if (holder) {
                    dx = holder->pos.x - holder->start.x;
                    dy = holder->pos.y - holder->start.y;
                    float length = std::hypot(dx, dy);
                    // The offset is scaled to at most r: a radius of 100 and a drag of 150 gives
                    // 100/150, so the knob stops 100 away; below one pixel the divisor stays 1.
                    float reach = std::min(r, length) / std::max(length, 1.0f);
                    dx *= reach;
                    dy *= reach;
                }
                disc(renderer, control.x + dx, control.y + dy, 0.42f * r, warm_with(holder ? 0.5f : 0.25f), Feather::OnePixel);
            } else {
                // A tall and a wide bar cross to form the d-pad's plus sign.
                bar(renderer, control.x, control.y, 0.68f * r, 1.64f * r, warm_with(0.14f));
                bar(renderer, control.x, control.y, 1.64f * r, 0.68f * r, warm_with(0.14f));
            }
            break;
        case Kind::Look:
            break;
        case Kind::CoreButton:
        case Kind::PadButton:
        case Kind::MenuButton: {
            disc(renderer, control.x, control.y, r, holder ? warm_with(0.45f) : Color { 0, 0, 0, 0.3f }, Feather::OnePixel);
            disc(renderer, control.x, control.y, r, warm_with(0.4f), Feather::Scale);
            // Label size is 62 percent of the radius within 12 to 34: a radius of 118.8 gives
            // 73.7, clamped to 34.
            float size = std::clamp(0.62f * r, 12.0f, 34.0f);
            float width = renderer.measure(FONT_CONDENSED_BOLD, size, control.label);
            // The measured width centres the label horizontally; its top sits 0.55 of the size
            // above the centre.
            renderer.text(FONT_CONDENSED_BOLD, size, control.x - width / 2, control.y - 0.55f * size, warm_with(0.85f), control.label);
            break;
        }
        }
    }
}

}
