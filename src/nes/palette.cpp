#include "nes/palette.h"

#include <algorithm>
#include <cmath>

namespace vorla::nes {

namespace {

// Signal levels relative to sync; the low and high halves of the square wave per level.
constexpr float low_levels[4] = { 0.350f, 0.518f, 0.962f, 1.550f };
constexpr float high_levels[4] = { 1.094f, 1.506f, 1.962f, 1.962f };
constexpr float black = 0.518f;
constexpr float full_scale = 1.444f;
constexpr float attenuation = 0.746f;

uint32_t channel_byte(float x)
{
    float c = std::min(1.0f, std::max(0.0f, x)) * 255.0f + 0.5f;
    return uint32_t(std::min(255.0f, std::max(0.0f, c)));
}

// The emphasis bits darken the phases where their colour's wave is in its upper half.
bool attenuated(unsigned emphasis, unsigned phase)
{
    return ((emphasis & 1) && phase < 6) || ((emphasis & 2) && (phase < 2 || phase >= 8))
        || ((emphasis & 4) && phase >= 4 && phase <= 9);
}

uint32_t colour(unsigned index)
{
    unsigned hue = index & 15;
    unsigned level = (index >> 4) & 3;
    unsigned emphasis = index >> 6;
    if (hue >= 14)
        level = 1;
    // Hue 0 is a constant high level, hues 13-15 a constant low level.
    float low = hue == 0 ? high_levels[level] : low_levels[level];
    float high = hue < 13 ? high_levels[level] : low_levels[level];

    float y = 0, i_sum = 0, q_sum = 0;
    for (unsigned phase = 0; phase < 12; ++phase) {
        float s = (hue + phase) % 12 < 6 ? high : low;
        if (hue < 14 && attenuated(emphasis, phase))
            s = s * attenuation;
        float v = (s - black) / full_scale;
        float a = (float(phase) + 3.9f) * 3.1415927f / 6.0f;
        y = y + v;
        i_sum = i_sum + v * std::cos(a);
        q_sum = q_sum + v * std::sin(a);
    }
    y = y / 12.0f;
    float i = i_sum * 0.19166666f;
    float q = q_sum * 0.19166666f;
    float r = y + 0.956f * i + 0.621f * q;
    float g = y - 0.272f * i - 0.647f * q;
    float b = y - 1.106f * i + 1.703f * q;
    return 0xFF000000u | channel_byte(b) << 16 | channel_byte(g) << 8 | channel_byte(r);
}

}

PaletteTable build_palette_table()
{
    // The table never changes, and its 12,288 sines and cosines were most of the cost of
    // building a machine: computed once, copied into each.
    static PaletteTable const shared = [] {
        PaletteTable table {};
        for (unsigned index = 0; index < table.size(); ++index)
            table[index] = colour(index);
        return table;
    }();
    return shared;
}

void build_palette_cache(PaletteTable const& table, uint8_t const* palette_ram, uint8_t mask, uint32_t* cache)
{
    for (unsigned i = 0; i < 32; ++i)
        cache[i] = palette_colour(table, palette_ram[i], mask);
}

}
