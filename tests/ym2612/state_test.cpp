/*
 * Tests saving and loading the Ym2612 state through core::StateWriter and StateReader. A chip is
 * put in the middle of a note with register writes queued, saved into a byte vector, and then
 * loaded back, truncated, or patched at fixed offsets. The checks confirm that a round trip gives
 * identical bytes and identical later audio, and that out-of-range fields, bad event entries,
 * short input and a foreign tag each fail with the expected StateError. After a failed load the
 * chip is still advanced, to confirm it produces bounded output.
 */
#include "ym_fixture.h"

#include <gtest/gtest.h>

using namespace vorla;
using vorla::core::StateError;
using vorla::test::YmFixture;

namespace {

// Serializes the chip into a fresh vector; comparing two of these checks that the states are
// equal.
std::vector<uint8_t> saved(ym2612::Ym2612 const& chip)
{
    std::vector<uint8_t> out;
    core::StateWriter writer(out);
    chip.save_state(writer);
    return out;
}

// A chip in the middle of a note with register writes still queued.
YmFixture busy_chip()
{
    // Each fixture reg call also advances 32 steps; only the final steps(5) between writes is
    // shorter.
    YmFixture ym;
    ym.sine_on_channel_0(700, 5);
    ym.reg(0, 0x22, 0x0B);
    ym.reg(0, 0xB4, 0xC3);
    ym.reg(0, 0x24, 0xF0);
    ym.reg(0, 0x27, 0x15);
    ym.reg(0, 0x2B, 0x80);
    ym.reg(1, 0xB2, 0x34);
    ym.steps(5);
    ym.reg(0, 0x28, 0xF1);
    ym.reg(0, 0x2A, 0x33);
    ym.reg(0, 0x3C, 0x02);
    return ym;
}

// Byte offsets into a saved state: a 6-byte header followed by fixed-layout fields, with the event
// queue last.
constexpr size_t header = 6;
constexpr size_t clock_phase_at = header + 906;
constexpr size_t sample_count_at = header + 918;
constexpr size_t event_count_at = header + 1010;

// Overwrites four bytes in little-endian order.
void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

}

TEST(Ym2612State, RoundTripKeepsQueuedWritesAndOutput)
{
    YmFixture original = busy_chip();
    ASSERT_FALSE(original.chip.events.empty());
    auto bytes = saved(original.chip);
    // The state has a fixed 1014-byte body plus 21 bytes per queued event.
    EXPECT_EQ(bytes.size(), header + 1014 + 21 * original.chip.events.size());

    ym2612::Ym2612 loaded;
    core::StateReader reader(bytes);
    ASSERT_TRUE(loaded.load_state(reader).ok());
    EXPECT_EQ(saved(loaded), bytes);

    // The increments are not stored: they come back from the frequencies on the next pass.
    std::vector<float> expected;
    std::vector<float> actual;
    // 144 × 500 + 5 clocks is 500 samples plus 5 clocks, leaving both chips partway through a
    // sample.
    original.chip.advance(144 * 500 + 5, expected);
    loaded.advance(144 * 500 + 5, actual);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(saved(loaded), saved(original.chip));
}

TEST(Ym2612State, InvalidValues)
{
    auto bytes = saved(busy_chip().chip);
    struct Case {
        size_t at;
        uint32_t value;
        char const* label;
    };
    // The third case shows that a sample count which disagrees with the saved step count is
    // reported under the "clock phase" label.
    Case const cases[] = {
        { clock_phase_at, 0x40000000, "clock phase" },
        { event_count_at, 65537, "event queue length" },
        // A sample count that does not fit the step count.
        { sample_count_at, 5, "clock phase" },
    };
    for (auto const& test : cases) {
        auto broken = bytes;
        put_u32(broken, test.at, test.value);
        ym2612::Ym2612 target;
        core::StateReader reader(broken);
        auto status = target.load_state(reader);
        ASSERT_FALSE(status.ok()) << test.label;
        EXPECT_EQ(status.error(), StateError::invalid(test.label));
        // Whatever was left behind runs safely and in bounded time.
        std::vector<float> out;
        target.advance(144 * 10, out);
        // Ten samples of 144 clocks give 20 floats, so 22 allows at most one extra frame.
        EXPECT_LE(out.size(), 22u);
    }
}

TEST(Ym2612State, TruncatedAndForeignStates)
{
    auto bytes = saved(busy_chip().chip);
    // The cut points include one ending two bytes into the clock phase field, one ending two bytes
    // into the event count, and one that drops the final byte.
    for (size_t length : { size_t(0), size_t(4), size_t(100), clock_phase_at + 2, event_count_at + 2, bytes.size() - 1 }) {
        ym2612::Ym2612 target;
        core::StateReader reader(std::span<uint8_t const>(bytes).first(length));
        auto status = target.load_state(reader);
        ASSERT_FALSE(status.ok()) << length;
        EXPECT_EQ(status.error().kind(), StateError::Kind::Truncated) << length;
        std::vector<float> out;
        target.advance(144 * 10, out);
    }
    // Changing the first header byte makes the tag unrecognized, which is reported as a mismatch
    // rather than as truncation.
    bytes[0] = 'X';
    ym2612::Ym2612 target;
    core::StateReader reader(bytes);
    EXPECT_EQ(target.load_state(reader).error(), StateError::mismatch());
}

TEST(Ym2612State, CorruptFieldsAreMaskedOnLoad)
{
    auto bytes = saved(ym2612::Ym2612 {});
    // Operator 0: DT, MUL, TL, AR bytes all 0xFF; its level 0xFFFF; channel 0's output huge.
    for (size_t at = header; at < header + 4; ++at)
        bytes[at] = 0xFF;
    bytes[header + 28] = 0xFF;
    bytes[header + 29] = 0xFF;
    // The value 0x7FFFFFFF is written into channel 0's output field.
    put_u32(bytes, header + 792 + 15, 0x7FFFFFFF);
    ym2612::Ym2612 target;
    core::StateReader reader(bytes);
    ASSERT_TRUE(target.load_state(reader).ok());
    // Each out-of-range field loads as the top of the range the chip keeps for it, so the load
    // still succeeds.
    EXPECT_EQ(target.operators[0].dt, 7);
    EXPECT_EQ(target.operators[0].mul, 15);
    EXPECT_EQ(target.operators[0].tl, 0x7F);
    EXPECT_EQ(target.operators[0].ar, 0x1F);
    EXPECT_EQ(target.operators[0].level, 0x3FF);
    EXPECT_EQ(target.channels[0].output, 255);
}

TEST(Ym2612State, EventsAreCheckedByKind)
{
    using namespace ym2612;
    YmFixture ym = busy_chip();
    int64_t now = ym.chip.now;
    int64_t pass = ym.chip.sample_count;
    struct Case {
        YmEvent event;
        char const* what;
    } const cases[] = {
        { { pass, now, 3, Feedback, 6, Register }, "feedback of a seventh channel" },
        { { pass, now, 1, Pan, 12, Register }, "pan of an operator slot" },
        { { pass, now, 1, Key, 24, KeyOnOff }, "key of a slot past the last" },
        { { pass, now, 1, 17, 0, Register }, "a kind the chip does not know" },
        { { now, now, 0x40, DacData, 5, Global }, "DAC data with a slot" },
        { { pass, now, 1, TotalLevel, 0, 3 }, "a class the chip does not know" },
        { { pass, now + 500, 1, TotalLevel, 0, Register }, "a slot reached long after any write" },
        { { pass + 40, now, 1, TotalLevel, 0, Register }, "a pass long after any write" },
    };
    for (auto const& c : cases) {
        YmFixture broken = busy_chip();
        // Each case starts from a fresh chip, so the queue holds exactly one bad entry; saving
        // does not reject it, and only the load does.
        broken.chip.events.push_back(c.event);
        auto bytes = saved(broken.chip);
        Ym2612 target;
        core::StateReader reader(bytes);
        auto status = target.load_state(reader);
        ASSERT_FALSE(status.ok()) << c.what;
        EXPECT_EQ(status.error(), StateError::invalid("event queue entry")) << c.what;
    }
}

TEST(Ym2612State, AnOldWriteLoadsAsTheEndOfItsBusyTime)
{
    YmFixture ym;
    ym.reg(0, 0x30, 0x01);
    ym.samples(100);
    auto bytes = saved(ym.chip);
    // Stored as the last step that still means "no longer busy", whatever the write's step.
    constexpr size_t last_write_at = header + 954;
    int64_t stored = 0;
    // Assembles the 8-byte field from little-endian bytes, starting with the highest.
    for (int i = 7; i >= 0; --i)
        stored = stored << 8 | bytes[last_write_at + size_t(i)];
    EXPECT_EQ(stored, ym.chip.now - 34);

    // A state that kept the write's own step loads as the same chip.
    auto older = bytes;
    // A zero step lies before now − 34, so it should load as the same no-longer-busy state.
    for (size_t i = 0; i < 8; ++i)
        older[last_write_at + i] = 0;
    ym2612::Ym2612 target;
    core::StateReader reader(older);
    ASSERT_TRUE(target.load_state(reader).ok());
    EXPECT_EQ(saved(target), bytes);
    // Bit 7 of the status read is clear, so the loaded chip does not report itself as busy.
    EXPECT_EQ(target.read_status() & 0x80, 0);
}
