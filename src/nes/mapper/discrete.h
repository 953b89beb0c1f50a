#pragma once

// Boards whose banking is a latch or two of ordinary logic chips: no IRQ, no PPU watching,
// nothing on a soft reset.

#include "nes/mapper/mapper.h"

namespace vorla::nes {

// Mapper 0: fixed banks.
class Nrom final : public Mapper {
public:
    void power_on(CartBoard& cart) override;
};

// One 8-bit latch loaded by any write to $8000-$FFFF. With a bus conflict the CPU and the ROM
// drive the data bus together, so the latch sees the written value ANDed with the ROM byte.
class LatchMapper : public Mapper {
public:
    void power_on(CartBoard& cart) override;
    void cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t cycle) override;
    void save_state(core::StateWriter& writer) const override;
    core::StateStatus load_state(core::StateReader& reader) override;

protected:
    explicit LatchMapper(bool bus_conflicts) : m_bus_conflicts(bus_conflicts) {}
    // Sets the tables from the latch.
    virtual void apply(CartBoard& cart) const = 0;
    uint8_t bank() const { return m_bank; }

private:
    bool m_bus_conflicts;
    uint8_t m_bank { 0 };
};

// Mapper 2: a 16 KiB bank at $8000, the last 16 KiB fixed at $C000.
class Uxrom final : public LatchMapper {
public:
    explicit Uxrom(bool bus_conflicts) : LatchMapper(bus_conflicts) {}

private:
    void apply(CartBoard& cart) const override;
};

// Mapper 3: an 8 KiB CHR bank.
class Cnrom final : public LatchMapper {
public:
    explicit Cnrom(bool bus_conflicts) : LatchMapper(bus_conflicts) {}

private:
    void apply(CartBoard& cart) const override;
};

// Mapper 7: a 32 KiB PRG bank and a single-screen nametable page.
class Axrom final : public LatchMapper {
public:
    explicit Axrom(bool bus_conflicts) : LatchMapper(bus_conflicts) {}

private:
    void apply(CartBoard& cart) const override;
};

// Mapper 11: 32 KiB PRG in the low bits, 8 KiB CHR in the high nibble; always conflicts.
class ColorDreams final : public LatchMapper {
public:
    ColorDreams() : LatchMapper(true) {}

private:
    void apply(CartBoard& cart) const override;
};

// Mapper 66: 32 KiB PRG in bits 4-5, 8 KiB CHR in bits 0-1; always conflicts.
class Gxrom final : public LatchMapper {
public:
    Gxrom() : LatchMapper(true) {}

private:
    void apply(CartBoard& cart) const override;
};

// Mapper 71: a 16 KiB bank at $8000 loaded through $C000-$FFFF without bus conflicts, and on
// some boards a single-screen page chosen through $9000-$9FFF.
class Camerica final : public Mapper {
public:
    void power_on(CartBoard& cart) override;
    void cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t cycle) override;
    void save_state(core::StateWriter& writer) const override;
    core::StateStatus load_state(core::StateReader& reader) override;

private:
    // Until a $9000 write chooses a page, the header's layout applies.
    static constexpr uint8_t page_not_chosen = 2;

    void set_prg(CartBoard& cart) const;
    void set_nametables(CartBoard& cart) const;

    uint8_t m_one_screen { page_not_chosen };
    uint8_t m_bank { 0 };
};

}
