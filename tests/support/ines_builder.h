#pragma once

// Builds small iNES and NES 2.0 images in tests. Every byte of 8 KiB PRG bank k holds k and
// every byte of 1 KiB CHR bank k holds k (low 8 bits), so a read names the bank it came from.

#include <array>
#include <cstdint>
#include <vector>

namespace vorla::test {

struct InesSpec {
    uint16_t mapper { 0 };
    bool nes2 { false };
    uint8_t submapper { 0 };
    // In the header's own units: 16 KiB of PRG, 8 KiB of CHR (0 = CHR RAM).
    uint16_t prg_16k { 2 };
    uint16_t chr_8k { 1 };
    // Byte 6 bits 0-3: vertical, battery, trainer, four-screen.
    uint8_t flags6 { 0 };
    // iNES byte 8 (PRG-RAM in 8 KiB units) or NES 2.0 byte 10 (shift counts).
    uint8_t prg_ram { 0 };
    // NES 2.0 byte 11.
    uint8_t chr_ram { 0 };
};

inline std::array<uint8_t, 16> ines_header(InesSpec const& spec)
{
    std::array<uint8_t, 16> header { 'N', 'E', 'S', 0x1A };
    header[4] = uint8_t(spec.prg_16k);
    header[5] = uint8_t(spec.chr_8k);
    header[6] = uint8_t((spec.flags6 & 0x0F) | ((spec.mapper & 0x0F) << 4));
    header[7] = uint8_t((spec.mapper & 0xF0) | (spec.nes2 ? 0x08 : 0));
    if (spec.nes2) {
        header[8] = uint8_t(((spec.mapper >> 8) & 0x0F) | (spec.submapper << 4));
        header[9] = uint8_t(((spec.prg_16k >> 8) & 0x0F) | (((spec.chr_8k >> 8) & 0x0F) << 4));
        header[10] = spec.prg_ram;
        header[11] = spec.chr_ram;
    } else {
        header[8] = spec.prg_ram;
    }
    return header;
}

inline std::vector<uint8_t> ines_image(InesSpec const& spec)
{
    auto header = ines_header(spec);
    size_t trainer = (spec.flags6 & 0x04) ? 512 : 0;
    size_t prg = size_t(spec.prg_16k) * 16384;
    size_t chr = size_t(spec.chr_8k) * 8192;
    std::vector<uint8_t> image(header.size() + trainer + prg + chr, 0xEE);
    std::copy(header.begin(), header.end(), image.begin());
    uint8_t* prg_start = image.data() + header.size() + trainer;
    for (size_t i = 0; i < prg; ++i)
        prg_start[i] = uint8_t(i / 8192);
    for (size_t i = 0; i < chr; ++i)
        prg_start[prg + i] = uint8_t(i / 1024);
    return image;
}

}
