#pragma once

// The Game Boy audio unit: two pulse channels (the first with frequency sweep), the wave
// channel, the noise channel, the frame sequencer, the register file and the mixer.
//
// How the machine uses it (every time is the frame clock: base clocks since the frame began):
//   FF10-FF3F:         apu.read_register(address, now) / apu.write_register(address, value, now)
//   FF76, FF77 (CGB):  apu.read_pcm(address, now)
//   divider edge:      apu.frame_sequencer_tick(now), 512 times a second
//   end of a frame:    apu.end_frame(clocks, audio) appends the frame's 48 kHz samples
// The channels are caught up lazily: each operation first runs them to `now`. Level changes
// become band-limited steps in the StepBuffer; silent channels advance arithmetically.

#include "core/state.h"
#include "gb/step_buffer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorla::gb {

struct Envelope {
    uint8_t initial_volume { 0 };
    bool increase { false };
    uint8_t period { 0 };
    uint8_t volume { 0 };
    uint8_t timer { 0 };
    bool running { false };

    void trigger();
    void clock();
    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);
};

struct PulseChannel {
    uint32_t timer { 0 };
    uint16_t frequency { 0 };
    uint16_t length { 0 };
    uint16_t sweep_shadow { 0 };
    uint8_t duty { 0 };
    uint8_t duty_pos { 0 };
    uint8_t sweep_period { 0 };
    uint8_t sweep_shift { 0 };
    uint8_t sweep_timer { 0 };
    Envelope envelope;
    bool enabled { false };
    bool dac { false };
    bool length_enabled { false };
    bool sweep_negate { false };
    bool sweep_enabled { false };
    // A negating sweep calculation happened since the trigger.
    bool negate_used { false };

    uint8_t output() const;
    float level() const;
    uint32_t period() const { return (2048u - (frequency & 0x7FF)) * 4; }
    uint16_t sweep_calculation();
    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);
};

struct WaveChannel {
    uint32_t timer { 0 };
    // Frame-clock time of the last sample fetch.
    uint32_t last_fetch { 0 };
    uint16_t length { 0 };
    uint16_t frequency { 0 };
    uint8_t volume_code { 0 };
    uint8_t position { 0 };
    uint8_t sample_byte { 0 };
    bool enabled { false };
    bool dac { false };
    bool length_enabled { false };

    uint8_t output() const;
    float level() const;
    uint32_t period() const { return (2048u - (frequency & 0x7FF)) * 2; }
    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);
};

struct NoiseChannel {
    uint32_t timer { 0 };
    uint16_t length { 0 };
    uint16_t lfsr { 0 };
    uint8_t clock_shift { 0 };
    uint8_t divisor_code { 0 };
    Envelope envelope;
    bool enabled { false };
    bool dac { false };
    bool length_enabled { false };
    bool short_mode { false };

    uint8_t output() const;
    float level() const;
    uint32_t period() const;
    void clock_lfsr();
    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);
};

class GbApu {
public:
    explicit GbApu(bool cgb);

    void power_up();
    void run_to(uint32_t now);
    uint8_t read_register(uint16_t address, uint32_t now);
    void write_register(uint16_t address, uint8_t value, uint32_t now);
    uint8_t read_pcm(uint16_t address, uint32_t now);
    void frame_sequencer_tick(uint32_t now);
    void end_frame(uint32_t clocks, std::vector<float>& out);

    void update_levels(uint32_t now);
    void update_mix(uint32_t now);

    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);

    std::array<uint8_t, 16> wave_ram {};
    // Last values written to FF10-FF26 while powered (FF26 itself is never stored).
    std::array<uint8_t, 23> registers {};
    uint8_t nr50 { 0 };
    uint8_t nr51 { 0 };
    bool cgb;
    bool powered { false };
    uint8_t sequencer_step { 0 };
    uint32_t time { 0 };
    PulseChannel square1;
    PulseChannel square2;
    WaveChannel wave;
    NoiseChannel noise;

    std::array<float, 4> levels {};
    std::array<Stereo, 4> gains {};
    std::array<Stereo, 4> contributions {};
    StepBuffer output;

private:
    void write_powered(unsigned index, uint8_t value);
    void write_length_enable(bool& length_enabled, uint16_t& length, bool& enabled, uint8_t value);
    void trigger_pulse(PulseChannel& channel, bool is_first, uint8_t value);
    void trigger_wave(uint8_t value);
    void trigger_noise(uint8_t value);
    void write_envelope(Envelope& envelope, bool& enabled, bool& dac, uint8_t value);
    void power_off();
    // A changed level, or changed gains, become a step of the channel's stereo contribution.
    void record(unsigned channel, float level, uint32_t at);
    void apply_contribution(unsigned channel, uint32_t at);
    void run_pulse(unsigned index, PulseChannel& channel, uint32_t now);
    void run_wave(uint32_t now);
    void run_noise(uint32_t now);
    bool wave_byte_reachable(uint32_t now) const;
    bool odd_step() const { return sequencer_step & 1; }
    core::StateStatus check_loaded() const;
};

}
