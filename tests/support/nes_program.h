#pragma once

// Builds a tiny NROM image around hand-assembled 6502 code. The 16 KiB PRG ROM shows at $8000
// and $C000: reset code at $C000, the NMI handler at $D000, the IRQ handler at $E000; CHR is RAM.
// Another mapper whose power-on banks show the same (MMC3 does) may be named instead.

#include <algorithm>
#include <cstdint>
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
