#pragma once

// The front end's view of the player's controls: polled pads with the previous poll for
// edges, held keys, mouse, repeat timers for menu steps and the input mode.
//
// Presses are latched until an emulated frame has seen them: a game runs its frames at its
// own rate, not once per displayed frame, so a key or button tapped between two of its frames
// would otherwise never reach it. Every core gets the held set plus the latched presses,
// less the keys and buttons whose press the front end took.
//
// A pad keeps its slot for as long as it stays connected, so one that goes away moves no
// other: edges, latched presses and player numbers stay with the pad that made them.

#include "app/control_profile.h"
#include "app/gamepads.h"
#include "app/ui_action.h"
#include "core/input.h"

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vorla::app {

class InputState {
public:
    // Opens the SDL gamepad layer; without it the pads stay disconnected.
    static InputState create();
    explicit InputState(std::unique_ptr<GamepadService> service);

    // Once per displayed frame, before the front end's update. A pad new to the layer takes
    // the lowest free slot.
    void poll_pads();
    // Closes the gaps left by pads that went away, keeping the pads' order: the pads of a game
    // that starts are players 1, 2 and so on.
    void pack_pads();
    // Appends this frame's pad menu actions; suppress_start while a game launches or plays.
    void menu_actions(float dt, std::vector<UiAction>& actions, bool suppress_start);
    // True on the poll where a pad forms the pause combination (guide, or Start + Select).
    bool pause_combo() const;
    // The input of one emulated frame of a console game, mapped through `profile`.
    core::CoreInput core_input(ControlProfile const& profile) const;

    // A key or mouse button (bit 0 left, 1 right, 2 middle) goes down or up.
    void set_key(core::Key, bool pressed);
    void set_mouse_button(uint8_t bit, bool pressed);
    // Every key and mouse button let go, latched presses too: releases that happen while
    // another window has the focus never arrive.
    void release_all();
    // What the next emulated frame sees as held: what is held now plus every press since the
    // last emulated frame.
    core::KeySet frame_keys() const;
    uint8_t frame_mouse_buttons() const;
    core::PadState frame_pad(size_t slot) const;
    // An emulated frame has seen the latched presses, or the front end took them for itself.
    void clear_presses();
    // Mouse motion and wheel steps are spent: a frame has seen them, or no frame runs.
    void clear_motion();
    // The key's press is the front end's: the game does not see the key until it is let go.
    void take_key(core::Key);
    // The same for the pad buttons pressed on this poll.
    void take_pad_presses();
    // The same for the mouse buttons pressed since the last emulated frame.
    void take_mouse_presses();

    std::array<core::PadState, 4> pads {};
    std::array<core::PadState, 4> prev_pads {};
    core::KeySet keys;
    float mouse_dx { 0 };
    float mouse_dy { 0 };
    int32_t wheel { 0 };
    uint8_t mouse_buttons { 0 };
    std::array<float, 4> repeat_timers {}; // Up, Down, Left, Right
    InputMode input_mode { InputMode::Keyboard };

private:
    std::unique_ptr<GamepadService> m_service;
    std::vector<GamepadReading> m_readings;
    core::KeySet m_pressed_keys;
    std::array<uint32_t, 4> m_pressed_pads {};
    uint8_t m_pressed_mouse_buttons { 0 };
    uint8_t m_front_end_mouse_buttons { 0 };
    core::KeySet m_front_end_keys;
    std::array<uint32_t, 4> m_front_end_buttons {};
    // The layer's id of the pad in each slot.
    std::array<std::optional<int32_t>, 4> m_pad_ids {};
};

// The window layer's physical key (an SDL scancode) as a Key; none for keys outside the set.
std::optional<core::Key> map_key(int scancode);

// The key's label in hints: "Esc", "Shift", "Ctrl"..., otherwise its variant name.
std::string_view key_name(core::Key);

}
