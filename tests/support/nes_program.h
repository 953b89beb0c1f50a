#pragma once

// Builds a tiny NROM image around hand-assembled 6502 code. The 16 KiB PRG ROM shows at $8000
// and $C000: reset code at $C000, the NMI handler at $D000, the IRQ handler at $E000; CHR is RAM.
// Another mapper whose power-on banks show the same (MMC3 does) may be named instead.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vorla::test {

struct Program {
    std::vector<uint8_t> reset;
    std::vector<uint8_t> nmi { 0x40 }; // RTI
    std::vector<uint8_t> irq { 0x40 };
    bool battery { false };
    uint8_t mapper { 0 };
};

inline constexpr uint16_t reset_address = 0xC000;
inline constexpr uint16_t nmi_address = 0xD000;
inline constexpr uint16_t irq_address = 0xE000;

// 6502 code written an instruction at a time, to run from `origin`.
struct Code {
    explicit Code(uint16_t start = reset_address)
        : origin(start)
    {
    }

    uint16_t origin;
    std::vector<uint8_t> bytes;

    uint16_t here() const { return uint16_t(origin + bytes.size()); }
    Code& op(std::initializer_list<uint8_t> ops)
    {
        // One byte at a time: GCC 12 reads a range insert here as an overflow.
        for (uint8_t byte : ops)
            bytes.push_back(byte);
        return *this;
    }
    Code& write(uint16_t address, uint8_t value) { return op({ 0xA9, value, 0x8D, uint8_t(address), uint8_t(address >> 8) }); }
    Code& read(uint16_t address) { return op({ 0xAD, uint8_t(address), uint8_t(address >> 8) }); }
    // 5 x count + 1 CPU cycles while the loop stays inside a page; 0 counts 256.
    Code& delay(uint8_t count) { return op({ 0xA2, count, 0xCA, 0xD0, 0xFD }); }
    // Exactly `cycles` CPU cycles (not 1) while the loops stay inside a page; X and the flags change.
    Code& idle(unsigned cycles)
    {
        for (; cycles >= 1283; cycles -= 1281)
            delay(0);
        if (cycles >= 8) {
            unsigned count = (cycles - 3) / 5;
            delay(uint8_t(count));
            cycles -= 5 * count + 1;
        }
        // Two to seven cycles left: NOPs, and a BIT of zero page for an odd count.
        if (cycles & 1) {
            op({ 0x24, 0x00 });
            cycles -= 3;
        }
        for (; cycles >= 2; cycles -= 2)
            op({ 0xEA });
        return *this;
    }
    // LDY #frames, then BIT $2002, BPL back, DEY, BNE back: that many vertical blanks go by.
    Code& wait_frames(uint8_t frames) { return op({ 0xA0, frames, 0x2C, 0x02, 0x20, 0x10, 0xFB, 0x88, 0xD0, 0xF8 }); }
    Code& jump(uint16_t address) { return op({ 0x4C, uint8_t(address), uint8_t(address >> 8) }); }
    Code& stop() { return jump(here()); }
};

// Blocks of code placed in the reset area, each at its origin, NOPs between them.
inline std::vector<uint8_t> reset_area(std::initializer_list<Code> blocks)
{
    std::vector<uint8_t> area;
    for (auto const& block : blocks) {
        size_t offset = block.origin - reset_address;
        area.resize(std::max(area.size(), offset + block.bytes.size()), 0xEA);
        std::copy(block.bytes.begin(), block.bytes.end(), area.begin() + long(offset));
    }
    return area;
}

inline std::vector<uint8_t> program_image(Program const& program)
{
    std::vector<uint8_t> image { 'N', 'E', 'S', 0x1A, 1, 0, uint8_t((program.battery ? 0x02 : 0x00) | (program.mapper << 4)),
        uint8_t(program.mapper & 0xF0) };
    image.resize(16);
    std::vector<uint8_t> prg(16384, 0xEA);
    auto place = [&](std::vector<uint8_t> const& code, uint16_t address) {
        std::copy(code.begin(), code.end(), prg.begin() + (address - 0xC000));
    };
    place(program.reset, reset_address);
    place(program.nmi, nmi_address);
    place(program.irq, irq_address);
    auto vector = [&](uint16_t at, uint16_t target) {
        prg[at - 0xC000] = uint8_t(target);
        prg[at - 0xC000 + 1] = uint8_t(target >> 8);
    };
    vector(0xFFFA, nmi_address);
    vector(0xFFFC, reset_address);
    vector(0xFFFE, irq_address);
    image.insert(image.end(), prg.begin(), prg.end());
    return image;
}

}
