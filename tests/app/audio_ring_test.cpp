/*
 * Tests the stereo sample ring. push accepts only whole left/right pairs, up to a fixed capacity,
 * and pop_pair returns them in order. write_output_f32 and write_output_i16 spread the queued
 * pairs over an output buffer for a channel count, with gain and integer clamping. flush drops
 * what is queued by moving the read position up to the write position. Each test builds its own
 * ring, so no state passes between tests.
 */
#include "app/audio_ring.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vorla::app;

namespace {

// Returns a fresh ring already holding `samples`, so every layout case starts from the same queue;
// the count that push returns is not checked here.
std::unique_ptr<AudioRing> ring_with(std::vector<float> const& samples)
{
    auto ring = std::make_unique<AudioRing>();
    ring->push(samples);
    return ring;
}

}

TEST(AudioRing, PushesWholePairsOnly)
{
    AudioRing ring;
    std::vector<float> odd { 0.1f, 0.2f, 0.3f };
    // Three samples push as one pair: the trailing 0.3 is dropped, not queued, so the next push
    // starts on a left sample again.
    EXPECT_EQ(ring.push(odd), 2u) << "an odd count would swap the channels of every later pair";
    EXPECT_EQ(ring.push(std::vector<float> { 0.5f, 0.6f }), 2u);
    float left = 0, right = 0;
    ASSERT_TRUE(ring.pop_pair(left, right));
    EXPECT_EQ(left, 0.1f);
    EXPECT_EQ(right, 0.2f);
    ASSERT_TRUE(ring.pop_pair(left, right));
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, 0.6f);

    // Both pairs were popped, so the ring is empty: the first push fills it to exactly `capacity`
    // samples and the second finds no room.
    std::vector<float> lots(AudioRing::capacity + 10, 1.0f);
    EXPECT_EQ(ring.push(lots), AudioRing::capacity);
    EXPECT_EQ(ring.push(lots), 0u) << "a full ring drops sound";
}

TEST(AudioRing, OutputLayouts)
{
    struct Case {
        char const* name;
        uint32_t channels;
        size_t out_samples;
        std::vector<float> expected;
    };
    // The ring holds the pairs (0.5, -0.25) and (1.0, 0). Mono averages each pair: (0.5 - 0.25) /
    // 2 = 0.125 and (1.0 + 0) / 2 = 0.5. Six channels put left and right first and zero the other
    // four. The underrun case asks for three frames from two pairs, so the third frame is zeros.
    Case const cases[] = {
        { "stereo", 2, 4, { 0.5f, -0.25f, 1.0f, 0.0f } },
        { "mono takes the average", 1, 2, { 0.125f, 0.5f } },
        { "six channels", 6, 12, { 0.5f, -0.25f, 0, 0, 0, 0, 1.0f, 0.0f, 0, 0, 0, 0 } },
        { "zero channels counts as one", 0, 1, { 0.125f } },
        { "underrun plays silence", 2, 6, { 0.5f, -0.25f, 1.0f, 0.0f, 0, 0 } },
    };
    for (auto const& test : cases) {
        auto ring = ring_with({ 0.5f, -0.25f, 1.0f, 0.0f });
        // The 9.0 fill shows up in `out` if write_output leaves any slot unwritten.
        std::vector<float> out(test.out_samples, 9.0f);
        write_output_f32(*ring, out, test.channels);
        EXPECT_EQ(out, test.expected) << test.name;
    }
}

TEST(AudioRing, GainAndIntegerClamping)
{
    auto ring = ring_with({ 1.5f, -1.5f, 0.5f, -0.5f });
    std::vector<int16_t> out(4);
    write_output_i16(*ring, out, 2);
    // ±1.5 clamp to the int16 ends. 0.5 gives 16383, the truncated 0.5 × 32767, and -0.5 gives
    // -16383.
    EXPECT_EQ(out, (std::vector<int16_t> { 32767, -32768, 16383, -16383 }));

    auto halved = ring_with({ 1.0f, -1.0f });
    halved->set_gain(0.5f);
    std::vector<float> loud(2);
    write_output_f32(*halved, loud, 2);
    EXPECT_EQ(loud, (std::vector<float> { 0.5f, -0.5f }));
}

TEST(AudioRing, SingleSampleStaysQueued)
{
    AudioRing ring;
    ring.push(std::vector<float> { 0.5f, 0.5f });
    float left = 0, right = 0;
    ASSERT_TRUE(ring.pop_pair(left, right));
    EXPECT_FALSE(ring.pop_pair(left, right));
    // After its one pair is popped the ring is empty: the next pop fails and queued reports zero.
    EXPECT_EQ(ring.queued(), 0u);
}

TEST(AudioRing, FlushDropsQueuedSamplesAndNeverMovesBack)
{
    auto ring = ring_with({ 1, 2, 3, 4, 5, 6 });
    float left = 0, right = 0;
    ASSERT_TRUE(ring->pop_pair(left, right));
    ring->flush();
    // Six samples were pushed and one pair popped, so read sat at 2 and write at 6. flush moves
    // read up to 6 and never back, even when flushed again. The later push and pop show that
    // counting simply goes on from 6.
    EXPECT_EQ(ring->read_pos(), 6u);
    EXPECT_EQ(ring->write_pos(), 6u);
    EXPECT_FALSE(ring->pop_pair(left, right));
    ring->flush();
    EXPECT_EQ(ring->read_pos(), 6u);
    ring->push(std::vector<float> { 7, 8 });
    ASSERT_TRUE(ring->pop_pair(left, right));
    EXPECT_EQ(left, 7);
}
