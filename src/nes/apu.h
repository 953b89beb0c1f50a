#pragma once

// The NES sound unit: two pulses, triangle, noise and the delta-modulation channel, the frame
// counter, the non-linear mixer and band-limited synthesis into 48 kHz samples.
//
// How the machine uses it, once per CPU cycle (DMA cycles included), before the bus access:
//   apu.step();
//   $4000-$4013, $4015, $4017 writes: apu.write_register(address, value)
//   $4015 read:                       apu.read_status(open_bus) (open_bus is left unchanged)
//   IRQ input:                        apu.irq() || cart.irq
//   DMC DMA:                          while apu.dmc.dma_request, read apu.dmc.addr and hand the
//                                     byte to apu.dmc_fill(byte)
//   Frame end:                        apu.finish_frame(audio) appends the frame's samples
//   Hard reset: apu.power_on(); soft reset: apu.soft_reset()
// The APU is event-scheduled: a cycle does work only when it reaches next_event or after a
// register write.

#include "core/state.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorla::nes {

inline constexpr uint64_t apu_never = ~0ull;

struct Envelope {
    bool start { false };
    // Constant volume instead of the decay level.
    bool constant { false };
    bool looping { false };
    uint8_t divider { 0 };
    uint8_t decay { 0 };
    // The control register's low nibble: the constant volume or the divider period.
    uint8_t volume { 0 };

    void clock();
    uint8_t output() const { return constant ? volume : decay; }
};

struct LengthCounter {
    // In effect, and as last written (register writes reach the counter a cycle late).
    bool halt { false };
    bool halt_pending { false };
    // The channel's $4015 bit.
    bool enabled { false };
    uint8_t counter { 0 };
    // A value loaded by a register write, 0 when none.
    uint8_t reload_pending { 0 };
    uint8_t counter_at_write { 0 };

    void load(uint8_t value);
    void clock()
    {
        if (counter > 0 && !halt)
            --counter;
    }
    // The deferred part of a register write; a half-frame clock in between cancels a reload.
    void apply_write();
};

struct Pulse {
    uint64_t next_at { 2 };
    // 11 bits.
    uint16_t period { 0 };
    uint8_t duty { 0 };
    uint8_t step { 0 };
    uint8_t sweep_period { 0 };
    uint8_t sweep_shift { 0 };
    uint8_t sweep_divider { 0 };
    Envelope env;
    LengthCounter len;
    // Pulse 1 negates with one's complement, pulse 2 with two's complement.
    bool ones_complement { false };
    bool sweep_enabled { false };
    bool sweep_negate { false };
    bool sweep_reload { false };

    void write(unsigned reg, uint8_t value);
    void clock_sweep();
    uint8_t output() const;
};

struct Triangle {
    // apu_never while stopped.
    uint64_t next_at { 1 };
    uint16_t period { 0 };
    uint8_t step { 0 };
    uint8_t linear_reload { 0 };
    uint8_t linear { 0 };
    LengthCounter len;
    bool control { false };
    bool linear_reload_flag { false };

    void clock_linear();
    uint8_t output() const;
};

struct Noise {
    uint64_t next_at { 2 };
    // The table period / 2 - 1.
    uint16_t period { 1 };
    // 15 bits.
    uint16_t lfsr { 1 };
    Envelope env;
    LengthCounter len;
    bool mode { false };

    uint8_t output() const { return (len.counter == 0 || (lfsr & 1)) ? 0 : env.output(); }
};

struct Dmc {
    uint64_t next_at { 428 };
    // CPU cycles per output bit.
    uint16_t rate { 428 };
    uint16_t sample_addr { 0xC000 };
    uint16_t sample_len { 1 };
    uint16_t addr { 0xC000 };
    uint16_t remaining { 0 };
    // 0-127.
    uint8_t level { 0 };
    uint8_t buffer { 0 };
    uint8_t shift { 0 };
    // 1-8.
    uint8_t bits { 8 };
    bool irq_enable { false };
    bool looping { false };
    bool buffer_full { false };
    bool silence { true };
    bool irq_flag { false };
    // Asks the bus for one byte at addr.
    bool dma_request { false };

    void restart()
    {
        addr = sample_addr;
        remaining = sample_len;
    }
};

// 256 sub-sample phases of a 32-tap windowed-sinc impulse, each phase summing to 1.
using ImpulseKernel = std::array<std::array<float, 32>, 256>;
ImpulseKernel const& impulse_kernel();

class Apu {
public:
    static constexpr size_t ring_size = 2048;
    static constexpr size_t out_size = 2048;

    Apu();

    // One CPU cycle.
    void step()
    {
        ++cycles;
        if (cycles >= next_event) [[unlikely]]
            run_events();
        if (regs_written | output_dirty) [[unlikely]]
            update_output();
    }

    void write_register(uint16_t address, uint8_t value);
    // $4015; bit 5 comes from the CPU's open bus. Clears the frame interrupt flag.
    uint8_t read_status(uint8_t open_bus);
    bool irq() const { return frame_irq || dmc.irq_flag; }
    // The byte the bus's DMC DMA read at dmc.addr.
    void dmc_fill(uint8_t byte);

    // Hard reset: channels, frame counter and sample pipeline to their start values.
    void power_on();
    // The reset button: all channels silenced and the frame counter restarted in its mode.
    void soft_reset();

    // Filters the pending impulses up to the current cycle and appends the frame's samples as
    // stereo pairs (left = right).
    void finish_frame(std::vector<float>& audio);

    void save_state(core::StateWriter& writer) const;
    // On failure the unit is left partly loaded but runnable: its clocks, sample position and
    // schedule agree again.
    core::StateStatus load_state(core::StateReader& reader);

    // Pending impulses by 48 kHz sample index (mod ring_size).
    std::array<float, ring_size> ring {};
    // Filtered samples of the current frame.
    std::array<float, out_size> out_buf {};
    uint64_t out_count { 0 };
    // Next sample index to be filtered.
    uint64_t sample_pos { 0 };
    // The mixer level last entered into the ring, and the post-filter state.
    float mix_level { 0 };
    float acc { 0 };
    float prev_acc { 0 };
    float hp1 { 0 };
    float prev_hp1 { 0 };
    float hp2 { 0 };
    float lp { 0 };

    // CPU cycles since power-on.
    uint64_t cycles { 0 };
    uint64_t next_event { 1 };
    uint64_t seq_start { 0 };
    uint64_t next_step { 7457 };
    // Cycle at which the last $4017 value takes effect.
    uint64_t reset_at { apu_never };
    uint8_t fc_value { 0 };
    bool five_step { false };
    bool irq_inhibit { false };
    bool frame_irq { false };
    // A channel register was written since the last update.
    bool regs_written { false };
    // The mixed level may have changed.
    bool output_dirty { false };

    Pulse pulse1;
    Pulse pulse2;
    Triangle triangle;
    Noise noise;
    Dmc dmc;

private:
    core::StateStatus read_record(core::StateReader& reader);
    // The relations between the clock, the sequence start, the sample position and the
    // schedule, restored after a load that stopped part-way.
    void settle();
    void run_events();
    void frame_step();
    void frame_reset();
    void quarter_frame();
    void half_frame();
    void schedule_frame_step();
    void schedule();
    void update_output();
    float mixed_level() const;
    void add_impulse(float diff);
    // Integrates and filters the ring up to sample index `end`.
    void filter_to(uint64_t end);
};

}
