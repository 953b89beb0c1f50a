// Colour output: CGB palette RAM behind its index and data ports, the per-palette colour
// caches and the table that turns every 15-bit colour into a corrected output pixel.
#include "gb/ppu.h"

#include <algorithm>
#include <cmath>

namespace vorla::gb {

namespace {

uint16_t palette_word(std::array<uint8_t, 64> const& ram, unsigned entry)
{
    return uint16_t(ram[entry * 2] | ram[entry * 2 + 1] << 8);
}

// Linear light to an output byte with the display gamma, indexed by a 10-bit fraction.
std::array<uint8_t, 1025> gamma_table()
{
    std::array<uint8_t, 1025> table {};
    for (unsigned i = 0; i < 1024; ++i) {
        float value = std::pow(float(i) / 1024.0f, 0.45454544f) * 255.0f + 0.5f;
        table[i] = uint8_t(std::clamp(value, 0.0f, 255.0f));
    }
    table[1024] = 255;
    return table;
}

unsigned gamma_index(float component) { return unsigned(std::clamp(component, 0.0f, 1.0f) * 1024.0f + 0.5f); }

}

void GbPpu::build_colour_table()
{
    std::array<float, 32> linear {};
    for (unsigned i = 0; i < 32; ++i)
        linear[i] = std::pow(float(i) / 31.0f, 2.2f);
    auto gamma = gamma_table();

    colour_table.resize(32768);
    for (unsigned value = 0; value < 32768; ++value) {
        float r = linear[value & 31];
        float g = linear[(value >> 5) & 31];
        float b = linear[(value >> 10) & 31];
        // The CGB screen mixes a little of each channel into the others.
        float red = (0.84f * r + 0.12f * g) + 0.04f * b;
        float green = (0.06f * r + 0.84f * g) + 0.10f * b;
        float blue = (0.05f * r + 0.13f * g) + 0.82f * b;
        colour_table[value] = rgba_pixel(gamma[gamma_index(red)], gamma[gamma_index(green)], gamma[gamma_index(blue)]);
    }
}

void GbPpu::refresh_colours()
{
    if (!cgb)
        return;
    for (unsigned entry = 0; entry < 32; ++entry) {
        uint32_t colour = cgb_colour(palette_word(bg_palette_ram, entry));
        // A state load keeps the tables of the palettes it did not change.
        if (colour != bg_colours[entry])
            quads_stale |= uint8_t(1u << (entry / 4));
        bg_colours[entry] = colour;
        obj_colours[entry] = cgb_colour(palette_word(obj_palette_ram, entry));
    }
}

void GbPpu::write_palette(std::array<uint8_t, 64>& ram, std::array<uint32_t, 32>& colours, uint8_t& index, uint8_t value)
{
    if (!vram_locked) {
        ram[index & 0x3F] = value;
        unsigned entry = (index & 0x3E) / 2;
        colours[entry] = cgb_colour(palette_word(ram, entry));
        if (&colours == &bg_colours)
            quads_stale |= uint8_t(1u << (entry / 4));
    }
    // The index advances even when the store was blocked.
    if (index & 0x80)
        index = uint8_t(((index + 1) & 0x3F) | 0x80);
}

}
