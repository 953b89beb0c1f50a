#pragma once

// A 68000 bus over 16 MiB of plain RAM, for instruction tests and fuzzing. Writes can be
// logged so a test clears only what it touched instead of the whole space.

#include <cstdint>
#include <vector>

namespace vorla::test {

struct M68kFlatBus {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x1000000);
    std::vector<uint32_t> written; // byte addresses, when log_writes is set
    std::vector<uint8_t> acknowledged; // interrupt levels, in order
    bool log_writes { false };

    uint8_t read_byte(uint32_t address) { return memory[address & 0xFFFFFF]; }
    uint16_t read_word(uint32_t address)
    {
        address &= 0xFFFFFE;
        return uint16_t(memory[address] << 8 | memory[address + 1]);
    }
    uint16_t fetch_word(uint32_t address) { return read_word(address); }
    void write_byte(uint32_t address, uint8_t value)
    {
        address &= 0xFFFFFF;
        memory[address] = value;
        if (log_writes)
            written.push_back(address);
    }
    void write_word(uint32_t address, uint16_t value)
    {
        address &= 0xFFFFFE;
        write_byte(address, uint8_t(value >> 8));
        write_byte(address + 1, uint8_t(value));
    }
    void acknowledge_interrupt(uint8_t level) { acknowledged.push_back(level); }

    void poke_word(uint32_t address, uint16_t value)
    {
        memory[address & 0xFFFFFF] = uint8_t(value >> 8);
        memory[(address + 1) & 0xFFFFFF] = uint8_t(value);
    }
    void poke_long(uint32_t address, uint32_t value)
    {
        poke_word(address, uint16_t(value >> 16));
        poke_word(address + 2, uint16_t(value));
    }
    uint16_t peek_word(uint32_t address) const
    {
        return uint16_t(memory[address & 0xFFFFFF] << 8 | memory[(address + 1) & 0xFFFFFF]);
    }
    uint32_t peek_long(uint32_t address) const { return uint32_t(peek_word(address)) << 16 | peek_word(address + 2); }
};

}
