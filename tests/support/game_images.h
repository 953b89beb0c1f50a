#pragma once

// Tiny game images built in tests: just enough header for identification.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace vorla::test {

inline std::vector<uint8_t> nes_image(size_t body_bytes = 16, uint8_t salt = 0)
{
    std::vector<uint8_t> bytes(16 + body_bytes, 0);
    std::copy_n("NES\x1A", 4, bytes.begin());
    bytes[4] = 1;
    if (body_bytes)
        bytes[16] = salt;
    return bytes;
}

inline void put_text(std::vector<uint8_t>& bytes, size_t at, std::string_view text)
{
    std::copy(text.begin(), text.end(), bytes.begin() + ptrdiff_t(at));
}

// A Game Boy cartridge header; `colour_flag` goes to 0x143.
inline std::vector<uint8_t> game_boy_image(uint8_t colour_flag, std::string_view title, size_t size = 0x150)
{
    static constexpr std::array<uint8_t, 48> logo {
        0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
        0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
        0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
    };
    std::vector<uint8_t> bytes(size, 0);
    std::copy(logo.begin(), logo.end(), bytes.begin() + 0x104);
    put_text(bytes, 0x134, title.substr(0, 15));
    bytes[0x143] = colour_flag;
    return bytes;
}

// A Mega Drive header with its domestic and overseas names (48 bytes each, blank-padded).
inline std::vector<uint8_t> mega_drive_image(std::string_view domestic, std::string_view overseas)
{
    std::vector<uint8_t> bytes(512, 0);
    put_text(bytes, 0x100, "SEGA MEGA DRIVE ");
    std::fill(bytes.begin() + 0x120, bytes.begin() + 0x180, ' ');
    put_text(bytes, 0x120, domestic.substr(0, 48));
    put_text(bytes, 0x150, overseas.substr(0, 48));
    return bytes;
}

// Rewrites the four bytes at `at` so that the CRC-32 of the whole image is `target`: the
// register wanted after them is found by stepping back from `target` over the bytes that
// follow (each backward step of the reflected CRC is fixed by the top byte of the register),
// and four such steps lead to it from the register before them.
inline void forge_crc_at(std::vector<uint8_t>& bytes, size_t at, uint32_t target)
{
    std::array<uint32_t, 256> table {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = value & 1 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[i] = value;
    }
    auto index_with_top = [&](uint32_t top) {
        for (uint32_t i = 0; i < 256; ++i)
            if (table[i] >> 24 == top)
                return i;
        return 0u;
    };
    uint32_t reg = ~target;
    for (size_t i = bytes.size(); i > at + 4; --i) {
        uint32_t index = index_with_top(reg >> 24);
        reg = (reg ^ table[index]) << 8 | ((index ^ bytes[i - 1]) & 0xFF);
    }
    uint32_t start = ~uint32_t(crc32_z(0, bytes.data(), at));
    uint32_t indexes[4];
    for (int i = 3; i >= 0; --i) {
        indexes[i] = index_with_top(reg >> 24);
        reg = (reg ^ table[indexes[i]]) << 8;
    }
    reg = start;
    for (int i = 0; i < 4; ++i) {
        bytes[at + size_t(i)] = uint8_t((reg ^ indexes[i]) & 0xFF);
        reg = (reg >> 8) ^ table[indexes[i]];
    }
}

// Appends four bytes that make the CRC-32 of the whole image equal `target`.
inline void forge_crc(std::vector<uint8_t>& bytes, uint32_t target)
{
    bytes.resize(bytes.size() + 4);
    forge_crc_at(bytes, bytes.size() - 4, target);
}
}
