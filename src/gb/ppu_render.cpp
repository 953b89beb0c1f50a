// Pixels of one visible line: the object search at the start of mode 3 and the lazy
// background, window and composition pass.
#include "gb/ppu.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vorla::gb {

namespace {

constexpr uint8_t reverse_bits(uint8_t value)
{
    value = uint8_t((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = uint8_t((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return uint8_t((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

constexpr uint8_t colour_number(uint8_t low, uint8_t high, unsigned bit)
{
    return uint8_t(((low >> bit) & 1) | ((high >> bit) & 1) << 1);
}

// A tile row's bit plane spread to one byte per pixel, leftmost pixel (bit 7) first in memory.
// Each byte holds 0 or 1, so two planes combine as spread[low] | spread[high] << 1.
constexpr std::array<uint64_t, 256> spread_table = [] {
    std::array<uint64_t, 256> table {};
    for (unsigned value = 0; value < 256; ++value) {
        std::array<uint8_t, 8> pixels {};
        for (unsigned p = 0; p < 8; ++p)
            pixels[p] = uint8_t((value >> (7 - p)) & 1);
        table[value] = std::bit_cast<uint64_t>(pixels);
    }
    return table;
}();

constexpr uint64_t every_byte = 0x0101010101010101;

}

void GbPpu::search_objects()
{
    obj_line.fill(0);
    int height = (lcdc & 0x04) ? 16 : 8;
    std::array<uint8_t, 10> selected {};
    unsigned count = 0;
    for (unsigned entry = 0; entry < 40 && count < 10; ++entry) {
        // line - (Y - 16) in 0 .. height - 1, as one unsigned compare.
        if (unsigned(int(line) + 16 - int(oam[entry * 4])) < unsigned(height)) {
            selected[count] = uint8_t(entry);
            line_obj_x[count] = oam[entry * 4 + 1];
            ++count;
        }
    }
    obj_count = uint8_t(count);

    // By X coordinate (equal X keep OAM order) on the DMG, by OAM position otherwise.
    // An insertion sort: stable, and without the buffer a library stable sort allocates.
    if (opri & 1) {
        for (unsigned i = 1; i < count; ++i) {
            uint8_t entry = selected[i];
            unsigned j = i;
            for (; j > 0 && oam[selected[j - 1] * 4 + 1] > oam[entry * 4 + 1]; --j)
                selected[j] = selected[j - 1];
            selected[j] = entry;
        }
    }

    for (unsigned i = 0; i < count; ++i) {
        uint8_t const* object = &oam[selected[i] * 4];
        uint8_t attributes = object[3];
        int row = int(line) - (int(object[0]) - 16);
        if (attributes & 0x40)
            row = height - 1 - row;
        unsigned tile = height == 16 ? (object[2] & 0xFE) : object[2];
        unsigned address = tile * 16 + unsigned(row) * 2;
        if (cgb && (attributes & 0x08))
            address += 0x2000;
        uint8_t low = vram[address];
        uint8_t high = vram[address + 1];
        if (attributes & 0x20) {
            low = reverse_bits(low);
            high = reverse_bits(high);
        }
        unsigned palette = cgb ? (attributes & 7) : ((attributes >> 4) & 1);
        uint8_t extra = uint8_t(palette << 2 | (attributes >> 7) << 5);
        for (unsigned p = 0; p < 8; ++p) {
            int x = int(object[1]) - 8 + int(p);
            if (x < 0 || x >= screen_width || (obj_line[x] & 3))
                continue;
            // A transparent pixel never blocks a later object.
            if (uint8_t c = colour_number(low, high, 7 - p))
                obj_line[x] = c | extra;
        }
    }
}

void GbPpu::render_background(unsigned from, unsigned to, unsigned map_base, unsigned source_x, unsigned source_y)
{
    unsigned y = source_y & 0xFF;
    unsigned map_row = map_base + (y >> 3) * 32;
    unsigned sx = source_x & 0xFF;
    // A tile row at a time: the fetch once, then its pixels as one block of bytes.
    for (unsigned x = from; x < to;) {
        unsigned map_address = map_row + (sx >> 3);
        uint8_t tile = vram[map_address];
        uint8_t attributes = cgb ? vram[0x2000 + map_address] : 0;
        unsigned address = (lcdc & 0x10) ? tile * 16u : unsigned(0x1000 + int(int8_t(tile)) * 16);
        if (attributes & 0x08)
            address += 0x2000;
        unsigned row = (y & 7) * 2;
        if (attributes & 0x40)
            row ^= 14;
        address += row;
        uint8_t low = vram[address];
        uint8_t high = vram[address + 1];
        if (attributes & 0x20) {
            low = reverse_bits(low);
            high = reverse_bits(high);
        }
        uint64_t extra = uint64_t((attributes & 7) << 2 | (attributes & 0x80)) * every_byte;
        auto pixels = std::bit_cast<std::array<uint8_t, 8>>(spread_table[low] | spread_table[high] << 1 | extra);
        unsigned first = sx & 7;
        unsigned count = std::min(8 - first, to - x);
        if (count == 8)
            std::memcpy(bg_line.data() + x, pixels.data(), 8);
        else
            std::copy_n(pixels.begin() + first, count, bg_line.begin() + x);
        x += count;
        sx = (sx + count) & 0xFF;
    }
}

void GbPpu::compose(unsigned from, unsigned to)
{
    uint32_t* out = back_buffer.data() + unsigned(line) * screen_width;
    // The object line stays empty on a line that selected no object.
    bool objects = (lcdc & 0x02) && obj_count != 0;
    if (cgb) {
        if (!objects) {
            for (unsigned x = from; x < to; ++x)
                out[x] = bg_colours[bg_line[x] & 0x1F];
            return;
        }
        bool master_priority = lcdc & 0x01;
        for (unsigned x = from; x < to; ++x) {
            uint8_t o = obj_line[x];
            uint8_t b = bg_line[x];
            bool background_wins = (o & 3) == 0 || (master_priority && (b & 3) && ((o & 0x20) || (b & 0x80)));
            out[x] = background_wins ? bg_colours[b & 0x1F] : obj_colours[o & 0x1F];
        }
        return;
    }
    std::array<uint32_t, 4> background;
    for (unsigned c = 0; c < 4; ++c)
        background[c] = dmg_shades[(bgp >> (c * 2)) & 3];
    if (!objects) {
        for (unsigned x = from; x < to; ++x)
            out[x] = background[bg_line[x] & 3];
        return;
    }
    // Indexed by the object line's palette bit (2) and colour (0-1).
    std::array<uint32_t, 8> object;
    for (unsigned c = 0; c < 4; ++c) {
        object[c] = dmg_shades[(obp0 >> (c * 2)) & 3];
        object[4 + c] = dmg_shades[(obp1 >> (c * 2)) & 3];
    }
    for (unsigned x = from; x < to; ++x) {
        uint8_t o = obj_line[x];
        unsigned b = bg_line[x] & 3;
        bool background_wins = (o & 3) == 0 || (b && (o & 0x20));
        out[x] = background_wins ? background[b] : object[o & 7];
    }
}

void GbPpu::render_to(unsigned last)
{
    last = std::min<unsigned>(last, screen_width);
    unsigned first = pixels_done;
    if (line >= screen_height || last <= first)
        return;

    unsigned window_start = screen_width;
    if (wx < 167 && (lcdc & 0x20) && window_y_hit)
        window_start = wx < 7 ? 0 : wx - 7u;

    if ((lcdc & 0x01) || cgb) {
        unsigned background_end = std::min(window_start, last);
        if (first < background_end)
            render_background(first, background_end, (lcdc & 0x08) ? 0x1C00 : 0x1800, scx + first, line + scy);
        if (window_start < last) {
            window_drawn = true;
            unsigned from = std::max(first, window_start);
            render_background(from, last, (lcdc & 0x40) ? 0x1C00 : 0x1800, from + 7 - wx, window_line);
        }
    } else {
        // The window line counter still advances where the window would have been drawn.
        std::fill(bg_line.begin() + first, bg_line.begin() + last, 0);
        if (window_start < last)
            window_drawn = true;
    }
    compose(first, last);
    pixels_done = uint8_t(last);
}

}
