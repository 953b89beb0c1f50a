// The line renderer: both scroll planes, the window over plane A and the sprites go into
// 8-bit line buffers, then one pass composes them by priority into colours.

#include "md/vdp.h"

#include <algorithm>

namespace vorla::md {

namespace {

constexpr uint8_t PRIORITY = 0x40;

// Plane width or height in cells from a 2-bit size code (code 2 is unused and acts as 32).
constexpr uint32_t plane_cells(unsigned code)
{
    constexpr uint32_t cells[4] = { 32, 64, 32, 128 };
    return cells[code & 3];
}

// The line-buffer byte of pixel `column` (0-7, already flipped) of a tile row fetched as
// four VRAM bytes, two pixels per byte, left pixel in the high nibble.
inline uint8_t tile_pixel(uint32_t row_bits, unsigned column)
{
    return uint8_t((row_bits >> (28 - 4 * column)) & 0x0F);
}

struct TileGeometry {
    uint32_t cell_height; // 8, or 16 in interlace mode 2
    uint32_t tile_shift;  // bytes per tile as a shift: 32 or 64
};

// Four VRAM bytes of one tile row as 32 bits (pixel 0 in the top nibble), reversed when
// the tile is flipped horizontally.
inline uint32_t tile_row_bits(std::vector<uint8_t> const& vram, uint32_t address, bool flip_x)
{
    uint32_t bits = uint32_t(vram[address & 0xFFFF]) << 24 | uint32_t(vram[(address + 1) & 0xFFFF]) << 16
        | uint32_t(vram[(address + 2) & 0xFFFF]) << 8 | vram[(address + 3) & 0xFFFF];
    if (flip_x) {
        bits = (bits >> 16) | (bits << 16);
        bits = ((bits >> 8) & 0x00FF00FF) | ((bits << 8) & 0xFF00FF00);
        bits = ((bits >> 4) & 0x0F0F0F0F) | ((bits << 4) & 0xF0F0F0F0);
    }
    return bits;
}

// Row `fine_y` of the tile a name-table entry names, with the entry's flips.
inline uint32_t fetch_tile_row(std::vector<uint8_t> const& vram, TileGeometry geometry, uint16_t entry, uint32_t fine_y)
{
    if (entry & 0x1000)
        fine_y = geometry.cell_height - 1 - fine_y;
    uint32_t address = (uint32_t(entry & 0x7FF) << geometry.tile_shift) + fine_y * 4;
    return tile_row_bits(vram, address, entry & 0x0800);
}

// The attribute bits of a line-buffer byte for an entry: priority and palette line.
inline uint8_t entry_attributes(uint16_t entry)
{
    return uint8_t(((entry >> 15) & 1) << 6 | ((entry >> 13) & 3) << 4);
}

}

bool Vdp::render_line(uint32_t line_number)
{
    line = uint16_t(line_number);
    uint32_t active = active_lines();
    if (line_number < active) {
        vblank = false;
        bool ilace2 = interlace2();
        uint32_t row = ilace2 ? 2 * line_number + (odd_frame ? 1 : 0) : line_number;
        uint32_t line_width = wide() ? 320 : 256;
        uint32_t* out = picture.data() + size_t(row) * picture_width;
        if (!display_enabled()) {
            std::fill(out, out + line_width, palettes[0][regs[7] & 0x3F]);
            return false;
        }
        render_plane(Plane::B, row, line_width);
        render_plane(Plane::A, row, line_width);
        render_window(row, line_width);
        render_sprites(row, line_width);
        compose(out, line_width);
        return false;
    }
    if (line_number == active) {
        vblank = true;
        return true;
    }
    return false;
}

void Vdp::render_plane(Plane plane, uint32_t row, uint32_t line_width)
{
    bool ilace2 = interlace2();
    TileGeometry geometry { ilace2 ? 16u : 8u, ilace2 ? 6u : 5u };
    unsigned plane_index = plane == Plane::A ? 0 : 1;
    uint32_t base = plane == Plane::A ? uint32_t(regs[2] & 0x38) << 10 : uint32_t(regs[4] & 7) << 13;

    uint32_t cells_wide = plane_cells(regs[16]);
    uint32_t cells_high = plane_cells(regs[16] >> 4);
    if (cells_wide * cells_high > 4096)
        cells_high = 4096 / cells_wide;
    uint32_t height_mask = cells_high * geometry.cell_height - 1;

    uint32_t table_row = 0;
    switch (regs[11] & 3) {
    case 1:
        table_row = row & 7;
        break;
    case 2:
        table_row = row & 0x1F8;
        break;
    case 3:
        table_row = row;
        break;
    default:
        break;
    }
    if (ilace2)
        table_row >>= 1;
    uint32_t hscroll = vram_word((uint32_t(regs[13]) << 10) + table_row * 4 + plane_index * 2) & 0x3FF;
    uint32_t vscroll_mask = ilace2 ? 0x7FF : 0x3FF;
    bool column_scroll = regs[11] & 4;

    auto& buffer = plane == Plane::A ? line_a : line_b;
    // One fetch per run of pixels that share a cell and a vertical scroll value: up to 8, or
    // fewer at a 16-pixel scroll column's edge.
    for (uint32_t x = 0; x < line_width;) {
        uint32_t vscroll = vsram[column_scroll ? (x / 16) * 2 + plane_index : plane_index] & vscroll_mask;
        uint32_t y = (row + vscroll) & height_mask;
        int64_t scrolled = int64_t(x) - int64_t(hscroll);
        uint32_t column = uint32_t(scrolled >> 3) & (cells_wide - 1); // floor division
        uint32_t fine_x = uint32_t(scrolled & 7);
        uint32_t run = std::min(8 - fine_x, line_width - x);
        if (column_scroll)
            run = std::min(run, 16 - x % 16);
        uint32_t entry_address = base + ((y / geometry.cell_height) * cells_wide + column) * 2;
        uint16_t entry = vram_word(entry_address & 0xFFFF);
        uint32_t row_bits = fetch_tile_row(vram, geometry, entry, y % geometry.cell_height);
        uint8_t attributes = entry_attributes(entry);
        for (uint32_t end = x + run; x < end; ++x, ++fine_x)
            buffer[x] = uint8_t(attributes | tile_pixel(row_bits, fine_x));
    }
}

void Vdp::render_window(uint32_t row, uint32_t line_width)
{
    bool ilace2 = interlace2();
    uint32_t screen_row = ilace2 ? row / 2 : row;
    uint32_t vertical_position = (regs[18] & 0x1F) * 8;
    bool below = regs[18] & 0x80;
    uint32_t from = 0, to = 0;
    if (below ? screen_row >= vertical_position : screen_row < vertical_position) {
        to = line_width;
    } else {
        uint32_t horizontal_position = std::min<uint32_t>((regs[17] & 0x1F) * 16, line_width);
        if (regs[17] & 0x80)
            from = horizontal_position, to = line_width;
        else
            to = horizontal_position;
    }
    if (from >= to)
        return;

    TileGeometry geometry { ilace2 ? 16u : 8u, ilace2 ? 6u : 5u };
    bool is_wide = wide();
    uint32_t cells_wide = is_wide ? 64 : 32;
    uint32_t base = uint32_t(regs[3] & (is_wide ? 0x3C : 0x3E)) << 10;
    uint32_t row_base = base + (row / geometry.cell_height) * cells_wide * 2;
    uint32_t fine_y = row % geometry.cell_height;
    // The window never scrolls, so its cells line up with the screen's 8-pixel columns.
    for (uint32_t x = from; x < to;) {
        uint16_t entry = vram_word((row_base + (x / 8) * 2) & 0xFFFF);
        uint32_t row_bits = fetch_tile_row(vram, geometry, entry, fine_y);
        uint8_t attributes = entry_attributes(entry);
        uint32_t cell_end = std::min((x / 8 + 1) * 8, to);
        for (; x < cell_end; ++x)
            line_a[x] = uint8_t(attributes | tile_pixel(row_bits, x & 7));
    }
}

void Vdp::render_sprites(uint32_t row, uint32_t line_width)
{
    std::fill(line_sprites.begin(), line_sprites.begin() + line_width, 0);
    bool ilace2 = interlace2();
    bool is_wide = wide();
    TileGeometry geometry { ilace2 ? 16u : 8u, ilace2 ? 6u : 5u };
    uint32_t base = uint32_t(regs[5] & (is_wide ? 0x7E : 0x7F)) << 9;
    uint32_t sprite_y = row + (ilace2 ? 256 : 128);
    uint32_t y_mask = ilace2 ? 0x3FF : 0x1FF;
    uint32_t frame_limit = is_wide ? 80 : 64;
    uint32_t line_limit = is_wide ? 20 : 16;
    uint32_t budget = line_width;

    uint32_t on_line = 0;
    uint32_t pixels_spent = 0;
    bool seen_visible_x = false;
    bool masking = false;
    uint32_t index = 0;
    for (uint32_t examined = 0; examined < frame_limit; ++examined) {
        uint32_t entry = base + index * 8;
        uint32_t y = vram_word(entry & 0xFFFF) & y_mask;
        uint8_t size = vram[(entry + 2) & 0xFFFF];
        uint32_t link = vram[(entry + 3) & 0xFFFF] & 0x7F;
        uint32_t cells_high = (size & 3) + 1;
        uint32_t cells_wide = ((size >> 2) & 3) + 1;
        uint32_t pixel_height = cells_high * geometry.cell_height;

        if (sprite_y >= y && sprite_y < y + pixel_height) {
            if (++on_line > line_limit) {
                sprite_overflow = true;
                break;
            }
            uint16_t attributes = vram_word((entry + 4) & 0xFFFF);
            uint32_t x = vram_word((entry + 6) & 0xFFFF) & 0x1FF;
            // X = 0 after a sprite placed anywhere else hides the rest of the line's sprites.
            if (x == 0 && seen_visible_x)
                masking = true;
            if (x != 0)
                seen_visible_x = true;
            if (!masking) {
                uint32_t r = sprite_y - y;
                if (attributes & 0x1000)
                    r = pixel_height - 1 - r;
                uint8_t attribute_bits = entry_attributes(attributes);
                bool flip_x = attributes & 0x0800;
                for (uint32_t column = 0; column < cells_wide; ++column) {
                    if (pixels_spent >= budget)
                        break;
                    uint32_t drawn = std::min<uint32_t>(8, budget - pixels_spent);
                    pixels_spent += drawn;
                    uint32_t tile_column = flip_x ? cells_wide - 1 - column : column;
                    uint32_t tile = (attributes & 0x7FFu) + tile_column * cells_high + r / geometry.cell_height;
                    uint32_t address = (tile << geometry.tile_shift) + (r % geometry.cell_height) * 4;
                    uint32_t row_bits = tile_row_bits(vram, address, flip_x);
                    int64_t left = int64_t(x) - 128 + int64_t(column) * 8;
                    for (uint32_t p = 0; p < drawn; ++p) {
                        int64_t screen_x = left + p;
                        if (screen_x < 0 || screen_x >= int64_t(line_width))
                            continue;
                        uint8_t colour = tile_pixel(row_bits, p);
                        if (!colour)
                            continue;
                        uint8_t& pixel = line_sprites[size_t(screen_x)];
                        if (pixel & 0x0F)
                            sprite_collision = true;
                        else
                            pixel = uint8_t(attribute_bits | colour);
                    }
                }
            }
        }
        if (link == 0 || link >= frame_limit)
            break;
        index = link;
    }
}

namespace {

struct Shown {
    uint8_t pixel;
    bool is_sprite;
};

// The pixel on top: high-priority sprite, plane A, plane B, then the low-priority ones in
// the same order, else the background colour.
inline Shown choose(uint8_t s, uint8_t a, uint8_t b, uint8_t background)
{
    auto opaque = [](uint8_t pixel) { return (pixel & 0x0F) != 0; };
    auto high = [](uint8_t pixel) { return (pixel & PRIORITY) != 0; };
    if (high(s) && opaque(s))
        return { s, true };
    if (high(a) && opaque(a))
        return { a, false };
    if (high(b) && opaque(b))
        return { b, false };
    if (opaque(s))
        return { s, true };
    if (opaque(a))
        return { a, false };
    if (opaque(b))
        return { b, false };
    return { background, false };
}

}

void Vdp::compose(uint32_t* out, uint32_t line_width) const
{
    uint8_t background = regs[7] & 0x3F;
    uint32_t blank_until = std::min<uint32_t>((regs[0] & 0x20) ? 8 : 0, line_width);
    auto const& normal = palettes[0];
    for (uint32_t x = 0; x < blank_until; ++x)
        out[x] = normal[background];

    if (!(regs[12] & 0x08)) {
        for (uint32_t x = blank_until; x < line_width; ++x)
            out[x] = normal[choose(line_sprites[x], line_a[x], line_b[x], background).pixel & 0x3F];
        return;
    }

    // Indices into palettes.
    enum Level { Normal = 0, Shadow = 1, Highlight = 2 };
    for (uint32_t x = blank_until; x < line_width; ++x) {
        uint8_t s = line_sprites[x], a = line_a[x], b = line_b[x];
        // Palette line 3 colours 14 and 15 are operators on what lies below, not pixels.
        bool highlight_operator = (s & 0x3F) == 0x3E;
        bool shadow_operator = (s & 0x3F) == 0x3F;
        Shown shown = choose(highlight_operator || shadow_operator ? 0 : s, a, b, background);

        // Planes are shadowed unless one of them has priority there, opaque or not.
        bool base_normal = (a | b) & PRIORITY;
        Level level = base_normal ? Normal : Shadow;
        if (highlight_operator)
            level = base_normal ? Highlight : Normal;
        else if (shadow_operator)
            level = Shadow;
        else if (shown.is_sprite && ((s & PRIORITY) || (s & 0x0F) == 14))
            level = Normal;
        out[x] = palettes[level][shown.pixel & 0x3F];
    }
}

}
