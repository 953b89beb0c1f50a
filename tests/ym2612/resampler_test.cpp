/*
 * Tests the stereo float resampler and the DC blocker. Each test builds a Resampler for an input
 * rate and 48000 Hz output, feeds it interleaved left/right floats through process, which appends
 * to an output vector, and checks the result. The checks cover filter lengths, the 32.32 step,
 * unit gain per filter phase, tone frequency and image removal, zero allocations once running, and
 * bit-exact agreement with a plain per-output dot product. A global operator new counts every
 * allocation so that the allocation test can compare two readings of the counter.
 */
#include "ym2612/resampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numeric>

using namespace vorla::ym2612;

// Every allocation of this test program is counted, so a test can show that a call makes none.
namespace {
// Atomic, so a count taken on any thread is still exact; the allocation test reads it before and
// after a loop.
std::atomic<uint64_t> allocations { 0 };
}

// Replaces the global allocator for the whole test binary; the default array form forwards here,
// so array allocations are counted too. A zero-size request is turned into one byte so a distinct
// non-null block comes back, and a failed malloc throws as the standard requires.
void* operator new(size_t size)
{
    ++allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// Both delete forms must pair with the malloc in operator new, since the default delete would not
// match that allocator.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace {

// Input rates shared by the tests; fm_ntsc works out to about 53267.04 Hz and psg_ntsc to about
// 223721.6 Hz, so the PSG rates are roughly four times the FM ones.
constexpr double fm_ntsc = 53693175.0 / 7 / 144;
constexpr double psg_ntsc = 53693175.0 / 15 / 16;
constexpr double fm_pal = 53203424.0 / 7 / 144;
constexpr double psg_pal = 53203424.0 / 15 / 16;

// Interleaved frames whose right sample is the negated left, so a mix-up between the channels
// shows as a sign flip.
std::vector<float> stereo_tone(double frequency, double rate, size_t frames, double amplitude = 0.5)
{
    std::vector<float> samples;
    for (size_t i = 0; i < frames; ++i) {
        float value = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate));
        samples.push_back(value);
        samples.push_back(-value);
    }
    return samples;
}

// The amplitude of one frequency in the left channel (a single-bin DFT over a quarter second:
// a tone shifted by even a few hertz would read near 0).
double amplitude_at(std::vector<float> const& samples, size_t skip, double frequency, double rate)
{
    double re = 0, im = 0;
    size_t count = 0;
    for (size_t i = skip * 2; i < samples.size(); i += 2, ++count) {
        re += samples[i] * std::cos(2 * M_PI * frequency * double(count) / rate);
        im += samples[i] * std::sin(2 * M_PI * frequency * double(count) / rate);
    }
    // Doubling the magnitude and dividing by the sample count gives the peak amplitude; a 0.5 sine
    // reads back as about 0.5.
    return 2 * std::hypot(re, im) / double(count);
}

}

TEST(Resampler, FilterLengthsAndUnitGainPhases)
{
    struct Case {
        double in_rate;
        unsigned taps;
    };
    Case const cases[] = { { fm_ntsc, 72 }, { psg_ntsc, 296 }, { fm_pal, 72 }, { psg_pal, 296 } };
    for (auto const& test : cases) {
        Resampler resampler(test.in_rate, 48000.0);
        EXPECT_EQ(resampler.taps(), test.taps) << test.in_rate;
        // The step is the ratio of input to output rate in 32.32 fixed point; for fm_ntsc that is
        // about 1.1097 × 2^32.
        EXPECT_EQ(resampler.step(), uint64_t(std::llround(test.in_rate / 48000.0 * 4294967296.0)));
        for (unsigned p : { 0u, 1u, 128u, 255u, 256u }) {
            auto row = resampler.phase(p);
            EXPECT_NEAR(std::accumulate(row.begin(), row.end(), 0.0), 1.0, 1e-5) << p;
        }
        // Phase 256 is phase 0 one input sample later.
        EXPECT_NEAR(resampler.phase(256)[resampler.taps() / 2], resampler.phase(0)[resampler.taps() / 2 - 1], 1e-7);
    }
}

TEST(Resampler, DirectCurrentPassesWithUnitGain)
{
    Resampler resampler(fm_ntsc, 48000.0);
    // Two thousand frames of a constant 0.25 in both channels.
    std::vector<float> input(2 * 2000, 0.25f);
    std::vector<float> out;
    resampler.process(input, out);
    // About 48000 / 53267 of the input, less the half filter length still in the history.
    EXPECT_NEAR(double(out.size()) / 2, (2000 - 36) * 48000.0 / fm_ntsc, 2);
    // The first 40 frames are skipped because the filter window still overlaps the start of the
    // input there.
    for (size_t i = 2 * 40; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.25f, 2e-6) << i;
    // Empty input: nothing out, the position stays.
    uint64_t position = resampler.position();
    size_t count = out.size();
    resampler.process({}, out);
    EXPECT_EQ(out.size(), count);
    EXPECT_EQ(resampler.position(), position);
}

TEST(Resampler, ToneKeepsItsFrequencyAndImagesAreRemoved)
{
    struct Case {
        double in_rate;
        double frequency;
        double gain_low, gain_high;
    };
    Case const cases[] = {
        { fm_ntsc, 1000.0, 0.99, 1.01 },
        { psg_ntsc, 5000.0, 0.99, 1.01 },
        { psg_ntsc, 19000.0, 0.98, 1.02 },
        // Beyond the output's Nyquist frequency: must not fold back into the band.
        { psg_ntsc, 40000.0, 0.0, 0.001 },
    };
    for (auto const& test : cases) {
        Resampler resampler(test.in_rate, 48000.0);
        std::vector<float> out;
        resampler.process(stereo_tone(test.frequency, test.in_rate, size_t(test.in_rate / 4)), out);
        // A 40000 Hz tone would alias to 48000 − 40000 = 8000 Hz, so the test measures that alias,
        // and a gain under 0.001 shows the filter removed it.
        double folded = test.frequency > 24000 ? 48000 - test.frequency : test.frequency;
        // The first 400 output frames are skipped, and dividing by the 0.5 input amplitude turns
        // the measured value into a gain.
        double gain = amplitude_at(out, 400, folded, 48000.0) / 0.5;
        EXPECT_GE(gain, test.gain_low) << test.frequency;
        EXPECT_LE(gain, test.gain_high) << test.frequency;
    }
}

TEST(Resampler, SteadyRunningAllocatesNothing)
{
    Resampler fm(fm_pal, 48000.0);
    Resampler psg(psg_pal, 48000.0);
    // A PAL frame of each stream, as the machine hands them over.
    auto fm_frame = stereo_tone(440, fm_pal, 1072);
    auto psg_frame = stereo_tone(440, psg_pal, 4461);
    std::vector<float> out;
    out.reserve(4096);
    // Three warm-up frames let any internal buffers and out's capacity reach their working size
    // before counting starts; out is reserved for 4096 floats, more than the roughly 967 stereo
    // frames that either stream yields per call.
    for (int frame = 0; frame < 3; ++frame) {
        out.clear();
        fm.process(fm_frame, out);
        out.clear();
        psg.process(psg_frame, out);
    }
    uint64_t before = allocations;
    for (int frame = 0; frame < 50; ++frame) {
        out.clear();
        fm.process(fm_frame, out);
        out.clear();
        psg.process(psg_frame, out);
    }
    EXPECT_EQ(allocations - before, 0u);
}

TEST(Resampler, EveryOutputIsTheFullSumInLaneOrder)
{
    // Constant, mono, silent and stereo stretches, in chunks of assorted sizes (a chip holding
    // a level, the PSG, a signed zero): each output must have the bits of the plain sums,
    // taken in eight lanes added pairwise at the end, whatever shortcut the resampler takes.
    for (double rate : { fm_ntsc, psg_ntsc }) {
        Resampler resampler(rate, 48000.0);
        unsigned const taps = resampler.taps();
        // The reference history starts with taps/2 − 1 zero frames, so the first output's window
        // reaches back into silence.
        std::vector<float> left(taps / 2 - 1, 0.0f);
        std::vector<float> right(taps / 2 - 1, 0.0f);
        std::vector<float> input;
        auto add = [&](float l, float r) {
            input.push_back(l);
            input.push_back(r);
            left.push_back(l);
            right.push_back(r);
        };
        for (int i = 0; i < 900; ++i)
            add(0.0f, 0.0f);
        for (int i = 0; i < 700; ++i)
            add(0.125f, 0.125f);
        add(0.125f, -0.0f);
        for (int i = 0; i < 1200; ++i)
            add(float(i % 37) / 40.0f, float(i % 37) / 40.0f);
        for (int i = 0; i < 800; ++i)
            add(float(i % 23) / 30.0f, -float(i % 19) / 30.0f);
        for (int i = 0; i < 600; ++i)
            add(-0.0f, 0.0f);
        for (int i = 0; i < 900; ++i)
            add(0.25f, -0.5f);

        std::vector<float> out;
        size_t fed = 0;
        // Chunk sizes in frames run 1, 4, 13, 40, 121, 364, 93 and so on (chunk × 3 mod 1000, plus
        // 1), which puts call boundaries at many different points in each stretch.
        for (size_t chunk = 1; fed < input.size(); chunk = chunk * 3 % 1000 + 1) {
            size_t count = std::min(2 * chunk, input.size() - fed);
            resampler.process(std::span<float const>(input).subspan(fed, count), out);
            fed += count;
        }

        // Accumulates into eight lanes by tap index modulo 8 and adds them pairwise at the end, so
        // a bit-exact comparison depends on this exact order of float additions.
        auto full_sum = [&](std::span<float const> coefficients, std::vector<float> const& samples, size_t start) {
            float lanes[8] {};
            for (unsigned k = 0; k < taps; ++k)
                lanes[k % 8] += coefficients[k] * samples[start + k];
            return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
        };
        // Integer part taps/2 − 1 with fraction 0, so the first window starts at index 0 of the
        // padded history.
        uint64_t position = uint64_t(taps / 2 - 1) << 32;
        size_t produced = 0;
        // The window covers start through start + taps − 1, which equals the integer position plus
        // taps/2, so that index must already exist.
        while ((position >> 32) + taps / 2 < left.size()) {
            // produced + 1 must be below out.size() because both the left and the right value are
            // read.
            ASSERT_LT(produced + 1, out.size()) << rate;
            auto fraction = uint32_t(position);
            // The top 8 fraction bits choose one of 256 phases, and the low 24 bits blend linearly
            // toward the next phase row; phase + 1 can be 256, which the first test treats as
            // phase 0 one input sample later.
            unsigned phase = fraction >> 24;
            float blend = float(fraction & 0xFFFFFF) / 16777216.0f;
            size_t start = size_t(position >> 32) + 1 - taps / 2;
            for (auto const* samples : { &left, &right }) {
                float here = full_sum(resampler.phase(phase), *samples, start);
                float next = full_sum(resampler.phase(phase + 1), *samples, start);
                float expected = here + blend * (next - here);
                ASSERT_EQ(std::bit_cast<uint32_t>(out[produced]), std::bit_cast<uint32_t>(expected)) << rate << " " << produced;
                ++produced;
            }
            position += resampler.step();
        }
        // Any output past the last complete window would be an extra frame.
        EXPECT_EQ(produced, out.size()) << rate;
    }
}

TEST(DcBlocker, ConstantDecaysByThePolePerSample)
{
    DcBlocker blocker;
    std::vector<float> samples(2 * 100 + 1, 0.5f);
    blocker.process(samples);
    // A constant input does not pass through unchanged: each frame comes out as the previous one
    // times the pole, starting at 0.5.
    float const pole = 0.99934572f;
    float expected = 0.5f;
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_FLOAT_EQ(samples[2 * i], expected) << i;
        EXPECT_FLOAT_EQ(samples[2 * i + 1], expected) << i;
        expected *= pole;
    }
    // Only whole left/right pairs are processed; 201 floats leave the last one untouched.
    EXPECT_EQ(samples.back(), 0.5f); // a trailing odd float stays
    // Carried across calls.
    std::vector<float> more { 0.5f, 0.5f };
    blocker.process(more);
    EXPECT_FLOAT_EQ(more[0], expected);
}
