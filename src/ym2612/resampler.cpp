#include "ym2612/resampler.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace vorla::ym2612 {

namespace {

constexpr double kaiser_beta = 7.85726;
constexpr unsigned phase_count = 256;

// The modified Bessel function of the first kind, order 0, by its power series.
double bessel_i0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1;; ++k) {
        double factor = x / 2.0 / k;
        term *= factor * factor;
        sum += term;
        if (term < 1e-12 * sum)
            return sum;
    }
}

// The dot products of two neighbouring phases with both channels' samples, eight lanes at a
// time: eight partial sums each, added at the end. Four lanes, twice: what every 64-bit
// processor does natively. No fused multiply-add variant: its rounding differs, and the
// sound must not depend on the processor it runs on.
using Lanes = float __attribute__((vector_size(16)));

Resampler::Products dot(float const* here, float const* next, float const* left, float const* right, unsigned count)
{
    Lanes sums[8] {};
    for (size_t i = 0; i < count; i += 8) {
        Lanes first[2];
        Lanes second[2];
        Lanes input[2];
        std::memcpy(first, here + i, sizeof first);
        std::memcpy(second, next + i, sizeof second);
        std::memcpy(input, left + i, sizeof input);
        sums[0] += first[0] * input[0];
        sums[1] += first[1] * input[1];
        sums[2] += second[0] * input[0];
        sums[3] += second[1] * input[1];
        std::memcpy(input, right + i, sizeof input);
        sums[4] += first[0] * input[0];
        sums[5] += first[1] * input[1];
        sums[6] += second[0] * input[0];
        sums[7] += second[1] * input[1];
    }
    auto add = [](Lanes low, Lanes high) {
        return ((low[0] + low[1]) + (low[2] + low[3])) + ((high[0] + high[1]) + (high[2] + high[3]));
    };
    return { add(sums[0], sums[1]), add(sums[2], sums[3]), add(sums[4], sums[5]), add(sums[6], sums[7]) };
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define VORLA_WIDE_LANES 1

// The same sums with all eight lanes in one register, on processors that have such
// registers: each lane adds the same products in the same order, and the lanes are added in
// the same order at the end, so the result is the same to the last bit. (Multiplies and adds
// stay apart: the target enables no fused multiply-add.)
using WideLanes = float __attribute__((vector_size(32)));

__attribute__((target("avx"))) Resampler::Products dot_wide(
    float const* here, float const* next, float const* left, float const* right, unsigned count)
{
    WideLanes sums[4] {};
    for (size_t i = 0; i < count; i += 8) {
        WideLanes first;
        WideLanes second;
        WideLanes input;
        std::memcpy(&first, here + i, sizeof first);
        std::memcpy(&second, next + i, sizeof second);
        std::memcpy(&input, left + i, sizeof input);
        sums[0] += first * input;
        sums[1] += second * input;
        std::memcpy(&input, right + i, sizeof input);
        sums[2] += first * input;
        sums[3] += second * input;
    }
    float added[4];
    for (int i = 0; i < 4; ++i) {
        WideLanes const& lanes = sums[i];
        added[i] = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    }
    return { added[0], added[1], added[2], added[3] };
}
#endif

}

Resampler::Resampler(double in_rate, double out_rate)
    : m_dot(dot)
    , m_in_rate(in_rate)
    , m_out_rate(out_rate)
{
    if (!(in_rate > 0.0 && out_rate > 0.0)) {
        std::fputs("assertion failed: in_rate > 0.0 && out_rate > 0.0\n", stderr);
        std::abort();
    }
    double narrower = std::min(in_rate, out_rate);
    double transition = (0.5 * narrower - 0.42 * narrower) * 2.0 * std::numbers::pi / in_rate;
    auto order = unsigned(std::ceil(72.05 / (2.285 * transition)));
    m_taps = std::max(16u, order + 1);
    m_taps = (m_taps + 7) / 8 * 8;
    m_half = m_taps / 2;
    double cutoff = 2.0 * 0.46 * narrower / in_rate;
    double normaliser = bessel_i0(kaiser_beta);

    m_coefficients.resize(size_t(phase_count + 1) * m_taps);
    std::vector<double> row(m_taps);
    for (unsigned p = 0; p <= phase_count; ++p) {
        double sum = 0.0;
        for (unsigned k = 0; k < m_taps; ++k) {
            double x = double(p) / phase_count + m_half - 1.0 - k;
            double ratio = x / m_half;
            double window = std::abs(ratio) < 1.0 ? bessel_i0(kaiser_beta * std::sqrt(1.0 - ratio * ratio)) / normaliser : 0.0;
            double argument = std::numbers::pi * x * cutoff;
            double sinc = std::abs(x * cutoff) < 1e-12 ? 1.0 : std::sin(argument) / argument;
            row[k] = window * sinc * cutoff;
            sum += row[k];
        }
        for (unsigned k = 0; k < m_taps; ++k)
            m_coefficients[size_t(p) * m_taps + k] = float(row[k] / sum);
    }

    // Room for a PAL frame of the fastest stream, so that steady running never reallocates.
    for (auto* history : { &m_history_left, &m_history_right }) {
        history->reserve(m_taps + 8192);
        history->assign(m_half - 1, 0.0f);
    }
#ifdef VORLA_WIDE_LANES
    if (__builtin_cpu_supports("avx"))
        m_dot = dot_wide;
#endif
    m_step = uint64_t(std::llround(in_rate / out_rate * 4294967296.0));
    m_position = uint64_t(m_half - 1) << 32;
}

void Resampler::process(std::span<float const> input, std::vector<float>& out)
{
    for (size_t i = 0; i + 1 < input.size(); i += 2) {
        m_history_left.push_back(input[i]);
        m_history_right.push_back(input[i + 1]);
    }
    size_t length = m_history_left.size();
    while ((m_position >> 32) + m_half < length) {
        auto fraction = uint32_t(m_position);
        unsigned phase = fraction >> 24;
        float blend = float(fraction & 0xFFFFFF) / 16777216.0f;
        size_t start = size_t(m_position >> 32) + 1 - m_half;
        float const* here = m_coefficients.data() + size_t(phase) * m_taps;
        Products products = m_dot(here, here + m_taps, m_history_left.data() + start, m_history_right.data() + start, m_taps);
        out.push_back(products.here_left + blend * (products.next_left - products.here_left));
        out.push_back(products.here_right + blend * (products.next_right - products.here_right));
        m_position += m_step;
    }
    // Drop the history no later output reaches.
    if ((m_position >> 32) >= m_half) {
        size_t consumed = std::min<size_t>(length, size_t(m_position >> 32) - m_half + 1);
        m_history_left.erase(m_history_left.begin(), m_history_left.begin() + ptrdiff_t(consumed));
        m_history_right.erase(m_history_right.begin(), m_history_right.begin() + ptrdiff_t(consumed));
        m_position -= uint64_t(consumed) << 32;
    }
}

void Resampler::save_state(core::StateWriter& writer) const
{
    writer.write_u32(uint32_t(m_history_left.size()));
    for (auto const* history : { &m_history_left, &m_history_right })
        for (float sample : *history)
            writer.write_f32(sample);
    writer.write_u64(m_position);
}

core::StateStatus Resampler::load_state(core::StateReader& reader)
{
    uint32_t count = 0;
    VORLA_TRY(reader.read_u32(count));
    // No more history than a frame leaves behind (the reserved room: loading allocates
    // nothing), and the position must index inside it.
    if (count > m_taps + 8192)
        return core::StateError::invalid("resampler");
    if (reader.remaining() < uint64_t(count) * 8 + 8)
        return core::StateError::truncated(uint64_t(count) * 8 + 8);
    for (auto* history : { &m_history_left, &m_history_right }) {
        history->resize(count);
        for (float& sample : *history)
            VORLA_TRY(reader.read_f32(sample));
    }
    VORLA_TRY(reader.read_u64(m_position));
    if ((m_position >> 32) + 1 < m_half || (m_position >> 32) > uint64_t(count) + m_half) {
        // Back to the empty filter rather than keep a position that reads outside.
        for (auto* history : { &m_history_left, &m_history_right })
            history->assign(m_half - 1, 0.0f);
        m_position = uint64_t(m_half - 1) << 32;
        return core::StateError::invalid("resampler");
    }
    return {};
}

void DcBlocker::process(std::span<float> samples)
{
    // R = 0.99934572: a corner of about 5 Hz at 48 kHz.
    constexpr float pole = std::bit_cast<float>(0x3F7FD51Fu);
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
        float left = samples[i];
        float right = samples[i + 1];
        previous_out_left = previous_out_left * pole + (left - previous_in_left);
        previous_out_right = previous_out_right * pole + (right - previous_in_right);
        previous_in_left = left;
        previous_in_right = right;
        samples[i] = previous_out_left;
        samples[i + 1] = previous_out_right;
    }
}

}
