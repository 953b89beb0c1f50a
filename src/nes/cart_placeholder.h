/*
 * Loads a mapper-0 iNES image into a CartBoard whose bank tables are fixed once in create. It
 * pairs the board with a Mapper whose hooks all do nothing, never assert an IRQ and report no PPU
 * hook. The saved state holds only the nametable RAM, PRG-RAM and CHR when it is RAM, because
 * nothing else changes after loading.
 */
#pragma once

// Temporary stand-in for the cartridge until the real one is merged: NROM only.

#include "core/errors.h"
#include "core/result.h"
#include "core/state.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace vorla::nes {

enum class PpuHook : uint8_t { None = 0, A12Watcher = 1, TileLatch = 2 };
// The largest uint64_t, used as a deadline that is never reached.
inline constexpr uint64_t irq_never = std::numeric_limits<uint64_t>::max();

struct CartBoard {
    std::array<uint8_t, 4096> nametable_ram {};
    std::array<uint32_t, 8> chr_banks {};
    std::array<uint32_t, 4> prg_banks {};
    std::vector<uint8_t> prg_rom;
    std::vector<uint8_t> chr;
    std::vector<uint8_t> prg_ram;
    std::array<uint16_t, 4> nametable_banks {};
    uint32_t prg_ram_bank { 0 };
    uint8_t mirroring { 0 };
    bool chr_is_ram { false };
    bool prg_ram_enabled { true };
    bool prg_ram_writable { true };
    bool irq { false };
    PpuHook ppu_hook { PpuHook::None };
    bool a12_level { false };
    bool battery { false };
};

// Every hook is a no-op, and load_state returns a default-constructed status.
class Mapper {
public:
    virtual ~Mapper() = default;
    virtual void power_on(CartBoard&) {}
    virtual void reset(CartBoard&) {}
    virtual void cpu_write(CartBoard&, uint16_t, uint8_t, uint64_t) {}
    virtual PpuHook ppu_hook() const { return PpuHook::None; }
    virtual void ppu_address(CartBoard&, uint16_t, uint64_t) {}
    virtual uint64_t irq_hint() const { return irq_never; }
    virtual void save_state(core::StateWriter&) const {}
    virtual core::StateStatus load_state(core::StateReader&) { return {}; }
};

struct Cart {
    CartBoard board;
    std::unique_ptr<Mapper> mapper;

    static Result<Cart, core::LoadError> create(std::span<uint8_t const> rom)
    {
        if (rom.size() < 16 || rom[0] != 'N' || rom[1] != 'E' || rom[2] != 'S' || rom[3] != 0x1A)
            return fail(core::LoadError::not_recognized());
        // Built from the high nibbles of bytes 7 and 6. NES 2.0 bits are ignored, so any other
        // number is rejected as unsupported.
        unsigned mapper = (rom[7] & 0xF0) | (rom[6] >> 4);
        if (mapper != 0)
            return fail(core::LoadError::unsupported("mapper " + std::to_string(mapper)));
        uint64_t prg = rom[4] * 16384ull, chr = rom[5] * 8192ull;
        uint64_t start = 16 + ((rom[6] & 4) ? 512 : 0);
        if (prg == 0)
            return fail(core::LoadError::corrupt("no PRG ROM"));
        // PRG must be fully present. CHR may be short, and the loop below copies only the bytes
        // the image has, leaving the rest zero.
        if (rom.size() < start + prg)
            return fail(core::LoadError::corrupt("PRG ROM is short"));
        Cart cart;
        auto& b = cart.board;
        b.prg_rom.assign(rom.begin() + start, rom.begin() + start + prg);
        if (chr) {
            b.chr.assign(chr, 0);
            for (uint64_t i = 0; i < chr && start + prg + i < rom.size(); ++i)
                b.chr[i] = rom[start + prg + i];
        } else {
            b.chr.assign(8192, 0);
            b.chr_is_ram = true;
        }
        b.prg_ram.assign(8192, 0);
        b.battery = rom[6] & 2;
        // The index is only ever 0, 1 or 4, so the zero rows 2 and 3 of the table are never
        // selected.
        b.mirroring = (rom[6] & 8) ? 4 : (rom[6] & 1);
        static constexpr uint16_t rows[5][4] = { { 0, 0, 0x400, 0x400 }, { 0, 0x400, 0, 0x400 }, {}, {}, { 0, 0x400, 0x800, 0xC00 } };
        for (int i = 0; i < 4; ++i)
            b.nametable_banks[i] = rows[b.mirroring][i];
        uint64_t prg_count = b.prg_rom.size() / 8192;
        // prg is at least 16 KiB, so prg_count is at least 2. With exactly 16 KiB the windows read
        // banks 0, 1, 0, 1.
        for (int i = 0; i < 4; ++i)
            b.prg_banks[i] = uint32_t((i % prg_count) * 8192);
        // CHR is at least 8 KiB, so the eight 1 KiB windows map banks 0-7 directly.
        uint64_t chr_count = b.chr.size() / 1024;
        for (int i = 0; i < 8; ++i)
            b.chr_banks[i] = uint32_t((i % chr_count) * 1024);
        cart.mapper = std::make_unique<Mapper>();
        return cart;
    }

    void save_state(core::StateWriter& w) const
    {
        // The write order here must match the read order in load_state. CHR is written only when
        // it is RAM.
        w.write_bytes(board.nametable_ram);
        w.write_blob(board.prg_ram);
        if (board.chr_is_ram)
            w.write_blob(board.chr);
    }
    core::StateStatus load_state(core::StateReader& r)
    {
        VORLA_TRY(r.read_bytes(board.nametable_ram));
        VORLA_TRY(r.read_blob(board.prg_ram));
        if (board.chr_is_ram)
            VORLA_TRY(r.read_blob(board.chr));
        return {};
    }
};

}
