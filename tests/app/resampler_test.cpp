#include "app/resampler.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace vorla::app;

namespace {

constexpr uint64_t target_pairs = 2400; // 0.05 s at 48 kHz

AudioOut output(uint32_t device_rate, uint64_t queued_pairs)
{
    auto out = AudioOut::silent("test");
    out.device_rate = device_rate;
    std::vector<float> fill(queued_pairs * 2, 0.0f);
    out.shared_ring->push(fill);
    return out;
}

std::vector<float> ramp(size_t first_pair, size_t pairs, float slope)
{
    std::vector<float> samples;
    for (size_t i = first_pair; i < first_pair + pairs; ++i) {
        samples.push_back(float(i) * slope);
        samples.push_back(-float(i) * slope);
    }
    return samples;
}

// Everything queued after the first `skip` pairs.
std::vector<float> drain(AudioRing& ring, uint64_t skip)
{
    std::vector<float> out;
    float left = 0, right = 0;
    for (uint64_t i = 0; ring.pop_pair(left, right); ++i) {
        if (i < skip)
            continue;
        out.push_back(left);
        out.push_back(right);
    }
    return out;
}

}

TEST(Resampler, EqualRatesAtTheTargetGiveTheInputTwoFramesLate)
{
    auto out = output(48000, target_pairs); // at the target the rate correction is zero
    resample_into_ring(out, ramp(1, 100, 0.001f), 48000);
    auto played = drain(*out.shared_ring, target_pairs);
    ASSERT_EQ(played.size(), 200u);
    EXPECT_EQ(played[0], 0.0f);
    EXPECT_EQ(played[2], 0.0f);
    for (size_t k = 2; k < 100; ++k) {
        EXPECT_EQ(played[2 * k], float(k - 1) * 0.001f) << k;
        EXPECT_EQ(played[2 * k + 1], -float(k - 1) * 0.001f) << k;
    }
    EXPECT_EQ(out.history[2].left, 0.1f) << "the last input frames carry over";
}

TEST(Resampler, ARampStaysARampAcrossFramesAndRates)
{
    // A ring between two and four targets full keeps the correction at its +0.005 limit for
    // both frames; the cubic reproduces a straight line, also where the two frames meet.
    uint64_t queued = 2205 * 5 / 2;
    auto out = output(44100, queued);
    double step = 1.005 * 48000.0 / 44100.0;
    float slope = 0.0005f;
    resample_into_ring(out, ramp(0, 600, slope), 48000);
    resample_into_ring(out, ramp(600, 600, slope), 48000);
    auto played = drain(*out.shared_ring, queued);
    ASSERT_GT(played.size(), 2000u);
    for (size_t k = 0; k < played.size() / 2; ++k) {
        double position = double(k) * step - 2.0; // the output trails the input by two frames
        if (position < 1.0)
            continue; // still blending in the silent history
        EXPECT_NEAR(played[2 * k], position * slope, 2e-4) << k;
        EXPECT_NEAR(played[2 * k + 1], -position * slope, 2e-4) << k;
    }
}

TEST(Resampler, FillLevelSteersTheRateAndDropsAboveFourTargets)
{
    struct Case {
        char const* name;
        uint64_t queued_pairs;
        uint64_t added_pairs; // for 1000 input pairs at equal rates
    };
    Case const cases[] = {
        { "empty ring: 0.5 % more output", 0, 1005 },
        { "at the target: as many as in", target_pairs, 1000 },
        { "two targets: 0.5 % less", 2 * target_pairs, 995 },
        { "exactly four targets still plays", 4 * target_pairs, 995 },
        { "one more pair than four targets is dropped", 4 * target_pairs + 1, 0 },
    };
    for (auto const& test : cases) {
        auto out = output(48000, test.queued_pairs);
        out.phase = 0.25;
        resample_into_ring(out, std::vector<float>(2000, 0.5f), 48000);
        uint64_t added = out.shared_ring->queued() / 2 - test.queued_pairs;
        EXPECT_NEAR(double(added), double(test.added_pairs), 1.0) << test.name;
        if (test.added_pairs == 0) {
            EXPECT_EQ(out.phase, 0.25) << test.name << ": a dropped frame leaves the resampler as it was";
            EXPECT_EQ(out.history[2].left, 0.0f) << test.name;
        }
    }
}

TEST(Resampler, OddValuesAndOverloadsAreSafe)
{
    auto out = output(48000, target_pairs);
    resample_into_ring(out, std::vector<float> { 0.5f }, 48000);
    EXPECT_EQ(out.shared_ring->queued(), 2 * target_pairs) << "a lone value is no pair";

    resample_into_ring(out, std::vector<float> { 3.0f, -3.0f, 3.0f, -3.0f, 3.0f, -3.0f }, 48000);
    auto played = drain(*out.shared_ring, target_pairs);
    for (float value : played)
        EXPECT_LE(std::abs(value), 1.0f) << "output is clamped";

    // A device far faster than the core fills the ring to the brim: whole pairs only.
    auto fast = output(1'000'000, 0);
    for (int i = 0; i < 10; ++i)
        resample_into_ring(fast, std::vector<float>(1600, 0.25f), 48000);
    EXPECT_EQ(fast.shared_ring->queued(), AudioRing::capacity);
}

TEST(Resampler, RestartDropsQueuedSoundAndLeadsInWithSilence)
{
    auto out = output(48000, 100);
    resample_into_ring(out, ramp(0, 10, 0.01f), 48000);
    restart_audio(out);
    EXPECT_EQ(out.shared_ring->queued(), 0u);
    EXPECT_EQ(out.phase, 0.0);
    EXPECT_EQ(out.history[2].left, 0.0f);

    // The first sound after it waits behind silence up to the target, so the device has the
    // target's worth queued from the start; later frames follow at once.
    resample_into_ring(out, std::vector<float>(1600, 0.5f), 48000);
    resample_into_ring(out, std::vector<float>(1600, 0.5f), 48000);
    auto played = drain(*out.shared_ring, 0);
    ASSERT_NEAR(double(played.size() / 2), double(target_pairs + 1600), 2.0) << "the fuller ring consumes a little faster";
    EXPECT_EQ(std::count(played.begin(), played.begin() + 2 * target_pairs, 0.0f), long(2 * target_pairs));
    EXPECT_EQ(played[2 * (target_pairs + 2)], 0.5f) << "the sound, two frames into it";
    EXPECT_EQ(played.back(), 0.5f);
}
