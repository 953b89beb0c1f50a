#pragma once

// Whether the player holds fast-forward or rewind while a console game runs.

#include "app/control_profile.h"
#include "app/input_state.h"

namespace vorla::app {

struct PlayControls {
    bool fast_forward { false };
    bool rewind { false };

    bool operator==(PlayControls const&) const = default;
};

// Tab fast-forwards and R rewinds; the right and left triggers do the same unless the game's
// profile binds that trigger to a button of its own.
PlayControls play_controls(InputState const& input, ControlProfile const& profile);

}
