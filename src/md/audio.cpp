// The frame's sound: both chips' streams resampled to 48 kHz, mixed, clamped and run
// through the DC filter.

#include "md/lib.h"

#include <algorithm>

namespace vorla::md {

namespace {

constexpr float fm_gain = 0.9f;
constexpr float psg_gain = 0.5f;

}

void MegaDriveCore::mix_audio(std::vector<float>& audio)
{
    fm_resampler.process(fm_out, fm_resampled);
    psg_resampler.process(psg_out, psg_resampled);
    fm_out.clear();
    psg_out.clear();

    // The streams rarely end a frame on the same sample: what one has beyond the other waits
    // for the next frame, so no pair is ever skipped and the two stay aligned.
    size_t count = std::min(fm_resampled.size(), psg_resampled.size()) & ~size_t(1);
    size_t first = audio.size();
    audio.resize(first + count);
    for (size_t j = 0; j < count; ++j) {
        float fm = fm_resampled[j] * fm_gain;
        float psg_sample = psg_resampled[j] * psg_gain;
        audio[first + j] = std::clamp(fm + psg_sample, -1.0f, 1.0f);
    }
    dc_blocker.process(std::span<float>(audio).subspan(first, count));
    fm_resampled.erase(fm_resampled.begin(), fm_resampled.begin() + ptrdiff_t(count));
    psg_resampled.erase(psg_resampled.begin(), psg_resampled.begin() + ptrdiff_t(count));
}

}
