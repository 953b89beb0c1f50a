#pragma once

// The NES cartridge: the memories of an iNES or NES 2.0 image, the bank tables through which
// the CPU and the PPU see them, the IRQ output and the mapper that rewrites the tables.
//
// How the machine uses it:
//   auto cart = Cart::create(rom);              // LoadError on a bad image
//   CPU $8000-$FFFF read:  cart.prg_byte(address)
//   CPU $6000-$7FFF read:  cart.read_prg_ram(address, open_bus)
//   CPU $6000-$7FFF write: cart.write_prg_ram(address, value); cart.cpu_write(address, value, cycle)
//   CPU $4020-$5FFF write: cart.cpu_write(address, value, cycle)
//   CPU $8000-$FFFF write: catch the PPU up, cart.cpu_write(address, value, cycle), new PPU deadline
//   PPU $0000-$1FFF:       cart.read_chr(address) / cart.write_chr(address, value)
//   PPU $2000-$3EFF:       cart.read_nametable(address) / cart.write_nametable(address, value)
//   PPU notifications:     by cart.ppu_hook: A12Watcher uses a12_pattern_fetch / a12_nametable_fetch
//                          for each fetch; TileLatch calls cart.ppu_address after the fetches of
//                          tiles $FD/$FE; outside rendering, a moved VRAM address goes through
//                          cart.vram_address_moved
//   PPU sync deadline:     cart.irq_hint() dots from the PPU's clock
//   IRQ input:             cart.irq, ORed with the APU's flags
//   Hard reset:            cart.power_on() (clears irq); soft reset: cart.reset()
//   Save state:            cart.save_state(writer) / cart.load_state(reader), the mapper's record included
// Reads are table lookups inlined into the bus; only writes and notifications reach the mapper.

#include "core/errors.h"
#include "core/result.h"
#include "core/state.h"
#include "core/state_rollback.h"
#include "nes/mapper/mapper.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vorla::nes {

// Nametable layouts; each value names a row of nametable offsets.
enum class Mirroring : uint8_t {
    Horizontal = 0,
    Vertical = 1,
    SingleLower = 2,
    SingleUpper = 3,
    FourScreen = 4,
};

// Offsets into the 4 KiB nametable RAM of the nametables at $2000, $2400, $2800 and $2C00.
using NametableRow = std::array<uint16_t, 4>;
NametableRow nametable_row(Mirroring);

// The image header as it states things, before the loader rounds any size.
struct CartHeader {
    uint64_t prg_rom_size { 0 };
    // 0: the cartridge has CHR RAM.
    uint64_t chr_rom_size { 0 };
    uint64_t prg_ram_size { 0 };
    uint64_t chr_ram_size { 0 };
    uint16_t mapper { 0 };
    uint8_t submapper { 0 };
    Mirroring mirroring { Mirroring::Horizontal };
    // Recorded only; the machine always runs NTSC timing.
    uint8_t region { 0 };
    bool battery { false };
    bool trainer { false };
    bool nes2 { false };
};

// The cartridge without its mapper: what a mapper may read and rewrite.
// Invariants: every prg_banks entry + 8192 <= prg_rom.size(), every chr_banks entry + 1024 <=
// chr.size(), every nametable_banks entry <= 0xC00; prg_ram is empty or a power of two long.
struct CartBoard {
    // Byte offset into chr of each 1 KiB window $0000, $0400, ... $1C00.
    std::array<uint32_t, 8> chr_banks {};
    // Byte offset into prg_rom of each 8 KiB window $8000, $A000, $C000, $E000.
    std::array<uint32_t, 4> prg_banks {};
    NametableRow nametable_banks {};
    // Added to the $6000-$7FFF address before masking (PRG-RAM pages).
    uint32_t prg_ram_bank { 0 };
    std::vector<uint8_t> prg_rom;
    std::vector<uint8_t> chr;
    std::vector<uint8_t> prg_ram;
    // The console's 2 KiB plus the 2 KiB a four-screen board adds.
    std::array<uint8_t, 4096> nametable_ram {};
    // The header's layout; fixed.
    Mirroring mirroring { Mirroring::Horizontal };
    bool chr_is_ram { false };
    bool prg_ram_enabled { true };
    // Writes also need prg_ram_enabled.
    bool prg_ram_writable { true };
    // The cartridge's IRQ output, ORed into the CPU's IRQ input.
    bool irq { false };
    CartHeader header;
    PpuHook ppu_hook { PpuHook::None };
    // The A12 level last reported to an A12-watching mapper.
    bool a12_level { false };
    // The header's battery bit: the PRG-RAM is kept across runs.
    bool battery { false };

    // CPU $8000-$FFFF, and the ROM byte that bus conflicts AND into a written value.
    uint8_t prg_byte(uint16_t address) const { return prg_rom[prg_banks[(address >> 13) & 3] + (address & 0x1FFF)]; }

    // CPU $6000-$7FFF; open_bus when the PRG-RAM is absent or disabled.
    uint8_t read_prg_ram(uint16_t address, uint8_t open_bus) const
    {
        if (!prg_ram_enabled || prg_ram.empty())
            return open_bus;
        return prg_ram[prg_ram_index(address)];
    }
    // Only the store; the mapper hears the write through Cart::cpu_write afterwards.
    void write_prg_ram(uint16_t address, uint8_t value)
    {
        if (prg_ram_enabled && prg_ram_writable && !prg_ram.empty())
            prg_ram[prg_ram_index(address)] = value;
    }

    // PPU $0000-$1FFF.
    uint8_t read_chr(uint16_t address) const { return chr[chr_banks[(address >> 10) & 7] + (address & 0x3FF)]; }
    void write_chr(uint16_t address, uint8_t value)
    {
        if (chr_is_ram)
            chr[chr_banks[(address >> 10) & 7] + (address & 0x3FF)] = value;
    }

    // PPU $2000-$3EFF.
    uint8_t read_nametable(uint16_t address) const
    {
        return nametable_ram[nametable_banks[(address >> 10) & 3] + (address & 0x3FF)];
    }
    void write_nametable(uint16_t address, uint8_t value)
    {
        nametable_ram[nametable_banks[(address >> 10) & 3] + (address & 0x3FF)] = value;
    }

    // Bank counts; bank numbers wrap modulo them.
    uint64_t prg_count() const { return std::max<uint64_t>(1, prg_rom.size() / 8192); }
    uint64_t chr_count() const { return std::max<uint64_t>(1, chr.size() / 1024); }
    // The 16 KiB bank number of the last 16 KiB of PRG ROM (wraps for a single 8 KiB bank).
    uint64_t last_prg_16k() const { return prg_count() / 2 - 1; }

    void set_prg_8k(unsigned window, uint64_t bank) { prg_banks[window & 3] = uint32_t(bank % prg_count() * 8192); }
    void set_prg_16k(unsigned half, uint64_t bank)
    {
        set_prg_8k(2 * half, 2 * bank);
        set_prg_8k(2 * half + 1, 2 * bank + 1);
    }
    void set_prg_32k(uint64_t bank)
    {
        for (unsigned window = 0; window < 4; ++window)
            set_prg_8k(window, 4 * bank + window);
    }
    void set_chr_1k(unsigned window, uint64_t bank) { chr_banks[window & 7] = uint32_t(bank % chr_count() * 1024); }
    void set_chr_4k(unsigned half, uint64_t bank)
    {
        for (unsigned i = 0; i < 4; ++i)
            set_chr_1k(4 * half + i, 4 * bank + i);
    }
    void set_chr_8k(uint64_t bank)
    {
        for (unsigned window = 0; window < 8; ++window)
            set_chr_1k(window, 8 * bank + window);
    }
    // PRG window w shows 8 KiB bank w, CHR window w 1 KiB bank w.
    void set_identity_banks();
    void set_nametables(Mirroring layout) { nametable_banks = nametable_row(layout); }

private:
    // The add wraps in 32 bits and the mask keeps any prg_ram_bank inside the RAM.
    uint32_t prg_ram_index(uint16_t address) const
    {
        return (uint32_t(address & 0x1FFF) + prg_ram_bank) & uint32_t(prg_ram.size() - 1);
    }
};

class Cart : public CartBoard {
public:
    // Parses the image, builds the memories and the mapper and powers it on.
    static Result<Cart, core::LoadError> create(std::span<uint8_t const> rom);
    static Result<CartHeader, core::LoadError> parse_header(std::span<uint8_t const> rom);

    // Hard reset: clears the IRQ output and powers the mapper on; memories survive.
    void power_on();
    // The console's reset button.
    void reset() { mapper->reset(*this); }

    void cpu_write(uint16_t address, uint8_t value, uint64_t cycle) { mapper->cpu_write(*this, address, value, cycle); }
    void ppu_address(uint16_t address, uint64_t dot) { mapper->ppu_address(*this, address, dot); }
    uint64_t irq_hint() const { return mapper->irq_hint(); }

    // The A12 watcher's notifications during rendering: a pattern fetch whose A12 differs from
    // the last reported level, and a nametable or attribute fetch while A12 was high.
    void a12_pattern_fetch(uint16_t address, uint64_t dot)
    {
        bool level = (address & 0x1000) != 0;
        if (ppu_hook == PpuHook::A12Watcher && level != a12_level) {
            a12_level = level;
            ppu_address(address, dot);
        }
    }
    void a12_nametable_fetch(uint16_t address, uint64_t dot)
    {
        if (ppu_hook == PpuHook::A12Watcher && a12_level) {
            a12_level = false;
            ppu_address(address, dot);
        }
    }
    // A $2006/$2007 access that moved the VRAM address outside rendering: reported to both
    // hook kinds whether A12 changed or not.
    void vram_address_moved(uint16_t address, uint64_t dot)
    {
        if (ppu_hook == PpuHook::None)
            return;
        a12_level = (address & 0x1000) != 0;
        ppu_address(address & 0x3FFF, dot);
    }

    // The cartridge record, then the mapper's.
    void save_state(core::StateWriter& writer, core::Memories memories = core::Memories::Include) const;
    // Straight into the live cartridge, its memories through `memories` when given; a rejected
    // bank map leaves the old tables in place.
    core::StateStatus load_state(core::StateReader& reader, core::MemoryPass* memories = nullptr);

    std::unique_ptr<Mapper> mapper;

private:
    Cart() = default;
};

}
