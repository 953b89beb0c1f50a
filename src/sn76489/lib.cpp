/*
 * Runs the PSG lazily. run turns Z80 clocks into 16-clock steps, carrying the leftover in
 * clock_rem, and appends one interleaved left/right float pair per step. write decodes latch and
 * data bytes into periods, volumes and noise control. Between writes, only run moves the counters,
 * tone outputs and shift register, so the caller catches the chip up before each write for the
 * write to land at the right sample. save_state and load_state handle the fields in the same
 * order.
 */
#include "sn76489/lib.h"

#include <algorithm>

namespace vorla::sn76489 {

namespace {

struct Pair {
    float left;
    float right;
};

}

void Sn76489::run(uint32_t clocks, std::vector<float>& out)
{
    // Example: clock_rem 10 plus 40 clocks gives a total of 50, which is 3 steps (48 clocks) with
    // 2 clocks carried.
    uint64_t total = uint64_t(clock_rem) + clocks;
    clock_rem = uint32_t(total & 15);
    uint64_t steps = total >> 4;
    // Geometric growth: many small catch-ups within a frame must not reallocate each time.
    if (size_t needed = out.size() + 2 * steps; needed > out.capacity())
        out.reserve(std::max(needed, 2 * out.capacity()));

    // The output of the state as it stands, summed in channel order on each side.
    auto output = [&] {
        float contribution[4];
        for (int channel = 0; channel < 3; ++channel)
            contribution[channel] = tone_out[channel] ? VOLUME[volume[channel]] : -VOLUME[volume[channel]];
        contribution[3] = (lfsr & 1) ? VOLUME[volume[3]] : -VOLUME[volume[3]];
        Pair pair { 0.0f, 0.0f };
        for (int channel = 0; channel < 4; ++channel) {
            // Bit 4+channel routes a channel to the left and bit channel to the right; the default
            // 0xFF sends every channel to both sides.
            if (stereo & (0x10 << channel))
                pair.left += contribution[channel];
            if (stereo & (1 << channel))
                pair.right += contribution[channel];
        }
        return pair;
    };

    while (steps > 0) {
        // Steps in which every counter only counts down give the same sample: they are
        // written in one go. A tone held high by a period of 0 or 1 never changes.
        uint64_t quiet = steps;
        // quiet counts the steps before any counter reaches 1 and would reload: a counter of 5
        // allows 4 plain decrements, while a counter of 0 or 1 makes quiet 0 and forces the
        // single-step path below.
        for (int channel = 0; channel < 3; ++channel) {
            bool held = period[channel] < 2 && counter[channel] == period[channel] && tone_out[channel];
            if (!held)
                quiet = std::min<uint64_t>(quiet, counter[channel] > 1 ? counter[channel] - 1 : 0);
        }
        // The noise counter has no held case, so it always limits the run.
        quiet = std::min<uint64_t>(quiet, counter[3] > 1 ? counter[3] - 1 : 0);
        if (quiet > 0) {
            // A counter of 0 or 1 here can only be a held tone; it is left as it is, because its
            // single-step reload would give it the same value.
            for (int channel = 0; channel < 4; ++channel)
                if (counter[channel] > 1)
                    counter[channel] = uint16_t(counter[channel] - quiet);
            Pair pair = output();
            size_t const at = out.size();
            out.resize(at + 2 * quiet);
            for (size_t i = at; i < out.size(); i += 2) {
                out[i] = pair.left;
                out[i + 1] = pair.right;
            }
            steps -= quiet;
            continue;
        }

        for (int channel = 0; channel < 3; ++channel) {
            if (counter[channel] > 1) {
                --counter[channel];
            } else {
                // A period of 0 or 1 holds the output high: a level, not a tone.
                tone_out[channel] = period[channel] < 2 ? true : !tone_out[channel];
                counter[channel] = period[channel];
            }
        }
        // Rates 0-2 reload 16, 32 or 64; rate 3 follows tone 2's period, with 0 taken as 1. Since
        // noise_flip alternates, the shift register moves only on every second reload.
        if (counter[3] < 2) {
            unsigned rate = noise_ctrl & 3;
            counter[3] = rate == 3 ? (period[2] ? period[2] : 1) : uint16_t(16 << rate);
            noise_flip = !noise_flip;
            if (noise_flip) {
                // Periodic noise (bit 2 clear) feeds back bit 0 alone, white noise XORs in bit 3;
                // the result enters at bit 15.
                unsigned feedback = (lfsr ^ ((noise_ctrl & 4) ? lfsr >> 3 : 0)) & 1;
                lfsr = uint16_t(feedback << 15 | lfsr >> 1);
            }
        } else {
            --counter[3];
        }
        Pair pair = output();
        out.push_back(pair.left);
        out.push_back(pair.right);
        --steps;
    }
}

void Sn76489::write(uint8_t value)
{
    // With bit 7 set, bits 4-6 latch a register and bits 5-6 pick the channel. Example: 0x9F
    // latches 1, channel 0, and sets volume 0 to 15 (silent).
    if (value & 0x80) {
        latch = (value >> 4) & 7;
        unsigned channel = (value >> 5) & 3;
        if (value & 0x10)
            volume[channel] = value & 15;
        else if (latch == 6)
            noise_ctrl = value & 7, lfsr = 0x8000;
        else
            period[channel] = uint16_t((period[channel] & 0x3F0) | (value & 15));
        return;
    }
    // A data byte goes to the latched register: a volume takes its low 4 bits, a tone period its
    // high 6 (value bits 0-5 become period bits 4-9). Writing noise control by either byte reloads
    // the shift register with 0x8000.
    if (latch & 1)
        volume[latch / 2] = value & 15;
    else if (latch == 6)
        noise_ctrl = value & 7, lfsr = 0x8000;
    else
        period[latch / 2] = uint16_t(((value << 4) & 0x3F0) | (period[latch / 2] & 15));
}

void Sn76489::save_state(core::StateWriter& writer) const
{
    // The field order must match load_state exactly.
    writer.write_header("SN76", 1);
    writer.write_u16s(period);
    for (uint8_t value : volume)
        writer.write_u8(value);
    writer.write_u8(noise_ctrl);
    writer.write_u8(latch);
    writer.write_u16s(counter);
    for (bool value : tone_out)
        writer.write_bool(value);
    writer.write_bool(noise_flip);
    writer.write_u16(lfsr);
    writer.write_u8(stereo);
    writer.write_u32(clock_rem);
}

core::StateStatus Sn76489::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.expect_header("SN76", 1));
    // Read whole, checked, then stored: an out-of-range period, volume or clock remainder
    // never reaches the chip.
    Sn76489 loaded = *this;
    VORLA_TRY(reader.read_u16s(loaded.period));
    for (uint8_t& value : loaded.volume)
        VORLA_TRY(reader.read_u8(value));
    VORLA_TRY(reader.read_u8(loaded.noise_ctrl));
    // noise_ctrl and latch are masked, not rejected: out-of-range bytes load with their high bits
    // dropped.
    loaded.noise_ctrl &= 7;
    VORLA_TRY(reader.read_u8(loaded.latch));
    loaded.latch &= 7;
    VORLA_TRY(reader.read_u16s(loaded.counter));
    for (bool& value : loaded.tone_out)
        VORLA_TRY(reader.read_bool(value));
    VORLA_TRY(reader.read_bool(loaded.noise_flip));
    VORLA_TRY(reader.read_u16(loaded.lfsr));
    VORLA_TRY(reader.read_u8(loaded.stereo));
    VORLA_TRY(reader.read_u32(loaded.clock_rem));
    // Counters, tone outputs, lfsr and stereo are accepted as read.
    for (uint16_t value : loaded.period)
        if (value > 1023)
            return core::StateError::invalid("PSG register");
    for (uint8_t value : loaded.volume)
        if (value > 15)
            return core::StateError::invalid("PSG register");
    if (loaded.clock_rem >= 16)
        return core::StateError::invalid("PSG register");
    *this = loaded;
    return {};
}

}
