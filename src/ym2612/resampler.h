#pragma once

// Sample-rate conversion of the sound chips' streams to the output rate: a polyphase
// windowed-sinc filter (Kaiser window) with 257 precomputed phases and linear interpolation
// between neighbouring phases. The DC blocker is the one-pole high-pass run over the mix.
//
//   Resampler fm(53267.04, 48000.0);
//   fm.process(chip_samples, resampled);   consumes all input, appends what it can produce
//   DcBlocker dc; dc.process(span);        in place
//
// Both take interleaved stereo floats; a trailing odd float is ignored (left unchanged).

#include "core/state.h"

#include <cstdint>
#include <span>
#include <vector>

namespace vorla::ym2612 {

class Resampler {
public:
    // Both rates must be above 0; anything else is a programming error and stops the program.
    Resampler(double in_rate, double out_rate);

    void process(std::span<float const> input, std::vector<float>& out);

    double in_rate() const { return m_in_rate; }
    double out_rate() const { return m_out_rate; }
    unsigned taps() const { return m_taps; }
    // 32.32 fixed point.
    uint64_t step() const { return m_step; }
    uint64_t position() const { return m_position; }
    // Row p holds the taps of phase p (p = 0..256); each row sums to 1.
    std::span<float const> phase(unsigned p) const { return { m_coefficients.data() + size_t(p) * m_taps, m_taps }; }

    // The running state (the unconsumed input and the position), for a machine state that
    // must replay its sound exactly: a count, the left and right histories, the position.
    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);

    // The dot products of two neighbouring phases with the same stretch of both channels.
    struct Products {
        float here_left;
        float next_left;
        float here_right;
        float next_right;
    };
    using DotProducts = Products (*)(float const* here, float const* next, float const* left, float const* right, unsigned count);

private:
    // Chosen once: the widest lanes this processor has, every choice giving the same bits.
    DotProducts m_dot;
    std::vector<float> m_coefficients;
    std::vector<float> m_history_left;
    std::vector<float> m_history_right;
    double m_in_rate;
    double m_out_rate;
    unsigned m_taps;
    unsigned m_half;
    uint64_t m_step;
    uint64_t m_position;
};

struct DcBlocker {
    float previous_in_left { 0.0f };
    float previous_in_right { 0.0f };
    float previous_out_left { 0.0f };
    float previous_out_right { 0.0f };

    void process(std::span<float> samples);
};

}
