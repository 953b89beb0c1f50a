/*
 * Turns an iNES or NES 2.0 image into a running cartridge. parse_header decodes the 16-byte header
 * into the sizes it states. create checks those sizes against the image and the 32-bit bank
 * offsets before allocating anything. It then copies PRG and CHR, sizes PRG-RAM, installs identity
 * banks and the header's mirroring, and powers the mapper on. save_state and load_state walk the
 * same order of memories, bank tables, flags and then the mapper's record. load_state validates
 * the bank tables before installing them.
 */
#include "nes/cart.h"

#include <fmt/format.h>

#include <bit>

namespace vorla::nes {

using core::LoadError;
using core::StateError;
using core::StateStatus;

namespace {

constexpr uint64_t header_size = 16;
constexpr uint64_t trainer_size = 512;
// The plain (non-exponent) header form states at most this much CHR ROM; a short image may
// leave part of it unbacked (zero-filled). Beyond it, every byte must come from the image, so
// a header can never make the loader allocate more than the image and this bound.
constexpr uint64_t largest_plain_chr = 0xFFF * 8192ull;
// Bank offsets are 32-bit.
constexpr uint64_t largest_rom = 1ull << 32;

// Indexed by the Mirroring value, so the row order must match the enum. Horizontal maps
// $2000/$2400 to the first 1 KiB and $2800/$2C00 to the second.
constexpr std::array<NametableRow, 5> nametable_rows { {
    { 0x000, 0x000, 0x400, 0x400 }, // Horizontal
    { 0x000, 0x400, 0x000, 0x400 }, // Vertical
    { 0x000, 0x000, 0x000, 0x000 }, // SingleLower
    { 0x400, 0x400, 0x400, 0x400 }, // SingleUpper
    { 0x000, 0x400, 0x800, 0xC00 }, // FourScreen
} };

// For example, 3000 rounded to 1024 gives 3072.
uint64_t round_up(uint64_t size, uint64_t unit) { return (size + unit - 1) / unit * unit; }

// NES 2.0 ROM size: the low byte with a high nibble, or, with the nibble 0xF, (2M + 1) << E.
uint64_t nes2_rom_size(uint8_t low, uint8_t high_nibble, uint64_t unit)
{
    // In the exponent form, low >> 2 is the exponent and low & 3 is M. For example, low 0x1E gives
    // (2·2+1) << 7 = 640 bytes. The cap of 40 keeps the largest result, 7 << 40, inside 64 bits,
    // and fits_rom then rejects it.
    if (high_nibble == 0x0F) {
        unsigned exponent = std::min(low >> 2, 40);
        return uint64_t(2 * (low & 3) + 1) << exponent;
    }
    // For example, nibble 1 and low 0x00 with the 16 KiB unit give 256 · 16384 = 4 MiB.
    return ((uint64_t(high_nibble) << 8) | low) * unit;
}

// NES 2.0 RAM size: a volatile and a non-volatile part, each 64 << shift (shift 0 = none).
uint64_t nes2_ram_size(uint8_t byte)
{
    // Shift 7 gives 8192 bytes, and the largest shift, 15, gives 2 MiB.
    uint64_t volatile_part = (byte & 0x0F) ? 64ull << (byte & 0x0F) : 0;
    uint64_t battery_part = (byte >> 4) ? 64ull << (byte >> 4) : 0;
    return volatile_part + battery_part;
}

bool fits_rom(uint64_t size) { return size <= largest_rom; }

}

NametableRow nametable_row(Mirroring layout)
{
    // An out-of-range layout value falls back to the FourScreen row instead of reading past the
    // table.
    auto index = std::min<size_t>(size_t(layout), nametable_rows.size() - 1);
    return nametable_rows[index];
}

// set_prg_8k wraps modulo the bank count. With 16 KiB of PRG, windows 2 and 3 show banks 0 and 1
// again.
void CartBoard::set_identity_banks()
{
    for (unsigned window = 0; window < 4; ++window)
        set_prg_8k(window, window);
    for (unsigned window = 0; window < 8; ++window)
        set_chr_1k(window, window);
}

Result<CartHeader, LoadError> Cart::parse_header(std::span<uint8_t const> rom)
{
    if (rom.size() < header_size || rom[0] != 'N' || rom[1] != 'E' || rom[2] != 'S' || rom[3] != 0x1A)
        return fail(LoadError::not_recognized());

    CartHeader header;
    uint8_t flags6 = rom[6];
    uint8_t flags7 = rom[7];
    // Bit 3 (four-screen) overrides bit 0. Bit 0 maps directly to Horizontal (0) or Vertical (1).
    header.mirroring = (flags6 & 0x08) ? Mirroring::FourScreen : Mirroring(flags6 & 1);
    header.battery = (flags6 & 0x02) != 0;
    header.trainer = (flags6 & 0x04) != 0;
    // NES 2.0 is recognised by bits 2-3 of byte 7 being binary 10.
    header.nes2 = (flags7 & 0x0C) == 0x08;

    if (header.nes2) {
        // A 12-bit mapper number. Byte 8's low nibble is bits 8-11, byte 7's high nibble is bits
        // 4-7, and byte 6's high nibble is bits 0-3.
        header.mapper = uint16_t(((rom[8] & 0x0F) << 8) | (flags7 & 0xF0) | (flags6 >> 4));
        header.submapper = uint8_t(rom[8] >> 4);
        header.region = uint8_t(rom[12] & 3);
        header.prg_rom_size = nes2_rom_size(rom[4], rom[9] & 0x0F, 16384);
        header.chr_rom_size = nes2_rom_size(rom[5], rom[9] >> 4, 8192);
        header.prg_ram_size = nes2_ram_size(rom[10]);
        header.chr_ram_size = nes2_ram_size(rom[11]);
    } else {
        header.prg_rom_size = rom[4] * 16384ull;
        header.chr_rom_size = rom[5] * 8192ull;
        // Old dumps put text in bytes 12-15; then byte 7 and byte 8 cannot be trusted either.
        bool clean_tail = rom[12] == 0 && rom[13] == 0 && rom[14] == 0 && rom[15] == 0;
        if (clean_tail) {
            header.mapper = uint16_t((flags7 & 0xF0) | (flags6 >> 4));
            // Byte 8 counts 8 KiB units, and 0 still means 8 KiB.
            header.prg_ram_size = rom[8] ? rom[8] * 8192ull : 8192;
        } else {
            header.mapper = uint16_t(flags6 >> 4);
            header.prg_ram_size = 8192;
        }
        header.chr_ram_size = header.chr_rom_size == 0 ? 8192 : 0;
    }

    // create's PRG mirroring loop steps by this size, so a zero size must never get that far.
    if (header.prg_rom_size == 0)
        return fail(LoadError::corrupt("no PRG ROM"));
    return header;
}

Result<Cart, LoadError> Cart::create(std::span<uint8_t const> rom)
{
    auto parsed = parse_header(rom);
    if (!parsed)
        return fail(parsed.error());
    CartHeader const& header = parsed.value();

    // Every size is checked before anything is allocated.
    uint64_t prg_start = header_size + (header.trainer ? trainer_size : 0);
    // Clamped to 0 when the image ends before PRG starts, so the unsigned subtraction cannot wrap.
    uint64_t after_prg = rom.size() > prg_start ? rom.size() - prg_start : 0;
    if (after_prg < header.prg_rom_size)
        return fail(LoadError::corrupt(fmt::format("PRG ROM is {} bytes, file only has {}", header.prg_rom_size, after_prg)));
    uint64_t after_chr = after_prg - header.prg_rom_size;
    // PRG must be fully present, but CHR may be short. For example, a plain header stating 2 MiB
    // of CHR over 1 MiB of data loads with the rest zero-filled.
    if (header.chr_rom_size > after_chr && header.chr_rom_size > largest_plain_chr)
        return fail(LoadError::corrupt(fmt::format("CHR ROM is {} bytes, file only has {}", header.chr_rom_size, after_chr)));
    // For example, a 640-byte PRG ROM becomes 8192 bytes, and 20000 bytes becomes 24576.
    uint64_t prg_size = std::max<uint64_t>(8192, round_up(header.prg_rom_size, 8192));
    uint64_t chr_size = header.chr_rom_size ? std::max<uint64_t>(1024, round_up(header.chr_rom_size, 1024))
                                            : std::max<uint64_t>(header.chr_ram_size, 8192);
    // The rounded sizes are checked, since those become the vectors that 32-bit bank offsets
    // index.
    if (!fits_rom(prg_size))
        return fail(LoadError::corrupt(fmt::format("PRG ROM is {} bytes, more than 4 GiB", header.prg_rom_size)));
    if (!fits_rom(chr_size))
        return fail(LoadError::corrupt(fmt::format("CHR ROM is {} bytes, more than 4 GiB", header.chr_rom_size)));

    auto mapper = make_mapper(header);
    if (!mapper)
        return fail(LoadError::unsupported(fmt::format("mapper {}", header.mapper)));

    Cart cart;
    cart.header = header;
    cart.mirroring = header.mirroring;
    cart.battery = header.battery;

    // A PRG ROM under 8 KiB is mirrored to fill the smallest bank.
    auto prg = rom.subspan(prg_start, header.prg_rom_size);
    cart.prg_rom.resize(prg_size);
    // Tiles the ROM until the buffer is full. For example, 640 bytes are copied 12 times plus 512,
    // and 20000 bytes are copied once and then 4576 more from the start.
    for (uint64_t at = 0; at < prg_size; at += prg.size())
        std::copy_n(prg.begin(), std::min<uint64_t>(prg.size(), prg_size - at), cart.prg_rom.begin() + at);

    // Zero-filling first leaves any CHR the image lacks as zeros. Only the present bytes are
    // copied.
    cart.chr.assign(chr_size, 0);
    if (header.chr_rom_size) {
        auto present = rom.subspan(prg_start + header.prg_rom_size, std::min(after_chr, header.chr_rom_size));
        std::copy(present.begin(), present.end(), cart.chr.begin());
        cart.chr_is_ram = false;
    } else {
        cart.chr_is_ram = true;
    }

    uint64_t prg_ram_size = header.prg_ram_size;
    // iNES always gets at least 8 KiB. NES 2.0 may state 0, and read_prg_ram then returns open
    // bus.
    if (!header.nes2)
        prg_ram_size = std::max<uint64_t>(prg_ram_size, 8192);
    // prg_ram_index masks with size - 1, so the size must be a power of two. For example, 8192 +
    // 2048 = 10240 becomes 16384. Sizes 0 and 1 are left alone.
    if (prg_ram_size >= 2)
        prg_ram_size = std::bit_ceil(prg_ram_size);
    cart.prg_ram.assign(prg_ram_size, 0);

    // The board starts with the header's layout and identity banks, and the mapper's power_on may
    // overwrite both.
    cart.set_nametables(header.mirroring);
    cart.prg_ram_bank = 0;
    cart.prg_ram_enabled = true;
    cart.prg_ram_writable = true;
    cart.irq = false;
    cart.set_identity_banks();

    cart.mapper = std::move(mapper);
    cart.mapper->power_on(cart);
    // The hook kind is cached on the board so the per-fetch checks in Cart avoid a virtual call.
    cart.ppu_hook = cart.mapper->ppu_hook();
    cart.a12_level = false;
    return cart;
}

// Memories and bank tables are not cleared here. Only what the mapper's power_on rewrites changes.
void Cart::power_on()
{
    irq = false;
    mapper->power_on(*this);
}

void Cart::save_state(core::StateWriter& writer, core::Memories memories) const
{
    core::write_memory(writer, nametable_ram, memories);
    core::write_memory_blob(writer, prg_ram, memories);
    // CHR is saved only as RAM, since CHR ROM comes from the image. load_state relies on the same
    // chr_is_ram to stay in step with the stream.
    if (chr_is_ram)
        core::write_memory_blob(writer, chr, memories);
    writer.write_u32s(prg_banks);
    writer.write_u32s(chr_banks);
    writer.write_u16s(nametable_banks);
    writer.write_u32(prg_ram_bank);
    writer.write_bool(prg_ram_enabled);
    writer.write_bool(prg_ram_writable);
    writer.write_bool(irq);
    writer.write_bool(a12_level);
    mapper->save_state(writer);
}

StateStatus Cart::load_state(core::StateReader& reader, core::MemoryPass* memories)
{
    VORLA_TRY(core::read_memory(reader, nametable_ram, memories));
    VORLA_TRY(core::read_memory_blob(reader, prg_ram, memories));
    if (chr_is_ram)
        VORLA_TRY(core::read_memory_blob(reader, chr, memories));

    // The tables are checked before they replace the live ones: even a failed load must leave
    // every offset inside its memory, since the machine may run on.
    std::array<uint32_t, 4> new_prg_banks {};
    std::array<uint32_t, 8> new_chr_banks {};
    NametableRow new_nametable_banks {};
    uint32_t new_prg_ram_bank = 0;
    VORLA_TRY(reader.read_u32s(new_prg_banks));
    VORLA_TRY(reader.read_u32s(new_chr_banks));
    VORLA_TRY(reader.read_u16s(new_nametable_banks));
    VORLA_TRY(reader.read_u32(new_prg_ram_bank));
    // The offsets are widened to 64 bits so that offset + 8192 cannot wrap.
    for (uint64_t offset : new_prg_banks)
        if (offset + 8192 > prg_rom.size())
            return StateError::invalid("bank map");
    for (uint64_t offset : new_chr_banks)
        if (offset + 1024 > chr.size())
            return StateError::invalid("bank map");
    // An offset up to 0xC00 keeps offset + 0x3FF inside the 4 KiB nametable RAM. prg_ram_bank
    // needs no check because prg_ram_index masks it.
    for (uint16_t offset : new_nametable_banks)
        if (offset > 0xC00)
            return StateError::invalid("bank map");
    prg_banks = new_prg_banks;
    chr_banks = new_chr_banks;
    nametable_banks = new_nametable_banks;
    prg_ram_bank = new_prg_ram_bank;

    // The new tables are already installed, so a failure from here on still leaves valid offsets.
    VORLA_TRY(reader.read_bool(prg_ram_enabled));
    VORLA_TRY(reader.read_bool(prg_ram_writable));
    VORLA_TRY(reader.read_bool(irq));
    VORLA_TRY(reader.read_bool(a12_level));
    return mapper->load_state(reader);
}

}
