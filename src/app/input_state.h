#pragma once

// The front end's view of the player's controls: polled pads with the previous poll for
// edges, held keys, mouse, repeat timers for menu steps and the input mode.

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

    // Once per displayed frame, before the front end's update.
    void poll_pads();
    // Appends this frame's pad menu actions; suppress_start while a game launches or plays.
    void menu_actions(float dt, std::vector<UiAction>& actions, bool suppress_start);
    // True on the poll where a pad forms the pause combination (guide, or Start + Select).
    bool pause_combo() const;
    // The input of one emulated frame of a console game, mapped through `profile`.
    core::CoreInput core_input(ControlProfile const& profile) const;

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
};

// The window layer's physical key (an SDL scancode) as a Key; none for keys outside the set.
std::optional<core::Key> map_key(int scancode);

// The key's label in hints: "Esc", "Shift", "Ctrl"..., otherwise its variant name.
std::string_view key_name(core::Key);

}
