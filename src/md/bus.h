#pragma once

// The 68000 bus operations that run on every instruction: work RAM and plain ROM are served
// here, inlined into the CPU; everything else goes to the out-of-line decoders of bus.cpp.
// Included at the end of md/lib.h.

namespace vorla::md {

inline uint8_t MegaDriveCore::rom_byte(uint32_t address) const
{
    uint64_t offset = address;
    if (mapper_present && address >= 0x80000)
        offset = uint64_t(bank_regs[(address >> 19) & 7]) * 0x80000 + (address & 0x7FFFF);
    return offset < rom.size() ? rom[offset] : 0xFF;
}

inline uint8_t MegaDriveCore::read_byte(uint32_t address)
{
    address &= 0xFFFFFF;
    if (address < plain_rom_end)
        return rom[address];
    if (address >= 0xE00000)
        return work_ram[address & 0xFFFF];
    if (address < 0x400000 && !sram_window_covers(address))
        return rom_byte(address);
    return read_byte_io(address);
}

inline uint16_t MegaDriveCore::fetch_word(uint32_t address)
{
    // Instructions come from ROM nearly always: that case stays inline in the CPU.
    if (address < plain_rom_end) [[likely]]
        return uint16_t(rom[address] << 8 | rom[address + 1]);
    return read_word(address);
}

inline uint16_t MegaDriveCore::read_word(uint32_t address)
{
    address &= 0xFFFFFE;
    if (address < plain_rom_end)
        return uint16_t(rom[address] << 8 | rom[address + 1]);
    if (address >= 0xE00000) {
        uint32_t offset = address & 0xFFFF;
        return uint16_t(work_ram[offset] << 8 | work_ram[offset + 1]);
    }
    if (address < 0x400000 && !sram_window_covers(address)) {
        if (!mapper_present && address + 1 < rom.size())
            return uint16_t(rom[address] << 8 | rom[address + 1]);
        return uint16_t(rom_byte(address) << 8 | rom_byte(address + 1));
    }
    return read_word_slow(address);
}

inline void MegaDriveCore::write_byte(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    if (address >= 0xE00000) {
        work_ram[address & 0xFFFF] = value;
        return;
    }
    write_byte_io(address, value);
}

inline void MegaDriveCore::write_word(uint32_t address, uint16_t value)
{
    address &= 0xFFFFFE;
    if (address >= 0xE00000) {
        uint32_t offset = address & 0xFFFF;
        work_ram[offset] = uint8_t(value >> 8);
        work_ram[offset + 1] = uint8_t(value);
        return;
    }
    write_word_slow(address, value);
}

inline void MegaDriveCore::acknowledge_interrupt(uint8_t level)
{
    if (level == 4)
        vdp.hint_pending = false;
    else if (level == 6)
        vdp.vint_pending = false;
}

}
