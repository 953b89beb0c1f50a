/*
 * Emulates the NES sound unit one CPU cycle at a time and turns its output into filtered 48 kHz
 * samples. Each channel and the frame counter keeps an absolute cycle for its next tick, and
 * schedule() folds them into next_event so that run_events does work only on cycles where
 * something is due. Register writes and channel ticks set output_dirty. update_output then
 * recomputes the non-linear mix and enters any change in level as a band-limited impulse in a ring
 * indexed by output sample. filter_to integrates and filters that ring into out_buf, which
 * finish_frame hands out once per frame. Save and load walk the same fields in the same order, and
 * the load validates or repairs the relations between the clock, the sequence start, the sample
 * position and the schedule.
 */
#include "nes/apu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace vorla::nes {

using core::StateError;
using core::StateStatus;

namespace {

// Indexed by the top five bits of a length-load write (value >> 3), so the 32 entries cover every
// value that can be written.
constexpr std::array<uint8_t, 32> length_table {
    10, 254, 20, 2, 40, 4, 80, 6, 160, 8, 60, 10, 14, 12, 26, 14, 12, 16, 24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30,
};
// Entries are in CPU cycles. $400E stores entry / 2 - 1 because the noise timer advances by 2 *
// period + 2; for example, entry 4 gives period 1, and 2 * 1 + 2 is 4 cycles.
constexpr std::array<uint16_t, 16> noise_periods { 4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068 };
// CPU cycles per DMC output bit, added directly to dmc.next_at.
constexpr std::array<uint16_t, 16> dmc_rates { 428, 380, 340, 320, 286, 254, 226, 214, 190, 160, 142, 128, 106, 84, 72, 54 };
// Indexed by duty (0-3); output() and run_events read bit (7 - step), so step 0 reads bit 7.
constexpr std::array<uint8_t, 4> duty_bytes { 0x40, 0x60, 0x78, 0x9F };
// Step 0 gives 15, which rest_level relies on, because a freshly reset triangle sits at step 0.
constexpr std::array<uint8_t, 32> triangle_sequence {
    15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
};
// Frame-counter steps, in cycles after the sequence start.
constexpr std::array<uint64_t, 6> four_steps { 7457, 14913, 22371, 29828, 29829, 29830 };
// In five-step mode, 37281 is the last clocking step and 37282 restarts the sequence; in four-step
// mode, 29830 restarts it.
constexpr std::array<uint64_t, 5> five_steps { 7457, 14913, 22371, 37281, 37282 };

// The console's non-linear mixing curves.
constexpr std::array<float, 31> pulse_table = [] {
    // Entry 0 is left at 0 because the loop starts at 1, so silent pulses add nothing. Indices
    // 0-30 cover the sum of two 0-15 pulse outputs.
    std::array<float, 31> table {};
    for (int n = 1; n < 31; ++n)
        table[size_t(n)] = float(95.52 / (8128.0 / n + 100.0));
    return table;
}();
// 203 entries because the largest index is 3 * 15 + 2 * 15 + 127 = 202.
constexpr std::array<float, 203> tnd_table = [] {
    std::array<float, 203> table {};
    for (int n = 1; n < 203; ++n)
        table[size_t(n)] = float(163.67 / (24329.0 / n + 100.0));
    return table;
}();
// The resting level: pulses silent, triangle at step 0 (output 15).
constexpr float rest_level = pulse_table[0] + tnd_table[45];

// 90 Hz and 440 Hz high-passes and a 14 kHz low-pass at 48 kHz.
constexpr float c_hp1 = std::bit_cast<float>(0x3F7D04E9u);
constexpr float c_hp2 = std::bit_cast<float>(0x3F720EF6u);
constexpr float c_lp = std::bit_cast<float>(0x3F259FA0u);

// 48000 / (19687500 / 11): CPU cycles to 48 kHz sample index.
constexpr uint64_t sample_num = 352;
constexpr uint64_t sample_den = 13125;
// Floors cycle * 352 / 13125; for example, cycle 29781 gives 10482912 / 13125 = 798, so
// max_sample_lag is 799.
constexpr uint64_t sample_index(uint64_t cycle) { return cycle * sample_num / sample_den; }

// A loaded clock stays below this (some 300 years of play), so that cycles x 352 cannot
// overflow.
constexpr uint64_t clock_limit = uint64_t(1) << 54;
// States are taken between frames, when the filter has caught up with the clock or is a
// sample behind; a gap of more than a frame's samples is not one this machine wrote.
constexpr uint64_t max_sample_lag = sample_index(29781) + 1;

// Each level change is spread over this many consecutive ring slots, starting at the sample index
// of its cycle.
constexpr unsigned kernel_taps = 32;

}

// Built once, on first use, by a function-local static. Phase p is an impulse that falls p / 256
// of a sample after the sample boundary, and its taps are a sinc windowed by a Blackman curve,
// centred 16 taps in.
ImpulseKernel const& impulse_kernel()
{
    static ImpulseKernel const kernel = [] {
        ImpulseKernel table {};
        for (unsigned phase = 0; phase < 256; ++phase) {
            std::array<double, kernel_taps> taps {};
            double sum = 0;
            for (unsigned j = 0; j < kernel_taps; ++j) {
                // Offset of tap j from the impulse; for example, phase 128 and j = 16 give x =
                // -0.5.
                double x = double(j) - 16.0 - phase / 256.0;
                // Cutoff at 0.8 of the output Nyquist frequency.
                double a = 0.8 * x;
                // Handles the centre point separately, where sin(a) / a would be 0 / 0; its limit
                // is 1.
                double s = std::abs(a) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * a) / (std::numbers::pi * a);
                double t = (x + 16.0) / 32.0;
                // t runs over [0, 1] across the taps. At t = 0 the window is 0.42 - 0.5 + 0.08 =
                // 0, so the first tap of phase 0 is zero.
                double w = (t >= 0 && t <= 1) ? 0.42 - 0.5 * std::cos(2 * std::numbers::pi * t) + 0.08 * std::cos(4 * std::numbers::pi * t) : 0;
                taps[j] = s * w;
                sum += taps[j];
            }
            // Normalising each phase to sum 1 makes the running sum in filter_to settle at exactly
            // the level change that was entered.
            for (unsigned j = 0; j < kernel_taps; ++j)
                table[phase][j] = float(taps[j] / sum);
        }
        return table;
    }();
    return kernel;
}

// A set start flag restarts decay at 15 and reloads the divider. Otherwise the divider counts down
// from volume, and each time it expires decay drops by one; decay wraps back to 15 only while
// looping. With volume 3, decay falls once every 4 clocks.
void Envelope::clock()
{
    if (start) {
        start = false;
        decay = 15;
        divider = volume;
    } else if (divider > 0) {
        --divider;
    } else {
        divider = volume;
        if (decay > 0)
            --decay;
        else if (looping)
            decay = 15;
    }
}

void LengthCounter::load(uint8_t value)
{
    // A disabled channel ignores length loads; its counter was already cleared by the $4015 write
    // that disabled it.
    if (!enabled)
        return;
    reload_pending = length_table[value >> 3];
    // Records the counter as it was at the write, so that apply_write can tell whether a clock
    // changed it in between.
    counter_at_write = counter;
}

// Runs from update_output on the step after the write. step() calls run_events first, so a
// half-frame clock on that cycle reaches the counter before the pending reload does.
void LengthCounter::apply_write()
{
    if (reload_pending != 0) {
        // If the counter moved since the write, the reload is dropped rather than applied.
        if (counter == counter_at_write)
            counter = reload_pending;
        reload_pending = 0;
    }
    // Halt reaches the counter with the same one-step delay as the reload.
    halt = halt_pending;
}

void Pulse::write(unsigned reg, uint8_t value)
{
    // Only the low two bits pick the register, so pulse 1 ($4000-$4003) and pulse 2 ($4004-$4007)
    // share this code and receive their full addresses.
    switch (reg & 3) {
    case 0:
        duty = value >> 6;
        // One bit sets both the deferred length halt and the envelope loop.
        len.halt_pending = env.looping = (value & 0x20) != 0;
        env.constant = (value & 0x10) != 0;
        env.volume = value & 15;
        break;
    case 1:
        sweep_enabled = (value & 0x80) != 0;
        sweep_period = (value >> 4) & 7;
        sweep_negate = (value & 0x08) != 0;
        sweep_shift = value & 7;
        sweep_reload = true;
        break;
    case 2:
        // period is 11 bits: register 2 supplies the low 8 bits and keeps bits 8-10.
        period = uint16_t((period & 0x700) | value);
        break;
    case 3:
        period = uint16_t((period & 0xFF) | ((value & 7) << 8));
        len.load(value);
        // Writing register 3 also restarts the duty sequence and the envelope.
        step = 0;
        env.start = true;
        break;
    }
}

void Pulse::clock_sweep()
{
    // The period changes only when the divider has expired, the sweep is enabled and the shift is
    // non-zero. For example, with period 0x100 and shift 1 the change is 0x80; negating gives 0x7F
    // on pulse 1 (one extra subtracted) and 0x80 on pulse 2.
    if (sweep_divider == 0 && sweep_enabled && sweep_shift > 0) {
        if (period >= 8) {
            uint16_t change = period >> sweep_shift;
            if (sweep_negate)
                period = uint16_t((period - change - (ones_complement ? 1 : 0)) & 0x7FF);
            else if (period + change <= 2047)
                period = uint16_t((period + change) & 0x7FF);
        }
        sweep_divider = sweep_period;
        sweep_reload = false;
    } else if (sweep_divider == 0 || sweep_reload) {
        sweep_divider = sweep_period;
        sweep_reload = false;
    } else {
        --sweep_divider;
    }
}

uint8_t Pulse::output() const
{
    // The sweep unit mutes a period too low or a target too high, even while it is disabled.
    if (len.counter == 0 || period < 8)
        return 0;
    // With shift 0 the target is twice the period, so any period above 1023 is muted unless
    // negating; for example, 0x700 + 0x700 = 0xE00.
    if (!sweep_negate && period + (period >> sweep_shift) > 2047)
        return 0;
    // Bit (7 - step) of the duty byte chooses between the envelope level and 0.
    return (duty_bytes[duty] >> (7 - step)) & 1 ? env.output() : 0;
}

void Triangle::clock_linear()
{
    // While control is set, the reload flag survives, so every quarter frame reloads the counter
    // instead of counting down.
    if (linear_reload_flag)
        linear = linear_reload;
    else if (linear > 0)
        --linear;
    if (!control)
        linear_reload_flag = false;
}

uint8_t Triangle::output() const { return triangle_sequence[step & 31]; }

// Setting up through power_on keeps the constructor and a hard reset in agreement.
Apu::Apu() { power_on(); }

void Apu::power_on()
{
    ring.fill(0);
    out_count = 0;
    sample_pos = 0;
    // Starting every filter input at the level that fresh channels mix to avoids a step, and so a
    // click, at the first update: pulses 0, triangle at step 0, noise and DMC 0.
    mix_level = acc = prev_acc = rest_level;
    hp1 = prev_hp1 = hp2 = lp = 0;
    cycles = 0;
    next_event = 1;
    seq_start = 0;
    next_step = 7457;
    reset_at = apu_never;
    fc_value = 0;
    five_step = irq_inhibit = frame_irq = false;
    regs_written = output_dirty = false;
    pulse1 = Pulse {};
    // Pulse 1 is the only channel that subtracts one extra when its sweep negates.
    pulse1.ones_complement = true;
    pulse2 = Pulse {};
    triangle = Triangle {};
    noise = Noise {};
    dmc = Dmc {};
}

void Apu::soft_reset()
{
    // Writing $4015 with 0 clears all four length counters and stops the DMC sample.
    write_register(0x4015, 0);
    dmc.dma_request = false;
    dmc.irq_flag = false;
    frame_irq = false;
    // Keeps the current mode and inhibit bits in fc_value, so that frame_reset restarts the
    // sequence in the same mode.
    fc_value = uint8_t((five_step ? 0x80 : 0) | (irq_inhibit ? 0x40 : 0));
    // The same delay as a $4017 write: cycle 100 gives 104 (4 cycles later) and cycle 101 gives
    // 104 (3 cycles later).
    reset_at = (cycles & ~1ull) + 4;
    schedule();
    output_dirty = true;
}

void Apu::write_register(uint16_t address, uint8_t value)
{
    switch (address) {
    case 0x4000:
    case 0x4001:
    case 0x4002:
    case 0x4003:
        pulse1.write(address, value);
        break;
    case 0x4004:
    case 0x4005:
    case 0x4006:
    case 0x4007:
        pulse2.write(address, value);
        break;
    case 0x4008:
    case 0x4009:
    case 0x400A:
    case 0x400B:
        // $4009 changes nothing, but a write to it still runs the restart check below.
        if (address == 0x4008) {
            triangle.control = triangle.len.halt_pending = (value & 0x80) != 0;
            triangle.linear_reload = value & 0x7F;
        } else if (address == 0x400A) {
            triangle.period = uint16_t((triangle.period & 0x700) | value);
        } else if (address == 0x400B) {
            triangle.period = uint16_t((triangle.period & 0xFF) | ((value & 7) << 8));
            triangle.len.load(value);
            triangle.linear_reload_flag = true;
        }
        // A triangle frozen by an ultrasonic period starts again once the period is usable.
        if (triangle.next_at == apu_never && triangle.period > 1) {
            // Rescheduling is needed because next_event may still be apu_never's minimum from the
            // other timers and would otherwise miss the new time.
            triangle.next_at = cycles + 1;
            schedule();
        }
        break;
    case 0x400C:
        noise.len.halt_pending = noise.env.looping = (value & 0x20) != 0;
        noise.env.constant = (value & 0x10) != 0;
        noise.env.volume = value & 15;
        break;
    case 0x400E:
        noise.mode = (value & 0x80) != 0;
        // Example: value 0 gives 4 / 2 - 1 = 1.
        noise.period = uint16_t(noise_periods[value & 15] / 2 - 1);
        break;
    case 0x400F:
        noise.len.load(value);
        noise.env.start = true;
        break;
    case 0x4010:
        dmc.irq_enable = (value & 0x80) != 0;
        dmc.looping = (value & 0x40) != 0;
        dmc.rate = dmc_rates[value & 15];
        if (!dmc.irq_enable)
            dmc.irq_flag = false;
        break;
    case 0x4011:
        dmc.level = value & 0x7F;
        break;
    case 0x4012:
        // Example: value 1 gives $C040. The length below maps 1 to 17 bytes, and 255 to 4081.
        dmc.sample_addr = uint16_t(0xC000 + value * 64);
        break;
    case 0x4013:
        dmc.sample_len = uint16_t(value * 16 + 1);
        break;
    case 0x4015: {
        // Bits 0-3 enable the four length counters in this order. Disabling one clears both its
        // counter and any reload still pending.
        LengthCounter* counters[] = { &pulse1.len, &pulse2.len, &triangle.len, &noise.len };
        for (unsigned i = 0; i < 4; ++i) {
            counters[i]->enabled = (value >> i) & 1;
            if (!counters[i]->enabled)
                counters[i]->counter = counters[i]->reload_pending = 0;
        }
        // Any write to $4015 clears the DMC interrupt; the frame interrupt is left as it is.
        dmc.irq_flag = false;
        if (value & 0x10) {
            bool fetch = true;
            if (dmc.remaining == 0) {
                dmc.restart();
                // Restarts the sample only if none is playing. A zero length, which only a loaded
                // state can hold, requests nothing.
                fetch = dmc.sample_len != 0;
            }
            // No fetch is requested while a byte is still buffered; run_events requests one when
            // it empties the buffer.
            dmc.dma_request = fetch && !dmc.buffer_full;
        } else {
            dmc.remaining = 0;
            dmc.dma_request = false;
        }
        break;
    }
    case 0x4017:
        // Only stored here; the new mode is read from bit 7 in frame_reset once reset_at is
        // reached.
        fc_value = value;
        // The new mode starts 3 or 4 cycles later, by cycle parity.
        reset_at = (cycles & ~1ull) + 4;
        schedule();
        // Unlike the mode, the inhibit bit takes effect at once and clears a raised frame
        // interrupt.
        irq_inhibit = (value & 0x40) != 0;
        if (irq_inhibit)
            frame_irq = false;
        break;
    default:
        // Unhandled addresses leave every flag untouched.
        return;
    }
    // Only channel registers can leave a deferred length reload or halt for apply_write.
    if (address <= 0x400F)
        regs_written = true;
    output_dirty = true;
}

uint8_t Apu::read_status(uint8_t open_bus)
{
    // Bit 5 passes through from the open bus; every other bit reflects APU state.
    uint8_t status = open_bus & 0x20;
    status |= pulse1.len.counter ? 0x01 : 0;
    status |= pulse2.len.counter ? 0x02 : 0;
    status |= triangle.len.counter ? 0x04 : 0;
    status |= noise.len.counter ? 0x08 : 0;
    status |= dmc.remaining ? 0x10 : 0;
    status |= frame_irq ? 0x40 : 0;
    status |= dmc.irq_flag ? 0x80 : 0;
    // Reading clears only the frame interrupt; dmc.irq_flag stays set until a $4010 or $4015 write
    // clears it.
    frame_irq = false;
    return status;
}

void Apu::dmc_fill(uint8_t byte)
{
    dmc.dma_request = false;
    // A byte that arrives after the sample was stopped is dropped, although the request is still
    // cleared.
    if (dmc.remaining == 0)
        return;
    dmc.buffer = byte;
    dmc.buffer_full = true;
    // The address wraps from $FFFF to $8000, not to 0.
    dmc.addr = dmc.addr == 0xFFFF ? 0x8000 : uint16_t(dmc.addr + 1);
    if (--dmc.remaining == 0) {
        if (dmc.looping)
            dmc.restart();
        else if (dmc.irq_enable)
            dmc.irq_flag = true;
    }
}

void Apu::run_events()
{
    // Each timer is compared with cycles rather than with next_event, because several can fall due
    // on the same cycle. step() advances by one cycle, so each one fires on its exact cycle.
    if (cycles >= next_step)
        frame_step();
    if (cycles >= reset_at)
        frame_reset();

    if (cycles >= triangle.next_at) {
        if (triangle.period > 1) {
            // The triangle steps every period + 1 cycles. Adding to next_at rather than to cycles
            // keeps the timer from drifting.
            triangle.next_at += triangle.period + 1u;
            // The timer keeps running, but the step advances only while both the length counter
            // and the linear counter are non-zero.
            if (triangle.len.counter && triangle.linear) {
                triangle.step = (triangle.step + 1) & 31;
                output_dirty = true;
            }
        } else {
            // Periods 0 and 1 would be ultrasonic: the triangle holds its step instead.
            triangle.next_at = apu_never;
        }
    }
    for (Pulse* pulse : { &pulse1, &pulse2 }) {
        if (cycles >= pulse->next_at) {
            // 2 * (period + 1) cycles per step; for example, period 8 gives 18.
            pulse->next_at += 2u * pulse->period + 2;
            uint8_t step = (pulse->step + 1) & 7;
            // Only a step that changes the duty bit can change the level; the rest of what
            // feeds the pulse's output marks the output dirty where it changes.
            if (((duty_bytes[pulse->duty] << step) ^ (duty_bytes[pulse->duty] << pulse->step)) & 0x80)
                output_dirty = true;
            pulse->step = step;
        }
    }
    if (cycles >= noise.next_at) {
        noise.next_at += 2u * noise.period + 2;
        // Mode selects bit 6 instead of bit 1 as the feedback tap. Feedback enters bit 14, which
        // keeps the register at 15 bits.
        unsigned tap = noise.mode ? 6 : 1;
        unsigned feedback = (noise.lfsr ^ (noise.lfsr >> tap)) & 1;
        unsigned old_bit = noise.lfsr & 1;
        noise.lfsr = uint16_t((feedback << 14) | (noise.lfsr >> 1));
        // The noise is audible only through bit 0, so only a change there can change the mix.
        if ((noise.lfsr & 1) != old_bit)
            output_dirty = true;
    }
    if (cycles >= dmc.next_at) {
        dmc.next_at += dmc.rate;
        if (!dmc.silence) {
            // Each bit moves the level by 2. Level changes stop at 126 and 1, which keeps it
            // within 0-127.
            if ((dmc.shift & 1) && dmc.level < 126) {
                dmc.level += 2;
                output_dirty = true;
            } else if (!(dmc.shift & 1) && dmc.level > 1) {
                dmc.level -= 2;
                output_dirty = true;
            }
        }
        // The shift register and bit count advance even while silent.
        dmc.shift >>= 1;
        // After 8 bits the buffered byte becomes the next shift value, or the channel goes silent
        // for 8 bits if the buffer is empty.
        if (--dmc.bits == 0) {
            dmc.bits = 8;
            if (dmc.buffer_full) {
                dmc.shift = dmc.buffer;
                dmc.buffer_full = false;
                dmc.silence = false;
                // Emptying the buffer asks for the next byte, as long as any remain.
                dmc.dma_request = dmc.remaining != 0;
            } else {
                dmc.silence = true;
            }
        }
    }
    schedule();
}

void Apu::frame_step()
{
    // The offset from the sequence start selects the action: 29828-29830 act only in four-step
    // mode, and 37281 and 37282 are scheduled only in five-step mode.
    uint64_t d = cycles - seq_start;
    switch (d) {
    case 7457:
    case 22371:
        quarter_frame();
        break;
    case 14913:
    case 37281:
        quarter_frame();
        half_frame();
        break;
    case 29828:
        if (!five_step && !irq_inhibit)
            frame_irq = true;
        break;
    case 29829:
        if (!five_step) {
            quarter_frame();
            half_frame();
            if (!irq_inhibit)
                frame_irq = true;
        }
        break;
    case 29830:
        if (!five_step) {
            if (!irq_inhibit)
                frame_irq = true;
            // Restarting at this cycle makes the next offset 0, so schedule_frame_step picks 7457
            // next.
            seq_start = cycles;
        }
        break;
    case 37282:
        seq_start = cycles;
        break;
    }
    schedule_frame_step();
    // Envelope, length and sweep clocks can all change the mix.
    output_dirty = true;
}

void Apu::frame_reset()
{
    reset_at = apu_never;
    // The mode comes from the saved $4017 value, bit 7 meaning five-step.
    five_step = (fc_value & 0x80) != 0;
    seq_start = cycles;
    // Five-step mode clocks a quarter and a half frame at once, on the cycle the write takes
    // effect.
    if (five_step) {
        quarter_frame();
        half_frame();
    }
    schedule_frame_step();
    output_dirty = true;
}

void Apu::quarter_frame()
{
    pulse1.env.clock();
    pulse2.env.clock();
    noise.env.clock();
    triangle.clock_linear();
}

void Apu::half_frame()
{
    pulse1.len.clock();
    pulse2.len.clock();
    triangle.len.clock();
    noise.len.clock();
    pulse1.clock_sweep();
    pulse2.clock_sweep();
}

void Apu::schedule_frame_step()
{
    uint64_t d = cycles - seq_start;
    // upper_bound finds the first step strictly after d; for example, d = 7457 in four-step mode
    // gives 14913. Past the last step, the last step itself is returned.
    auto pick = [&](auto const& steps) {
        auto later = std::upper_bound(steps.begin(), steps.end(), d);
        return seq_start + (later == steps.end() ? steps.back() : *later);
    };
    next_step = five_step ? pick(five_steps) : pick(four_steps);
}

void Apu::schedule()
{
    // reset_at, and the triangle while stopped, can be apu_never, so they drop out of the minimum.
    next_event = std::min({ reset_at, next_step, triangle.next_at, pulse1.next_at, pulse2.next_at, noise.next_at, dmc.next_at });
}

float Apu::mixed_level() const
{
    // The sums stay within the table sizes: 0-30 for the pulses and 0-202 for triangle, noise and
    // DMC.
    unsigned pulses = pulse1.output() + pulse2.output();
    unsigned tnd = 3u * triangle.output() + 2u * noise.output() + dmc.level;
    return pulse_table[pulses] + tnd_table[tnd];
}

void Apu::update_output()
{
    if (regs_written) {
        regs_written = false;
        // Applying deferred length writes first lets a load or clear made on this cycle count in
        // the level computed below.
        pulse1.len.apply_write();
        pulse2.len.apply_write();
        triangle.len.apply_write();
        noise.len.apply_write();
    }
    if (!output_dirty)
        return;
    output_dirty = false;
    float level = mixed_level();
    float diff = level - mix_level;
    // Clearing the dirty flag before this test means that an unchanged level costs nothing
    // further.
    if (diff == 0)
        return;
    mix_level = level;
    add_impulse(diff);
}

void Apu::add_impulse(float diff)
{
    // Ring slot for the sample in which this cycle falls.
    uint64_t g = sample_index(cycles);
    // A frame that runs long would overwrite impulses not yet filtered: filter early.
    if (g + kernel_taps >= sample_pos + ring_size) {
        uint64_t behind = g > 1024 ? g - 1024 : 0;
        filter_to(sample_index(behind * sample_den / sample_num));
    }
    // The fractional part of the sample position, in 256ths; for example, cycle 1 gives 352 * 256
    // / 13125 = 6.
    unsigned phase = unsigned((cycles * sample_num) % sample_den * 256 / sample_den);
    auto const& taps = impulse_kernel()[phase];
    for (unsigned j = 0; j < kernel_taps; ++j)
        ring[(g + j) % ring_size] += taps[j] * diff;
}

// Each slot is zeroed as it is consumed, so the ring can take impulses ring_size samples later.
void Apu::filter_to(uint64_t end)
{
    for (uint64_t s = sample_pos; s < end; ++s) {
        float& slot = ring[s % ring_size];
        // The running sum turns band-limited impulses into band-limited steps.
        acc += slot;
        slot = 0;
        // Two high-passes run in series on the integrated level, followed by a one-pole low-pass.
        hp1 = (hp1 + acc - prev_acc) * c_hp1;
        prev_acc = acc;
        hp2 = (hp2 + hp1 - prev_hp1) * c_hp2;
        prev_hp1 = hp1;
        lp = (hp2 - lp) * c_lp + lp;
        // Samples beyond out_size in one frame are filtered but not kept.
        if (out_count < out_size)
            out_buf[out_count++] = lp;
    }
    // A target behind sample_pos leaves the position where it is.
    sample_pos = std::max(sample_pos, end);
}

void Apu::finish_frame(std::vector<float>& audio)
{
    // The sample at the current index is left pending, because impulses from later cycles of the
    // same sample can still add to it.
    filter_to(sample_index(cycles));
    for (uint64_t i = 0; i < out_count; ++i) {
        // Each mono sample is pushed twice, for left and right. The vector is appended to, never
        // cleared.
        audio.push_back(out_buf[i]);
        audio.push_back(out_buf[i]);
    }
    out_count = 0;
}

namespace {

// The field order must match read_envelope.
void write_envelope(core::StateWriter& writer, Envelope const& env)
{
    writer.write_bool(env.start);
    writer.write_u8(env.divider);
    writer.write_u8(env.decay);
    writer.write_u8(env.volume);
    writer.write_bool(env.constant);
    writer.write_bool(env.looping);
}

// Volume and decay feed the mixing tables: only their low nibble can be real.
StateStatus read_envelope(core::StateReader& reader, Envelope& env)
{
    // Fields are read in the same order that write_envelope writes them.
    VORLA_TRY(reader.read_bool(env.start));
    VORLA_TRY(reader.read_u8(env.divider));
    VORLA_TRY(reader.read_u8(env.decay));
    env.decay &= 15;
    VORLA_TRY(reader.read_u8(env.volume));
    env.volume &= 15;
    VORLA_TRY(reader.read_bool(env.constant));
    return reader.read_bool(env.looping);
}

void write_length(core::StateWriter& writer, LengthCounter const& len)
{
    // The field order must match read_length.
    writer.write_u8(len.counter);
    writer.write_bool(len.halt);
    writer.write_bool(len.halt_pending);
    writer.write_bool(len.enabled);
    writer.write_u8(len.reload_pending);
    writer.write_u8(len.counter_at_write);
}

StateStatus read_length(core::StateReader& reader, LengthCounter& len)
{
    VORLA_TRY(reader.read_u8(len.counter));
    VORLA_TRY(reader.read_bool(len.halt));
    VORLA_TRY(reader.read_bool(len.halt_pending));
    VORLA_TRY(reader.read_bool(len.enabled));
    VORLA_TRY(reader.read_u8(len.reload_pending));
    return reader.read_u8(len.counter_at_write);
}

// Masking keeps values that are used as table indices or shift counts within range: duty 0-3,
// pulse step 0-7, triangle step 0-31.
StateStatus read_masked(core::StateReader& reader, uint8_t& value, uint8_t mask)
{
    VORLA_TRY(reader.read_u8(value));
    value &= mask;
    return {};
}

StateStatus read_masked(core::StateReader& reader, uint16_t& value, uint16_t mask)
{
    VORLA_TRY(reader.read_u16(value));
    value &= mask;
    return {};
}

// Taps plus one, because the filter can be a sample behind the clock when a state is taken.
constexpr unsigned pending_impulses = kernel_taps + 1;

}

// Writes fields with no tags or sizes, so read_record must read the same fields in exactly this
// order.
void Apu::save_state(core::StateWriter& writer) const
{
    for (Pulse const* pulse : { &pulse1, &pulse2 }) {
        writer.write_u8(pulse->duty);
        writer.write_u8(pulse->step);
        writer.write_u16(pulse->period);
        writer.write_u64(pulse->next_at);
        write_envelope(writer, pulse->env);
        write_length(writer, pulse->len);
        writer.write_bool(pulse->sweep_enabled);
        writer.write_u8(pulse->sweep_period);
        writer.write_bool(pulse->sweep_negate);
        writer.write_u8(pulse->sweep_shift);
        writer.write_bool(pulse->sweep_reload);
        writer.write_u8(pulse->sweep_divider);
    }

    writer.write_u16(triangle.period);
    writer.write_u64(triangle.next_at);
    writer.write_u8(triangle.step);
    write_length(writer, triangle.len);
    writer.write_bool(triangle.control);
    writer.write_u8(triangle.linear_reload);
    writer.write_u8(triangle.linear);
    writer.write_bool(triangle.linear_reload_flag);

    writer.write_u16(noise.period);
    writer.write_u64(noise.next_at);
    writer.write_u16(noise.lfsr);
    writer.write_bool(noise.mode);
    write_envelope(writer, noise.env);
    write_length(writer, noise.len);

    writer.write_bool(dmc.irq_enable);
    writer.write_bool(dmc.looping);
    writer.write_u16(dmc.rate);
    writer.write_u64(dmc.next_at);
    writer.write_u8(dmc.level);
    writer.write_u16(dmc.sample_addr);
    writer.write_u16(dmc.sample_len);
    writer.write_u16(dmc.addr);
    writer.write_u16(dmc.remaining);
    writer.write_u8(dmc.buffer);
    writer.write_bool(dmc.buffer_full);
    writer.write_u8(dmc.shift);
    writer.write_u8(dmc.bits);
    writer.write_bool(dmc.silence);
    writer.write_bool(dmc.irq_flag);
    writer.write_bool(dmc.dma_request);

    writer.write_u64(cycles);
    writer.write_bool(five_step);
    writer.write_bool(irq_inhibit);
    writer.write_bool(frame_irq);
    writer.write_u64(seq_start);
    writer.write_u8(fc_value);
    writer.write_u64(reset_at);
    writer.write_bool(regs_written);
    writer.write_bool(output_dirty);

    // An impulse spans 32 samples, so these hold every one still pending between frames.
    for (unsigned i = 0; i < pending_impulses; ++i)
        writer.write_f32(ring[(sample_pos + i) % ring_size]);
    writer.write_u64(sample_pos);

    for (float value : { mix_level, acc, prev_acc, hp1, prev_hp1, hp2, lp })
        writer.write_f32(value);
}

StateStatus Apu::load_state(core::StateReader& reader)
{
    // A record that fails part-way leaves a mix of old and loaded fields, so settle restores the
    // relations that the run loop depends on.
    auto status = read_record(reader);
    if (!status)
        settle();
    return status;
}

void Apu::settle()
{
    // Restarts the clock rather than risk cycles * 352 overflowing in sample_index.
    if (cycles >= clock_limit)
        cycles = 0;
    uint64_t last_step = five_step ? five_steps.back() : four_steps.back();
    // The same range that read_record enforces; pulling seq_start up to the clock makes the next
    // frame step reachable again.
    if (cycles < seq_start || cycles - seq_start > last_step)
        seq_start = cycles;
    uint64_t index = sample_index(cycles);
    // Pending impulses are dropped when the position cannot match the clock.
    if (sample_pos > index || index - sample_pos > max_sample_lag) {
        ring.fill(0);
        sample_pos = index;
    }
    // Any samples filtered before the load are discarded.
    out_count = 0;
    schedule_frame_step();
    schedule();
}

StateStatus Apu::read_record(core::StateReader& reader)
{
    for (Pulse* pulse : { &pulse1, &pulse2 }) {
        VORLA_TRY(read_masked(reader, pulse->duty, 3));
        VORLA_TRY(read_masked(reader, pulse->step, 7));
        // Periods are masked to 11 bits, as register writes make them.
        VORLA_TRY(read_masked(reader, pulse->period, 0x7FF));
        VORLA_TRY(reader.read_u64(pulse->next_at));
        VORLA_TRY(read_envelope(reader, pulse->env));
        VORLA_TRY(read_length(reader, pulse->len));
        VORLA_TRY(reader.read_bool(pulse->sweep_enabled));
        VORLA_TRY(reader.read_u8(pulse->sweep_period));
        VORLA_TRY(reader.read_bool(pulse->sweep_negate));
        VORLA_TRY(read_masked(reader, pulse->sweep_shift, 7));
        VORLA_TRY(reader.read_bool(pulse->sweep_reload));
        VORLA_TRY(reader.read_u8(pulse->sweep_divider));
    }

    VORLA_TRY(read_masked(reader, triangle.period, 0x7FF));
    VORLA_TRY(reader.read_u64(triangle.next_at));
    VORLA_TRY(read_masked(reader, triangle.step, 0x1F));
    VORLA_TRY(read_length(reader, triangle.len));
    VORLA_TRY(reader.read_bool(triangle.control));
    VORLA_TRY(reader.read_u8(triangle.linear_reload));
    VORLA_TRY(reader.read_u8(triangle.linear));
    VORLA_TRY(reader.read_bool(triangle.linear_reload_flag));

    VORLA_TRY(reader.read_u16(noise.period));
    VORLA_TRY(reader.read_u64(noise.next_at));
    VORLA_TRY(read_masked(reader, noise.lfsr, 0x7FFF));
    VORLA_TRY(reader.read_bool(noise.mode));
    VORLA_TRY(read_envelope(reader, noise.env));
    VORLA_TRY(read_length(reader, noise.len));

    VORLA_TRY(reader.read_bool(dmc.irq_enable));
    VORLA_TRY(reader.read_bool(dmc.looping));
    uint16_t rate = 0;
    VORLA_TRY(reader.read_u16(rate));
    // A zero rate would leave dmc.next_at where it is, so the DMC would fall due on every cycle.
    if (rate == 0)
        return StateError::invalid("DMC timer");
    dmc.rate = rate;
    VORLA_TRY(reader.read_u64(dmc.next_at));
    VORLA_TRY(read_masked(reader, dmc.level, 0x7F));
    VORLA_TRY(reader.read_u16(dmc.sample_addr));
    VORLA_TRY(reader.read_u16(dmc.sample_len));
    VORLA_TRY(reader.read_u16(dmc.addr));
    VORLA_TRY(reader.read_u16(dmc.remaining));
    VORLA_TRY(reader.read_u8(dmc.buffer));
    VORLA_TRY(reader.read_bool(dmc.buffer_full));
    VORLA_TRY(reader.read_u8(dmc.shift));
    uint8_t bits = 0;
    VORLA_TRY(reader.read_u8(bits));
    // bits counts down and reloads at 0, so a loaded 0 would decrement past zero.
    if (bits < 1 || bits > 8)
        return StateError::invalid("DMC bit count");
    dmc.bits = bits;
    VORLA_TRY(reader.read_bool(dmc.silence));
    VORLA_TRY(reader.read_bool(dmc.irq_flag));
    VORLA_TRY(reader.read_bool(dmc.dma_request));

    VORLA_TRY(reader.read_u64(cycles));
    VORLA_TRY(reader.read_bool(five_step));
    VORLA_TRY(reader.read_bool(irq_inhibit));
    VORLA_TRY(reader.read_bool(frame_irq));
    VORLA_TRY(reader.read_u64(seq_start));
    VORLA_TRY(reader.read_u8(fc_value));
    VORLA_TRY(reader.read_u64(reset_at));
    VORLA_TRY(reader.read_bool(regs_written));
    VORLA_TRY(reader.read_bool(output_dirty));
    // A sequence position past the mode's last step would never wrap again and would make
    // every cycle an event.
    uint64_t last_step = five_step ? five_steps.back() : four_steps.back();
    // The schedule depends on every clock, timer and reset field above, so it is rebuilt only once
    // they have all been read.
    if (cycles < seq_start || cycles - seq_start > last_step)
        return StateError::invalid("APU frame counter");
    schedule_frame_step();
    schedule();

    // Read into a temporary array so that the ring stays untouched until the position has been
    // checked.
    std::array<float, pending_impulses> pending {};
    for (float& value : pending)
        VORLA_TRY(reader.read_f32(value));
    uint64_t position = 0;
    VORLA_TRY(reader.read_u64(position));
    uint64_t index = sample_index(cycles);
    // Checks the clock limit here, before any sample index is trusted.
    if (cycles >= clock_limit || position > index || index - position > max_sample_lag)
        return StateError::invalid("APU sample position");
    sample_pos = position;
    // Clearing first leaves only the saved impulses in the ring, with no stale slots beyond them.
    ring.fill(0);
    for (unsigned i = 0; i < pending_impulses; ++i)
        ring[(sample_pos + i) % ring_size] = pending[i];

    for (float* value : { &mix_level, &acc, &prev_acc, &hp1, &prev_hp1, &hp2, &lp })
        VORLA_TRY(reader.read_f32(*value));
    // Samples filtered before the load do not belong to the loaded frame.
    out_count = 0;
    return {};
}

}
