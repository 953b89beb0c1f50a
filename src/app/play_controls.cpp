/*
 * Works out the fast-forward and rewind flags for one frame from the keyboard and from every pad.
 */
#include "app/play_controls.h"

#include <algorithm>

namespace vorla::app {

using namespace vorla::core;

static constexpr float trigger_threshold = 0.5f;

static bool profile_binds(ControlProfile const& profile, uint32_t pad_mask)
{
    return std::ranges::any_of(profile.pad_bindings, [&](PadBinding const& binding) { return binding.pad_mask == pad_mask; });
}

PlayControls play_controls(InputState const& input, ControlProfile const& profile)
{
    auto any_pad = [&](float PadState::*trigger) {
        return std::ranges::any_of(input.pads, [&](PadState const& pad) { return pad.*trigger > trigger_threshold; });
    };
    PlayControls controls;
    // One pad's trigger past half travel is enough. For example, rt at 0.6 on the second pad
    // fast-forwards, unless some profile binding's mask equals pad::RT exactly.
    controls.fast_forward = input.keys.has(Key::Tab) || (!profile_binds(profile, pad::RT) && any_pad(&PadState::rt));
    controls.rewind = input.keys.has(Key::R) || (!profile_binds(profile, pad::LT) && any_pad(&PadState::lt));
    return controls;
}

}
