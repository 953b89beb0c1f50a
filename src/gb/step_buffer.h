#pragma once

// Band-limited synthesis: level changes are inserted as windowed-sinc steps at their exact
// 4194304 Hz clock; once a frame the buffer is integrated, high-pass filtered and drained as
// 48 kHz interleaved stereo floats.

#include "core/state.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorla::gb {

struct Stereo {
    float left { 0 };
    float right { 0 };
    bool operator==(Stereo const&) const = default;
};

class StepBuffer {
public:
    static constexpr unsigned taps = 32;
    static constexpr unsigned phases = 32;
    static constexpr unsigned output_frames = 2560;
    static constexpr unsigned frames = output_frames + taps;
    // Output frames per clock in 32.32 fixed point: 48000 * 2^32 / 4194304.
    static constexpr uint64_t step = 49152000;

    explicit StepBuffer(bool cgb);

    // Forgets every step and the filter state.
    void clear();
    void add_step(uint32_t time, Stereo delta);
    // Appends the frames due for `clocks` clocks to `out`, left then right.
    void drain(uint32_t clocks, std::vector<float>& out);
    // Absorbs the buffered steps into the filter's rest level so that output starts silent.
    void settle();

    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);

    // Interleaved left, right.
    std::array<float, frames * 2> buffer {};
    uint64_t phase { 0 };
    Stereo integrator;
    Stereo highpass;
    float factor;

private:
    std::array<std::array<float, taps>, phases + 1> m_kernel {};
    // Frames from here on are zero: a load clears only what steps have touched.
    unsigned m_touched_frames { frames };
};

}
