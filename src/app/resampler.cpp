/*
 * Converts each frame's stereo samples to the device rate with Catmull-Rom interpolation and
 * pushes them into the shared ring. Consumption is sped up or slowed by at most half a percent to
 * hold the ring near its fill target. The phase and the last three input frames carry over in
 * AudioOut between calls.
 */
#include "app/resampler.h"

#include <algorithm>
#include <utility>

namespace vorla::app {

static float catmull_rom(float p0, float p1, float p2, float p3, float t)
{
    return p1 + 0.5f * t * ((p2 - p0) + t * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + t * (3 * (p1 - p2) + p3 - p0)));
}

void resample_into_ring(AudioOut& out, std::span<float const> samples, uint32_t sample_rate)
{
    AudioRing& ring = *out.shared_ring;
    size_t pairs = samples.size() / 2;
    if (pairs == 0 || out.device_rate == 0)
        return;

    uint64_t fill = ring.queued() / 2;
    double target = resampler_fill_target * out.device_rate;
    // Only the first call after restart_audio pads the ring with silence. For example, at 48000 Hz
    // the target is 2400 frames, so an empty ring gets 4800 zero floats.
    if (std::exchange(out.lead_in_pending, false) && double(fill) < target) {
        out.resampled.assign(2 * (uint64_t(target) - fill), 0.0f);
        ring.push(out.resampled);
        out.resampled.clear();
        fill = ring.queued() / 2;
    }
    if (double(fill) > resampler_drop_factor * target)
        return;
    // For example, 3600 frames queued against a target of 2400 gives (3600 - 2400) / 2400 = 0.5,
    // times 0.005 = 0.0025, so input is consumed a quarter percent faster.
    double adjust = std::clamp((double(fill) - target) / target, -1.0, 1.0) * resampler_max_correction;

    out.frames.clear();
    // The three carried frames come first, so p[0] to p[3] stay in bounds for every whole phase
    // below pairs.
    out.frames.insert(out.frames.end(), out.history.begin(), out.history.end());
    for (size_t i = 0; i < pairs; ++i)
        out.frames.push_back({ samples[2 * i], samples[2 * i + 1] });

    // Input frames consumed per output frame: a fuller ring consumes faster and so queues less.
    double step = (1.0 + adjust) * sample_rate / out.device_rate;
    double phase = out.phase;
    while (phase < double(pairs)) {
        auto whole = size_t(phase);
        auto t = float(phase - double(whole));
        StereoFrame const* p = &out.frames[whole];
        out.resampled.push_back(std::clamp(catmull_rom(p[0].left, p[1].left, p[2].left, p[3].left, t), -1.0f, 1.0f));
        out.resampled.push_back(std::clamp(catmull_rom(p[0].right, p[1].right, p[2].right, p[3].right, t), -1.0f, 1.0f));
        phase += step;
    }
    // The phase left past the last input carries into the next call.
    out.phase = phase - double(pairs);
    std::copy(out.frames.end() - 3, out.frames.end(), out.history.begin());

    // Pairs that do not fit are dropped whole.
    ring.push(out.resampled);
    out.resampled.clear();
}

bool ring_wants_sound(AudioOut const& out, double seconds)
{
    double fill = double(out.shared_ring->queued() / 2);
    return fill < (resampler_fill_target + seconds) * out.device_rate;
}

void reset_resampler(AudioOut& out)
{
    out.phase = 0;
    out.history = {};
}

void restart_audio(AudioOut& out)
{
    out.shared_ring->flush();
    reset_resampler(out);
    out.lead_in_pending = true;
}

}
