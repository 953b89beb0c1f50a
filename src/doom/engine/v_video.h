#pragma once

// Patches, 2-D drawing into the screen and the screen wipe. Owned by the video module; only
// what the foundation calls is declared so far.

#include <cstdint>

namespace vorla::doom::engine {

struct Patch;

inline constexpr int32_t WIPE_MELT = 1;

void V_DrawPatch(int32_t x, int32_t y, Patch const* patch);
void V_ResetTarget();
void V_DrawMouseGauge(int32_t speed);
void Wipe_CaptureStart(int32_t x, int32_t y, int32_t width, int32_t height);
void Wipe_CaptureEnd(int32_t x, int32_t y, int32_t width, int32_t height);
// 1 when the wipe has finished.
int32_t Wipe_Step(int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height, int32_t tics);

}
