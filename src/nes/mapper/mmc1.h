#pragma once

// Mapper 1: registers loaded one bit per write through a five-stage serial shift register.

#include "nes/mapper/mapper.h"

namespace vorla::nes {

class Mmc1 final : public Mapper {
public:
    void power_on(CartBoard& cart) override;
    void reset(CartBoard& cart) override;
    void cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t cycle) override;
    void save_state(core::StateWriter& writer) const override;
    core::StateStatus load_state(core::StateReader& reader) override;

private:
    void apply(CartBoard& cart) const;

    // Cycle of the last write to $8000-$FFFF; far from any real cycle at first so that the
    // first write always counts.
    uint64_t m_last_write { ~0ull - 1 };
    // Bits collected so far, the first write's bit in bit 0.
    uint8_t m_shift { 0 };
    // 0-4.
    uint8_t m_count { 0 };
    // Bits 0-1 nametable layout, 2-3 PRG mode, 4 CHR mode.
    uint8_t m_control { 0x0C };
    // CHR bank 0; on big boards bit 4 is the outer 256 KiB PRG bank and bits 2-3 the RAM page.
    uint8_t m_chr0 { 0 };
    uint8_t m_chr1 { 0 };
    // Bits 0-3 the 16 KiB PRG bank, bit 4 disables the PRG-RAM.
    uint8_t m_prg { 0 };
};

}
