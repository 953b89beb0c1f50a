#pragma once

// Mappers 9 and 10: each 4 KiB half of the pattern space has two CHR banks and a latch that
// the PPU flips by fetching the pattern of tile $FD or $FE.

#include "nes/mapper/mapper.h"

#include <array>

namespace vorla::nes {

class Mmc2 final : public Mapper {
public:
    // mmc4: 16 KiB PRG banking and looser latch addresses in the low pattern table.
    explicit Mmc2(bool mmc4) : m_mmc4(mmc4) {}

    void power_on(CartBoard& cart) override;
    void cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t cycle) override;
    PpuHook ppu_hook() const override { return PpuHook::TileLatch; }
    void ppu_address(CartBoard& cart, uint16_t address, uint64_t dot) override;
    void save_state(core::StateWriter& writer) const override;
    core::StateStatus load_state(core::StateReader& reader) override;

private:
    void apply(CartBoard& cart) const;
    void apply_chr(CartBoard& cart) const;

    bool m_mmc4;
    // 0 vertical, 1 horizontal.
    uint8_t m_mirroring { 0 };
    uint8_t m_prg { 0 };
    // $0000 half for $FD and $FE, then the $1000 half for $FD and $FE.
    std::array<uint8_t, 4> m_chr_regs {};
    // Per half: 0 = $FD, 1 = $FE.
    std::array<uint8_t, 2> m_latches { 1, 1 };
};

}
