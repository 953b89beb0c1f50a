#pragma once

// Everything the SM83 reaches through its address space: cartridge, picture and audio units,
// work and high RAM, and the I/O registers with the timers, serial port, joypad, OAM DMA,
// HDMA and the CGB speed switch.
//
// The CPU calls tick() once per machine cycle, before that cycle's memory access, then
// read() or write(). tick() is the hot path: it counts the clocks and, only in a cycle in which
// something is due (a divider edge, a picture-unit event, a pending request, a timer reload or
// OAM DMA), runs the cycle's full work. The audio unit is caught up lazily from frame_clock.

#include "core/state.h"
#include "gb/apu.h"
#include "gb/cart.h"
#include "gb/ppu.h"

#include <array>
#include <cstdint>

namespace vorla::gb {

// Three frames: a frame in which the picture unit never finishes one ends here.
inline constexpr uint32_t frame_clock_limit = 3 * frame_dots;

// Bits of `pressed`, in the order P1 reports them.
namespace joypad {
inline constexpr uint8_t Right = 1 << 0;
inline constexpr uint8_t Left = 1 << 1;
inline constexpr uint8_t Up = 1 << 2;
inline constexpr uint8_t Down = 1 << 3;
inline constexpr uint8_t A = 1 << 4;
inline constexpr uint8_t B = 1 << 5;
inline constexpr uint8_t Select = 1 << 6;
inline constexpr uint8_t Start = 1 << 7;
}

namespace interrupt {
inline constexpr uint8_t VBlank = 1 << 0;
inline constexpr uint8_t Stat = 1 << 1;
inline constexpr uint8_t Timer = 1 << 2;
inline constexpr uint8_t Serial = 1 << 3;
inline constexpr uint8_t Joypad = 1 << 4;
}

class GbHardware {
public:
    GbHardware(GbCart cartridge, bool cgb_mode);

    // The state the console's start-up program leaves behind.
    void reset();

    void tick()
    {
        frame_clock += cycle_clocks;
        divider = uint16_t(divider + 4);
        ppu.dot += cycle_clocks;
        if (--quiet_cycles == 0)
            busy_tick();
    }

    uint8_t read(uint16_t address)
    {
        // Most reads are opcodes and operands in ROM: they stay inline.
        if (address < 0x4000)
            return cart.rom[cart.rom_offset0 + address];
        if (address < 0x8000)
            return cart.rom[cart.rom_offset1 + (address & 0x3FFF)];
        return read_upper(address);
    }
    void write(uint16_t address, uint8_t value);

    // A machine cycle ending in a read or a write: every memory access of an instruction's
    // operands.
    uint8_t read_cycle(uint16_t address)
    {
        tick();
        return read(address);
    }
    void write_cycle(uint16_t address, uint8_t value)
    {
        tick();
        write(address, value);
    }

    // The frame is over: the picture unit published one, or three frames' clocks passed.
    bool frame_done() const { return ppu.frame_ready || frame_clock >= frame_clock_limit; }

    // The side-effect-free source read of OAM DMA and HDMA: VRAM regardless of its lock, and
    // C000-FFFF all work RAM (so E000-FFFF acts like the echo area).
    uint8_t dma_read(uint16_t address) const;

    uint8_t read_io(uint16_t address);
    void write_io(uint16_t address, uint8_t value);

    // One step of a halted, stopped or locked CPU: a tick, or a skip to the cycle of the next
    // divider or picture-unit event and that cycle's tick.
    void idle();
    // The STOP instruction; true when the CPU is to enter the stopped state.
    bool stop();
    void divider_edges(uint16_t fell);
    // The rest of a cycle in which something may be due; it counts the quiet cycles anew.
    void busy_tick();
    // Makes the next tick a busy one: after anything that moves the divider, its taps, the
    // picture unit's schedule or the clock length, or starts a request or a DMA.
    void recheck_events() { quiet_cycles = 1; }
    void ppu_catch_up();
    void write_hdma5(uint8_t value);
    void hdma_block();
    void recompute_divider_taps();
    // The low nibble of P1 for a group selection and a set of held buttons.
    static uint8_t joypad_lines(uint8_t select, uint8_t held);

    uint8_t pending_interrupts() const { return int_enable & int_flag & 0x1F; }

    // Work RAM, high RAM and the machine fields, after the cartridge, picture and audio units.
    void save_body(core::StateWriter& writer, core::Memories memories = core::Memories::Include) const;
    core::StateStatus load_body(core::StateReader& reader, core::MemoryPass* memories = nullptr);

    GbCart cart;
    GbPpu ppu;
    GbApu apu;
    std::array<uint8_t, 32768> wram {};
    std::array<uint8_t, 127> hram {};
    uint8_t int_enable { 0 };
    uint8_t int_flag { 0 };
    uint8_t int_pending { 0 };
    bool cgb;
    uint8_t svbk { 1 };
    std::array<uint8_t, 4> undoc_regs {};

    uint32_t frame_clock { 0 };
    uint32_t cycle_clocks { 4 };
    // Ticks up to and including the next busy one; derived, never saved.
    uint32_t quiet_cycles { 1 };
    uint16_t divider { 0 };
    uint16_t divider_taps { 0 };
    uint8_t tima { 0 };
    uint8_t tma { 0 };
    uint8_t tac { 0 };
    uint8_t tima_reload { 0 };
    uint8_t joyp_select { 0 };
    uint8_t pressed { 0 };
    uint8_t sb { 0 };
    uint8_t sc { 0 };
    uint8_t serial_bits { 0 };
    uint8_t dma_reg { 0 };
    bool oam_dma_active { false };
    uint16_t oam_dma_source { 0 };
    uint16_t oam_dma_next { 0 };
    uint8_t oam_dma_index { 0 };
    uint8_t oam_dma_delay { 0 };
    bool double_speed { false };
    bool speed_prepare { false };
    uint16_t hdma_source { 0 };
    uint16_t hdma_dest { 0 };
    uint8_t hdma_length { 0xFF };
    bool hdma_active { false };

private:
    uint32_t vram_index(uint16_t address) const { return (ppu.vbk & 1u) * 8192 + (address & 0x1FFF); }
    uint32_t wram_bank_base() const
    {
        unsigned bank = cgb ? (svbk & 7) : 1;
        return (bank ? bank : 1) * 4096u;
    }
    uint8_t read_upper(uint16_t address);
    uint8_t read_high(uint16_t address);
    void write_high(uint16_t address, uint8_t value);
    void advance_tima_reload();
    uint32_t cycles_to_event() const;
    void oam_dma_step();
    uint16_t serial_tap() const { return (cgb && (sc & 2)) ? 8 : 256; }
    uint16_t sequencer_tap() const { return double_speed ? 0x2000 : 0x1000; }
    void write_joypad(uint8_t value);
    void write_serial_control(uint8_t value);
    void write_divider();
    void write_tima(uint8_t value);
    void write_tma(uint8_t value);
    void write_tac(uint8_t value);
    void draw_logo();
    core::StateStatus check_loaded();
};

}
