#pragma once

// Colours of the NES picture, derived from a model of the composite signal the picture unit
// emits rather than from a stored colour list.

#include <array>
#include <cstdint>

namespace vorla::nes {

// Index: emphasis (PPUMASK bits 5-7 shifted down) x 64 + the 6-bit palette value. Each word
// holds the bytes R, G, B, A in memory order.
using PaletteTable = std::array<uint32_t, 512>;

PaletteTable build_palette_table();

// The 32 palette RAM entries as colours under the given PPUMASK (emphasis and greyscale).
void build_palette_cache(PaletteTable const& table, uint8_t const* palette_ram, uint8_t mask, uint32_t* cache);

inline uint32_t palette_colour(PaletteTable const& table, uint8_t entry, uint8_t mask)
{
    uint8_t value = entry & ((mask & 1) ? 0x30 : 0x3F);
    return table[(mask >> 5) * 64 + value];
}

}
