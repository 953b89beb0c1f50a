#pragma once

// The Game Boy cartridge: header check, ROM and cartridge RAM, the bank controller registers
// and the MBC3 clock with the battery bytes that keep RAM and clock across runs.
//
// How the machine uses it:
//   auto cart = GbCart::create(image);              // LoadError on a bad image
//   CPU 0000-3FFF read:  cart.rom[cart.rom_offset0 + address]
//   CPU 4000-7FFF read:  cart.rom[cart.rom_offset1 + (address & 0x3FFF)]
//   CPU 0000-7FFF write: cart.write_control(address, value)
//   CPU A000-BFFF:       cart.read_ram(address) / cart.write_ram(address, value)
//   End of a frame:      cart.tick_clock(clocks); cart.store_clock_footer(now)
// Every register change goes through update_banks, so the offsets always lie inside the ROM
// and RAM buffers whatever values the registers hold.

#include "core/errors.h"
#include "core/result.h"
#include "core/state.h"
#include "core/state_rollback.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorla::gb {

enum class CartKind : uint8_t { None = 0, Mbc1 = 1, Mbc2 = 2, Mbc3 = 3, Mbc5 = 4, Huc1 = 5 };

// What the header states, before any size is rounded.
struct CartHeader {
    uint64_t rom_size { 0 };
    uint64_t ram_size { 0 };
    uint8_t colour_flag { 0 };
    uint8_t type { 0 };
    // The header checksum byte (0x14D) and the global checksum read big-endian (0x14E-0x14F).
    uint8_t header_checksum { 0 };
    uint16_t global_checksum { 0 };
};

// The clock registers in the order the game selects them (RAM bank 8 to 12).
struct RtcRegisters {
    uint8_t seconds { 0 };
    uint8_t minutes { 0 };
    uint8_t hours { 0 };
    uint8_t day_low { 0 };
    // Bit 0: day counter bit 8; bit 6: halt; bit 7: day counter carry.
    uint8_t day_high { 0 };

    uint8_t& operator[](unsigned index);
    uint8_t operator[](unsigned index) const;
    bool operator==(RtcRegisters const&) const = default;
};

inline constexpr uint32_t rtc_clocks_per_second = 4194304;
inline constexpr uint64_t rtc_footer_size = 48;

class GbCart {
public:
    static Result<CartHeader, core::LoadError> parse_header(std::span<uint8_t const> image);
    static Result<GbCart, core::LoadError> create(std::span<uint8_t const> image);

    void update_banks();
    void write_control(uint16_t address, uint8_t value);
    uint8_t read_ram(uint16_t address) const;
    void write_ram(uint16_t address, uint8_t value);

    // The registers a console reset puts back; RAM and clock are kept.
    void reset_registers();

    bool has_clock() const { return kind == CartKind::Mbc3 && kind_flag; }

    // Battery bytes: the RAM buffer, clock footer included. `now` is seconds since 1970 UTC.
    void load_battery(std::span<uint8_t const> bytes, std::optional<uint64_t> now);
    // Advances the clock by the time since the stamp in the footer, then stamps it anew.
    void catch_up_clock(std::optional<uint64_t> now);
    void store_clock_footer(std::optional<uint64_t> now);
    // The stamp in the footer (all ones while the footer is still blank). MBC3 with clock only.
    uint64_t clock_stamp() const;
    void advance_clock(uint64_t seconds);
    void tick_clock(uint32_t clocks);

    void save_state(core::StateWriter& writer, core::Memories memories = core::Memories::Include) const;
    core::StateStatus load_state(core::StateReader& reader, core::MemoryPass* memories = nullptr);

    // At least 32 KiB, a power of two, never more than the 8 MiB a bank number can reach.
    std::vector<uint8_t> rom;
    // Cartridge RAM, then the 48-byte clock footer for an MBC3 with clock.
    std::vector<uint8_t> ram;
    CartHeader header;
    uint32_t ram_size { 0 };
    uint32_t rom_banks { 2 };
    uint32_t ram_banks { 1 };
    uint32_t ram_mask { 0 };
    uint32_t rom_offset0 { 0 };
    uint32_t rom_offset1 { 16384 };
    uint32_t ram_offset { 0 };
    CartKind kind { CartKind::None };
    // MBC1: multicart wiring; MBC3: clock present; MBC5: rumble.
    bool kind_flag { false };
    bool battery { false };
    uint16_t rom_bank { 1 };
    bool ram_enable { false };
    uint8_t bank2 { 0 };
    uint8_t bank_mode { 0 };

    RtcRegisters rtc_live;
    RtcRegisters rtc_latched;
    uint32_t rtc_clocks { 0 };
    bool rtc_latch_armed { false };

private:
    GbCart() = default;
    void clock_second();
    void catch_up_from(uint64_t stamp, std::optional<uint64_t> now);
    void write_clock_register(unsigned index, uint8_t value);
    uint32_t rom_offset_of(uint32_t bank) const { return (bank & (rom_banks - 1)) * 16384u; }
};

}
