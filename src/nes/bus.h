#pragma once

// The CPU cycle, which is also the clock of the whole machine, and the hot half of the
// address decoding. Included by every translation unit that drives bus cycles, so that every
// access the CPU makes is expanded in place.

#include "nes/nes_core.h"

namespace vorla::nes {

#define VORLA_NES_INLINE inline __attribute__((always_inline))

// APU tick and the first dot; the bus access happens one dot into the cycle.
VORLA_NES_INLINE void NesCore::begin_cycle()
{
    apu.step();
    ++dot_clock;
}

// The second dot, the PPU catch-up when its deadline has passed, the interrupt inputs as the
// CPU will see them, and the third dot.
VORLA_NES_INLINE void NesCore::end_cycle()
{
    // dot_clock is stored once on the common path; the catch-up needs it at the second dot.
    uint64_t const second_dot = dot_clock + 1;
    if (second_dot > ppu_deadline) [[unlikely]] {
        dot_clock = second_dot;
        sync_ppu();
    }
    nmi_line = (ppu.ctrl & ppu.status & 0x80) != 0;
    irq_line = apu.frame_irq | apu.dmc.irq_flag | cart.irq;
    dot_clock = second_dot + 1;
    ++cpu_cycles;
}

VORLA_NES_INLINE uint8_t NesCore::bus_read(uint16_t address)
{
    uint8_t value;
    if (address < 0x2000)
        value = ram[address & 0x7FF];
    else if (address >= 0x8000)
        value = cart.prg_rom[cart.prg_banks[(address >> 13) & 3] + (address & 0x1FFF)];
    else
        return read_io(address);
    open_bus = value;
    return value;
}

VORLA_NES_INLINE void NesCore::bus_write(uint16_t address, uint8_t value)
{
    open_bus = value;
    if (address < 0x2000)
        ram[address & 0x7FF] = value;
    else
        write_io(address, value);
}

VORLA_NES_INLINE uint8_t NesCore::read_cycle(uint16_t address)
{
    if (oam_dma_pending | apu.dmc.dma_request) [[unlikely]]
        run_dma(address);
    begin_cycle();
    uint8_t value = bus_read(address);
    end_cycle();
    return value;
}

// DMA never starts on a write cycle.
VORLA_NES_INLINE void NesCore::write_cycle(uint16_t address, uint8_t value)
{
    begin_cycle();
    bus_write(address, value);
    end_cycle();
}

}
