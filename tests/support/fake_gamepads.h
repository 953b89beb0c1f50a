#pragma once

// A gamepad layer whose connected pads the test sets between polls.

#include "app/gamepads.h"

#include <utility>
#include <vector>

namespace vorla::test {

// A pad with nothing held, known to the layer by `id`.
inline app::GamepadReading pad_reading(int32_t id)
{
    app::GamepadReading reading;
    reading.id = id;
    return reading;
}

class FakeGamepads final : public app::GamepadService {
public:
    std::vector<app::GamepadReading> connected;
    bool press_event { false };
    bool drain_events() override { return std::exchange(press_event, false); }
    void read(std::vector<app::GamepadReading>& out) override { out = connected; }
};

}
