#pragma once

// The gamepad layer: connected pads in a standard layout, read once per displayed frame.

#include "core/input.h"

#include <memory>
#include <optional>
#include <vector>

namespace vorla::app {

// One connected gamepad as the layer reports it. Stick y grows downward; triggers are
// absent when the pad has no analog value for them.
struct GamepadReading {
    // The layer's name for the pad, the same from its connection until it goes away.
    int32_t id { 0 };
    bool south { false }, east { false }, west { false }, north { false };
    bool left_shoulder { false }, right_shoulder { false };
    bool left_trigger_button { false }, right_trigger_button { false };
    bool left_stick { false }, right_stick { false };
    bool start { false }, back { false }, guide { false };
    bool dpad_up { false }, dpad_down { false }, dpad_left { false }, dpad_right { false };
    float left_x { 0 }, left_y { 0 }, right_x { 0 }, right_y { 0 };
    std::optional<float> left_trigger, right_trigger;
};

core::PadState pad_state_from(GamepadReading const&);

class GamepadService {
public:
    virtual ~GamepadService() = default;
    // Takes the layer's pending events; true when any of them was a button press.
    virtual bool drain_events() = 0;
    // The connected pads in the layer's own order.
    virtual void read(std::vector<GamepadReading>& out) = 0;
};

// SDL's game controller layer with its mapping database; none when it cannot start.
std::unique_ptr<GamepadService> open_sdl_gamepads();

}
