#pragma once

// The sound mixer under the sound front end. Owned by the sound module; only what the host
// adapter calls is declared so far.

#include <cstdint>

namespace vorla::doom::engine {

// Adds `frames` stereo frames of every playing channel into `output` (2 x frames floats,
// interleaved left and right, zeroed by the caller).
void I_SndMix(float* output, uint64_t frames);

}
