/*
 * Builds a cartridge from a ROM image and runs its bank controller. create checks the header with
 * parse_header, takes controller kind, flag and battery from the type table, pads the ROM to a
 * power of two, sizes RAM, then reset_registers sets the starting banks. Each write_control
 * changes the register fields of its kind and ends in update_banks, which recomputes rom_offset0,
 * rom_offset1 and ram_offset from them. read_ram and write_ram use ram_offset and the same fields,
 * with MBC3 banks 8 to 12 reaching the clock registers. save_state and load_state must keep one
 * field order between them.
 */
#include "gb/cart.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorla::gb {

using core::LoadError;

namespace {

// The header runs to byte 0x14F, so a shorter image is refused before any header byte is read.
constexpr uint64_t header_end = 0x150;
// Bank numbers reach at most 511 banks of 16 KiB; a larger image adds nothing reachable.
constexpr uint64_t largest_rom = 512 * 16384;

// Compared with the image at 0x104 as the second way to accept a header whose checksum fails.
constexpr std::array<uint8_t, 8> logo_start { 0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B };

// Type byte from 0x147, its controller, the starting kind_flag and whether RAM and clock are
// battery-backed.
struct TypeRow {
    uint8_t type;
    CartKind kind;
    bool kind_flag;
    bool battery;
};

// A type byte missing from this table makes create fail with the number in the message.
constexpr std::array<TypeRow, 20> type_table { {
    { 0x00, CartKind::None, false, false },
    { 0x08, CartKind::None, false, false },
    { 0x09, CartKind::None, false, true },
    { 0x01, CartKind::Mbc1, false, false },
    { 0x02, CartKind::Mbc1, false, false },
    { 0x03, CartKind::Mbc1, false, true },
    { 0x05, CartKind::Mbc2, false, false },
    { 0x06, CartKind::Mbc2, false, true },
    { 0x0F, CartKind::Mbc3, true, true },
    { 0x10, CartKind::Mbc3, true, true },
    { 0x11, CartKind::Mbc3, false, false },
    { 0x12, CartKind::Mbc3, false, false },
    { 0x13, CartKind::Mbc3, false, true },
    { 0x19, CartKind::Mbc5, false, false },
    { 0x1A, CartKind::Mbc5, false, false },
    { 0x1B, CartKind::Mbc5, false, true },
    { 0x1C, CartKind::Mbc5, true, false },
    { 0x1D, CartKind::Mbc5, true, false },
    { 0x1E, CartKind::Mbc5, true, true },
    { 0xFF, CartKind::Huc1, false, true },
} };

// Types that never have RAM, whatever the header says (0x0F has only the clock).
constexpr std::array<uint8_t, 6> no_ram_types { 0x00, 0x01, 0x11, 0x19, 0x1C, 0x0F };

// Header byte 0x149 in bytes; code 0 and unknown codes give 0, which create turns into 8 KiB
// unless the type is in no_ram_types.
uint64_t header_ram_size(uint8_t code)
{
    switch (code) {
    case 1: return 2048;
    case 2: return 8192;
    case 3: return 32768;
    case 4: return 131072;
    case 5: return 65536;
    default: return 0;
    }
}

// A multicart repeats the boot logo at the start of each 256 KiB game.
bool looks_like_multicart(std::vector<uint8_t> const& rom)
{
    // Only an image of exactly 1 MiB, four 256 KiB games, can qualify.
    if (rom.size() != 1048576)
        return false;
    int matches = 0;
    // The 48 bytes at 0x104 to 0x133 of the first game are compared with the same place in each of
    // the other three; two matches out of three are enough.
    for (uint64_t base : { 0x40000, 0x80000, 0xC0000 })
        if (std::equal(rom.begin() + 0x104, rom.begin() + 0x134, rom.begin() + base + 0x104))
            ++matches;
    return matches >= 2;
}

}

uint8_t& RtcRegisters::operator[](unsigned index)
{
    // Index order matches RAM banks 8 to 12; any index above 4 gives day_high.
    switch (index) {
    case 0: return seconds;
    case 1: return minutes;
    case 2: return hours;
    case 3: return day_low;
    default: return day_high;
    }
}

uint8_t RtcRegisters::operator[](unsigned index) const { return const_cast<RtcRegisters&>(*this)[index]; }

Result<CartHeader, LoadError> GbCart::parse_header(std::span<uint8_t const> image)
{
    if (image.size() < header_end)
        return fail(LoadError::not_recognized());

    // Starting at 0xE7, which is 0x100 minus 25, subtracts one more for each of the 25 bytes 0x134
    // to 0x14C.
    uint8_t sum = 0xE7;
    for (uint64_t i = 0x134; i <= 0x14C; ++i)
        sum = uint8_t(sum - image[i]);
    bool checksum_ok = sum == image[0x14D];
    bool logo_ok = std::equal(logo_start.begin(), logo_start.end(), image.begin() + 0x104);
    // Either check alone accepts the image.
    if (!checksum_ok && !logo_ok)
        return fail(LoadError::not_recognized());

    CartHeader header;
    uint8_t rom_code = image[0x148];
    // Code 5 gives 32768 << 5 = 1 MiB; codes 9 and up fall back to the image length.
    header.rom_size = rom_code < 9 ? (32768ull << rom_code) : image.size();
    header.ram_size = header_ram_size(image[0x149]);
    header.colour_flag = image[0x143];
    header.type = image[0x147];
    header.header_checksum = image[0x14D];
    header.global_checksum = uint16_t(image[0x14E] << 8 | image[0x14F]);
    return header;
}

Result<GbCart, LoadError> GbCart::create(std::span<uint8_t const> image)
{
    auto parsed = parse_header(image);
    if (!parsed)
        return fail(parsed.error());
    CartHeader const& header = *parsed;

    auto row = std::find_if(type_table.begin(), type_table.end(), [&](TypeRow const& r) { return r.type == header.type; });
    if (row == type_table.end())
        return fail(LoadError::unsupported(fmt::format("cartridge type ${:02X}", header.type)));

    GbCart cart;
    cart.header = header;
    cart.kind = row->kind;
    cart.kind_flag = row->kind_flag;
    cart.battery = row->battery;

    // For a 100000-byte image whose header says 64 KiB, wanted is 100000, rounded up to 131072,
    // giving 8 banks.
    uint64_t wanted = std::max<uint64_t>({ image.size(), header.rom_size, 32768 });
    // A power-of-two bank count lets rom_offset_of mask bank numbers; the inner min keeps bit_ceil
    // at or below 8 MiB.
    uint64_t rom_size = std::min(std::bit_ceil(std::min(wanted, largest_rom)), largest_rom);
    // Bytes past the end of the image read back as 0xFF.
    cart.rom.assign(rom_size, 0xFF);
    std::copy_n(image.begin(), std::min<uint64_t>(image.size(), rom_size), cart.rom.begin());
    cart.rom_banks = uint32_t(rom_size / 16384);

    if (cart.kind == CartKind::Mbc1)
        cart.kind_flag = looks_like_multicart(cart.rom);

    uint64_t ram_size = 0;
    // MBC2 always has its 512 built-in cells, whatever the header states.
    if (cart.kind == CartKind::Mbc2)
        ram_size = 512;
    else if (std::find(no_ram_types.begin(), no_ram_types.end(), header.type) == no_ram_types.end())
        ram_size = header.ram_size ? header.ram_size : 8192;
    cart.ram_size = uint32_t(ram_size);
    // ram_size counts only RAM; the clock footer is appended to the buffer after it.
    cart.ram.assign(ram_size + (cart.has_clock() ? rtc_footer_size : 0), 0xFF);
    // Less than 8 KiB is still one bank, and a 2 KiB RAM gets mask 2047, so it repeats four times
    // across A000 to BFFF.
    cart.ram_banks = std::max<uint32_t>(1, cart.ram_size / 8192);
    cart.ram_mask = cart.ram_size ? std::min<uint32_t>(cart.ram_size, 8192) - 1 : 0;
    // Sets the bank offsets before the first access.
    cart.reset_registers();
    return cart;
}

void GbCart::reset_registers()
{
    // Bank 1 in the upper window and RAM locked, whatever the controller kind.
    rom_bank = 1;
    ram_enable = false;
    bank2 = 0;
    bank_mode = 0;
    update_banks();
}

void GbCart::update_banks()
{
    // Unless a case below changes them, the lower window shows bank 0 and RAM bank 0 is used.
    uint32_t low_bank = 0;
    uint32_t high_bank = rom_bank;
    uint32_t ram_bank = 0;
    switch (kind) {
    case CartKind::None:
        high_bank = 1;
        break;
    case CartKind::Mbc1: {
        // The multicart wires the second register one bit lower and drops bit 4 of the first.
        unsigned shift = kind_flag ? 4 : 5;
        uint32_t low_bits = kind_flag ? (rom_bank & 0x0F) : rom_bank;
        // With the normal wiring, bank2 1 and rom_bank 3 give bank 0x23; with the multicart
        // wiring, bank2 1 and rom_bank 0x13 give 0x13.
        high_bank = uint32_t(bank2) << shift | low_bits;
        // Mode 1 also moves the lower window and selects the RAM bank from bank2.
        if (bank_mode & 1) {
            low_bank = uint32_t(bank2) << shift;
            ram_bank = bank2;
        }
        break;
    }
    case CartKind::Mbc2:
        break;
    case CartKind::Mbc3:
        // bank2 8 to 12 select the clock; masking to 7 keeps ram_bank a RAM bank while read_ram
        // and write_ram check bank2 themselves.
        ram_bank = bank2 & 7;
        break;
    case CartKind::Mbc5:
        // With the rumble flag set, bit 3 of bank2 takes no part in the RAM bank.
        ram_bank = bank2 & (kind_flag ? 0x07 : 0x0F);
        break;
    case CartKind::Huc1:
        ram_bank = bank2 & 3;
        break;
    }
    // rom_offset_of masks each bank number to the ROM size, so bank 9 on an 8-bank ROM shows bank
    // 1.
    rom_offset0 = rom_offset_of(low_bank);
    rom_offset1 = rom_offset_of(high_bank);
    // The modulo keeps the offset inside RAM, e.g. bank 3 on a 2-bank RAM gives offset 8192.
    ram_offset = (ram_bank % ram_banks) * 8192u;
}

void GbCart::write_control(uint16_t address, uint8_t value)
{
    // 0000-1FFF is region 0, 2000-3FFF 1, 4000-5FFF 2 and 6000-7FFF 3.
    unsigned region = address >> 13;
    switch (kind) {
    case CartKind::None:
        return;
    case CartKind::Mbc1:
        // Writing 0x20 leaves the low five bits at 0, which selects bank 1.
        if (region == 0)
            ram_enable = (value & 0x0F) == 0x0A;
        else if (region == 1)
            rom_bank = (value & 0x1F) ? (value & 0x1F) : 1;
        else if (region == 2)
            bank2 = value & 3;
        else
            bank_mode = value & 1;
        break;
    case CartKind::Mbc2:
        // Address bit 8 picks the register: set for the ROM bank, clear for RAM enable.
        if (address >= 0x4000)
            return;
        if (address & 0x100)
            rom_bank = (value & 0x0F) ? (value & 0x0F) : 1;
        else
            ram_enable = (value & 0x0F) == 0x0A;
        break;
    case CartKind::Mbc3:
        if (region == 0) {
            ram_enable = (value & 0x0F) == 0x0A;
        } else if (region == 1) {
            // All eight bits count only when the ROM has more than 128 banks; otherwise bit 7 is
            // dropped.
            uint8_t bank = rom_banks > 128 ? value : (value & 0x7F);
            rom_bank = bank ? bank : 1;
        } else if (region == 2) {
            bank2 = value & 0x0F;
        } else if (has_clock()) {
            // The live registers are copied only on a 0 followed by a 1; any other value disarms
            // the latch.
            if (value == 1 && rtc_latch_armed)
                rtc_latched = rtc_live;
            rtc_latch_armed = value == 0;
        }
        break;
    case CartKind::Mbc5:
        // Unlike the other kinds, MBC5 keeps bank 0 in the upper window and takes the 9-bit bank
        // in two writes.
        if (address < 0x2000)
            ram_enable = value == 0x0A;
        else if (address < 0x3000)
            rom_bank = uint16_t((rom_bank & 0x100) | value);
        else if (address < 0x4000)
            rom_bank = uint16_t((rom_bank & 0xFF) | (value & 1) << 8);
        else if (address < 0x6000)
            bank2 = value & 0x0F;
        break;
    case CartKind::Huc1:
        if (region == 0) {
            bank_mode = value & 0x0F;
            // The register chooses between RAM and the infrared port, so choosing anything but
            // the port makes the RAM reachable; without this no HuC1 game could keep a save.
            ram_enable = bank_mode != 0x0E;
        } else if (region == 1) {
            rom_bank = (value & 0x3F) ? (value & 0x3F) : 1;
        } else if (region == 2) {
            bank2 = value & 3;
        }
        break;
    }
    update_banks();
}

uint8_t GbCart::read_ram(uint16_t address) const
{
    switch (kind) {
    case CartKind::None:
        // RAM on a cartridge without a controller needs no enable.
        return ram_size ? ram[ram_offset + (address & ram_mask)] : 0xFF;
    case CartKind::Mbc2:
        // The 512 cells repeat every 0x200 bytes, and only their low four bits are stored, so the
        // upper four read as ones.
        return ram_enable ? uint8_t(ram[address & 0x1FF] | 0xF0) : 0xFF;
    case CartKind::Mbc3:
        if (!ram_enable)
            return 0xFF;
        if (bank2 < 8)
            return ram_size ? ram[ram_offset + (address & ram_mask)] : 0xFF;
        // The latched copy is read while the live registers keep counting.
        if (bank2 <= 12 && has_clock())
            return rtc_latched[bank2 - 8u];
        return 0xFF;
    case CartKind::Huc1:
        // The infrared receiver sees no light.
        if (bank_mode == 0x0E)
            return 0xC0;
        [[fallthrough]];
    case CartKind::Mbc1:
    case CartKind::Mbc5:
        if (!ram_enable || !ram_size)
            return 0xFF;
        return ram[ram_offset + (address & ram_mask)];
    }
    return 0xFF;
}

void GbCart::write_ram(uint16_t address, uint8_t value)
{
    switch (kind) {
    case CartKind::None:
        if (ram_size)
            ram[ram_offset + (address & ram_mask)] = value;
        return;
    case CartKind::Mbc2:
        if (ram_enable)
            ram[address & 0x1FF] = value & 0x0F;
        return;
    case CartKind::Mbc3:
        if (!ram_enable)
            return;
        if (bank2 < 8) {
            if (ram_size)
                ram[ram_offset + (address & ram_mask)] = value;
        } else if (bank2 <= 12 && has_clock()) {
            // write_clock_register sets both the live and the latched copy.
            write_clock_register(bank2 - 8u, value);
        }
        return;
    case CartKind::Huc1:
        if (bank_mode == 0x0E)
            return;
        [[fallthrough]];
    case CartKind::Mbc1:
    case CartKind::Mbc5:
        if (ram_enable && ram_size)
            ram[ram_offset + (address & ram_mask)] = value;
        return;
    }
}

void GbCart::save_state(core::StateWriter& writer, core::Memories memories) const
{
    // The clock footer is part of ram, so it is saved with RAM.
    core::write_memory_blob(writer, ram, memories);
    writer.write_bool(ram_enable);
    writer.write_u16(rom_bank);
    writer.write_u8(bank2);
    writer.write_u8(bank_mode);
    // The live registers come first, then the latched ones.
    for (auto const* registers : { &rtc_live, &rtc_latched })
        for (unsigned i = 0; i < 5; ++i)
            writer.write_u8((*registers)[i]);
    writer.write_u32(rtc_clocks);
    writer.write_bool(rtc_latch_armed);
}

core::StateStatus GbCart::load_state(core::StateReader& reader, core::MemoryPass* memories)
{
    // Fields are read in exactly the order save_state wrote them.
    VORLA_TRY(core::read_memory_blob(reader, ram, memories));
    VORLA_TRY(reader.read_bool(ram_enable));
    VORLA_TRY(reader.read_u16(rom_bank));
    VORLA_TRY(reader.read_u8(bank2));
    VORLA_TRY(reader.read_u8(bank_mode));
    for (auto* registers : { &rtc_live, &rtc_latched })
        for (unsigned i = 0; i < 5; ++i)
            VORLA_TRY(reader.read_u8((*registers)[i]));
    VORLA_TRY(reader.read_u32(rtc_clocks));
    VORLA_TRY(reader.read_bool(rtc_latch_armed));
    // Offsets are not saved, so they are rebuilt from the loaded registers.
    update_banks();
    // The clock never holds a whole second uncounted.
    if (rtc_clocks >= rtc_clocks_per_second)
        return core::StateError::invalid("cartridge clock");
    return {};
}

}
