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

constexpr std::array<uint8_t, 256> reversed_table = [] {
    std::array<uint8_t, 256> table {};
    for (unsigned value = 0; value < 256; ++value)
        table[value] = reverse_bits(uint8_t(value));
    return table;
}();

// What a CGB map attribute adds to each of its pixels in bg_line: the palette and the priority.
constexpr std::array<uint64_t, 256> attribute_bytes = [] {
    std::array<uint64_t, 256> table {};
    for (unsigned value = 0; value < 256; ++value)
        table[value] = uint64_t((value & 7) << 2 | (value & 0x80)) * every_byte;
    return table;
}();

}

void GbPpu::index_objects()
{
    // The rows of 8-pixel objects from 8 above the screen: a 16-pixel object covers a line
    // when its upper or its lower half would.
    std::array<uint64_t, screen_height + 8> rows {};
    for (unsigned entry = 0; entry < 40; ++entry) {
        int top = int(oam[entry * 4]) - 16;
        int end = std::min(top + 8, screen_height);
        for (int y = std::max(top, -8); y < end; ++y)
            rows[unsigned(y + 8)] |= uint64_t(1) << entry;
    }
    for (unsigned y = 0; y < screen_height; ++y) {
        line_objects[0][y] = rows[y + 8];
        line_objects[1][y] = rows[y + 8] | rows[y];
    }
    line_objects_current = true;
    line_objects_built_this_frame = true;
}

void GbPpu::search_objects()
{
    obj_line.fill(0);
    int height = (lcdc & 0x04) ? 16 : 8;
    std::array<uint8_t, 10> selected {};
    unsigned count = 0;
    if (!line_objects_current && !line_objects_built_this_frame)
        index_objects();
    if (line_objects_current) {
        for (uint64_t entries = line_objects[height == 16][line]; entries && count < 10; entries &= entries - 1) {
            unsigned entry = unsigned(std::countr_zero(entries));
            selected[count] = uint8_t(entry);
            line_obj_x[count] = oam[entry * 4 + 1];
            ++count;
        }
    } else {
        for (unsigned entry = 0; entry < 40 && count < 10; ++entry) {
            // line - (Y - 16) in 0 .. height - 1, as one unsigned compare.
            if (unsigned(int(line) + 16 - int(oam[entry * 4])) < unsigned(height)) {
                selected[count] = uint8_t(entry);
                line_obj_x[count] = oam[entry * 4 + 1];
                ++count;
            }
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
            low = reversed_table[low];
            high = reversed_table[high];
        }
        unsigned palette = cgb ? (attributes & 7) : ((attributes >> 4) & 1);
        uint8_t extra = uint8_t(palette << 2 | (attributes >> 7) << 5);
        int left = int(object[1]) - 8;
        if (left >= 0 && left <= screen_width - 8) {
            // All eight columns on the line: a column takes the pixel when it is opaque and no
            // earlier object's pixel is there.
            uint64_t numbers = spread_table[low] | spread_table[high] << 1;
            uint64_t existing;
            std::memcpy(&existing, obj_line.data() + left, 8);
            uint64_t taken = (existing | existing >> 1) & every_byte;
            uint64_t opaque = (numbers | numbers >> 1) & every_byte;
            uint64_t mask = (opaque & ~taken) * 0xFF;
            existing = (existing & ~mask) | ((numbers | extra * every_byte) & mask);
            std::memcpy(obj_line.data() + left, &existing, 8);
            continue;
        }
        for (unsigned p = 0; p < 8; ++p) {
            int x = left + int(p);
            if (x < 0 || x >= screen_width || (obj_line[x] & 3))
                continue;
            // A transparent pixel never blocks a later object.
            if (uint8_t c = colour_number(low, high, 7 - p))
                obj_line[x] = c | extra;
        }
    }
}

QuadColours const* GbPpu::background_quads(unsigned palette)
{
    bool current = cgb ? !(quads_stale & (1u << palette)) : dmg_quads_bgp == bgp;
    if (current)
        return &quads[palette];
    if (quads_built_this_frame & (1u << palette))
        return nullptr;
    quads_built_this_frame |= uint8_t(1u << palette);
    std::array<uint32_t, 4> colours;
    for (unsigned c = 0; c < 4; ++c)
        colours[c] = cgb ? bg_colours[palette * 4 + c] : dmg_shades[(bgp >> (c * 2)) & 3];
    auto& table = quads[palette];
    for (unsigned index = 0; index < 256; ++index)
        for (unsigned p = 0; p < 4; ++p)
            table[index][p] = colours[((index >> (3 - p)) & 1) | ((index >> (6 - p)) & 2)];
    if (cgb)
        quads_stale &= uint8_t(~(1u << palette));
    else
        dmg_quads_bgp = bgp;
    return &table;
}

// Background or window pixels from..to: their colour numbers and attributes into bg_line, their
// colours into the line of the back buffer.
template<bool Colour>
void GbPpu::render_background(unsigned from, unsigned to, unsigned map_base, unsigned source_x, unsigned source_y)
{
    uint32_t* out = back_buffer.data() + unsigned(line) * screen_width;
    unsigned y = source_y & 0xFF;
    unsigned map_row = map_base + (y >> 3) * 32;
    // Signed tile numbers count from 0x1000: flipping their top bit counts them from 0x800.
    unsigned tile_flip = (lcdc & 0x10) ? 0 : 0x80;
    unsigned tile_rows = ((lcdc & 0x10) ? 0 : 0x800) + (y & 7) * 2;
    std::array<uint32_t, 4> dmg_colours;
    QuadColours const* dmg_quads = nullptr;
    if (!Colour) {
        for (unsigned c = 0; c < 4; ++c)
            dmg_colours[c] = dmg_shades[(bgp >> (c * 2)) & 3];
        dmg_quads = background_quads(0);
    }
    // The pixels first .. first + count - 1 of the tile row at source column sx, to x: the fetch
    // once, then the pixels as blocks when the row is whole.
    auto draw = [&](unsigned x, unsigned sx, unsigned first, unsigned count) {
        unsigned map_address = map_row + (sx >> 3);
        unsigned address = ((vram[map_address] ^ tile_flip) << 4) + tile_rows;
        uint8_t attributes = 0;
        if (Colour) {
            attributes = vram[0x2000 + map_address];
            address += (attributes & 0x08) << 10;
            if (attributes & 0x40)
                address ^= 14;
        }
        uint8_t low = vram[address];
        uint8_t high = vram[address + 1];
        if (Colour && (attributes & 0x20)) {
            low = reversed_table[low];
            high = reversed_table[high];
        }
        uint64_t numbers = spread_table[low] | spread_table[high] << 1;
        if (Colour)
            numbers |= attribute_bytes[attributes];
        QuadColours const* quads_of_tile = dmg_quads;
        if (Colour) {
            unsigned palette = attributes & 7;
            quads_of_tile = (quads_stale >> palette) & 1 ? background_quads(palette) : &quads[palette];
        }
        if (count == 8 && quads_of_tile) {
            std::memcpy(bg_line.data() + x, &numbers, 8);
            std::memcpy(out + x, (*quads_of_tile)[(low >> 4) | (high & 0xF0)].data(), 16);
            std::memcpy(out + x + 4, (*quads_of_tile)[(low & 0x0F) | ((high << 4) & 0xF0)].data(), 16);
            return;
        }
        auto pixels = std::bit_cast<std::array<uint8_t, 8>>(numbers);
        uint32_t const* colours = Colour ? &bg_colours[(attributes & 7) * 4] : dmg_colours.data();
        for (unsigned p = 0; p < count; ++p) {
            bg_line[x + p] = pixels[first + p];
            out[x + p] = colours[pixels[first + p] & 3];
        }
    };
    unsigned x = from;
    unsigned sx = source_x & 0xFF;
    if (unsigned first = sx & 7; first && x < to) {
        unsigned count = std::min(8 - first, to - x);
        draw(x, sx, first, count);
        x += count;
        sx = (sx + count) & 0xFF;
    }
    for (; to - x >= 8; x += 8, sx = (sx + 8) & 0xFF)
        draw(x, sx, 0, 8);
    if (x < to)
        draw(x, sx, 0, to - x);
}

// Object pixels over the background already drawn, where they win.
void GbPpu::draw_objects(unsigned from, unsigned to)
{
    // The object line stays empty on a line that selected no object.
    if (!(lcdc & 0x02) || obj_count == 0)
        return;
    uint32_t* out = back_buffer.data() + unsigned(line) * screen_width;
    bool master_priority = lcdc & 0x01;
    std::array<uint32_t, 8> dmg_object;
    if (!cgb) {
        // Indexed by the object line's palette bit (2) and colour (0-1).
        for (unsigned c = 0; c < 4; ++c) {
            dmg_object[c] = dmg_shades[(obp0 >> (c * 2)) & 3];
            dmg_object[4 + c] = dmg_shades[(obp1 >> (c * 2)) & 3];
        }
    }
    for (unsigned x = from; x < to; ++x) {
        // Eight columns without an object pixel at a time.
        if ((x & 7) == 0 && x + 8 <= to) {
            uint64_t block;
            std::memcpy(&block, obj_line.data() + x, 8);
            if ((block & 3 * every_byte) == 0) {
                x += 7;
                continue;
            }
        }
        uint8_t o = obj_line[x];
        if ((o & 3) == 0)
            continue;
        uint8_t b = bg_line[x];
        if (cgb) {
            if (!(master_priority && (b & 3) && ((o & 0x20) || (b & 0x80))))
                out[x] = obj_colours[o & 0x1F];
        } else if (!((b & 3) && (o & 0x20))) {
            out[x] = dmg_object[o & 7];
        }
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
        auto render = cgb ? &GbPpu::render_background<true> : &GbPpu::render_background<false>;
        unsigned background_end = std::min(window_start, last);
        if (first < background_end)
            (this->*render)(first, background_end, (lcdc & 0x08) ? 0x1C00 : 0x1800, scx + first, line + scy);
        if (window_start < last) {
            window_drawn = true;
            unsigned from = std::max(first, window_start);
            (this->*render)(from, last, (lcdc & 0x40) ? 0x1C00 : 0x1800, from + 7 - wx, window_line);
        }
    } else {
        // The window line counter still advances where the window would have been drawn.
        std::fill(bg_line.begin() + first, bg_line.begin() + last, 0);
        uint32_t* out = back_buffer.data() + unsigned(line) * screen_width;
        std::fill(out + first, out + last, dmg_shades[bgp & 3]);
        if (window_start < last)
            window_drawn = true;
    }
    draw_objects(first, last);
    pixels_done = uint8_t(last);
}

}
