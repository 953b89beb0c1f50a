// The per-sample work of the FM synthesiser: events, LFO, envelope clock, the 24 operator
// slots with their envelopes, phases and modulation, and the stereo output mix.
#include "ym2612/lib.h"

#include "ym2612/tables.h"

#include <algorithm>
#include <bit>

namespace vorla::ym2612 {

namespace {

// A channel's output is a signed 9-bit value, -256 to 255.
constexpr int32_t limit_channel(int32_t value) { return std::clamp(value, -256, 255); }

// The operator's output: a log-sine lookup, the attenuation added in the log domain, then the
// exponent table turns it back into a linear 14-bit value.
int32_t operator_output(uint32_t phase, int32_t modulation, int attenuation)
{
    // synthesis_pass skips the call under the same bound, so the early exit matters only to other
    // callers.
    if (attenuation > 831)
        return 0;
    // The top 10 bits of the 20-bit phase, plus the modulation: bit 8 picks the mirrored half of
    // the quarter-wave table and bit 9 the sign. Example: t = 0x180 reads index 0x7F positive, t =
    // 0x280 reads index 0x80 negative.
    int32_t t = int32_t(phase >> 10) + modulation;
    unsigned index = unsigned(t) & 0xFF;
    if (t & 0x100)
        index ^= 0xFF;
    // The low 8 bits of e pick the exponent entry and the high bits shift it down: e = 0x305 gives
    // EXPONENT[5] >> 3.
    unsigned e = std::min(8191u, unsigned(attenuation) * 4 + LOG_SINE[index]);
    int32_t y = EXPONENT[e & 0xFF] >> (e >> 8);
    return (t & 0x200) ? -y : y;
}

// The modulation an operator at `position` (0-3: operators 1, 3, 2, 4) takes under the
// algorithm: outputs of this pass (operator 1's and 3's) or the channel's earlier ones, a sum
// halved before use.
int32_t modulation_of(unsigned position, unsigned algorithm, YmChannel const& channel, int32_t op1, int32_t op3)
{
    switch (position) {
    case 0:
        // Feedback 0 means none; otherwise the sum of operator 1's last two outputs is shifted by
        // 10 - feedback, so feedback 7 shifts by 3 and feedback 1 by 9.
        return channel.feedback ? (channel.op1_last + channel.op1_before) >> (10 - channel.feedback) : 0;
    case 1:
        switch (algorithm) {
        case 0:
        case 2: return channel.op2_last >> 1;
        case 1: return (channel.op1_last + channel.op2_last) >> 1;
        case 5: return channel.op1_last >> 1;
        default: return 0;
        }
    case 2:
        // Operator 2 is modulated by operator 1 of this pass in every algorithm but 1, 2 and 7.
        return (algorithm != 1 && algorithm != 2 && algorithm != 7) ? op1 >> 1 : 0;
    default:
        switch (algorithm) {
        case 0:
        case 1:
        case 4: return op3 >> 1;
        case 2: return (op1 + op3) >> 1;
        case 3: return (op3 + channel.op2_last) >> 1;
        case 5: return op1 >> 1;
        default: return 0;
        }
    }
}

}

// The frequency number is doubled to 12 bits so that phase modulation has a fractional bit.
// pm_position 0-31: bits 0-3 are the step in a quarter wave, mirrored when bit 3 is set (9 becomes
// 6), and bit 4 negates. pms 6 and 7 shift the delta left by 1 and 2. Detune sign is dt bit 2. mul
// 0 halves the base: base * 1 >> 1; mul 3 gives base * 6 >> 1, three times the base. The result is
// a 20-bit phase step.
uint32_t Ym2612::phase_increment(unsigned fnum, unsigned block, unsigned key_code, unsigned dt, unsigned mul, unsigned pms,
    unsigned pm_position)
{
    int32_t f = int32_t(fnum * 2);
    if (pms != 0) {
        unsigned q = pm_position & 15;
        if (q & 8)
            q ^= 15;
        PmShift shift = PM_SHIFT[pms & 7][q];
        int32_t high = int32_t(fnum >> 4);
        int32_t delta = ((high >> shift.first) + (high >> shift.second)) << (pms > 5 ? pms - 5 : 0) >> 2;
        if (pm_position & 16)
            delta = -delta;
        f = (f + delta) & 0xFFF;
    }
    int32_t detune = DETUNE[dt & 3][key_code & 31];
    if (dt & 4)
        detune = -detune;
    uint32_t base = uint32_t(detune + ((f << (block & 7)) >> 2)) & 0x1FFFF;
    return (base * (mul ? 2 * mul : 1) >> 1) & 0xFFFFF;
}

// Special mode substitutes the other frequency registers. The key code is the block in bits 2-4
// over a table entry picked by the top four bits of the 11-bit number. pm_cache 255 never equals a
// wanted value (0 to 31, or 128), so the next pass recomputes the increment.
void Ym2612::recompute_frequency(YmOperator& op)
{
    op.eff_fnum = op.special_mode ? op.special_fnum : op.fnum;
    op.eff_block = op.special_mode ? op.special_block : op.block;
    op.key_code = uint8_t(op.eff_block << 2 | KEY_CODE[(op.eff_fnum >> 7) & 15]);
    op.pm_cache = 255;
}

void Ym2612::apply_event(YmEvent const& event)
{
    unsigned value = event.value;
    // Both indexes are clamped, so any slot value stays inside the arrays.
    YmOperator& op = operators[std::min<unsigned>(event.slot, 23)];
    // Both are named for every event: an operator slot is cut to a channel it never uses.
    YmChannel& channel = channels[std::min<unsigned>(event.slot, 5)];
    switch (event.kind) {
    case DetuneMultiple:
        // Detune and multiple feed the phase step, so its cache is invalidated.
        op.dt = (value >> 4) & 7, op.mul = value & 15, op.pm_cache = 255;
        break;
    case TotalLevel:
        op.tl = value & 0x7F;
        break;
    case KeyScaleAttack:
        op.ar = value & 0x1F, op.ks = (value >> 6) & 3;
        break;
    case AmDecay:
        op.dr = value & 0x1F, op.am_on = value & 0x80;
        break;
    case SustainRate:
        op.sr = value & 0x1F;
        break;
    case SustainLevelRelease:
        op.rr = value & 15;
        op.sl = (value >> 4) & 15;
        // A sustain level of 15 becomes 31: envelope compares level >> 4 with sl * 2, so 15 then
        // stops decay at levels 992 to 1007, while 14 stops it at 448 to 463.
        if (op.sl == 15)
            op.sl = 31;
        break;
    case SsgEg:
        op.ssg = value & 15;
        break;
    case Frequency:
        op.fnum = value & 0x7FF, op.block = (value >> 11) & 7;
        recompute_frequency(op);
        break;
    case SpecialFrequency:
        op.special_fnum = value & 0x7FF, op.special_block = (value >> 11) & 7;
        recompute_frequency(op);
        break;
    case SpecialMode:
        op.special_mode = value != 0;
        recompute_frequency(op);
        break;
    case Pms:
        op.pms = value & 7, op.pm_cache = 255;
        break;
    case Ams:
        op.ams = value & 3;
        break;
    case AlgorithmModulation:
        op.alg_mod = value & 7;
        break;
    case AlgorithmOutput:
        op.alg_out = value & 7;
        break;
    case Feedback:
        channel.feedback = value & 7;
        break;
    case Key:
        op.key = value != 0;
        break;
    case CsmMode:
        op.csm_mode = value != 0;
        break;
    case Pan:
        // Bit 1 of the value enables the left output, bit 0 the right.
        channel.pan_left = value & 2, channel.pan_right = value & 1;
        break;
    case DacData:
        dac_value = value & 0x1FF;
        break;
    case DacEnable:
        dac_enabled = value != 0;
        break;
    case Lfo:
        lfo_enable = (value & 8) ? 127 : 0, lfo_freq = value & 7;
        break;
    case TimerAHigh:
        // Timer A's 10-bit reload is written in two parts: this write sets bits 2-9 and keeps bits
        // 0-1. Example: reload 3, then a write of 0x80, gives 0x203.
        timer_a.reload = uint16_t(((value << 2) | (timer_a.reload & 3)) & 0x3FF);
        break;
    case TimerALow:
        timer_a.reload = uint16_t((timer_a.reload & 0x3FC) | (value & 3));
        break;
    case TimerB:
        timer_b.reload = value & 0xFF;
        break;
    case TimerControl:
        // CSM mode is on only when bits 7 and 6 read 1 and 0.
        csm = (value & 0xC0) == 0x80;
        timer_a.load = value & 1, timer_b.load = value & 2;
        timer_a.flag_enable = value & 4, timer_b.flag_enable = value & 8;
        timer_a.flag_reset = value & 16, timer_b.flag_reset = value & 32;
        break;
    default:
        break;
    }
}

// The position advances when the counter holds every bit of the period mask, and the counter
// restarts at 1; a disabled LFO holds the position at 0 through the mask.
void Ym2612::step_lfo()
{
    unsigned const period = LFO_PERIOD[lfo_freq & 7];
    if ((lfo_counter & period) == period) {
        ++lfo_position;
        lfo_counter = 1;
    } else {
        ++lfo_counter;
    }
    lfo_position &= lfo_enable;
}

// Steps the LFO once for the pass; when an LFO register write lands inside the pass's 24
// steps, the pass is run step by step so that the write takes effect at its exact step.
void Ym2612::run_lfo(int64_t pass)
{
    // Pass n covers steps 24n to 24n+23; the whole queue is scanned for any LFO write due before
    // the pass ends.
    int64_t first = 24 * pass;
    bool written = false;
    for (auto const& event : events)
        written |= event.kind == Lfo && event.step < first + 24;
    if (!written) {
        step_lfo();
        return;
    }
    // A step that matches restarts the counter at 0; the increment at the last step then
    // makes it 1, as in the single comparison above.
    for (int64_t step = first; step < first + 24; ++step) {
        take_events([&](YmEvent const& event) {
            if (event.kind != Lfo || event.step > step)
                return false;
            apply_event(event);
            return true;
        });
        unsigned period = LFO_PERIOD[lfo_freq & 7];
        if ((lfo_counter & period) == period) {
            ++lfo_position;
            lfo_counter = 0;
        }
        lfo_position &= lfo_enable;
    }
    // The single increment after the steps, which turns a restart at 0 into the 1 that step_lfo
    // sets.
    ++lfo_counter;
}

// One operator's envelope for this pass: returns the output attenuation (from the level
// before this pass's update) and updates level, state and SSG-EG inversion.
int Ym2612::envelope(YmOperator& op, bool key, bool csm_level, bool clocks, unsigned am_value, bool& phase_reset)
{
    bool const previous = op.prev_key;
    int const level = op.level;
    unsigned const ssg = op.ssg;
    bool const ssg_on = ssg & 8;
    phase_reset = false;
    // Fully released and silent with no key and no SSG-EG: nothing moves, and the maximum
    // attenuation is returned without touching the level.
    if (op.eg_state == Release && level == 1023 && !key && !previous && !ssg_on) {
        op.ssg_inverted = false;
        return 1023;
    }

    bool hold = false;
    bool restart = false;
    bool repeat = false;
    bool invert = false;
    if (ssg_on) {
        // SSG-EG modes with low bits 3 and 5 hold their end level while the key is held.
        hold = key && ((ssg & 7) == 3 || (ssg & 7) == 5);
        // Level 512 and above is the SSG-EG end point, where the mode's low bits choose to
        // restart, repeat or toggle the inversion.
        if (level >= 512) {
            repeat = !(ssg & 1);
            switch (ssg & 3) {
            case 0: restart = true, op.ssg_inverted = op.ssg_inverted && previous; break;
            case 1: op.ssg_inverted = op.ssg_inverted && previous; break;
            case 2: op.ssg_inverted = !op.ssg_inverted && previous; break;
            default: op.ssg_inverted = previous; break;
            }
        } else {
            op.ssg_inverted = op.ssg_inverted && previous;
        }
        invert = previous && (op.ssg_inverted != bool(ssg & 4));
    } else {
        op.ssg_inverted = false;
    }

    unsigned const state = op.eg_state;
    unsigned base;
    // The attack rate applies on a key-on edge (or an SSG-EG repeat under a held key) and
    // throughout attack; release doubles the 4-bit rate and adds 1, so release rate 15 equals rate
    // 31.
    if ((previous ? repeat : key) || state == Attack)
        base = op.ar;
    else if (state == Decay)
        base = op.dr;
    else if (state == Sustain)
        base = op.sr;
    else
        base = 2u * op.rr + 1;
    // Key scaling adds the key code shifted by 3 - ks: key code 20 with ks 1 adds 5, and a base of
    // 10 makes rate 25; the sum is clamped to 63.
    unsigned const unclamped = (op.key_code >> (3 - op.ks)) + 2 * base;
    unsigned const rate = std::min(63u, unclamped);
    int increment = 0;
    // Rates above 47 step every clock through the fast table. Slower rates step only when (rate >>
    // 2) + eg_shift lands on 12, 13 or 14: rate 20 with eg_shift 7 gives 12 and a step of 1; with
    // eg_shift 8 it gives 13 and (20 >> 1) & 1 = 0.
    if (clocks && base != 0) {
        if (unclamped > 47) {
            increment = std::min(4, int(rate >> 2) + EG_FAST[rate & 3][eg_timer_low & 3] - 11);
        } else {
            unsigned q = ((rate >> 2) + eg_shift) & 15;
            increment = q == 12 ? 1 : q == 13 ? (rate >> 1) & 1 : q == 14 ? rate & 1 : 0;
        }
    }

    // The output uses the level from before this pass's update; total level counts 8 attenuation
    // units per step, and a CSM operator's total level goes into the level instead.
    int attenuation = invert ? (512 - level) & 1023 : level;
    if (op.am_on)
        attenuation += int(am_value >> AM_SHIFT[op.ams & 3]);
    if (!op.csm_mode)
        attenuation += op.tl * 8;
    attenuation = std::min(attenuation, 1023);

    int const b = key ? level : ((previous && invert) ? (512 - level) & 1023 : level);
    // Negative, so attack lowers the level: b = 1023 with increment 1 gives -1024 * 2 >> 5 = -64.
    int const attack_step = int16_t(((~b) * (1 << increment)) >> 5);
    bool const instant = rate >= 62;
    int const c = csm_level ? op.tl * 8 : 0;
    unsigned next = state;
    int new_level;
    if (previous ? !repeat : !key) {
        // The end of a decay: bit 9 under SSG-EG (level 512 and up), otherwise the top six bits
        // all set (level 1008 and up).
        bool const end = ssg_on ? (b & 0x200) : ((b & 0x3F0) == 0x3F0);
        // Increment 2 steps by 2, or by 8 under SSG-EG.
        int const decay_step = (increment == 0 || end) ? 0 : (ssg_on ? 4 : 1) << (increment - 1);
        int step = 0;
        switch (state) {
        case Decay:
            if ((b >> 4) == op.sl * 2)
                next = Sustain;
            else
                step = decay_step;
            break;
        case Attack:
            if (b != 0)
                step = (instant || increment == 0 || !key) ? 0 : attack_step;
            else
                next = Decay;
            break;
        default:
            step = decay_step;
            break;
        }
        new_level = (c | b) + step;
        if (hold) {
            next = key ? next : unsigned(Release);
        } else {
            if (state != Attack && end) {
                new_level = 1023;
                next = Release;
            }
            if (!key)
                next = Release;
        }
    } else {
        // A key-on edge, or an SSG-EG repeat.
        next = Attack;
        if (instant)
            new_level = c;
        else
            new_level = (c | b) + ((key && state == Attack && increment != 0 && b != 0) ? attack_step : 0);
    }
    // The level is masked to 10 bits, so a step past 1023 wraps.
    op.level = uint16_t(new_level & 1023);
    op.eg_state = uint8_t(next);
    op.prev_key = key;
    // The phase restarts on a key-on edge and at an SSG-EG restart.
    phase_reset = (key && !previous) || restart;
    return attenuation;
}

// A three-pass cycle: one pass does nothing, the next advances the 12-bit timer (4095 wraps to 1,
// never to 0) and reports a clock, the third latches the shift from the timer's trailing zeros
// plus one (timer 8 gives 4) and its low two bits. Only one pass in three clocks the envelopes.
bool Ym2612::clock_envelope_generator()
{
    if (eg_cycle == 2) {
        eg_shift = eg_timer ? uint8_t(std::countr_zero(unsigned(eg_timer)) + 1) : 0;
        eg_timer_low = eg_timer & 3;
        eg_cycle = 0;
        return false;
    }
    bool const clocks = eg_cycle == 1;
    if (clocks)
        eg_timer = eg_timer >= 4095 ? 1 : uint16_t(eg_timer + 1);
    ++eg_cycle;
    return clocks;
}

bool Ym2612::silent_at_rest() const
{
    // Any queued event, CSM mode or pending CSM key-on counts as not silent, before the operators
    // are looked at.
    if (!events.empty() || csm || csm_key_on != std::array<bool, 4> {})
        return false;
    for (YmOperator const& op : operators)
        if (!at_rest(op, op.key))
            return false;
    return true;
}

void Ym2612::synthesis_pass(int64_t pass)
{
    if (!events.empty()) {
        take_events([&](YmEvent const& event) {
            if (event.due > pass)
                return false;
            // Operator and channel registers; unknown kinds are dropped unapplied.
            if (event.kind <= CsmMode || (event.kind > CsmMode && event.kind < Pan)
                || (event.kind > Pan && event.kind < DacData) || event.kind > TimerControl) {
                apply_event(event);
                return true;
            }
            return false;
        });
    }

    // Read before run_lfo advances it, so this pass uses the previous position. The AM value is a
    // triangle from 0 to 126: p = 0 gives 126, p = 0x3F gives 0, p = 0x40 gives 0, p = 0x7F gives
    // 126.
    unsigned const p = lfo_position;
    unsigned const am_value = ((p & 0x40) ? p & 0x3F : p ^ 0x3F) * 2;
    unsigned const pm_position = p >> 2;
    run_lfo(pass);

    bool const clocks = clock_envelope_generator();

    // Four CSM key-on entries cycle one per pass, and they force the key only on the third
    // channel's operators.
    bool const csm_key = csm_key_on[pass & 3];
    bool all_at_rest = true;
    for (unsigned slot = 0; slot < 24; ++slot)
        all_at_rest &= at_rest(operators[slot], operators[slot].key || (csm_key && slot % 6 == 2));
    if (all_at_rest) {
        // The whole chip is silent and at rest, as after a reset and between tunes: every
        // output is 0 and only the phases move.
        for (auto& op : operators) {
            // Without phase modulation the wanted value is the fixed 128, so the step is computed
            // once, not at every LFO move.
            unsigned const wanted = op.pms ? pm_position : 128;
            if (wanted != op.pm_cache) {
                op.increment = phase_increment(op.eff_fnum, op.eff_block, op.key_code, op.dt, op.mul, op.pms, pm_position);
                op.pm_cache = uint8_t(wanted);
            }
            op.ssg_inverted = false;
            op.phase = (op.phase + op.increment) & 0xFFFFF;
        }
        for (auto& channel : channels) {
            channel.output = 0;
            // The feedback history still shifts while at rest, as in a computed pass.
            channel.op1_before = channel.op1_last;
            channel.op1_last = 0;
            channel.op2_last = 0;
        }
        return;
    }

    // Slots in order: all operators 1, then all operators 3, then 2, then 4.
    std::array<int32_t, 6> op1 {};
    std::array<int32_t, 6> op3 {};
    std::array<int32_t, 6> op2 {};
    for (unsigned position = 0; position < 4; ++position) {
        for (unsigned channel_index = 0; channel_index < 6; ++channel_index) {
            YmOperator& op = operators[channel_index + 6 * position];
            YmChannel& channel = channels[channel_index];

            unsigned const wanted = op.pms ? pm_position : 128;
            if (wanted != op.pm_cache) {
                op.increment = phase_increment(op.eff_fnum, op.eff_block, op.key_code, op.dt, op.mul, op.pms, pm_position);
                op.pm_cache = uint8_t(wanted);
            }

            bool const forced = csm_key && channel_index == 2;
            bool const key = op.key || forced;
            int32_t output = 0;
            if (at_rest(op, key)) {
                // Silent and at rest: nothing changes but the phase (the envelope's own idle
                // case, without the call).
                op.ssg_inverted = false;
                op.phase = (op.phase + op.increment) & 0xFFFFF;
            } else {
                bool reset = false;
                int const attenuation = envelope(op, key, forced, clocks, am_value, reset);
                // Attenuation past 831 outputs 0 whatever the modulation.
                if (attenuation <= 831)
                    output = operator_output(
                        op.phase, modulation_of(position, op.alg_mod, channel, op1[channel_index], op3[channel_index]), attenuation);
                op.phase = reset ? 0 : (op.phase + op.increment) & 0xFFFFF;
            }

            switch (position) {
            case 0: op1[channel_index] = output; break;
            case 1: op3[channel_index] = output; break;
            case 2: op2[channel_index] = output; break;
            default: {
                // Which operators reach the output follows each one's alg_out: operator 1 at 7,
                // operator 3 above 4, operator 2 at 4 and above, operator 4 always; each is cut
                // from 14 to 9 bits and the sum clamped after every addition.
                int32_t sum = operators[channel_index].alg_out == 7 ? op1[channel_index] >> 5 : 0;
                if (operators[channel_index + 6].alg_out > 4)
                    sum = limit_channel(sum + (op3[channel_index] >> 5));
                if (operators[channel_index + 12].alg_out >= 4)
                    sum = limit_channel(sum + (op2[channel_index] >> 5));
                channel.output = limit_channel(sum + (output >> 5));
                // The history that feedback and the next pass's modulation read.
                channel.op1_before = channel.op1_last;
                channel.op1_last = op1[channel_index];
                channel.op2_last = op2[channel_index];
                break;
            }
            }
        }
    }
}

// Pan writes take effect at the sample they are due. A channel at or above 0 adds 3v + 12 and
// below 0 adds 3v - 9: v = 10 adds 42, v = -1 adds -12.
StereoSample Ym2612::output_mix(int64_t index)
{
    if (!events.empty()) {
        take_events([&](YmEvent const& event) {
            if (event.kind != Pan || event.due > index)
                return false;
            apply_event(event);
            return true;
        });
    }
    // The DAC ladder: a channel adds a fixed offset by its sign even when panned away.
    auto contribution = [](int32_t value, bool panned) {
        if (panned)
            return value >= 0 ? 3 * value + 12 : 3 * value - 9;
        return value >= 0 ? 12 : -12;
    };
    StereoSample sample { 0, 0 };
    // Channels one to five; channel six is mixed apart because the DAC can replace it.
    for (int c = 0; c < 5; ++c) {
        sample.left += contribution(channels[c].output, channels[c].pan_left);
        sample.right += contribution(channels[c].output, channels[c].pan_right);
    }

    YmChannel const& six = channels[5];
    auto channel_six = [&] {
        // The DAC value is a signed 9-bit number.
        return dac_enabled ? int32_t(dac_value & 0x1FF) - ((dac_value & 0x100) ? 512 : 0) : six.output;
    };
    // Each sample spans four sub-steps ending at 24 * index + 31: sample 0 uses 28 to 31.
    int64_t const last_sub_step = 24 * index + 31;
    bool dac_written = false;
    for (auto const& event : events)
        dac_written |= (event.kind == DacData || event.kind == DacEnable) && event.step < last_sub_step;
    if (!dac_written) {
        int32_t x = channel_six();
        sample.left += contribution(x, six.pan_left);
        sample.right += contribution(x, six.pan_right);
        return sample;
    }
    // DAC writes within the sample are heard for the sub-steps they cover.
    for (int64_t sub_step = last_sub_step - 3; sub_step <= last_sub_step; ++sub_step) {
        take_events([&](YmEvent const& event) {
            if ((event.kind != DacData && event.kind != DacEnable) || event.step >= sub_step)
                return false;
            apply_event(event);
            return true;
        });
        int32_t x = channel_six();
        if (sub_step < last_sub_step) {
            // Three sub-steps of ±3 and a last of 3x + 3, 3x or ±3 add up to exactly what
            // contribution gives: 9 + 3x + 3 = 3x + 12 for x at or above 0, and -9 + 3x for x
            // below 0.
            sample.left += x >= 0 ? 3 : -3;
            sample.right += x >= 0 ? 3 : -3;
        } else {
            auto last = [&](bool panned) { return panned ? (x >= 0 ? 3 * x + 3 : 3 * x) : (x >= 0 ? 3 : -3); };
            sample.left += last(six.pan_left);
            sample.right += last(six.pan_right);
        }
    }
    return sample;
}

}
