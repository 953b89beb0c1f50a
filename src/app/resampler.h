#pragma once

// Carries a core's sound from its own sample rate to the output device's rate into the
// audio ring, steering the ring's fill level toward a small target so that a core running
// slightly fast or slow against the display neither starves nor floods the device.

#include "app/audio_out.h"

#include <cstdint>
#include <span>

namespace vorla::app {

// How full the ring is kept, in seconds of output.
inline constexpr double resampler_fill_target = 0.05;
// Sound is dropped while the ring holds more than this many targets.
inline constexpr uint64_t resampler_drop_factor = 4;
// The largest change to the consumption rate the fill level may ask for.
inline constexpr double resampler_max_correction = 0.005;

// Resamples one frame's interleaved stereo `samples` (an odd last value is ignored) into
// `out`'s ring. The output trails the input by two input frames, so consecutive frames join
// without a seam. Allocates nothing once `out.frames` and `out.resampled` have grown.
void resample_into_ring(AudioOut& out, std::span<float const> samples, uint32_t sample_rate);

// True while the ring holds less than the fill target plus `seconds` of output. While fast
// forwarding, a frame's sound is heard only then: the sound heard keeps pace with the wall
// clock at any display rate, neither flooding the ring nor leaving it dry.
bool ring_wants_sound(AudioOut const& out, double seconds);

// Forgets the carried phase and history (a new session, a rewind step, a closed menu).
void reset_resampler(AudioOut& out);

// Drops everything queued in the ring and restarts the resampler: what the front end does
// whenever the sound it queued no longer follows the game. The next sound comes after a
// lead-in of silence up to the fill target.
void restart_audio(AudioOut& out);

}
