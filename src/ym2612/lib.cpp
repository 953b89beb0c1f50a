/*
 * Turns register writes into timed events and runs the chip sample by sample. write and its
 * helpers queue events that carry the step at which their write reaches a slot and the pass or
 * step at which they apply; until its step, a new address cancels a pending operator or channel
 * event, and a later key write cancels a pending key event. advance converts input clocks to steps
 * and, for each sample due, runs the timers up to it, runs the synthesis pass for the previous
 * sample and mixes the output. run_silent takes over when nothing sounds. run_timers skips whole
 * idle samples or steps the timers one step at a time, applying timer events as they fall due.
 */
#include "ym2612/lib.h"

#include "ym2612/tables.h"

#include <algorithm>

namespace vorla::ym2612 {

namespace {

// Rounds toward negative infinity: floor_div(-1, 24) is -1 where plain division gives 0, which
// sample_after needs for steps below 0.
constexpr int64_t floor_div(int64_t value, int64_t divisor)
{
    int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The index of the synthesis pass that processes a slot reached at `step`.
constexpr int64_t sample_after(int64_t step) { return floor_div(step, 24) + 1; }

// The first step after `now` that is congruent to `residue` modulo `period`.
constexpr int64_t first_step_after(int64_t now, int64_t residue, int64_t period)
{
    // Example: now 10, residue 3, period 24: next is 11, offset (3-11)%24 is -8, corrected to 16,
    // giving 27, which is 3 modulo 24.
    int64_t next = now + 1;
    int64_t offset = (residue - next) % period;
    return next + (offset < 0 ? offset + period : offset);
}

// 1 / 4680: six channels at full scale come to about +-1.
constexpr float output_scale = 0.00021367522f;

}

// The queue does not reallocate until it holds more than 256 events.
Ym2612::Ym2612() { events.reserve(256); }

// The queue keeps its capacity so that a reset during play does not lead to allocations.
void Ym2612::reset()
{
    // ladder is carried across the reset; every other member returns to its default.
    bool keep_ladder = ladder;
    std::vector<YmEvent> queue = std::move(events);
    queue.clear();
    *this = Ym2612 {};
    events = std::move(queue);
    ladder = keep_ladder;
}

void Ym2612::push(int64_t due, int64_t step, uint16_t value, uint8_t kind, uint8_t slot, uint8_t event_class)
{
    events.push_back({ due, step, value, kind, slot, event_class });
}

void Ym2612::drop_pending(uint8_t event_class)
{
    // Only events whose step is still ahead of now are dropped; those already past their step stay
    // queued until they are applied.
    std::erase_if(events, [&](YmEvent const& event) { return event.event_class == event_class && event.step > now; });
}

void Ym2612::commit_if_reached(FrequencyLatch& latch)
{
    // Until the step is reached, a low-byte write keeps combining with the previously committed
    // high byte.
    if (latch.pending && latch.step <= now) {
        latch.committed = latch.value;
        latch.pending = false;
        latch.step = -1;
        latch.value = 0;
    }
}

void Ym2612::write(unsigned port, uint8_t value)
{
    // Even ports take an address and odd ports take data; port bit 1 picks part II.
    port &= 3;
    if (!(port & 1)) {
        write_address(port, value);
        return;
    }
    // Writes during a busy period do not extend it.
    if (!busy_set || now >= last_write + 32) {
        busy_set = true;
        last_write = now;
    }
    // Global registers exist only in part I (address below 0x100, port 1). Operator and channel
    // registers need an address above 15 and a channel field other than 3.
    if (address < 0x100 && port == 1)
        write_global(value);
    if (address_valid && (address & 3) != 3 && (address & 0xFF) >= 0x30)
        write_channel_register(value);
}

void Ym2612::write_address(unsigned port, uint8_t value)
{
    // A new address cancels operator and channel writes that have not reached their slot.
    drop_pending(Register);
    commit_if_reached(frequency_latch);
    commit_if_reached(special_latch);
    // Example: port 2 with value 0x30 gives address 0x130, in part II.
    address = uint16_t(value | (port & 2) << 7);
    address_valid = value > 15;
}

void Ym2612::write_global(uint8_t value)
{
    // Global writes apply at the current step, with due and step both set to now.
    switch (address) {
    case 0x22:
        push(now, now, value, Lfo, 0, Global);
        break;
    case 0x24:
        push(now, now, value, TimerAHigh, 0, Global);
        break;
    case 0x25:
        push(now, now, value, TimerALow, 0, Global);
        break;
    case 0x26:
        push(now, now, value, TimerB, 0, Global);
        break;
    case 0x27: {
        push(now, now, value, TimerControl, 0, Global);
        // Channel 3's special mode and CSM reach each operator at its own pipeline stage.
        uint16_t special = (value & 0xC0) != 0;
        uint16_t csm_on = (value & 0xC0) == 0x80;
        int const special_slots[] = { 2, 8, 14 };
        for (int i = 0; i < 3; ++i)
            push(sample_after(now - 1 - 6 * i), now, special, SpecialMode, uint8_t(special_slots[i]), Global);
        for (int i = 0; i < 4; ++i)
            push(sample_after(now - 3 - 6 * i), now, csm_on, CsmMode, uint8_t(2 + 6 * i), Global);
        break;
    }
    case 0x28: {
        // A second key write before the first reaches its slot replaces it.
        drop_pending(KeyOnOff);
        // Channel field 3 names no channel, so the write does nothing beyond having cleared any
        // pending key write.
        if ((value & 3) == 3)
            break;
        // Example: 0xF6 gives channel 2 + 3 = 5 with all four key bits set.
        int channel = (value & 3) + 3 * ((value >> 2) & 1);
        // The key reaches the channel at the next step congruent to the channel modulo 24. Each
        // operator's slot is the channel plus its register-order offset, and its event is due on
        // the pass that reaches that slot from that step.
        int64_t at = first_step_after(now, channel, 24);
        struct {
            int offset;
            int bit;
        } const operators[] = { { 0, 4 }, { 12, 5 }, { 6, 6 }, { 18, 7 } };
        for (auto const& op : operators) {
            int slot = channel + op.offset;
            push(sample_after(at - slot), at, (value >> op.bit) & 1, Key, uint8_t(slot), KeyOnOff);
        }
        break;
    }
    case 0x2A:
        dac_raw = uint16_t((dac_raw & 1) | ((value ^ 0x80) << 1));
        push(now, now, dac_raw, DacData, 0, Global);
        break;
    case 0x2B:
        push(now, now, value >> 7, DacEnable, 0, Global);
        break;
    case 0x2C:
        dac_raw = uint16_t((dac_raw & 0x1FE) | ((value >> 3) & 1));
        push(now, now, dac_raw, DacData, 0, Global);
        break;
    default:
        break;
    }
}

void Ym2612::write_channel_register(uint8_t value)
{
    unsigned reg = address & 0xFF;
    bool part2 = address & 0x100;
    int channel = int(address & 3) + (part2 ? 3 : 0);
    if (reg < 0xA0) {
        // Example: reg 0x48 on channel 1 is position 2, slot 13, kind (0x48 >> 4) - 3 =
        // TotalLevel, and it reaches its slot at the next step that is 1 modulo 12.
        int slot = channel + 6 * int((reg >> 2) & 3);
        int64_t at = first_step_after(now, slot % 12, 12);
        push(sample_after(at - slot), at, value, uint8_t(reg < 0x90 ? (reg >> 4) - 3 : unsigned(SsgEg)), uint8_t(slot), Register);
        return;
    }
    // Registers 0xB8 and above have no effect.
    if (reg >= 0xB8)
        return;
    // Channel registers reach the channel at the next step congruent to the channel modulo 6. base
    // is that step minus the channel, and the per-operator events are due on passes 6 steps apart.
    int64_t at = first_step_after(now, channel, 6);
    int64_t base = at - channel;
    auto per_operator = [&](uint8_t kind, uint16_t event_value, int64_t first) {
        for (int position = 0; position < 4; ++position)
            push(sample_after(first - 6 * position), at, event_value, kind, uint8_t(channel + 6 * position), Register);
    };
    switch (reg & 0xFC) {
    case 0xA0:
        // The low byte is combined with the committed high byte and masked to 14 bits.
        per_operator(Frequency, uint16_t(((frequency_latch.committed << 8) & 0x3FFF) | value), base + 1);
        break;
    case 0xA4:
        commit_if_reached(frequency_latch);
        // A high-byte write only latches; it is used by low-byte writes once its step has been
        // reached.
        frequency_latch = { frequency_latch.committed, true, at, value };
        break;
    case 0xA8: {
        // The special frequencies exist only in part I. reg & 3 is never 3 here, because write()
        // filters that case out.
        if (part2)
            break;
        int const slots[] = { 8, 2, 14 };
        int slot = slots[reg & 3];
        push(sample_after(at - slot + 1), at, uint16_t(((special_latch.committed << 8) & 0x3FFF) | value),
            SpecialFrequency, uint8_t(slot), Register);
        break;
    }
    case 0xAC:
        commit_if_reached(special_latch);
        special_latch = { special_latch.committed, true, at, value };
        break;
    case 0xB0:
        per_operator(AlgorithmModulation, value & 7, base + 6);
        per_operator(AlgorithmOutput, value & 7, base - 6);
        push(sample_after(base + 6), at, (value >> 3) & 7, Feedback, uint8_t(channel), Register);
        break;
    case 0xB4:
        per_operator(Pms, value & 7, base);
        per_operator(Ams, (value >> 4) & 3, base);
        push(sample_after(at - 4 * PAN_ORDER[channel] - 12), at, value >> 6, Pan, uint8_t(channel), Register);
        break;
    default:
        break;
    }
}

uint8_t Ym2612::read_status()
{
    run_timers(now);
    // Busy reads as set from 2 to 33 steps after the write that started the busy period.
    bool busy = busy_set && last_write + 2 <= now && now <= last_write + 33;
    return uint8_t((busy ? 0x80 : 0) | (timer_b.flag ? 2 : 0) | (timer_a.flag ? 1 : 0));
}

void Ym2612::advance(uint64_t clocks, std::vector<float>& out)
{
    // Example: clock_phase 4 plus 20 clocks makes 24, which is 4 whole steps with phase 0.
    uint64_t total = clock_phase + clocks;
    clock_phase = uint32_t(total % 6);
    int64_t target = now + int64_t(total / 6);
    // Sample n is due at step 24n + 36. Sample 0 has no pass before it; each later sample first
    // runs the pass for the sample before.
    int64_t first = 24 * sample_count + 36;
    if (target >= first) {
        // Geometric growth: many small catch-ups within a frame must not reallocate each time.
        size_t needed = out.size() + 2 * size_t((target - first) / 24 + 1);
        if (needed > out.capacity())
            out.reserve(std::max(needed, 2 * out.capacity()));
    }
    while (target >= 24 * sample_count + 36) {
        // The silent shortcut needs at least one pass already run, and it produces every remaining
        // sample up to target.
        if (sample_count > 0 && silent_at_rest()) {
            run_silent(target, out);
            break;
        }
        now = 24 * sample_count + 36;
        run_timers(now);
        if (sample_count > 0)
            synthesis_pass(sample_count - 1);
        StereoSample sample = output_mix(sample_count);
        out.push_back(float(sample.left) * output_scale);
        out.push_back(float(sample.right) * output_scale);
        ++sample_count;
    }
    // now ends exactly at target, so busy, timers and later events use the true step and not the
    // last sample's.
    now = target;
}

void Ym2612::run_silent(int64_t target, std::vector<float>& out)
{
    // Nothing queued and nothing sounding: every pass leaves the envelopes alone and outputs
    // 0, so every sample is the same mix and the phases only move. An operator whose increment
    // cannot change (no PM, or an LFO stopped at 0) moves by the whole run at the end; the
    // others step pass by pass.
    int64_t const count = floor_div(target - 36, 24) + 1 - sample_count;
    // count takes in every sample n from sample_count on with 24n + 36 <= target: for target 100
    // and sample_count 2 it is 2 + 1 - 2 = 1. The LFO counts as at rest only when it is disabled
    // and its position is 0.
    bool const lfo_at_rest = lfo_enable == 0 && lfo_position == 0;
    std::array<uint8_t, 24> stepped {};
    unsigned stepped_count = 0;
    for (unsigned slot = 0; slot < 24; ++slot) {
        YmOperator& op = operators[slot];
        op.ssg_inverted = false;
        if (op.pms != 0 && !lfo_at_rest) {
            stepped[stepped_count++] = uint8_t(slot);
            continue;
        }
        // The increment the first pass would compute: PM position 0 when the LFO rests.
        unsigned const wanted = op.pms ? 0 : 128;
        if (wanted != op.pm_cache) {
            op.increment = phase_increment(op.eff_fnum, op.eff_block, op.key_code, op.dt, op.mul, op.pms, 0);
            op.pm_cache = uint8_t(wanted);
        }
        // Phases are 20 bits wide, so count is reduced modulo 2^20 before it is multiplied.
        op.phase = uint32_t((op.phase + uint64_t(count & 0xFFFFF) * op.increment) & 0xFFFFF);
    }
    for (auto& channel : channels) {
        channel.output = 0;
        // Feedback history becomes the outputs of the last two passes, which are both 0 after two
        // or more passes; a single pass keeps the old op1_last as the older value.
        channel.op1_before = count > 1 ? 0 : channel.op1_last;
        channel.op1_last = 0;
        channel.op2_last = 0;
    }
    StereoSample const sample = output_mix(sample_count);
    float const left = float(sample.left) * output_scale;
    float const right = float(sample.right) * output_scale;

    // Timers that neither count nor wait for anything only turn timer B's prescaler each
    // sample (the first sample's catch-up may have steps of its own).
    auto quiet = [](YmTimer const& timer) {
        return !timer.running && !timer.load && !timer.reload_pending && !timer.flag_reset && !timer.overflow;
    };
    // Once a full run_timers leaves both timers quiet, later samples only turn the prescaler,
    // provided timer_clock is exactly one sample behind.
    bool timers_quiet = false;
    for (int64_t i = 0; i < count; ++i) {
        now = 24 * sample_count + 36;
        if (timers_quiet && timer_clock + 24 == now) {
            if (++timer_b.prescaler == 16)
                timer_b.prescaler = 0;
            timer_clock = now;
        } else {
            run_timers(now);
            timers_quiet = quiet(timer_a) && quiet(timer_b);
        }
        // This pass uses the LFO position from before step_lfo moves it.
        unsigned const pm_position = lfo_position >> 2;
        step_lfo();
        clock_envelope_generator();
        for (unsigned k = 0; k < stepped_count; ++k) {
            YmOperator& op = operators[stepped[k]];
            if (pm_position != op.pm_cache) {
                op.increment = phase_increment(op.eff_fnum, op.eff_block, op.key_code, op.dt, op.mul, op.pms, pm_position);
                op.pm_cache = uint8_t(pm_position);
            }
            op.phase = (op.phase + op.increment) & 0xFFFFF;
        }
        out.push_back(left);
        out.push_back(right);
        ++sample_count;
    }
}

// Runs the timers over the steps from timer_clock up to, not including, `target`.
void Ym2612::run_timers(int64_t target)
{
    while (timer_clock < target) {
        if (target - timer_clock >= 24 && timers_idle_for_a_sample(timer_clock)) {
            // 24 steps in which only the counters move: each timer passes its counting phase
            // once, and the CSM key-on entry of the one phase-2 step is cleared.
            timer_a.counter = uint16_t(timer_a.counter + timer_a.running);
            if (++timer_b.prescaler == 16) {
                timer_b.prescaler = 0;
                timer_b.counter = uint16_t(timer_b.counter + timer_b.running);
            }
            // phase_two is the next step from timer_clock with phase 2. Example: timer_clock 30
            // (phase 6) gives (26 - 6) % 24 = 20, so step 50, which is phase 2.
            int64_t phase_two = timer_clock + (26 - timer_clock % 24) % 24;
            csm_key_on[(phase_two / 24) & 3] = false;
            timer_clock += 24;
            continue;
        }
        timer_step(timer_clock);
    }
}

bool Ym2612::timers_idle_for_a_sample(int64_t step) const
{
    // A timer is idle when nothing is pending, running already equals load (so phase 2 leaves it
    // unchanged) and, if it is running, it cannot overflow on this sample's count.
    auto idle = [](YmTimer const& timer, bool wraps) {
        return !timer.reload_pending && !timer.flag_reset && !timer.overflow && timer.running == timer.load
            && !(timer.running && wraps);
    };
    if (!idle(timer_a, timer_a.counter == 1023) || !idle(timer_b, timer_b.prescaler == 15 && timer_b.counter == 255))
        return false;
    // A timer register event falling within these 24 steps also forces stepping one step at a
    // time.
    for (auto const& event : events)
        if (event.kind >= TimerAHigh && event.kind <= TimerControl && event.step < step + 24)
            return false;
    return true;
}

void Ym2612::timer_step(int64_t step)
{
    int phase = int(step % 24);
    bool key_a = false;
    bool key_b = false;
    // At phase 2, a timer that overflowed, or one that was stopped and is now loaded, requests a
    // reload; CSM key-on for this sample follows timer A's request.
    if (phase == 2) {
        key_a = timer_a.running ? timer_a.overflow : (timer_a.overflow || timer_a.load);
        timer_a.running = timer_a.load;
        csm_key_on[(step / 24) & 3] = csm && key_a;
        key_b = timer_b.running ? timer_b.overflow : (timer_b.overflow || timer_b.load);
        timer_b.running = timer_b.load;
    }
    // Within a step, the order is: apply the pending reload, set the next reload, update the flag,
    // then count. An overflow therefore raises the flag one step later and reloads the counter the
    // step after that.
    auto count = [&](YmTimer& timer, bool reload_request, unsigned add, unsigned limit) {
        bool previous_overflow = timer.overflow;
        if (timer.reload_pending)
            timer.counter = timer.reload;
        timer.reload_pending = phase == 2 ? reload_request : timer.overflow;
        if (timer.flag_reset)
            timer.flag_reset = timer.flag = false;
        else if (previous_overflow && timer.flag_enable)
            timer.flag = true;
        unsigned sum = timer.counter + add;
        timer.overflow = sum > limit;
        timer.counter = uint16_t(sum & limit);
    };
    // Timer A counts once per sample at phase 1; timer B counts once every 16 samples through its
    // prescaler.
    count(timer_a, key_a, phase == 1 ? timer_a.running : 0, 1023);
    unsigned add_b = 0;
    if (phase == 1 && ++timer_b.prescaler == 16) {
        timer_b.prescaler = 0;
        add_b = timer_b.running;
    }
    count(timer_b, key_b, add_b, 255);
    // Timer register events are applied at the end of the step they fall due, after counting.
    if (!events.empty()) {
        take_events([&](YmEvent const& event) {
            if (event.kind < TimerAHigh || event.kind > TimerControl || event.step > step)
                return false;
            apply_event(event);
            return true;
        });
    }
    timer_clock = step + 1;
}

}
