// The audio unit's save-state section: channels, registers, mixer and the step buffer tail.
#include "gb/apu.h"

namespace vorla::gb {

void Envelope::save_state(core::StateWriter& writer) const
{
    writer.write_u8(initial_volume);
    writer.write_bool(increase);
    writer.write_u8(period);
    writer.write_u8(volume);
    writer.write_u8(timer);
    writer.write_bool(running);
}

core::StateStatus Envelope::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_u8(initial_volume));
    VORLA_TRY(reader.read_bool(increase));
    VORLA_TRY(reader.read_u8(period));
    VORLA_TRY(reader.read_u8(volume));
    VORLA_TRY(reader.read_u8(timer));
    return reader.read_bool(running);
}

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
    for (auto const* pairs : { &gains, &contributions })
        for (auto const& pair : *pairs) {
            writer.write_f32(pair.left);
            writer.write_f32(pair.right);
        }
    output.save_state(writer);
}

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
    return output.load_state(reader);
}

}
