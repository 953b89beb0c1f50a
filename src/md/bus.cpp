// The 68000's view of everything but work RAM and plain ROM (SRAM, the Z80 area, I/O, the
// Z80 control registers, the cartridge registers and the VDP), and the Z80's bus.

#include "md/lib.h"

#include <algorithm>

namespace vorla::md {

namespace {

constexpr bool in_z80_area(uint32_t address) { return address >= 0xA00000 && address <= 0xA0FFFF; }

}

std::optional<uint32_t> MegaDriveCore::sram_offset(uint32_t address) const
{
    if (!sram_window_covers(address))
        return std::nullopt;
    // A chip on one data lane answers only at its own byte addresses, one byte per word.
    bool odd = address & 1;
    if ((odd && sram->even_lane) || (!odd && sram->odd_lane))
        return UINT32_MAX;
    uint32_t offset = address - sram->start;
    return (sram->odd_lane || sram->even_lane) ? offset >> 1 : offset;
}

void MegaDriveCore::find_plain_rom_end()
{
    // Word reads at even addresses below the end read both bytes from the ROM.
    uint64_t end = std::min<uint64_t>(rom.size() & ~uint64_t(1), mapper_present ? 0x80000 : 0x400000);
    if (sram && sram->mapped)
        end = std::min<uint64_t>(end, sram->start & ~1u);
    plain_rom_end = uint32_t(end);
}

uint8_t MegaDriveCore::cartridge_read(uint32_t address) const
{
    auto offset = sram_offset(address);
    if (!offset)
        return rom_byte(address);
    return *offset < sram->bytes.size() ? sram->bytes[*offset] : 0xFF;
}

void MegaDriveCore::cartridge_write(uint32_t address, uint8_t value)
{
    if (auto offset = sram_offset(address); offset && *offset < sram->bytes.size())
        sram->bytes[*offset] = value;
}

uint8_t MegaDriveCore::read_byte_io(uint32_t address)
{
    if (address < 0x400000)
        return cartridge_read(address);
    if (address >= 0xC00000 && address <= 0xDFFFFF) {
        uint16_t word = vdp_read(address & ~1u);
        return (address & 1) ? uint8_t(word) : uint8_t(word >> 8);
    }
    if (in_z80_area(address))
        return (busreq || z80_reset) ? z80_read(uint16_t(address)) : 0xFF;
    if (address >= 0xA10000 && address <= 0xA1001F)
        return io_register_read(address);
    if (address == 0xA11100 || address == 0xA11101) {
        // Bit 0 is clear only while the Z80 is stopped with its bus granted.
        uint8_t granted = (busreq && !z80_reset) ? 0 : 1;
        return uint8_t(((open_bus >> 8) & 0xFE) | granted);
    }
    return 0xFF;
}

void MegaDriveCore::write_byte_io(uint32_t address, uint8_t value)
{
    if (address < 0x400000) {
        cartridge_write(address, value);
    } else if (address >= 0xC00000 && address <= 0xDFFFFF) {
        vdp_write(address, uint16_t(value * 0x0101));
    } else if (in_z80_area(address)) {
        if (busreq || z80_reset)
            z80_write(uint16_t(address), value);
    } else if (address >= 0xA10000 && address <= 0xA1001F) {
        io_register_write(address, value);
    } else if (address == 0xA11100) {
        busreq = value & 1;
    } else if (address == 0xA11200) {
        set_z80_reset(!(value & 1));
    } else if (address == 0xA130F1) {
        if (sram) {
            sram->mapped = value & 1;
            find_plain_rom_end();
        }
    } else if (address >= 0xA130F3 && address <= 0xA130FF) {
        // Register 0 has no address of its own: 0xA130F1 is the SRAM control.
        if (mapper_present)
            bank_regs[(address - 0xA130F1) / 2] = value & 0x3F;
    }
}

uint16_t MegaDriveCore::read_word_slow(uint32_t address)
{
    uint16_t value;
    if (address >= 0xC00000) {
        value = vdp_read(address);
    } else if (in_z80_area(address)) {
        // The Z80 area is eight bits wide: the byte shows in both halves.
        value = uint16_t(read_byte(address) * 0x0101);
    } else {
        uint8_t high = read_byte(address);
        value = uint16_t(high << 8 | read_byte(address + 1));
    }
    open_bus = value;
    return value;
}

void MegaDriveCore::write_word_slow(uint32_t address, uint16_t value)
{
    if (address >= 0xC00000) {
        vdp_write(address, value);
    } else if (address == 0xA11100) {
        busreq = value & 0x100;
    } else if (address == 0xA11200) {
        set_z80_reset(!(value & 0x100));
    } else {
        write_byte(address, uint8_t(value >> 8));
        // The Z80 area takes only the high byte, at the even address.
        if (!in_z80_area(address))
            write_byte(address + 1, uint8_t(value));
    }
}

uint8_t MegaDriveCore::io_register_read(uint32_t address) const
{
    switch ((address >> 1) & 0x0F) {
    case 0: {
        constexpr uint8_t versions[3] = { 0x20, 0xA0, 0xE0 };
        return versions[uint8_t(region) % 3];
    }
    case 1:
        return pad1.read_data();
    case 2:
        return pad2.read_data();
    case 3:
        return 0x7F;
    case 4:
        return pad1.ctrl;
    case 5:
        return pad2.ctrl;
    default:
        return 0;
    }
}

void MegaDriveCore::io_register_write(uint32_t address, uint8_t value)
{
    switch ((address >> 1) & 0x0F) {
    case 1:
        pad1.write_data(value);
        break;
    case 2:
        pad2.write_data(value);
        break;
    case 4:
        pad1.ctrl = value;
        break;
    case 5:
        pad2.ctrl = value;
        break;
    default:
        break;
    }
}

void MegaDriveCore::set_z80_reset(bool held)
{
    // The line resets the Z80 and the YM2612; the chip is caught up to the moment of the reset
    // first. A game that loads another sound driver while it holds the line then starts it
    // from its first instruction.
    if (!z80_reset && held) {
        sync_fm();
        ym.reset();
        z80.reset();
    }
    z80_reset = held;
}

uint8_t MegaDriveCore::z80_read(uint16_t address)
{
    if (address < 0x4000)
        return z80_memory[address & 0x1FFF];
    if (address < 0x6000) {
        sync_fm();
        return ym.read_status();
    }
    if (address < 0x8000)
        return 0xFF;
    // A window that leads back into the window from the 68000's side would never end.
    if (in_z80_window)
        return 0xFF;
    in_z80_window = true;
    uint8_t value = read_byte(z80_bank << 15 | (address & 0x7FFF));
    in_z80_window = false;
    return value;
}

void MegaDriveCore::z80_write(uint16_t address, uint8_t value)
{
    if (address < 0x4000) {
        z80_memory[address & 0x1FFF] = value;
    } else if (address < 0x6000) {
        sync_fm();
        ym.write(address & 3, value);
    } else if (address < 0x6100) {
        // A serial register: each write shifts one bit in at the top.
        z80_bank = ((uint32_t(value) << 8) | (z80_bank >> 1)) & 0x1FF;
    } else if (address < 0x8000) {
        if (address == 0x7F11 || address == 0x7F13 || address == 0x7F15 || address == 0x7F17) {
            sync_psg();
            psg.write(value);
        }
    } else if (!in_z80_window) {
        in_z80_window = true;
        write_byte(z80_bank << 15 | (address & 0x7FFF), value);
        in_z80_window = false;
    }
}

uint16_t MegaDriveCore::vdp_read(uint32_t address)
{
    uint64_t into_line = bus_time > line_start ? bus_time - line_start : 0;
    unsigned port = address & 0x1F;
    if (port < 4)
        return vdp.read_data();
    if (port < 8)
        return vdp.read_status(into_line);
    if (port < 16)
        return vdp.hv_counter(into_line);
    return 0xFFFF;
}

void MegaDriveCore::vdp_write(uint32_t address, uint16_t value)
{
    unsigned port = address & 0x1F;
    if (port < 4) {
        vdp.write_data_port(value);
    } else if (port < 8) {
        if (auto request = vdp.write_control(value); request.pending)
            dma_from_68000(request);
    } else if (port >= 16 && port < 24) {
        sync_psg();
        psg.write(uint8_t(value));
    }
}

uint16_t MegaDriveCore::dma_source_word(uint32_t source) const
{
    // Transfers read the ROM through the bank registers but never the SRAM.
    if (source < 0x400000)
        return uint16_t(rom_byte(source) << 8 | rom_byte(source + 1));
    if (source < 0xE00000)
        return 0;
    uint32_t offset = source & 0xFFFE;
    return uint16_t(work_ram[offset] << 8 | work_ram[offset + 1]);
}

void MegaDriveCore::dma_from_68000(DmaRequest request)
{
    uint32_t source = request.source;
    for (uint32_t i = 0; i < request.words; ++i) {
        vdp.write_data(dma_source_word(source));
        // The source counter carries only within its 128 KiB block.
        source = ((source + 2) & 0x1FFFF) | (source & 0xFE0000);
    }
    vdp.finish_transfer(source);
    // The 68000 is off the bus while the VDP reads: far longer during active display, when
    // the VDP has few free slots, than in vertical blank.
    double words_per_line = vdp.vblank ? 102.0 : 9.0;
    dma_stall += uint64_t(double(request.words) / words_per_line * 488.0);
}

}
