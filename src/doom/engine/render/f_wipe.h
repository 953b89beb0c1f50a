#pragma once

// The screen wipe that melts the old screen into the new one when the game changes state:
// the main loop captures both pictures, then steps the wipe once per engine frame.

#include <cstdint>

namespace vorla::doom::engine {

inline constexpr int32_t WIPE_MELT = 1;

// Keeps screen 0 as the picture the wipe starts from.
void Wipe_CaptureStart(int32_t x, int32_t y, int32_t width, int32_t height);
// Keeps screen 0 as the picture the wipe ends on and puts the start picture back.
void Wipe_CaptureEnd(int32_t x, int32_t y, int32_t width, int32_t height);
// Advances the wipe by `tics`; 1 once it has finished (its buffers are then freed).
int32_t Wipe_Step(int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height, int32_t tics);

}
