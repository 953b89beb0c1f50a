// The "YM26" state section: 24 operators, 6 channels, the globals and the event queue.
#include "ym2612/lib.h"

#include <algorithm>

namespace vorla::ym2612 {

namespace {

using core::StateError;
using core::StateReader;
using core::StateStatus;
using core::StateWriter;

// Upper bound on the stored event count that load_state accepts; a larger count is rejected before
// any entry is read, so a corrupt count cannot drive the read loop on and on.
constexpr uint32_t max_events = 65536;
// Far beyond any session (the step count grows by about 1.3 million a second) and small
// enough that no time arithmetic can overflow.
constexpr int64_t max_step = int64_t(1) << 56;

// A latch with no pending write is stored with step -1 and value 0, so two states that differ only
// in the stale fields of an idle latch write the same bytes.
void write_latch(StateWriter& writer, FrequencyLatch const& latch)
{
    writer.write_bool(latch.pending);
    writer.write_i64(latch.pending ? latch.step : -1);
    writer.write_u8(latch.pending ? latch.value : 0);
}

// Reads the fields in the order write_latch wrote them; an idle latch comes back with step -1 and
// value 0.
StateStatus read_latch(StateReader& reader, FrequencyLatch& latch)
{
    VORLA_TRY(reader.read_bool(latch.pending));
    VORLA_TRY(reader.read_i64(latch.step));
    VORLA_TRY(reader.read_u8(latch.value));
    return {};
}

// The layout is reload, counter, the prescaler only when asked, then the seven flags in this fixed
// order; save_state asks for the prescaler only for timer B, so read_timer must get the same flag
// or every later field shifts.
void write_timer(StateWriter& writer, YmTimer const& timer, bool with_prescaler)
{
    writer.write_u16(timer.reload);
    writer.write_u16(timer.counter);
    if (with_prescaler)
        writer.write_u8(timer.prescaler);
    for (bool value : { timer.overflow, timer.load, timer.running, timer.reload_pending, timer.flag_enable,
             timer.flag_reset, timer.flag })
        writer.write_bool(value);
}

// The caller passes the timer's width as `mask`: 0x3FF for the 10-bit timer A, 0xFF for timer B;
// the prescaler is cut to 0-15.
StateStatus read_timer(StateReader& reader, YmTimer& timer, uint16_t mask, bool with_prescaler)
{
    VORLA_TRY(reader.read_u16(timer.reload));
    timer.reload &= mask;
    VORLA_TRY(reader.read_u16(timer.counter));
    timer.counter &= mask;
    if (with_prescaler) {
        VORLA_TRY(reader.read_u8(timer.prescaler));
        timer.prescaler &= 15;
    }
    for (bool* value : { &timer.overflow, &timer.load, &timer.running, &timer.reload_pending, &timer.flag_enable,
             &timer.flag_reset, &timer.flag })
        VORLA_TRY(reader.read_bool(*value));
    return {};
}

// Reads a byte and keeps the bits of `mask`.
StateStatus read_masked(StateReader& reader, uint8_t& value, uint8_t mask)
{
    VORLA_TRY(reader.read_u8(value));
    value &= mask;
    return {};
}

// A data write more than this many steps ago no longer shows as busy nor holds off the next
// busy period, so any earlier step means the same and is stored as this one.
constexpr int64_t busy_horizon = 34;

// Example: with now = 1000, a last write at step 10 is stored as 966, while one at step 990 stays
// 990; both the saved and the loaded value go through here, so long-past writes give identical
// states.
int64_t settled_last_write(int64_t last_write, int64_t now) { return std::max(last_write, now - busy_horizon); }

// An event as a write makes it: a kind the chip knows, a slot of its kind (a channel for the
// channel-wide kinds), and no further ahead than a write can place it: its slot is reached
// within a sample of the write and applied by the pass after that.
bool plausible(YmEvent const& event, int64_t now, int64_t sample_count)
{
    // Event classes past KeyOnOff are unknown; a step more than one 24-step pass ahead of now
    // cannot come from a write.
    if (event.event_class > KeyOnOff || event.step > now + 24)
        return false;
    switch (event.kind) {
    case Feedback:
    case Pan:
        // Channel-wide kinds address a channel 0-5; their due count is in samples, at most two
        // past the current one.
        return event.slot < 6 && event.due <= sample_count + 2;
    case DacData:
    case DacEnable:
    case Lfo:
    case TimerAHigh:
    case TimerALow:
    case TimerB:
    case TimerControl:
        // Chip-wide kinds carry no slot, so only 0 is accepted.
        return event.slot == 0;
    default:
        // Every other kind must be an operator kind, up to CsmMode, addressing one of the 24
        // operator slots; kinds above CsmMode that are not listed above are rejected here.
        return event.kind <= CsmMode && event.slot < 24 && event.due <= sample_count + 2;
    }
}

// Operator outputs never exceed 8168 in magnitude; anything larger is a corrupt state and is
// limited so that the modulation sums cannot overflow.
StateStatus read_output(StateReader& reader, int32_t& value, int32_t limit)
{
    VORLA_TRY(reader.read_i32(value));
    // The range is -limit-1 to limit: -8192 to 8191 for the operator outputs, and -256 to 255 for
    // a channel output, the range limit_channel gives.
    value = std::clamp(value, -limit - 1, limit);
    return {};
}

}

// The field order here is the file layout; load_state reads the same fields in the same order
// under the same header and version, so any field added to one must be added to the other at the
// same place.
void Ym2612::save_state(StateWriter& writer) const
{
    writer.write_header("YM26", 1);
    for (auto const& op : operators) {
        for (uint8_t value : { op.dt, op.mul, op.tl, op.ar, op.ks, op.dr, uint8_t(op.am_on), op.sr, op.sl, op.rr, op.ssg })
            writer.write_u8(value);
        writer.write_u16(op.fnum);
        writer.write_u8(op.block);
        writer.write_u16(op.special_fnum);
        writer.write_u8(op.special_block);
        writer.write_bool(op.special_mode);
        for (uint8_t value : { op.pms, op.ams, op.alg_mod, op.alg_out })
            writer.write_u8(value);
        writer.write_bool(op.key);
        writer.write_bool(op.csm_mode);
        // Only the low 20 bits of the phase are used; load_state masks to them.
        writer.write_u32(op.phase);
        writer.write_u16(op.level);
        writer.write_u8(op.eg_state);
        writer.write_bool(op.prev_key);
        writer.write_bool(op.ssg_inverted);
    }
    for (auto const& channel : channels) {
        writer.write_u8(channel.feedback);
        writer.write_i32(channel.op1_last);
        writer.write_i32(channel.op1_before);
        writer.write_i32(channel.op2_last);
        writer.write_bool(channel.pan_left);
        writer.write_bool(channel.pan_right);
        writer.write_i32(channel.output);
    }
    writer.write_u32(clock_phase);
    writer.write_i64(now);
    writer.write_i64(sample_count);
    writer.write_u16(address);
    writer.write_bool(address_valid);
    // Both committed bytes come before the two latches, the order load_state reads them back in.
    writer.write_u8(frequency_latch.committed);
    writer.write_u8(special_latch.committed);
    write_latch(writer, frequency_latch);
    write_latch(writer, special_latch);
    writer.write_u16(dac_raw);
    writer.write_bool(busy_set);
    // The settled value, so a write long ago saves the same bytes as one exactly busy_horizon
    // steps ago.
    writer.write_i64(settled_last_write(last_write, now));
    for (uint8_t value : { lfo_enable, lfo_freq, lfo_counter, lfo_position, eg_cycle })
        writer.write_u8(value);
    writer.write_u16(eg_timer);
    writer.write_u8(eg_shift);
    writer.write_u8(eg_timer_low);
    writer.write_u16(dac_value);
    writer.write_bool(dac_enabled);
    writer.write_i64(timer_clock);
    writer.write_bool(csm);
    write_timer(writer, timer_a, false);
    write_timer(writer, timer_b, true);
    for (bool value : csm_key_on)
        writer.write_bool(value);
    // The queue follows as a count and then each event's six fields; load_state rejects a count
    // above max_events and any entry that plausible refuses.
    writer.write_u32(uint32_t(events.size()));
    for (auto const& event : events) {
        writer.write_i64(event.due);
        writer.write_i64(event.step);
        writer.write_u8(event.kind);
        writer.write_u8(event.slot);
        writer.write_u8(event.event_class);
        writer.write_u16(event.value);
    }
}

// Register fields are masked to their widths as they are read rather than rejected; only a bad
// clock phase, times that do not fit one another, or a bad event queue make the load fail. A
// failure returns at once and leaves the fields read before it already replaced.
StateStatus Ym2612::load_state(StateReader& reader)
{
    VORLA_TRY(reader.expect_header("YM26", 1));
    for (auto& op : operators) {
        VORLA_TRY(read_masked(reader, op.dt, 7));
        VORLA_TRY(read_masked(reader, op.mul, 15));
        VORLA_TRY(read_masked(reader, op.tl, 0x7F));
        VORLA_TRY(read_masked(reader, op.ar, 0x1F));
        VORLA_TRY(read_masked(reader, op.ks, 3));
        VORLA_TRY(read_masked(reader, op.dr, 0x1F));
        VORLA_TRY(reader.read_bool(op.am_on));
        VORLA_TRY(read_masked(reader, op.sr, 0x1F));
        VORLA_TRY(read_masked(reader, op.sl, 0x1F));
        VORLA_TRY(read_masked(reader, op.rr, 15));
        VORLA_TRY(read_masked(reader, op.ssg, 15));
        VORLA_TRY(reader.read_u16(op.fnum));
        op.fnum &= 0x7FF;
        VORLA_TRY(read_masked(reader, op.block, 7));
        VORLA_TRY(reader.read_u16(op.special_fnum));
        op.special_fnum &= 0x7FF;
        VORLA_TRY(read_masked(reader, op.special_block, 7));
        VORLA_TRY(reader.read_bool(op.special_mode));
        VORLA_TRY(read_masked(reader, op.pms, 7));
        VORLA_TRY(read_masked(reader, op.ams, 3));
        VORLA_TRY(read_masked(reader, op.alg_mod, 7));
        VORLA_TRY(read_masked(reader, op.alg_out, 7));
        VORLA_TRY(reader.read_bool(op.key));
        VORLA_TRY(reader.read_bool(op.csm_mode));
        VORLA_TRY(reader.read_u32(op.phase));
        // The phase is 20 bits and the level 10 bits (0 to 1023), as the synthesis code keeps
        // them.
        op.phase &= 0xFFFFF;
        VORLA_TRY(reader.read_u16(op.level));
        op.level &= 0x3FF;
        VORLA_TRY(read_masked(reader, op.eg_state, 3));
        VORLA_TRY(reader.read_bool(op.prev_key));
        VORLA_TRY(reader.read_bool(op.ssg_inverted));
        // The increment is not stored: the next pass recomputes it.
        recompute_frequency(op);
    }
    for (auto& channel : channels) {
        VORLA_TRY(read_masked(reader, channel.feedback, 7));
        // Operator outputs are held to 14-bit range and the channel output to 9-bit range.
        VORLA_TRY(read_output(reader, channel.op1_last, 8191));
        VORLA_TRY(read_output(reader, channel.op1_before, 8191));
        VORLA_TRY(read_output(reader, channel.op2_last, 8191));
        VORLA_TRY(reader.read_bool(channel.pan_left));
        VORLA_TRY(reader.read_bool(channel.pan_right));
        VORLA_TRY(read_output(reader, channel.output, 255));
    }

    // An invalid phase is not kept: the next catch-up would turn it into millions of samples.
    uint32_t loaded_phase = 0;
    VORLA_TRY(reader.read_u32(loaded_phase));
    // Only clock phases 0 to 5 are valid.
    if (loaded_phase >= 6)
        return StateError::invalid("clock phase");
    clock_phase = loaded_phase;
    // The four times are taken together, and only when they fit one another, so that a
    // corrupt state can neither leave the chip producing samples without end nor overflow.
    int64_t loaded_now = 0;
    int64_t loaded_samples = 0;
    int64_t loaded_last_write = 0;
    int64_t loaded_timer_clock = 0;
    VORLA_TRY(reader.read_i64(loaded_now));
    VORLA_TRY(reader.read_i64(loaded_samples));
    VORLA_TRY(reader.read_u16(address));
    address &= 0x1FF;
    VORLA_TRY(reader.read_bool(address_valid));
    VORLA_TRY(reader.read_u8(frequency_latch.committed));
    VORLA_TRY(reader.read_u8(special_latch.committed));
    VORLA_TRY(read_latch(reader, frequency_latch));
    VORLA_TRY(read_latch(reader, special_latch));
    VORLA_TRY(reader.read_u16(dac_raw));
    dac_raw &= 0x1FF;
    VORLA_TRY(reader.read_bool(busy_set));
    VORLA_TRY(reader.read_i64(loaded_last_write));
    VORLA_TRY(reader.read_u8(lfo_enable));
    // Stored as the mask step_lfo applies to the position: 127 while enabled, 0 while disabled,
    // whatever nonzero byte was saved.
    lfo_enable = lfo_enable ? 127 : 0;
    VORLA_TRY(read_masked(reader, lfo_freq, 7));
    VORLA_TRY(reader.read_u8(lfo_counter));
    VORLA_TRY(read_masked(reader, lfo_position, 0x7F));
    VORLA_TRY(reader.read_u8(eg_cycle));
    // eg_cycle runs 0 to 2; eg_shift at most 12, the most clock_envelope_generator derives from
    // the 12-bit timer.
    eg_cycle %= 3;
    VORLA_TRY(reader.read_u16(eg_timer));
    eg_timer &= 0xFFF;
    VORLA_TRY(reader.read_u8(eg_shift));
    eg_shift = std::min<uint8_t>(eg_shift, 12);
    VORLA_TRY(read_masked(reader, eg_timer_low, 3));
    VORLA_TRY(reader.read_u16(dac_value));
    dac_value &= 0x1FF;
    VORLA_TRY(reader.read_bool(dac_enabled));
    VORLA_TRY(reader.read_i64(loaded_timer_clock));
    // The first sample falls at step 36 and one more every 24 steps: now = 35 gives 0, 36 gives 1,
    // 59 gives 1, 60 gives 2.
    int64_t expected_samples = loaded_now < 36 ? 0 : (loaded_now - 36) / 24 + 1;
    // The timer clock may trail now by at most 35 steps, and no time may lie ahead of now.
    if (loaded_now < 0 || loaded_now > max_step || loaded_samples != expected_samples || loaded_last_write < 0
        || loaded_last_write > loaded_now || loaded_timer_clock < std::max<int64_t>(0, loaded_now - 35)
        || loaded_timer_clock > loaded_now)
        return StateError::invalid("clock phase");
    // The times are assigned only once every check has passed.
    now = loaded_now;
    sample_count = loaded_samples;
    last_write = settled_last_write(loaded_last_write, loaded_now);
    timer_clock = loaded_timer_clock;

    VORLA_TRY(reader.read_bool(csm));
    VORLA_TRY(read_timer(reader, timer_a, 0x3FF, false));
    VORLA_TRY(read_timer(reader, timer_b, 0xFF, true));
    for (bool& value : csm_key_on)
        VORLA_TRY(reader.read_bool(value));

    uint32_t count = 0;
    VORLA_TRY(reader.read_u32(count));
    if (count > max_events)
        return StateError::invalid("event queue length");
    // The old queue is cleared only after the count check; an entry that fails part-way leaves the
    // entries before it queued.
    events.clear();
    for (uint32_t i = 0; i < count; ++i) {
        YmEvent event {};
        VORLA_TRY(reader.read_i64(event.due));
        VORLA_TRY(reader.read_i64(event.step));
        VORLA_TRY(reader.read_u8(event.kind));
        VORLA_TRY(reader.read_u8(event.slot));
        VORLA_TRY(reader.read_u8(event.event_class));
        VORLA_TRY(reader.read_u16(event.value));
        // Checked against the now and sample_count just loaded, not the ones held before this
        // load.
        if (!plausible(event, now, sample_count))
            return StateError::invalid("event queue entry");
        events.push_back(event);
    }
    return {};
}

}
