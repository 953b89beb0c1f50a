/*
 * Emulates the audio unit by catching the channels up lazily: every register access, sequencer
 * tick and frame end first calls run_to, which advances the enabled channels' timers from `time`
 * to `now`. While a channel is audible, each timer expiry updates its waveform state and records
 * its new DAC level at that exact clock. record and apply_contribution then turn a changed level,
 * scaled by the NR50/NR51 gains, into a stereo step in the step buffer. Channels whose level
 * cannot change skip their expiries arithmetically, keeping their phase without emitting steps.
 * end_frame drains the buffer and rebases `time` to zero.
 */
#include "gb/apu.h"

#include <algorithm>

namespace vorla::gb {

namespace {

// Rows are chosen by duty & 3 and columns by duty_pos & 7. A 1 lets the envelope volume through,
// so row 0 is high on one step of eight and row 3 on six.
constexpr std::array<std::array<uint8_t, 8>, 4> duty_patterns { {
    { 0, 0, 0, 0, 0, 0, 0, 1 },
    { 1, 0, 0, 0, 0, 0, 0, 1 },
    { 1, 0, 0, 0, 0, 1, 1, 1 },
    { 0, 1, 1, 1, 1, 1, 1, 0 },
} };

// NoiseChannel::period shifts the chosen entry left by clock_shift. For example, code 1 with shift
// 3 gives 16 << 3 = 128 clocks between LFSR steps.
constexpr std::array<uint32_t, 8> noise_divisors { 8, 16, 32, 48, 64, 80, 96, 112 };

// ORed into the stored value when FF10-FF25 are read.
constexpr std::array<uint8_t, 22> read_masks {
    0x80, 0x3F, 0x00, 0xFF, 0xBF, 0xFF, 0x3F, 0x00, 0xFF, 0xBF, 0x7F,
    0xFF, 0x9F, 0xFF, 0xBF, 0xFF, 0xFF, 0x00, 0x00, 0xBF, 0x00, 0x00,
};

// power_up copies this whole array into `registers`. In this file `registers` only feeds reads and
// power_off, so the channel fields matching these values are set separately in power_up.
constexpr std::array<uint8_t, 23> post_boot_registers {
    0x00, 0xBF, 0xF3, 0xFF, 0x00, 0xFF, 0x3F, 0x00, 0xFF, 0x00, 0x7F, 0xFF,
    0x9F, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x77, 0xF3, 0x00,
};

// power_up loads one of these two tables into wave RAM, depending on the model.
constexpr std::array<uint8_t, 16> dmg_wave_ram { 0x84, 0x40, 0x43, 0xAA, 0x2D, 0x78, 0x92, 0x3C, 0x60, 0x59, 0x59, 0xB0, 0x34, 0xB8, 0x2E, 0xDA };
constexpr std::array<uint8_t, 16> cgb_wave_ram { 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF };

// Each value is the address minus 0xFF10. Unused15 and Unused1F fill the holes at FF15 and FF1F so
// that later names stay aligned, and Nr51 (21) is the last index that power_off clears.
enum Register : unsigned {
    Nr10 = 0, Nr11, Nr12, Nr13, Nr14, Unused15, Nr21, Nr22, Nr23, Nr24,
    Nr30, Nr31, Nr32, Nr33, Nr34, Unused1F, Nr41, Nr42, Nr43, Nr44, Nr50, Nr51,
};

constexpr float level_step = 0.13333334f;

// The DAC: off gives 0.0, on but silent -1.0, digital output d gives d * 2/15 - 1.
constexpr float dac_level(bool dac, bool sounding, unsigned digital)
{
    if (!dac)
        return 0.0f;
    // A channel that is enabled with its DAC on but silent sits at -1.0, the same level as digital
    // 0. Toggling between the two therefore adds no step.
    if (!sounding)
        return -1.0f;
    return float(digital) * level_step - 1.0f;
}

// Counts expiries of a timer over `elapsed` clocks without visiting each: returns how many
// happened and leaves the timer at the clocks to the next one.
uint32_t skip_expiries(uint32_t& timer, uint32_t period, uint32_t elapsed)
{
    // `timer` holds the clocks left until the next expiry. Example: timer 5, period 8, elapsed 20
    // gives over 15 and expiries at 5 and 13, so it returns 2. The timer becomes 8 - 7 = 1,
    // because the next expiry falls at 21. The periods passed in are never zero, since each
    // channel's period is at least 2.
    if (elapsed < timer) {
        timer -= elapsed;
        return 0;
    }
    uint32_t over = elapsed - timer;
    timer = period - over % period;
    return 1 + over / period;
}

}

// A zero period still loads a timer of 8, but clock() ignores the envelope until the period is
// nonzero.
void Envelope::trigger()
{
    volume = initial_volume;
    timer = period ? period : 8;
    running = true;
}

// The frame sequencer calls this on step 7. Rising volume stops at 15 and falling volume stops at
// 0, and the stop takes one further expiry after the limit is reached. Example: period 3 falling
// from 15 reaches 0 after 45 clocks.
void Envelope::clock()
{
    if (period == 0 || --timer != 0)
        return;
    timer = period;
    if (!running)
        return;
    if (increase && volume < 15)
        ++volume;
    else if (increase || volume == 0)
        running = false;
    else
        --volume;
}

// The result is 0 to 15. The masks keep the table indices in range for any field value.
uint8_t PulseChannel::output() const
{
    return enabled ? uint8_t(envelope.volume * duty_patterns[duty & 3][duty_pos & 7]) : 0;
}

float PulseChannel::level() const { return dac_level(dac, enabled, output()); }

// With shift 0 the delta is the whole shadow, so an increase doubles it. Example: shadow 0x400,
// shift 1 gives delta 0x200, so it returns 0x600 when increasing and 0x200 when negating. Callers
// treat anything above 2047 as an overflow. negate_used is read by a later NR10 write.
uint16_t PulseChannel::sweep_calculation()
{
    uint32_t delta = sweep_shadow >> (sweep_shift & 7);
    if (sweep_negate) {
        negate_used = true;
        return uint16_t(sweep_shadow - delta);
    }
    // Saturated so that a loaded shadow above 11 bits still reads as an overflow.
    return uint16_t(std::min<uint32_t>(sweep_shadow + delta, 0xFFFF));
}

// Even positions take the high nibble and odd positions the low one. Volume codes 1, 2 and 3 shift
// right by 0, 1 and 2. Example: byte 0xA5 at an odd position with code 2 gives 5 >> 1 = 2.
uint8_t WaveChannel::output() const
{
    if (!enabled || (volume_code & 3) == 0)
        return 0;
    uint8_t nibble = (position & 1) ? (sample_byte & 0x0F) : (sample_byte >> 4);
    return uint8_t(nibble >> ((volume_code & 3) - 1));
}

float WaveChannel::level() const { return dac_level(dac, enabled && (volume_code & 3) != 0, output()); }

// The channel sounds while bit 0 of the LFSR is clear.
uint8_t NoiseChannel::output() const { return enabled && !(lfsr & 1) ? envelope.volume : 0; }

float NoiseChannel::level() const { return dac_level(dac, enabled && !(lfsr & 1), envelope.volume); }

// Shifts 14 and 15 still yield a period, but run_to never runs the channel at those shifts.
uint32_t NoiseChannel::period() const { return noise_divisors[divisor_code & 7] << (clock_shift & 15); }

// The XOR of bits 0 and 1 enters at bit 14 as the register shifts right, so the value never leaves
// 15 bits. Short mode also copies that bit into bit 6. Example: 0x7FFF gives bit 0, so the result
// is 0x3FFF.
void NoiseChannel::clock_lfsr()
{
    unsigned bit = (lfsr ^ (lfsr >> 1)) & 1;
    lfsr = uint16_t((lfsr >> 1) | bit << 14);
    if (short_mode)
        lfsr = uint16_t((lfsr & ~0x40u) | bit << 6);
}

GbApu::GbApu(bool cgb_mode)
    : cgb(cgb_mode)
    , output(cgb_mode)
{
}

void GbApu::power_up()
{
    square1 = {};
    square2 = {};
    wave = {};
    noise = {};
    levels = {};
    gains = {};
    contributions = {};
    output.clear();
    powered = true;
    sequencer_step = 0;
    time = 0;
    registers = post_boot_registers;
    nr50 = 0x77;
    nr51 = 0xF3;

    // square1 starts enabled with its DAC on, but its envelope volume is left at 0, so its level
    // is -1.0 until a trigger loads initial_volume.
    square1.enabled = true;
    square1.dac = true;
    square1.duty = 2;
    square1.length = 1;
    square1.frequency = 0x0FF;
    square1.envelope.initial_volume = 15;
    square1.envelope.period = 3;
    square2.length = 1;
    square2.frequency = 0x0FF;
    wave.length = 1;
    wave.frequency = 0x0FF;
    noise.length = 1;
    wave_ram = cgb ? cgb_wave_ram : dmg_wave_ram;

    // The starting levels and gains become steps at clock 0, against contributions of zero, before
    // output.settle() runs.
    update_levels(0);
    update_mix(0);
    output.settle();
}

// The comparison is exact. Identical channel states produce the same float, so no step is added.
void GbApu::record(unsigned channel, float level, uint32_t at)
{
    if (level == levels[channel])
        return;
    levels[channel] = level;
    apply_contribution(channel, at);
}

// The step is the difference from the contribution already emitted. This lets a change of level
// and a change of gain share one path. Example: left gain 0.25 with the level moving from -1.0 to
// 1.0 raises the left contribution from -0.25 to 0.25, a step of +0.5.
void GbApu::apply_contribution(unsigned channel, uint32_t at)
{
    float level = levels[channel];
    Stereo contribution { gains[channel].left * level, gains[channel].right * level };
    Stereo delta { contribution.left - contributions[channel].left, contribution.right - contributions[channel].right };
    if (delta.left != 0.0f || delta.right != 0.0f) {
        contributions[channel] = contribution;
        output.add_step(at, delta);
    }
}

void GbApu::update_levels(uint32_t now)
{
    record(0, square1.level(), now);
    record(1, square2.level(), now);
    record(2, wave.level(), now);
    record(3, noise.level(), now);
}

// Each side's volume field v gives (v + 1) / 8 * 1/4, so four channels at full gain sum to at most
// 1.0. NR51 bit n + 4 routes channel n to the left and bit n to the right. Example: 0xF3 sends all
// four channels left and only channels 0 and 1 right.
void GbApu::update_mix(uint32_t now)
{
    // NR50 bits 3 and 7 (the cartridge's sound input) have nothing to mix.
    float left = float(((nr50 >> 4) & 7) + 1) * 0.125f * 0.25f;
    float right = float((nr50 & 7) + 1) * 0.125f * 0.25f;
    for (unsigned n = 0; n < 4; ++n) {
        gains[n] = { (nr51 & (0x10 << n)) ? left : 0.0f, (nr51 & (1 << n)) ? right : 0.0f };
        apply_contribution(n, now);
    }
}

// The period is read once per run because the frequency cannot change inside a run. With the DAC
// off or the volume at 0 the level stays constant, so only the duty position advances, by the
// number of expiries modulo 8. Otherwise each expiry is visited at its absolute clock t, including
// one that lands exactly on `now`. The leftover then leaves the timer counting from `now`.
void GbApu::run_pulse(unsigned index, PulseChannel& channel, uint32_t now)
{
    uint32_t period = channel.period();
    if (!channel.dac || channel.envelope.volume == 0) {
        uint32_t steps = skip_expiries(channel.timer, period, now - time);
        channel.duty_pos = uint8_t((channel.duty_pos + steps) & 7);
        return;
    }
    uint32_t t = time;
    while (now - t >= channel.timer) {
        t += channel.timer;
        channel.duty_pos = (channel.duty_pos + 1) & 7;
        record(index, channel.level(), t);
        channel.timer = period;
    }
    channel.timer -= now - t;
}

// On the arithmetic path, `first` is the clock of the first fetch and the last fetch lies (fetches
// - 1) periods after it. Example: time 100, timer 10, period 20, now 170 gives fetches at 110,
// 130, 150 and 170, so last_fetch is 170. Only the final byte fetched is loaded, since each byte
// holds two positions.
void GbApu::run_wave(uint32_t now)
{
    uint32_t period = wave.period();
    if (!wave.dac || (wave.volume_code & 3) == 0) {
        uint32_t first = time + wave.timer;
        uint32_t fetches = skip_expiries(wave.timer, period, now - time);
        if (fetches) {
            wave.position = uint8_t((wave.position + fetches) & 31);
            wave.sample_byte = wave_ram[wave.position / 2];
            wave.last_fetch = first + (fetches - 1) * period;
        }
        return;
    }
    uint32_t t = time;
    while (now - t >= wave.timer) {
        t += wave.timer;
        wave.position = (wave.position + 1) & 31;
        wave.sample_byte = wave_ram[wave.position / 2];
        wave.last_fetch = t;
        record(2, wave.level(), t);
        wave.timer = period;
    }
    wave.timer -= now - t;
}

// Even when silent, the LFSR is stepped once per expiry, because its next state depends on every
// step. The period is at least 8 clocks.
void GbApu::run_noise(uint32_t now)
{
    uint32_t period = noise.period();
    if (!noise.dac || noise.envelope.volume == 0) {
        for (uint32_t steps = skip_expiries(noise.timer, period, now - time); steps > 0; --steps)
            noise.clock_lfsr();
        return;
    }
    uint32_t t = time;
    while (now - t >= noise.timer) {
        t += noise.timer;
        noise.clock_lfsr();
        record(3, noise.level(), t);
        noise.timer = period;
    }
    noise.timer -= now - t;
}

// Time never moves backwards. Disabled channels keep their timers frozen and pick up from them at
// the next trigger.
void GbApu::run_to(uint32_t now)
{
    if (now <= time)
        return;
    if (square1.enabled)
        run_pulse(0, square1, now);
    if (square2.enabled)
        run_pulse(1, square2, now);
    if (wave.enabled)
        run_wave(now);
    // Shifts 14 and 15 stop the noise clock.
    if (noise.enabled && noise.clock_shift < 14)
        run_noise(now);
    time = now;
}

// On the DMG the CPU reaches wave RAM during playback only in the clock of a fetch and the
// one after it.
bool GbApu::wave_byte_reachable(uint32_t now) const { return cgb || now == wave.last_fetch || now == wave.last_fetch + 1; }

// FF26 reads back bit 7 as power, bits 4 to 6 always set, and the four enabled flags below. While
// the wave channel plays, wave RAM reads give the byte at the current position, or 0xFF when it
// cannot be reached. FF27 to FF2F read 0xFF.
uint8_t GbApu::read_register(uint16_t address, uint32_t now)
{
    run_to(now);
    if (address == 0xFF26) {
        return uint8_t((powered ? 0x80 : 0) | 0x70 | (noise.enabled ? 8 : 0) | (wave.enabled ? 4 : 0)
            | (square2.enabled ? 2 : 0) | (square1.enabled ? 1 : 0));
    }
    if (address >= 0xFF30) {
        if (!wave.enabled)
            return wave_ram[address & 0x0F];
        return wave_byte_reachable(now) ? wave_ram[(wave.position & 31) / 2] : 0xFF;
    }
    if (address <= 0xFF25) {
        unsigned index = address - 0xFF10u;
        return read_masks[index] | registers[index];
    }
    return 0xFF;
}

// Each channel output is 0 to 15, so two fit in one byte: FF76 holds the pulse channels and any
// other address the wave and noise channels.
uint8_t GbApu::read_pcm(uint16_t address, uint32_t now)
{
    run_to(now);
    if (address == 0xFF76)
        return uint8_t(square1.output() | square2.output() << 4);
    return uint8_t(wave.output() | noise.output() << 4);
}

// The channels are run to `now` first, so the old settings govern everything before the write.
// Only bit 7 of FF26 matters. Powering on clears the sequencer step and the waveform positions,
// while wave RAM stays writable with the power off. Afterwards the levels are refreshed at `now`,
// and the gains only for NR50, NR51 and FF26, because power_off zeroes both mix registers.
void GbApu::write_register(uint16_t address, uint8_t value, uint32_t now)
{
    run_to(now);
    if (address == 0xFF26) {
        if (!(value & 0x80) && powered) {
            power_off();
        } else if ((value & 0x80) && !powered) {
            powered = true;
            sequencer_step = 0;
            square1.duty_pos = 0;
            square2.duty_pos = 0;
            wave.sample_byte = 0;
        }
    } else if (address >= 0xFF30) {
        if (!wave.enabled)
            wave_ram[address & 0x0F] = value;
        else if (wave_byte_reachable(now))
            wave_ram[(wave.position & 31) / 2] = value;
    } else if (address <= 0xFF25) {
        unsigned index = address - 0xFF10u;
        if (powered) {
            registers[index] = value;
            write_powered(index, value);
        } else if (!cgb) {
            // The DMG keeps the length counters powered.
            if (index == Nr11)
                square1.length = 64 - (value & 0x3F);
            else if (index == Nr21)
                square2.length = 64 - (value & 0x3F);
            else if (index == Nr31)
                wave.length = 256 - value;
            else if (index == Nr41)
                noise.length = 64 - (value & 0x3F);
        }
    }
    update_levels(now);
    if (address >= 0xFF24 && address <= 0xFF26)
        update_mix(now);
}

// Every register index is written with zero through write_powered, which clears the mix registers
// and turns off all four DACs and so disables every channel. `powered` is cleared only afterwards.
// Zero writes would reload each length to its maximum, so the DMG restores the saved counters.
void GbApu::power_off()
{
    std::array<uint16_t, 4> lengths { square1.length, square2.length, wave.length, noise.length };
    for (unsigned index = 0; index <= Nr51; ++index) {
        registers[index] = 0;
        write_powered(index, 0);
    }
    if (!cgb) {
        square1.length = lengths[0];
        square2.length = lengths[1];
        wave.length = lengths[2];
        noise.length = lengths[3];
    }
    powered = false;
}

// If this extra clock reaches zero and the same write does not trigger, the channel stops. A
// trigger in the same write then reloads the zero length.
void GbApu::write_length_enable(bool& length_enabled, uint16_t& length, bool& enabled, uint8_t value)
{
    // Enabling the counter in the half of the sequence whose next step does not clock it
    // clocks it once at once.
    if ((value & 0x40) && !length_enabled && odd_step() && length != 0) {
        --length;
        if (length == 0 && !(value & 0x80))
            enabled = false;
    }
    length_enabled = value & 0x40;
}

// On the DMG, a write to a playing channel changes its volume. Example: volume 5, falling, period
// 2 gives r = 7. A write that sets the rising bit flips the direction, so the volume becomes (0 -
// 7) & 15 = 9. The DAC is on when any of the upper five bits is set. Turning it off stops the
// channel, while turning it on needs a trigger to enable it.
void GbApu::write_envelope(Envelope& envelope, bool& enabled, bool& dac, uint8_t value)
{
    if (enabled && !cgb) {
        unsigned r = envelope.volume;
        if (envelope.period == 0 && envelope.running)
            r += 1;
        else if (!envelope.increase)
            r += 2;
        bool same_direction = bool(value & 0x08) == envelope.increase;
        envelope.volume = uint8_t((same_direction ? r : 0u - r) & 15);
    }
    envelope.initial_volume = value >> 4;
    envelope.increase = value & 0x08;
    envelope.period = value & 7;
    dac = (value & 0xF8) != 0;
    enabled = enabled && dac;
}

// A channel with its DAC off stays disabled. A zero length reloads as 63 instead of 64 when the
// trigger also enables the length in the half where write_length_enable clocks it. Example: old
// timer 6 and period 400 give 2 + 400 = 402. The sweep is armed only by a nonzero period or shift,
// and the overflow check at trigger needs a nonzero shift.
void GbApu::trigger_pulse(PulseChannel& channel, bool is_first, uint8_t value)
{
    channel.enabled = channel.dac;
    if (channel.length == 0)
        channel.length = ((value & 0x40) && odd_step()) ? 63 : 64;
    // The low two bits of the divider carry over; the duty position is kept.
    channel.timer = (channel.timer & 3) + channel.period();
    channel.envelope.trigger();
    if (!is_first)
        return;
    channel.sweep_shadow = channel.frequency;
    channel.sweep_timer = channel.sweep_period ? channel.sweep_period : 8;
    channel.sweep_enabled = channel.sweep_period != 0 || channel.sweep_shift != 0;
    channel.negate_used = false;
    if (channel.sweep_shift != 0 && channel.sweep_calculation() > 2047)
        channel.enabled = false;
}

// k is the byte holding the next position. Example: position 9 gives k = 5, so bytes 4 to 7 are
// copied over bytes 0 to 3. Position 3 gives k = 2, so only byte 0 takes byte 2. The first fetch
// comes 6 clocks later than a full period, and sample_byte is kept until then.
void GbApu::trigger_wave(uint8_t value)
{
    if (!cgb && wave.enabled && wave.timer == 2) {
        // Retriggering as a fetch is due corrupts the start of wave RAM.
        unsigned k = ((wave.position + 1u) >> 1) & 15;
        if (k < 4)
            wave_ram[0] = wave_ram[k];
        else
            std::copy_n(wave_ram.begin() + (k & ~3u), 4, wave_ram.begin());
    }
    wave.enabled = wave.dac;
    if (wave.length == 0)
        wave.length = ((value & 0x40) && odd_step()) ? 255 : 256;
    wave.position = 0;
    wave.timer = wave.period() + 6;
}

// The LFSR restarts with all 15 bits set.
void GbApu::trigger_noise(uint8_t value)
{
    noise.enabled = noise.dac;
    if (noise.length == 0)
        noise.length = ((value & 0x40) && odd_step()) ? 63 : 64;
    noise.envelope.trigger();
    noise.lfsr = 0x7FFF;
    noise.timer = noise.period();
}

// Each case decodes one register's bit fields. NR50 and NR51 are only stored here, and
// write_register applies them to the mix. FF26 and the two unused registers fall to the default
// case.
void GbApu::write_powered(unsigned index, uint8_t value)
{
    switch (index) {
    case Nr10:
        square1.sweep_period = (value >> 4) & 7;
        // Leaving negate mode after a negating calculation silences the channel.
        if (!(value & 0x08) && square1.negate_used && square1.sweep_negate)
            square1.enabled = false;
        square1.sweep_negate = value & 0x08;
        square1.sweep_shift = value & 7;
        break;
    case Nr11:
    case Nr21: {
        auto& channel = index == Nr11 ? square1 : square2;
        channel.duty = value >> 6;
        channel.length = 64 - (value & 0x3F);
        break;
    }
    case Nr12:
        write_envelope(square1.envelope, square1.enabled, square1.dac, value);
        break;
    case Nr22:
        write_envelope(square2.envelope, square2.enabled, square2.dac, value);
        break;
    case Nr42:
        write_envelope(noise.envelope, noise.enabled, noise.dac, value);
        break;
    case Nr13:
    case Nr23: {
        auto& channel = index == Nr13 ? square1 : square2;
        channel.frequency = uint16_t((channel.frequency & 0x700) | value);
        break;
    }
    case Nr14:
    case Nr24: {
        auto& channel = index == Nr14 ? square1 : square2;
        channel.frequency = uint16_t((channel.frequency & 0xFF) | (value & 7) << 8);
        // The length enable is handled before the trigger, so an extra clock that empties the
        // counter is seen by the reload.
        write_length_enable(channel.length_enabled, channel.length, channel.enabled, value);
        if (value & 0x80)
            trigger_pulse(channel, index == Nr14, value);
        break;
    }
    case Nr30:
        wave.dac = value & 0x80;
        wave.enabled = wave.enabled && wave.dac;
        break;
    case Nr31:
        // A value of 0 gives the longest length, 256.
        wave.length = 256 - value;
        break;
    case Nr32:
        wave.volume_code = (value >> 5) & 3;
        break;
    case Nr33:
        wave.frequency = uint16_t((wave.frequency & 0x700) | value);
        break;
    case Nr34:
        wave.frequency = uint16_t((wave.frequency & 0xFF) | (value & 7) << 8);
        write_length_enable(wave.length_enabled, wave.length, wave.enabled, value);
        if (value & 0x80)
            trigger_wave(value);
        break;
    case Nr41:
        noise.length = 64 - (value & 0x3F);
        break;
    case Nr43:
        noise.clock_shift = value >> 4;
        noise.short_mode = value & 0x08;
        noise.divisor_code = value & 7;
        break;
    case Nr44:
        write_length_enable(noise.length_enabled, noise.length, noise.enabled, value);
        if (value & 0x80)
            trigger_noise(value);
        break;
    case Nr50:
        nr50 = value;
        break;
    case Nr51:
        nr51 = value;
        break;
    default:
        break;
    }
}

// The step counts on from 0 after power-on: even steps clock the lengths, steps 2 and 6 the sweep,
// and step 7 the envelopes. When powered off the ticks are ignored and the step does not advance.
// A sweep overflow stops the channel. Otherwise a nonzero shift writes the new frequency back, and
// a second calculation is made only to check for overflow.
void GbApu::frame_sequencer_tick(uint32_t now)
{
    if (!powered)
        return;
    run_to(now);
    unsigned step = sequencer_step;
    sequencer_step = (step + 1) & 7;
    if (step % 2 == 0) {
        auto clock_length = [](bool length_enabled, uint16_t& length, bool& enabled) {
            if (length_enabled && length != 0 && --length == 0)
                enabled = false;
        };
        clock_length(square1.length_enabled, square1.length, square1.enabled);
        clock_length(square2.length_enabled, square2.length, square2.enabled);
        clock_length(wave.length_enabled, wave.length, wave.enabled);
        clock_length(noise.length_enabled, noise.length, noise.enabled);
    }
    if (step == 2 || step == 6) {
        auto& channel = square1;
        if (--channel.sweep_timer == 0) {
            channel.sweep_timer = channel.sweep_period ? channel.sweep_period : 8;
            if (channel.sweep_period != 0 && channel.sweep_enabled) {
                uint16_t next = channel.sweep_calculation();
                if (next > 2047) {
                    channel.enabled = false;
                } else if (channel.sweep_shift != 0) {
                    channel.sweep_shadow = next;
                    channel.frequency = next;
                    if (channel.sweep_calculation() > 2047)
                        channel.enabled = false;
                }
            }
        }
    }
    if (step == 7) {
        square1.envelope.clock();
        square2.envelope.clock();
        noise.envelope.clock();
    }
    update_levels(now);
}

// Timers hold clocks remaining and need no change, but last_fetch is a frame-clock time. It is
// shifted by the frame length in wrapping unsigned arithmetic. Example: 990 at clocks 1000 becomes
// 2^32 - 10, so the comparisons against last_fetch and last_fetch + 1 keep working.
void GbApu::end_frame(uint32_t clocks, std::vector<float>& out)
{
    run_to(clocks);
    output.drain(clocks, out);
    time = 0;
    // The other channel timers count relative clocks and need no rebasing.
    wave.last_fetch -= clocks;
}

}
