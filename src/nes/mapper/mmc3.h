#pragma once

// Mapper 4 and its predecessor, mapper 206: eight bank registers behind a select register.
// The MMC3 also counts scanlines by watching PPU address line A12.

#include "nes/mapper/mapper.h"

#include <array>

namespace vorla::nes {

class Mmc3 final : public Mapper {
public:
    // alt_irq: a counter that stays at 0 by reloading a 0 latch fires no more (NES 2.0
    // submapper 4).
    explicit Mmc3(bool alt_irq) : m_alt_irq(alt_irq) {}

    void power_on(CartBoard& cart) override;
    void cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t cycle) override;
    PpuHook ppu_hook() const override { return PpuHook::A12Watcher; }
    void ppu_address(CartBoard& cart, uint16_t address, uint64_t dot) override;
    uint64_t irq_hint() const override;
    void save_state(core::StateWriter& writer) const override;
    core::StateStatus load_state(core::StateReader& reader) override;

private:
    void apply(CartBoard& cart) const;
    void clock_counter(CartBoard& cart);

    // R0, R1 2 KiB CHR banks; R2-R5 1 KiB CHR banks; R6, R7 8 KiB PRG banks.
    std::array<uint8_t, 8> m_regs {};
    // PPU dot at which A12 last fell.
    uint64_t m_a12_low_since { 0 };
    // Bits 0-2 the register the next $8001 write loads, bit 6 PRG mode, bit 7 CHR inversion.
    uint8_t m_select { 0 };
    // Bit 7 enables the PRG-RAM, bit 6 protects it from writes.
    uint8_t m_protect { 0x80 };
    uint8_t m_latch { 0 };
    uint8_t m_counter { 0 };
    // 0 vertical, 1 horizontal.
    uint8_t m_mirroring { 0 };
    bool m_reload { false };
    bool m_irq_enabled { false };
    bool m_alt_irq;
    bool m_a12_high { false };
};

// Fixed register masks, no mirroring or PRG-RAM control, no IRQ.
class Namco108 final : public Mapper {
public:
    void power_on(CartBoard& cart) override;
    void cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t cycle) override;
    void save_state(core::StateWriter& writer) const override;
    core::StateStatus load_state(core::StateReader& reader) override;

private:
    void apply(CartBoard& cart) const;

    std::array<uint8_t, 8> m_regs {};
    // 0-7.
    uint8_t m_select { 0 };
};

}
