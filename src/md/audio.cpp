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
    fm_resampled.clear();
    psg_resampled.clear();
    fm_resampler.process(fm_out, fm_resampled);
    psg_resampler.process(psg_out, psg_resampled);
    fm_out.clear();
    psg_out.clear();

    // Whatever one stream has beyond the other is dropped; the resamplers' own positions
    // keep the two streams aligned from frame to frame.
    size_t count = std::min(fm_resampled.size(), psg_resampled.size()) & ~size_t(1);
    size_t first = audio.size();
    for (size_t j = 0; j < count; ++j) {
        float fm = fm_resampled[j] * fm_gain;
        float psg_sample = psg_resampled[j] * psg_gain;
        audio.push_back(std::clamp(fm + psg_sample, -1.0f, 1.0f));
    }
    dc_blocker.process(std::span<float>(audio).subspan(first, count));
}

}
