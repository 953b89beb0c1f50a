/*
 * Band-limited step synthesis: add_step spreads each level change over taps output frames with an
 * interpolated kernel row, and drain integrates those deltas into levels, removes DC with a
 * one-pole high-pass and emits whole frames, carrying the spill and the sub-frame phase on. clear
 * and settle reset the filter; m_touched_frames bounds what load_state must zero.
 */
#include "gb/step_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vorla::gb {

StepBuffer::StepBuffer(bool cgb)
    // The CGB's output capacitor is smaller, so its DC drains faster.
    : factor(cgb ? 0.91173041f : 0.99633664f)
{
    constexpr double pi = std::numbers::pi;
    // Row r is the kernel delayed by r/32 of a frame; row 32, a whole frame, lets add_step
    // interpolate past row 31.
    for (unsigned row = 0; row <= phases; ++row) {
        double fraction = double(row) / phases;
        std::array<double, taps> values {};
        double sum = 0;
        for (unsigned j = 0; j < taps; ++j) {
            double x = double(j) - 15.0 - fraction;
            // A low-pass at 0.9 of the output Nyquist frequency, Blackman-windowed.
            double sinc = std::abs(x) < 1e-9 ? 0.9 : std::sin(0.9 * pi * x) / (pi * x);
            double u = (x + 16.0) / 32.0;
            double window = (u >= 0 && u <= 1) ? 0.42 - 0.5 * std::cos(2 * pi * u) + 0.08 * std::cos(4 * pi * u) : 0.0;
            values[j] = sinc * window;
            sum += values[j];
        }
        // Each row sums to 1, so a step of delta raises the integrated level by exactly delta.
        for (unsigned j = 0; j < taps; ++j)
            m_kernel[row][j] = float(values[j] / sum);
    }
}

void StepBuffer::clear()
{
    buffer.fill(0);
    m_touched_frames = 0;
    phase = 0;
    integrator = {};
    highpass = {};
}

void StepBuffer::add_step(uint32_t time, Stereo delta)
{
    uint64_t position = phase + step * time;
    uint64_t frame = std::min<uint64_t>(position >> 32, output_frames - 1);
    // The top 5 bits of the 32-bit fraction pick the row and the 27 below them the weight toward
    // the next row: a fraction of 0.25 gives row 8, weight 0.
    unsigned row = unsigned(position >> 27) & (phases - 1);
    float weight = float(uint32_t(position << 5)) * 0x1p-32f;
    auto const& a = m_kernel[row];
    auto const& b = m_kernel[row + 1];
    m_touched_frames = std::max(m_touched_frames, unsigned(frame) + taps);
    float* out = buffer.data() + frame * 2;
    for (unsigned j = 0; j < taps; ++j) {
        float k = a[j] + (b[j] - a[j]) * weight;
        out[2 * j] += k * delta.left;
        out[2 * j + 1] += k * delta.right;
    }
}

void StepBuffer::drain(uint32_t clocks, std::vector<float>& out)
{
    // Example: 70224 clocks at phase 0 give 70224 × 48000 / 4194304 ≈ 803.65, so 803 frames come
    // out and phase keeps the .65.
    uint64_t position = uint64_t(clocks) * step + phase;
    unsigned count = unsigned(std::min<uint64_t>(position >> 32, output_frames));
    size_t start = out.size();
    out.resize(start + size_t(count) * 2);
    float* samples = out.data() + start;
    // In locals: the stores to the output could alias the members, which would put a memory
    // round trip into the filter's dependency chain.
    Stereo sum = integrator;
    Stereo low = highpass;
    float const k = factor;
    for (unsigned i = 0; i < count; ++i) {
        sum.left += buffer[2 * i];
        sum.right += buffer[2 * i + 1];
        float left = sum.left - low.left;
        float right = sum.right - low.right;
        // low moves toward sum by (1 − k) of each output, so a constant level decays to zero; k
        // nearer 1 decays slower.
        low.left = sum.left - left * k;
        low.right = sum.right - right * k;
        samples[2 * i] = left;
        samples[2 * i + 1] = right;
    }
    integrator = sum;
    highpass = low;
    // Steps that spill past the drained frames move to the front.
    std::memmove(buffer.data(), buffer.data() + count * 2, taps * 2 * sizeof(float));
    std::fill(buffer.begin() + taps * 2, buffer.begin() + (count + taps) * 2, 0.0f);
    m_touched_frames = taps;
    phase = uint32_t(position);
}

void StepBuffer::settle()
{
    for (unsigned i = 0; i < frames; ++i) {
        integrator.left += buffer[2 * i];
        integrator.right += buffer[2 * i + 1];
    }
    buffer.fill(0);
    m_touched_frames = 0;
    // With low equal to sum, the next output starts at zero.
    highpass = integrator;
}

void StepBuffer::save_state(core::StateWriter& writer) const
{
    // Only the first taps frames are kept, the ones a drain leaves holding spilled steps.
    writer.write_f32s(std::span(buffer).first(taps * 2));
    writer.write_u64(phase);
    for (float value : { integrator.left, integrator.right, highpass.left, highpass.right })
        writer.write_f32(value);
}

core::StateStatus StepBuffer::load_state(core::StateReader& reader)
{
    // Zeros every frame earlier steps touched, so only the loaded frames remain.
    std::fill(buffer.begin(), buffer.begin() + m_touched_frames * 2, 0.0f);
    m_touched_frames = taps;
    VORLA_TRY(reader.read_f32s(std::span(buffer).first(taps * 2)));
    VORLA_TRY(reader.read_u64(phase));
    for (float* value : { &integrator.left, &integrator.right, &highpass.left, &highpass.right })
        VORLA_TRY(reader.read_f32(*value));
    return {};
}

}
