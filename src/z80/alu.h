#pragma once

// Flag tables and the arithmetic the instructions share. Every function that writes F also
// records it in q (the SCF/CCF rule reads it back one instruction later).

#include <array>
#include <bit>
#include <cstdint>

namespace vorla::z80 {

struct Z80Cpu;

namespace flag {
inline constexpr uint8_t C = 0x01;
inline constexpr uint8_t N = 0x02;
inline constexpr uint8_t PV = 0x04;
inline constexpr uint8_t X = 0x08;
inline constexpr uint8_t H = 0x10;
inline constexpr uint8_t Y = 0x20;
inline constexpr uint8_t Z = 0x40;
inline constexpr uint8_t S = 0x80;
inline constexpr uint8_t XY = X | Y;
}

inline constexpr std::array<uint8_t, 256> sz53 = [] {
    std::array<uint8_t, 256> table {};
    for (int v = 0; v < 256; ++v)
        table[v] = uint8_t((v & 0xA8) | (v == 0 ? flag::Z : 0));
    return table;
}();

inline constexpr std::array<uint8_t, 256> sz53p = [] {
    std::array<uint8_t, 256> table {};
    for (int v = 0; v < 256; ++v)
        table[v] = uint8_t(sz53[v] | (std::popcount(unsigned(v)) % 2 == 0 ? flag::PV : 0));
    return table;
}();

inline constexpr bool odd_parity(unsigned value) { return std::popcount(value & 0xFF) % 2 == 1; }

}
