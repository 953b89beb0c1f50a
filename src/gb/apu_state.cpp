// The audio unit's save-state section: channels, registers, mixer and the step buffer tail.
#include "gb/apu.h"

namespace vorla::gb {

// load_state reads these fields back in exactly this order, so both must change together.
void Envelope::save_state(core::StateWriter& writer) const
{
    writer.write_u8(initial_volume);
    writer.write_bool(increase);
    writer.write_u8(period);
    writer.write_u8(volume);
    writer.write_u8(timer);
    writer.write_bool(running);
}

// Only the values are read here. Their ranges are checked later by GbApu::check_loaded.
core::StateStatus Envelope::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_u8(initial_volume));
    VORLA_TRY(reader.read_bool(increase));
    VORLA_TRY(reader.read_u8(period));
    VORLA_TRY(reader.read_u8(volume));
    VORLA_TRY(reader.read_u8(timer));
    return reader.read_bool(running);
}

// The saved layout follows this sequence rather than the order of the struct's fields.
// PulseChannel::load_state mirrors it field for field.
void PulseChannel::save_state(core::StateWriter& writer) const
{
    writer.write_bool(enabled);
    writer.write_bool(dac);
    writer.write_u8(duty);
    writer.write_u8(duty_pos);
    writer.write_u16(frequency);
    writer.write_u32(timer);
    writer.write_u16(length);
    writer.write_bool(length_enabled);
    envelope.save_state(writer);
    writer.write_u8(sweep_period);
    writer.write_bool(sweep_negate);
    writer.write_u8(sweep_shift);
    writer.write_u8(sweep_timer);
    writer.write_bool(sweep_enabled);
    writer.write_u16(sweep_shadow);
    writer.write_bool(negate_used);
}

core::StateStatus PulseChannel::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_bool(enabled));
    VORLA_TRY(reader.read_bool(dac));
    VORLA_TRY(reader.read_u8(duty));
    VORLA_TRY(reader.read_u8(duty_pos));
    VORLA_TRY(reader.read_u16(frequency));
    VORLA_TRY(reader.read_u32(timer));
    VORLA_TRY(reader.read_u16(length));
    VORLA_TRY(reader.read_bool(length_enabled));
    VORLA_TRY(envelope.load_state(reader));
    VORLA_TRY(reader.read_u8(sweep_period));
    VORLA_TRY(reader.read_bool(sweep_negate));
    VORLA_TRY(reader.read_u8(sweep_shift));
    VORLA_TRY(reader.read_u8(sweep_timer));
    VORLA_TRY(reader.read_bool(sweep_enabled));
    VORLA_TRY(reader.read_u16(sweep_shadow));
    return reader.read_bool(negate_used);
}

// last_fetch is saved as a frame-clock time, so the DMG wave RAM access window survives a load.
void WaveChannel::save_state(core::StateWriter& writer) const
{
    writer.write_bool(enabled);
    writer.write_bool(dac);
    writer.write_u16(length);
    writer.write_bool(length_enabled);
    writer.write_u8(volume_code);
    writer.write_u16(frequency);
    writer.write_u32(timer);
    writer.write_u8(position);
    writer.write_u8(sample_byte);
    writer.write_u32(last_fetch);
}

core::StateStatus WaveChannel::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_bool(enabled));
    VORLA_TRY(reader.read_bool(dac));
    VORLA_TRY(reader.read_u16(length));
    VORLA_TRY(reader.read_bool(length_enabled));
    VORLA_TRY(reader.read_u8(volume_code));
    VORLA_TRY(reader.read_u16(frequency));
    VORLA_TRY(reader.read_u32(timer));
    VORLA_TRY(reader.read_u8(position));
    VORLA_TRY(reader.read_u8(sample_byte));
    return reader.read_u32(last_fetch);
}

void NoiseChannel::save_state(core::StateWriter& writer) const
{
    writer.write_bool(enabled);
    writer.write_bool(dac);
    writer.write_u16(length);
    writer.write_bool(length_enabled);
    envelope.save_state(writer);
    writer.write_u8(clock_shift);
    writer.write_bool(short_mode);
    writer.write_u8(divisor_code);
    writer.write_u32(timer);
    writer.write_u16(lfsr);
}

core::StateStatus NoiseChannel::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_bool(enabled));
    VORLA_TRY(reader.read_bool(dac));
    VORLA_TRY(reader.read_u16(length));
    VORLA_TRY(reader.read_bool(length_enabled));
    VORLA_TRY(envelope.load_state(reader));
    VORLA_TRY(reader.read_u8(clock_shift));
    VORLA_TRY(reader.read_bool(short_mode));
    VORLA_TRY(reader.read_u8(divisor_code));
    VORLA_TRY(reader.read_u32(timer));
    return reader.read_u16(lfsr);
}

// The levels and the emitted contributions are saved alongside the step buffer. This lets the next
// step continue from the saved output instead of jumping from zero.
void GbApu::save_state(core::StateWriter& writer) const
{
    writer.write_bool(powered);
    writer.write_u8(sequencer_step);
    writer.write_bytes(registers);
    writer.write_u8(nr50);
    writer.write_u8(nr51);
    square1.save_state(writer);
    square2.save_state(writer);
    wave.save_state(writer);
    noise.save_state(writer);
    writer.write_bytes(wave_ram);
    writer.write_u32(time);
    for (float level : levels)
        writer.write_f32(level);
    // Gains come before contributions, and left before right, in both saving and loading.
    for (auto const* pairs : { &gains, &contributions })
        for (auto const& pair : *pairs) {
            writer.write_f32(pair.left);
            writer.write_f32(pair.right);
        }
    output.save_state(writer);
}

// Fields are overwritten as they are read. check_loaded runs only once the whole section,
// including the step buffer, has been read.
core::StateStatus GbApu::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_bool(powered));
    VORLA_TRY(reader.read_u8(sequencer_step));
    VORLA_TRY(reader.read_bytes(registers));
    VORLA_TRY(reader.read_u8(nr50));
    VORLA_TRY(reader.read_u8(nr51));
    VORLA_TRY(square1.load_state(reader));
    VORLA_TRY(square2.load_state(reader));
    VORLA_TRY(wave.load_state(reader));
    VORLA_TRY(noise.load_state(reader));
    VORLA_TRY(reader.read_bytes(wave_ram));
    VORLA_TRY(reader.read_u32(time));
    for (float& level : levels)
        VORLA_TRY(reader.read_f32(level));
    for (auto* pairs : { &gains, &contributions })
        for (auto& pair : *pairs) {
            VORLA_TRY(reader.read_f32(pair.left));
            VORLA_TRY(reader.read_f32(pair.right));
        }
    VORLA_TRY(output.load_state(reader));
    return check_loaded();
}

namespace {

// Volumes are 4-bit values and the period is a 3-bit value, matching what write_envelope stores.
bool envelope_fits(Envelope const& envelope) { return envelope.initial_volume <= 15 && envelope.volume <= 15 && envelope.period <= 7; }

// The longest wait a timer can hold: a trigger loads the slowest period plus a few clocks.
constexpr uint32_t longest_pulse_wait = 2048 * 4 + 3;
// The wave wait is the slowest wave period plus the 6 clocks that trigger_wave adds.
constexpr uint32_t longest_wave_wait = 2048 * 2 + 6;
// The noise wait is the largest divisor shifted by the largest clock shift.
constexpr uint32_t longest_noise_wait = 112u << 15;

}

// Register fields hold what their register bits can express; the channels index their tables
// and shift by them, and their timers decide how long the stepping loops wait.
core::StateStatus GbApu::check_loaded() const
{
    using core::StateError;
    // sequencer_step is only ever advanced as (step + 1) & 7.
    if (sequencer_step > 7)
        return StateError::invalid("sequencer step");
    for (auto const* pulse : { &square1, &square2 }) {
        if (pulse->frequency > 0x7FF || pulse->timer > longest_pulse_wait)
            return StateError::invalid("channel frequency");
        if (pulse->duty > 3 || pulse->duty_pos > 7)
            return StateError::invalid("duty step");
        if (pulse->sweep_period > 7 || pulse->sweep_shift > 7)
            return StateError::invalid("sweep shift");
        if (!envelope_fits(pulse->envelope))
            return StateError::invalid("envelope");
    }
    if (wave.frequency > 0x7FF || wave.timer > longest_wave_wait)
        return StateError::invalid("channel frequency");
    if (wave.volume_code > 3)
        return StateError::invalid("wave volume code");
    // The position indexes wave RAM through position / 2 in its 16 bytes.
    if (wave.position > 31)
        return StateError::invalid("wave position");
    // clock_lfsr and trigger_noise only ever produce 15-bit values.
    if (noise.clock_shift > 15 || noise.divisor_code > 7 || noise.timer > longest_noise_wait || noise.lfsr > 0x7FFF)
        return StateError::invalid("noise shift");
    if (!envelope_fits(noise.envelope))
        return StateError::invalid("envelope");
    // Between frames only the fraction of an output frame is left.
    if (output.phase >> 32)
        return StateError::invalid("sound phase");
    return {};
}

}
