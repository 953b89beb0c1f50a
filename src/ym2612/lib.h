#pragma once

// The YM2612 FM synthesiser: six channels of four operators, LFO, two timers, channel 3's
// special and CSM modes, the DAC on channel 6 and stereo panning, run at the chip's internal
// rate as a pipeline of 24 operator slots per output sample.
//
// Time: the chip is fed input clocks (68000 clocks, master clock / 7). Six make a step; one
// stereo sample comes out every 24 steps (144 input clocks, about 53 kHz). A register write
// becomes timed events that take effect when the pipeline reaches the slot they belong to.
//
// The machine never steps it in its inner loop but catches it up lazily, before every port
// access and at the end of each frame:
//   fm.advance(clocks_since_last_catch_up, samples);   appends interleaved left, right floats
//   fm.write(port, value);                              port 0-3: bit 0 data, bit 1 part II
//   fm.read_status();                                   busy, timer B and timer A flags
//   fm.reset();                                         hard reset and the Z80 reset line

#include "core/state.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorla::ym2612 {

// One queued register effect.
struct YmEvent {
    // Operator and channel events: the synthesis pass at which it applies; global events:
    // the step.
    int64_t due;
    // The step at which the write reaches its slot (a later write may cancel it until then).
    int64_t step;
    uint16_t value;
    uint8_t kind;
    // Operator slot 0-23 or channel 0-5.
    uint8_t slot;
    // EventClass.
    uint8_t event_class;
};
static_assert(sizeof(YmEvent) == 24);

enum EventClass : uint8_t { Global = 0, Register = 1, KeyOnOff = 2 };

enum EventKind : uint8_t {
    DetuneMultiple = 0,
    TotalLevel = 1,
    KeyScaleAttack = 2,
    AmDecay = 3,
    SustainRate = 4,
    SustainLevelRelease = 5,
    SsgEg = 6,
    Frequency = 7,
    SpecialFrequency = 8,
    SpecialMode = 9,
    Pms = 10,
    Ams = 11,
    AlgorithmModulation = 12,
    AlgorithmOutput = 13,
    Feedback = 14,
    Key = 15,
    CsmMode = 16,
    Pan = 20,
    DacData = 30,
    DacEnable = 31,
    Lfo = 32,
    TimerAHigh = 33,
    TimerALow = 34,
    TimerB = 35,
    TimerControl = 36,
};

enum EnvelopeState : uint8_t { Attack = 0, Decay = 1, Sustain = 2, Release = 3 };

// Operator slots are channel + 6 x position, positions in register order: operators 1, 3, 2, 4.
struct YmOperator {
    // 20 bits.
    uint32_t phase { 0 };
    uint32_t increment { 0 };
    uint16_t fnum { 0 };
    uint16_t special_fnum { 0 };
    // The pair in use: the channel-3 special one when special_mode.
    uint16_t eff_fnum { 0 };
    uint8_t block { 0 };
    uint8_t special_block { 0 };
    uint8_t eff_block { 0 };
    uint8_t key_code { 0 };
    // Envelope attenuation, 0 loudest, 1023 silent.
    uint16_t level { 1023 };
    uint8_t dt { 0 };
    uint8_t mul { 0 };
    uint8_t tl { 0 };
    uint8_t ar { 0 };
    uint8_t ks { 0 };
    uint8_t dr { 0 };
    uint8_t sr { 0 };
    // Register value 15 stored as 31.
    uint8_t sl { 0 };
    uint8_t rr { 0 };
    uint8_t ssg { 0 };
    uint8_t pms { 0 };
    uint8_t ams { 0 };
    // The channel algorithm as seen at two pipeline stages.
    uint8_t alg_mod { 0 };
    uint8_t alg_out { 0 };
    // PM position the increment was computed for; 128 = none, 255 = recompute.
    uint8_t pm_cache { 255 };
    uint8_t eg_state { Release };
    bool am_on { false };
    bool special_mode { false };
    bool key { false };
    bool csm_mode { false };
    bool prev_key { false };
    bool ssg_inverted { false };
};

struct YmChannel {
    // The two latest outputs of operator 1 (feedback) and the latest of operator 2.
    int32_t op1_last { 0 };
    int32_t op1_before { 0 };
    int32_t op2_last { 0 };
    // -256..255.
    int32_t output { 0 };
    uint8_t feedback { 0 };
    bool pan_left { true };
    bool pan_right { true };
};

struct YmTimer {
    // 10 bits for timer A, 8 for timer B.
    uint16_t reload { 0 };
    uint16_t counter { 0 };
    // Timer B only: samples until its next count.
    uint8_t prescaler { 0 };
    bool overflow { false };
    bool load { false };
    bool running { false };
    bool reload_pending { false };
    bool flag_enable { false };
    bool flag_reset { false };
    bool flag { false };
};

// The high byte of a frequency write, held until the low byte's write uses it.
struct FrequencyLatch {
    uint8_t committed { 0 };
    bool pending { false };
    int64_t step { -1 };
    uint8_t value { 0 };
};

struct StereoSample {
    int32_t left;
    int32_t right;
};

class Ym2612 {
public:
    Ym2612();

    // The caller advances the chip to the current time first.
    void write(unsigned port, uint8_t value);
    uint8_t read_status();
    // Adds input clocks and appends every sample that falls due, scaled to about +-1.
    void advance(uint64_t clocks, std::vector<float>& out);
    void reset();

    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);

    // The pieces advance() runs per sample, open for tests.
    void run_timers(int64_t target);
    void synthesis_pass(int64_t pass);
    StereoSample output_mix(int64_t index);
    void apply_event(YmEvent const& event);
    static uint32_t phase_increment(unsigned fnum, unsigned block, unsigned key_code, unsigned dt, unsigned mul,
        unsigned pms, unsigned pm_position);

    std::array<YmOperator, 24> operators;
    std::array<YmChannel, 6> channels;
    std::vector<YmEvent> events;

    // Steps since construction or reset, and the input clocks not yet making a step (0-5).
    int64_t now { 0 };
    uint32_t clock_phase { 0 };
    int64_t sample_count { 0 };

    // 9 bits: bit 8 = part II.
    uint16_t address { 0 };
    bool address_valid { false };
    // 0xA4-0xA6 (shared by all channels) and 0xAC-0xAE.
    FrequencyLatch frequency_latch;
    FrequencyLatch special_latch;
    uint16_t dac_raw { 0 };
    bool busy_set { false };
    int64_t last_write { 0 };

    // 127 or 0: a mask on the LFO position.
    uint8_t lfo_enable { 0 };
    uint8_t lfo_freq { 0 };
    uint8_t lfo_counter { 0 };
    uint8_t lfo_position { 0 };
    uint8_t eg_cycle { 0 };
    uint16_t eg_timer { 0 };
    uint8_t eg_shift { 0 };
    uint8_t eg_timer_low { 0 };
    uint16_t dac_value { 0 };
    bool dac_enabled { false };
    bool ladder { true };

    int64_t timer_clock { 0 };
    bool csm { false };
    YmTimer timer_a;
    YmTimer timer_b;
    // CSM key-on by sample index & 3.
    std::array<bool, 4> csm_key_on {};

private:
    // Applies and removes, in queue order, the events `take` accepts.
    template<class Take>
    void take_events(Take take)
    {
        size_t kept = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            if (take(events[i]))
                continue;
            events[kept++] = events[i];
        }
        events.resize(kept);
    }

    void write_address(unsigned port, uint8_t value);
    void write_global(uint8_t value);
    void write_channel_register(uint8_t value);
    void push(int64_t due, int64_t step, uint16_t value, uint8_t kind, uint8_t slot, uint8_t event_class);
    void drop_pending(uint8_t event_class);
    void commit_if_reached(FrequencyLatch& latch);
    void timer_step(int64_t step);
    bool timers_idle_for_a_sample(int64_t step) const;
    void run_lfo(int64_t pass);
    // The LFO's step for a pass that no LFO write reaches.
    void step_lfo();
    // Counts the envelope generator's cycle on; true on the passes that clock envelopes.
    bool clock_envelope_generator();
    static bool at_rest(YmOperator const& op, bool key)
    {
        return op.eg_state == Release && op.level == 1023 && !key && !op.prev_key && !(op.ssg & 8);
    }
    // The chip as run_silent needs it: no event queued, no CSM, every operator at rest.
    bool silent_at_rest() const;
    // Every sample due up to `target`, when silent_at_rest() holds and a pass has run.
    void run_silent(int64_t target, std::vector<float>& out);
    int envelope(YmOperator& op, bool key, bool csm_level, bool clocks, unsigned am_value, bool& phase_reset);
    void recompute_frequency(YmOperator& op);
};

}
