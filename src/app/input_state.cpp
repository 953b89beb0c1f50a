/*
 * Turns pad readings and key and mouse events into what menus and emulated frames read. poll_pads
 * keeps each pad in the slot its id already holds, gives new pads the lowest free slots and
 * latches buttons that went down since the last poll. Presses stay latched until clear_presses,
 * and the take_ methods mark presses as the front end's, hiding them from the frame_ views until
 * release. menu_actions and pause_combo compare pads with prev_pads, so they read the edges of the
 * latest poll_pads, and core_input folds the frame views and a ControlProfile into per-player
 * button bits.
 */
#include "app/input_state.h"

#include <SDL_scancode.h>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace vorla::app {

using namespace vorla::core;

InputState InputState::create()
{
    return InputState(open_sdl_gamepads());
}

InputState::InputState(std::unique_ptr<GamepadService> service)
    : m_service(std::move(service))
{
    m_readings.reserve(8);
}

void InputState::poll_pads()
{
    // The last poll's state becomes the reference for edges before the slots are cleared and
    // refilled.
    prev_pads = pads;
    pads.fill(PadState {});
    // With no gamepad layer every slot stays at the default PadState, and the slot ids are left as
    // they were.
    if (!m_service)
        return;
    // When draining the layer's events reports true, the input mode switches to Pad.
    if (m_service->drain_events())
        input_mode = InputMode::Pad;
    m_service->read(m_readings);

    // The reading each slot takes: first the pads that were already there, then the new ones.
    std::array<std::optional<size_t>, 4> sources {};
    // A reading counts as placed once some slot already takes it, so no reading fills two slots.
    auto placed = [&](size_t reading) { return std::ranges::any_of(sources, [&](auto source) { return source == reading; }); };
    for (size_t slot = 0; slot < pads.size(); ++slot) {
        // First pass: a slot holding a pad id looks for the reading with that id; a slot without
        // an id skips the search.
        for (size_t reading = 0; m_pad_ids[slot] && reading < m_readings.size(); ++reading) {
            if (m_readings[reading].id == *m_pad_ids[slot] && !placed(reading)) {
                sources[slot] = reading;
                break;
            }
        }
    }
    // Second pass: each unplaced reading takes the lowest empty slot, and readings beyond the four
    // slots are dropped. Example: ids by slot [7, none, 9, none] and readings with ids [9, 5, 7]
    // give slot 0 reading 2 and slot 2 reading 0, then slot 1 reading 1 (id 5).
    for (size_t reading = 0; reading < m_readings.size(); ++reading) {
        auto free = std::ranges::find_if(sources, [](auto source) { return !source; });
        if (free == sources.end())
            break;
        if (!placed(reading))
            *free = reading;
    }

    for (size_t slot = 0; slot < pads.size(); ++slot) {
        std::optional<int32_t> id;
        if (sources[slot])
            id = m_readings[*sources[slot]].id;
        // The slot changed hands (a pad arrived, left or was replaced), so its latched and taken
        // buttons are dropped. With prev_pads cleared, buttons the arriving pad already holds read
        // as presses on this poll.
        if (id != m_pad_ids[slot]) {
            // Nothing of the pad that was here carries over to another.
            if (id)
                prev_pads[slot] = PadState {};
            m_pressed_pads[slot] = 0;
            m_front_end_buttons[slot] = 0;
            m_pad_ids[slot] = id;
        }
        // An empty slot keeps the default state from the fill above.
        if (!id)
            continue;
        pads[slot] = pad_state_from(m_readings[*sources[slot]]);
        // Buttons that went down on this poll stay latched even if let go before an emulated frame
        // runs, until clear_presses.
        m_pressed_pads[slot] |= pads[slot].pressed & ~prev_pads[slot].pressed;
        // Once a taken button is let go, it belongs to the game again.
        m_front_end_buttons[slot] &= pads[slot].pressed;
    }
}

void InputState::pack_pads()
{
    // Moves every occupied slot down to the lowest free index, keeping order. Example: ids [none,
    // 4, none, 6] become [4, 6, none, none], and each slot's edges, latches and takes move along
    // with it.
    size_t to = 0;
    for (size_t from = 0; from < pads.size(); ++from) {
        if (!m_pad_ids[from])
            continue;
        if (from != to) {
            pads[to] = std::exchange(pads[from], PadState {});
            prev_pads[to] = std::exchange(prev_pads[from], PadState {});
            m_pressed_pads[to] = std::exchange(m_pressed_pads[from], 0);
            m_front_end_buttons[to] = std::exchange(m_front_end_buttons[from], 0);
            m_pad_ids[to] = std::exchange(m_pad_ids[from], std::nullopt);
        }
        ++to;
    }
}

void InputState::set_key(Key key, bool pressed)
{
    // A press latches until clear_presses; a release ends any take_key on the key, so the next
    // press reaches the game.
    keys.set(key, pressed);
    if (pressed)
        m_pressed_keys.set(key, true);
    else
        m_front_end_keys.set(key, false);
}

void InputState::set_mouse_button(uint8_t bit, bool pressed)
{
    // bit is used as a mask, so left is 1, right 2 and middle 4.
    mouse_buttons = pressed ? uint8_t(mouse_buttons | bit) : uint8_t(mouse_buttons & ~bit);
    if (pressed)
        m_pressed_mouse_buttons |= bit;
    else
        m_front_end_mouse_buttons &= uint8_t(~bit);
}

void InputState::release_all()
{
    keys = {};
    m_front_end_keys = {};
    mouse_buttons = 0;
    m_front_end_mouse_buttons = 0;
    clear_presses();
}

KeySet InputState::frame_keys() const
{
    // The result is held or latched, less taken. Example: a key pressed and released between two
    // emulated frames is gone from keys but still in m_pressed_keys, so the frame sees it. A taken
    // key stays hidden for as long as it is held.
    KeySet seen;
    for (size_t i = 0; i < std::size(seen.words); ++i)
        seen.words[i] = (keys.words[i] | m_pressed_keys.words[i]) & ~m_front_end_keys.words[i];
    return seen;
}

uint8_t InputState::frame_mouse_buttons() const
{
    return uint8_t((mouse_buttons | m_pressed_mouse_buttons) & ~m_front_end_mouse_buttons);
}

PadState InputState::frame_pad(size_t slot) const
{
    PadState pad = pads[slot];
    // A disconnected slot is returned unchanged, with no latched buttons added.
    if (pad.connected)
        pad.pressed = (pad.pressed | m_pressed_pads[slot]) & ~m_front_end_buttons[slot];
    return pad;
}

void InputState::clear_presses()
{
    m_pressed_keys = {};
    m_pressed_pads.fill(0);
    m_pressed_mouse_buttons = 0;
}

void InputState::clear_motion()
{
    mouse_dx = 0;
    mouse_dy = 0;
    wheel = 0;
}

void InputState::take_key(Key key)
{
    // Taking also drops the latch, so a quick tap the front end used never reaches the game.
    m_front_end_keys.set(key, true);
    m_pressed_keys.set(key, false);
}

void InputState::take_pad_presses()
{
    for (size_t slot = 0; slot < pads.size(); ++slot) {
        // Only buttons new on this poll are taken; buttons held since earlier polls remain the
        // game's.
        uint32_t newly = pads[slot].pressed & ~prev_pads[slot].pressed;
        m_front_end_buttons[slot] |= newly;
        m_pressed_pads[slot] &= ~newly;
    }
}

void InputState::take_mouse_presses()
{
    // Every mouse button latched since the last emulated frame becomes the front end's until it is
    // released.
    m_front_end_mouse_buttons |= m_pressed_mouse_buttons;
    m_pressed_mouse_buttons = 0;
}

void InputState::menu_actions(float dt, std::vector<UiAction>& actions, bool suppress_start)
{
    // Directions held on any connected pad merge, so two pads holding Up make one repeat, not two.
    std::array<bool, 4> held {};
    for (auto const& pad : pads) {
        if (!pad.connected)
            continue;
        // A stick past 0.55 counts as the direction; negative y is up.
        held[0] |= (pad.pressed & pad::Up) || pad.left_y < -0.55f;
        held[1] |= (pad.pressed & pad::Down) || pad.left_y > 0.55f;
        held[2] |= (pad.pressed & pad::Left) || pad.left_x < -0.55f;
        held[3] |= (pad.pressed & pad::Right) || pad.left_x > 0.55f;
    }
    static constexpr UiAction directions[] = { UiAction::Up, UiAction::Down, UiAction::Left, UiAction::Right };
    for (size_t i = 0; i < 4; ++i) {
        if (!held[i]) {
            // Letting go of the direction resets its timer, so the next hold fires at once.
            repeat_timers[i] = 0;
            continue;
        }
        float old_time = repeat_timers[i];
        float new_time = old_time + dt;
        repeat_timers[i] = new_time;
        // Fires at once, again once 0.35 s have passed, then every 0.09 s.
        bool fires = old_time == 0.0f
            || (new_time > 0.35f && std::floor((old_time - 0.35f) / 0.09f) != std::floor((new_time - 0.35f) / 0.09f));
        // Example with dt 0.1: fires at 0.1 (old time 0), not at 0.2 or 0.3, then at 0.4 where the
        // floor goes from -1 to 0, and on each later frame, since every 0.1 step crosses a 0.09
        // boundary.
        if (fires)
            actions.push_back(directions[i]);
    }
    for (size_t slot = 0; slot < pads.size(); ++slot) {
        // Buttons act on the poll they go down, per pad.
        uint32_t newly = pads[slot].pressed & ~prev_pads[slot].pressed;
        if (newly & pad::A)
            actions.push_back(UiAction::Accept);
        if (newly & pad::B)
            actions.push_back(UiAction::Back);
        // Start is ignored while suppressed, but the guide button opens the menu either way.
        if (((newly & pad::Start) && !suppress_start) || (newly & pad::Guide))
            actions.push_back(UiAction::Menu);
        if (newly & pad::Y)
            actions.push_back(UiAction::Remove);
        if (newly & pad::X)
            actions.push_back(UiAction::FindGames);
    }
}

bool InputState::pause_combo() const
{
    auto start_select = [](uint32_t pressed) { return (pressed & (pad::Start | pad::Select)) == (pad::Start | pad::Select); };
    for (size_t slot = 0; slot < pads.size(); ++slot) {
        uint32_t now = pads[slot].pressed;
        uint32_t before = prev_pads[slot].pressed;
        // A pad already in the combination on the previous poll is skipped, so holding it fires
        // once, on the poll where it forms.
        bool held_before = (before & pad::Guide) || start_select(before);
        if (held_before)
            continue;
        if ((now & pad::Guide) || start_select(now))
            return true;
    }
    return false;
}

CoreInput InputState::core_input(ControlProfile const& profile) const
{
    CoreInput input;
    // Keys and pad buttons include presses latched since the last emulated frame, less those the
    // front end took.
    auto held = frame_keys();
    for (size_t player = 0; player < 4; ++player) {
        auto pad = frame_pad(player);
        uint16_t bits = 0;
        auto set = [&bits](Button button) { bits |= button_bit(button); };
        if (pad.connected) {
            // The stick threshold here is 0.5, below the 0.55 the menus use.
            if (pad.left_y < -0.5f || (pad.pressed & pad::Up))
                set(Button::Up);
            if (pad.left_y > 0.5f || (pad.pressed & pad::Down))
                set(Button::Down);
            if (pad.left_x < -0.5f || (pad.pressed & pad::Left))
                set(Button::Left);
            if (pad.left_x > 0.5f || (pad.pressed & pad::Right))
                set(Button::Right);
            // Each binding whose pad mask shares a pressed button sets its bit; bits 16 and up are
            // skipped, since the result has 16 bits.
            for (auto const& binding : profile.pad_bindings)
                if ((pad.pressed & binding.pad_mask) && binding.bit < 16)
                    bits |= uint16_t(1u << binding.bit);
        }
        // The keyboard drives player 1 only, on top of that player's pad.
        if (player == 0) {
            if (held.has(Key::W) || held.has(Key::Up))
                set(Button::Up);
            if (held.has(Key::S) || held.has(Key::Down))
                set(Button::Down);
            if (held.has(Key::A) || held.has(Key::Left))
                set(Button::Left);
            if (held.has(Key::D) || held.has(Key::Right))
                set(Button::Right);
            // Bindings naming a key outside the key set are ignored, as are bits past 15.
            for (auto const& binding : profile.key_bindings)
                if (binding.key < key_count && held.has(Key(binding.key)) && binding.bit < 16)
                    bits |= uint16_t(1u << binding.bit);
        }
        // Consoles never see both directions of a pair.
        uint16_t up_down = button_bit(Button::Up) | button_bit(Button::Down);
        uint16_t left_right = button_bit(Button::Left) | button_bit(Button::Right);
        // Example: W and S held together clear both Up and Down, while a Left held alone stays.
        if ((bits & up_down) == up_down)
            bits &= uint16_t(~up_down);
        if ((bits & left_right) == left_right)
            bits &= uint16_t(~left_right);
        input.pads[player] = { pad, bits };
    }
    // Keys and mouse go to the core whole, not per player.
    input.keys = held;
    input.mouse_dx = mouse_dx;
    input.mouse_dy = mouse_dy;
    input.wheel = wheel;
    input.mouse_buttons = frame_mouse_buttons();
    return input;
}

std::optional<Key> map_key(int scancode)
{
    // SDL numbers A..Z, 1..9 and F1..F12 consecutively, so each range maps by its offset from the
    // run's first key.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return Key(uint8_t(Key::A) + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return Key(uint8_t(Key::Num1) + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return Key(uint8_t(Key::F1) + (scancode - SDL_SCANCODE_F1));
    switch (scancode) {
    // SDL places 0 after 9, so it sits outside the 1..9 run.
    case SDL_SCANCODE_0:
        return Key::Num0;
    case SDL_SCANCODE_UP:
        return Key::Up;
    case SDL_SCANCODE_DOWN:
        return Key::Down;
    case SDL_SCANCODE_LEFT:
        return Key::Left;
    case SDL_SCANCODE_RIGHT:
        return Key::Right;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return Key::Enter;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_DELETE:
        return Key::Delete;
    case SDL_SCANCODE_INSERT:
        return Key::Insert;
    case SDL_SCANCODE_HOME:
        return Key::Home;
    case SDL_SCANCODE_END:
        return Key::End;
    case SDL_SCANCODE_PAGEUP:
        return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
        return Key::PageDown;
    case SDL_SCANCODE_LSHIFT:
        return Key::LShift;
    case SDL_SCANCODE_RSHIFT:
        return Key::RShift;
    case SDL_SCANCODE_LCTRL:
        return Key::LCtrl;
    case SDL_SCANCODE_RCTRL:
        return Key::RCtrl;
    case SDL_SCANCODE_LALT:
        return Key::LAlt;
    case SDL_SCANCODE_RALT:
        return Key::RAlt;
    case SDL_SCANCODE_MINUS:
        return Key::Minus;
    case SDL_SCANCODE_EQUALS:
        return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET:
        return Key::LBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
        return Key::RBracket;
    case SDL_SCANCODE_SEMICOLON:
        return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
        return Key::Quote;
    case SDL_SCANCODE_COMMA:
        return Key::Comma;
    case SDL_SCANCODE_PERIOD:
        return Key::Period;
    case SDL_SCANCODE_SLASH:
        return Key::Slash;
    // The ISO key beside Enter sits where the US backslash key does.
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
        return Key::Backslash;
    case SDL_SCANCODE_GRAVE:
        return Key::Grave;
    case SDL_SCANCODE_PAUSE:
        return Key::Pause;
    case SDL_SCANCODE_CAPSLOCK:
        return Key::CapsLock;
    default:
        return std::nullopt;
    }
}

std::string_view key_name(Key key)
{
    // Left and right Ctrl share one label; the two Shifts do not.
    switch (key) {
    case Key::Enter:
        return "Enter";
    case Key::Escape:
        return "Esc";
    case Key::Space:
        return "Space";
    case Key::Tab:
        return "Tab";
    case Key::Backspace:
        return "Backspace";
    case Key::LShift:
        return "Shift";
    case Key::RShift:
        return "Right Shift";
    case Key::LCtrl:
    case Key::RCtrl:
        return "Ctrl";
    default:
        return key_variant_name(key);
    }
}

}
