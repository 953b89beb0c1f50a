// The master-clock scheduler: the 68000 and the Z80 step in turn, whichever is behind, and
// the frame loop draws each line at its start and raises the interrupts at fixed points.

#include "m68k/m68k.h"
#include "md/lib.h"

#include <algorithm>

namespace vorla::md {

namespace {

// Into a line: the vertical interrupt 600 clocks into the first blank line, the horizontal
// counter (and the H-blank status bit) 720 clocks before its end.
constexpr uint64_t vint_delay = 600;
constexpr uint64_t hint_before_end = clocks_per_line - hblank_from;

}

void MegaDriveCore::run_until(uint64_t target)
{
    for (;;) {
        if (z80_spin_clocks != 0) {
            // The Z80 spins idle: the 68000 runs alone until the target, or until it reaches
            // for the Z80's bus request or reset (which catches the Z80 up first).
            while (m68k_time < target && z80_spin_clocks != 0) {
                uint32_t const before = m68k.pc;
                step_68000(target);
                // A jump back may close a loop that only waits.
                if (m68k.pc < before) {
                    if (idle_cooldown > 0)
                        --idle_cooldown;
                    else if (!skip_idle_loop(target))
                        idle_cooldown = 8;
                }
            }
            if (z80_spin_clocks != 0) {
                // As if the last of its steps had been the last access made.
                if (catch_up_z80_spin(target))
                    bus_time = z80_time - z80_spin_clocks;
                z80_spin_clocks = 0;
            }
            continue;
        }
        if (m68k_time >= target) {
            if (z80_time >= target)
                return;
            step_z80(target);
        } else if (z80_time >= m68k_time) {
            step_68000(target);
        } else {
            step_z80(target);
        }
    }
}

bool MegaDriveCore::catch_up_z80_spin(uint64_t until)
{
    if (z80_time >= until)
        return false;
    uint64_t const count = (until - z80_time + z80_spin_clocks - 1) / z80_spin_clocks;
    z80.int_line = z80_time + (count - 1) * z80_spin_clocks < vint_line_end;
    z80.spin(count, int(z80_spin_clocks / z80_clock_divider));
    z80_time += count * z80_spin_clocks;
    return true;
}

void MegaDriveCore::end_z80_spin()
{
    if (z80_spin_clocks == 0)
        return;
    // Where the Z80 stood when this 68000 instruction began: stepped until it was no longer
    // behind.
    catch_up_z80_spin(m68k_time);
    z80_spin_clocks = 0;
}

template<class Bus>
void MegaDriveCore::step_68000_on(Bus& bus)
{
    uint8_t level = 0;
    if (vdp.vint_pending && vdp.vint_enabled())
        level = 6;
    else if (vdp.hint_pending && vdp.hint_enabled())
        level = 4;
    m68k.set_ipl(level);
    bus_time = m68k_time;
    m68k.cycles = 0;
    m68k.step(bus);
    m68k_time += uint64_t(std::max(m68k.cycles, 1)) * m68k_clock_divider;
}

namespace {

// The 68000's bus while a loop is tried for idleness: every access is made as usual, and
// `steady` stays true while each is a read whose value holds until the target: cartridge,
// work RAM (nothing else writes them while the Z80 spins), and the VDP status, which changes
// only between run_until's targets, at the line's H-blank point, and on its first read
// (sprite flags).
struct SteadyBus {
    MegaDriveCore& machine;
    bool steady { true };
    bool read_status { false };

    void check(uint32_t address)
    {
        address &= 0xFFFFFF;
        bool const status = address >= 0xC00000 && address <= 0xDFFFFF && (address & 0x1C) == 4;
        read_status |= status;
        steady &= address < 0x400000 || address >= 0xE00000 || status;
    }
    uint8_t read_byte(uint32_t address)
    {
        check(address);
        return machine.read_byte(address);
    }
    uint16_t read_word(uint32_t address)
    {
        check(address);
        return machine.read_word(address);
    }
    uint16_t fetch_word(uint32_t address)
    {
        check(address);
        return machine.fetch_word(address);
    }
    void write_byte(uint32_t address, uint8_t value)
    {
        steady = false;
        machine.write_byte(address, value);
    }
    void write_word(uint32_t address, uint16_t value)
    {
        steady = false;
        machine.write_word(address, value);
    }
    void acknowledge_interrupt(uint8_t level)
    {
        steady = false;
        machine.acknowledge_interrupt(level);
    }
};

// The most steps a loop that only waits may take per round.
constexpr int idle_loop_steps = 16;

}

bool MegaDriveCore::skip_idle_loop(uint64_t target)
{
    // One more round of the loop, watched: when it reads only steady values, writes nothing
    // and comes back to its head with the 68000 exactly as it left, every further round does
    // the same, and the rounds that fit before the target are counted instead of run. A
    // second round is watched when the first came back changed: a waiting loop's first round
    // after a target may read what changed there.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m68k::M68kCpu const head = m68k;
        uint64_t const start = m68k_time;
        SteadyBus bus { *this };
        int steps = 0;
        do {
            if (m68k_time >= target || dma_stall > 0)
                return false;
            step_68000_on(bus);
            if (!bus.steady)
                return false;
        } while (m68k.pc != head.pc && ++steps < idle_loop_steps);
        if (m68k.pc != head.pc)
            return false;
        if (m68k == head) {
            count_idle_rounds(target, start, bus.read_status);
            return true;
        }
    }
    return false;
}

void MegaDriveCore::count_idle_rounds(uint64_t target, uint64_t start, bool read_status)
{
    uint64_t const round = m68k_time - start;
    uint64_t const last_step = uint64_t(std::max(m68k.cycles, 1)) * m68k_clock_divider;
    uint64_t limit = target;
    if (uint64_t const hblank = line_start + hblank_from; read_status && start < hblank) {
        // Every status read of the watched round and the counted ones on the same side of the
        // point where the H-blank bit turns on.
        if (m68k_time - last_step >= hblank)
            return;
        limit = std::min(limit, hblank);
    }
    // Whole rounds whose every step begins before the limit.
    uint64_t const lead = round - last_step;
    if (m68k_time + lead >= limit)
        return;
    uint64_t const rounds = (limit - m68k_time - lead + round - 1) / round;
    m68k_time += rounds * round;
    bus_time = m68k_time - last_step;
}

void MegaDriveCore::step_68000(uint64_t target)
{
    if (dma_stall > 0) {
        // Sit out the stall up to the target only; the rest waits for the next target.
        uint64_t cycles = std::min((target - m68k_time + m68k_clock_divider - 1) / m68k_clock_divider, dma_stall);
        dma_stall -= cycles;
        m68k_time += cycles * m68k_clock_divider;
        return;
    }
    step_68000_on(*this);
}

void MegaDriveCore::step_z80(uint64_t target)
{
    if (z80_reset || busreq) {
        // A held Z80 just follows the 68000.
        z80_time = std::max(z80_time + z80_clock_divider, std::min(target, m68k_time));
        return;
    }
    // A Z80 spinning idle, with no interrupt able to reach it before the target, is left to
    // spin: its steps are counted when something could see them.
    if (!z80.iff1 || z80_time >= vint_line_end) {
        if (int period = z80.spin_period(*this)) {
            z80_spin_clocks = uint64_t(period) * z80_clock_divider;
            return;
        }
    }
    z80.int_line = z80_time < vint_line_end;
    bus_time = z80_time;
    int t_states = z80.step(*this);
    z80_time += uint64_t(std::max(t_states, 1)) * z80_clock_divider;
}

void MegaDriveCore::sync_fm()
{
    if (bus_time <= fm_time)
        return;
    uint64_t cycles = (bus_time - fm_time) / m68k_clock_divider;
    if (cycles == 0)
        return;
    ym.advance(cycles, fm_out);
    fm_time += cycles * m68k_clock_divider;
}

void MegaDriveCore::sync_psg()
{
    if (bus_time <= psg_time)
        return;
    uint64_t clocks = (bus_time - psg_time) / z80_clock_divider;
    psg_time += clocks * z80_clock_divider;
    // The PSG counts in 32 bits; only a state loaded far from its frame could need more.
    while (clocks > 0) {
        uint32_t chunk = uint32_t(std::min<uint64_t>(clocks, 0x1000000));
        psg.run(chunk, psg_out);
        clocks -= chunk;
    }
}

void MegaDriveCore::update_hint_counter()
{
    if (vdp.line > vdp.active_lines()) {
        vdp.hint_counter = vdp.regs[10];
    } else if (vdp.hint_counter <= 0) {
        // Falls below 0: reload and raise the interrupt.
        vdp.hint_counter = vdp.regs[10];
        vdp.hint_pending = true;
    } else {
        --vdp.hint_counter;
    }
}

void MegaDriveCore::run_lines()
{
    vdp.begin_frame();
    uint32_t lines = lines_per_frame();
    for (uint32_t i = 0; i < lines; ++i) {
        uint64_t end = frame_base + uint64_t(i + 1) * clocks_per_line;
        uint64_t start = end - clocks_per_line;
        line_start = bus_time = start;
        if (vdp.render_line(i)) {
            vint_line_end = end;
            run_until(start + vint_delay);
            vdp.vint_pending = true;
        }
        run_until(end - hint_before_end);
        bus_time = end - hint_before_end;
        update_hint_counter();
        run_until(end);
    }

    uint64_t frame_end = frame_base + uint64_t(lines) * clocks_per_line;
    bus_time = frame_end;
    sync_fm();
    sync_psg();
    frame_base = frame_end;

    if (frame_end > rebase_threshold) {
        auto rebase = [frame_end](uint64_t& time) { time = time > frame_end ? time - frame_end : 0; };
        frame_base = 0;
        vint_line_end = 0;
        rebase(m68k_time);
        rebase(z80_time);
        rebase(fm_time);
        rebase(psg_time);
    }
}

}
