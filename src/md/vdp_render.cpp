// The line renderer: both scroll planes, the window over plane A and the sprites go into
// 8-bit line buffers, then one pass composes them by priority into colours.

#include "md/vdp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vorla::md {

namespace {

// Plane width or height in cells from a 2-bit size code (code 2 is unused and acts as 32).
constexpr uint32_t plane_cells(unsigned code)
{
    constexpr uint32_t cells[4] = { 32, 64, 32, 128 };
    return cells[code & 3];
}

struct TileGeometry {
    uint32_t cell_height; // 8, or 16 in interlace mode 2
    uint32_t tile_shift;  // bytes per tile as a shift: 32 or 64
};

// The eight pixels of one tile row as line-buffer bytes, pixel 0 in the lowest byte (the
// first in memory), mirrored when the tile is flipped horizontally. VRAM holds two pixels a
// byte, the left one in the high nibble. Tile rows start on multiples of four, so the four
// bytes never wrap.
inline uint64_t tile_row_pixels(uint8_t const* vram, uint32_t address, bool flip_x)
{
    uint8_t const* at = vram + (address & 0xFFFC);
    // Byte k (pixels 2k and 2k + 1) in bits 16k..16k+7.
    uint64_t pairs;
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t bytes;
        std::memcpy(&bytes, at, 4);
        pairs = (bytes | uint64_t(bytes) << 16) & 0x0000FFFF0000FFFFull;
        pairs = (pairs | pairs << 8) & 0x00FF00FF00FF00FFull;
    } else {
        pairs = uint64_t(at[0]) | uint64_t(at[1]) << 16 | uint64_t(at[2]) << 32 | uint64_t(at[3]) << 48;
    }
    uint64_t pixels = ((pairs >> 4) & 0x000F000F000F000Full) | ((pairs & 0x000F000F000F000Full) << 8);
    return flip_x ? __builtin_bswap64(pixels) : pixels;
}

// Row `fine_y` of the tile a name-table entry names, with the entry's flips.
inline uint64_t fetch_tile_row(uint8_t const* vram, TileGeometry geometry, uint16_t entry, uint32_t fine_y)
{
    if (entry & 0x1000)
        fine_y = geometry.cell_height - 1 - fine_y;
    uint32_t address = (uint32_t(entry & 0x7FF) << geometry.tile_shift) + fine_y * 4;
    return tile_row_pixels(vram, address, entry & 0x0800);
}

// A name-table entry; tables and their rows start on even addresses.
inline uint16_t name_entry(uint8_t const* vram, uint32_t address)
{
    uint8_t const* at = vram + (address & 0xFFFE);
    return uint16_t(at[0] << 8 | at[1]);
}

// The attribute bits of a line-buffer byte for an entry: priority and palette line.
inline uint8_t entry_attributes(uint16_t entry)
{
    // Priority (bit 15) to bit 6, palette line (bits 13-14) to bits 4-5.
    return uint8_t((entry >> 9) & 0x70);
}

constexpr uint64_t byte_ones = 0x0101010101010101ull;

// The eight line-buffer bytes of a tile row: its pixels with the entry's attributes in
// every byte.
inline uint64_t cell_pixels(uint16_t entry, uint64_t row_pixels)
{
    return row_pixels | entry_attributes(entry) * byte_ones;
}

// Reads eight line-buffer bytes, the first into the lowest byte.
inline uint64_t load_pixels(uint8_t const* at)
{
    uint64_t pixels = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&pixels, at, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            pixels |= uint64_t(at[i]) << (8 * i);
    }
    return pixels;
}

// Writes eight line-buffer bytes, the lowest byte first.
inline void store_pixels(uint8_t* at, uint64_t pixels)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(at, &pixels, 8);
    } else {
        for (int i = 0; i < 8; ++i)
            at[i] = uint8_t(pixels >> (8 * i));
    }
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
    uint32_t cell_shift = ilace2 ? 4 : 3;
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
    uint8_t* buffer = (plane == Plane::A ? line_a : line_b).data();
    uint8_t const* memory = vram.data();

    // Screen pixel x shows plane column (x - hscroll) / 8; the cell under pixel 0 starts
    // `lead` pixels to its left.
    uint32_t lead = (0u - hscroll) & 7;
    uint32_t first_column = uint32_t(-int32_t(hscroll) >> 3);

    if (!column_scroll) {
        // One vertical scroll for the whole line: one name-table row, whole cells at a time.
        uint32_t y = (row + (vsram[plane_index] & vscroll_mask)) & height_mask;
        uint32_t row_base = base + (y >> cell_shift) * cells_wide * 2;
        uint32_t fine_y = y & (geometry.cell_height - 1);
        uint32_t column = first_column;
        // Neighbouring cells often name the same tile (a blank one above all): its row is
        // fetched once.
        uint32_t cached_entry = 0x10000;
        uint64_t cached_pixels = 0;
        auto cell = [&](uint32_t at_column) {
            uint16_t const entry = name_entry(memory, row_base + (at_column & (cells_wide - 1)) * 2);
            if (entry != cached_entry) {
                cached_entry = entry;
                cached_pixels = cell_pixels(entry, fetch_tile_row(memory, geometry, entry, fine_y));
            }
            return cached_pixels;
        };
        uint32_t x = 0;
        if (lead) {
            // The cell cut by the left edge.
            uint64_t pixels = cell(column++);
            for (uint32_t i = lead; i < 8; ++i, ++x)
                buffer[x] = uint8_t(pixels >> (8 * i));
        }
        // The line buffers have room past the widest line for the last cell's overhang.
        for (; x < line_width; x += 8) {
            store_pixels(buffer + x, cell(column++));
        }
        return;
    }

    // Column scroll: each 16-pixel screen column has its own vertical scroll, so a cell may
    // be split at a column edge.
    for (uint32_t x = 0; x < line_width;) {
        uint32_t vscroll = vsram[(x / 16) * 2 + plane_index] & vscroll_mask;
        uint32_t y = (row + vscroll) & height_mask;
        int64_t scrolled = int64_t(x) - int64_t(hscroll);
        uint32_t column = uint32_t(scrolled >> 3) & (cells_wide - 1); // floor division
        uint32_t fine_x = uint32_t(scrolled & 7);
        uint32_t run = std::min({ 8 - fine_x, line_width - x, 16 - x % 16 });
        uint32_t entry_address = base + ((y >> cell_shift) * cells_wide + column) * 2;
        uint16_t entry = name_entry(memory, entry_address);
        uint64_t pixels = cell_pixels(entry, fetch_tile_row(memory, geometry, entry, y & (geometry.cell_height - 1)));
        for (uint32_t end = x + run; x < end; ++x, ++fine_x)
            buffer[x] = uint8_t(pixels >> (8 * fine_x));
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
    // The window never scrolls and its edges lie on 16-pixel steps (or the line's end), so its
    // cells line up with the screen's 8-pixel columns.
    for (uint32_t x = from; x < to; x += 8) {
        uint16_t entry = name_entry(vram.data(), row_base + (x / 8) * 2);
        uint64_t pixels = cell_pixels(entry, fetch_tile_row(vram.data(), geometry, entry, fine_y));
        store_pixels(line_a.data() + x, pixels);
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
    // The table lies at a multiple of 1 KiB (512 bytes in 32-cell mode) and the walk stays
    // below the frame limit, so no entry crosses the end of VRAM.
    for (uint32_t examined = 0; examined < frame_limit; ++examined) {
        uint8_t const* entry = vram.data() + base + index * 8;
        uint32_t y = uint32_t(entry[0] << 8 | entry[1]) & y_mask;
        uint8_t size = entry[2];
        uint32_t link = entry[3] & 0x7F;
        uint32_t cells_high = (size & 3) + 1;
        uint32_t cells_wide = ((size >> 2) & 3) + 1;
        uint32_t pixel_height = cells_high * geometry.cell_height;

        if (sprite_y >= y && sprite_y < y + pixel_height) {
            if (++on_line > line_limit) {
                sprite_overflow = true;
                break;
            }
            uint16_t attributes = uint16_t(entry[4] << 8 | entry[5]);
            uint32_t x = uint32_t(entry[6] << 8 | entry[7]) & 0x1FF;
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
                    uint64_t pixels = tile_row_pixels(vram.data(), address, flip_x);
                    int64_t left = int64_t(x) - 128 + int64_t(column) * 8;
                    if (drawn == 8 && left >= 0 && left + 8 <= int64_t(line_width)) {
                        // A whole cell on the line: eight lanes at once. Lane tops flag the
                        // sprite's opaque pixels and those already drawn.
                        uint8_t* at = line_sprites.data() + left;
                        uint64_t const below = load_pixels(at);
                        uint64_t const opaque = (pixels + 0x7F * byte_ones) & 0x80 * byte_ones;
                        uint64_t const taken = ((below & 0x0F * byte_ones) + 0x7F * byte_ones) & 0x80 * byte_ones;
                        if (opaque & taken)
                            sprite_collision = true;
                        uint64_t const drawn_lanes = ((opaque & ~taken) >> 7) * 0xFF;
                        store_pixels(at, (below & ~drawn_lanes) | ((pixels | attribute_bits * byte_ones) & drawn_lanes));
                        continue;
                    }
                    for (uint32_t p = 0; p < drawn; ++p) {
                        int64_t screen_x = left + p;
                        if (screen_x < 0 || screen_x >= int64_t(line_width))
                            continue;
                        uint8_t colour = uint8_t(pixels >> (8 * p));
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

void Vdp::compose(uint32_t* out, uint32_t line_width) const
{
    // Sixteen pixels at a time, one byte lane each (both line widths are multiples of 16).
    // Lane masks are all ones or all zeros; the compiler maps the lanes to the processor's
    // vector registers where it has them and to plain integers elsewhere.
    using Lanes = uint8_t __attribute__((vector_size(16)));
    auto load = [](uint8_t const* at) {
        Lanes lanes;
        std::memcpy(&lanes, at, sizeof lanes);
        return lanes;
    };
    auto set = [](auto condition) { return Lanes(condition); };
    uint8_t const background = regs[7] & 0x3F;
    bool const shadow_mode = regs[12] & 0x08;
    // The three palettes lie one after the other: a lane's bits 6-7 choose normal, shadow or
    // highlight.
    uint32_t const* colours = palettes[0].data();
    static_assert(sizeof(palettes) == 3 * 64 * sizeof(uint32_t));

    for (uint32_t x = 0; x < line_width; x += 16) {
        Lanes const s = load(line_sprites.data() + x);
        Lanes const a = load(line_a.data() + x);
        Lanes const b = load(line_b.data() + x);
        Lanes highlight_operator {}, shadow_operator {};
        Lanes sprite = s;
        if (shadow_mode) {
            // Palette line 3 colours 14 and 15 are operators on what lies below, not pixels.
            highlight_operator = set((s & 0x3F) == 0x3E);
            shadow_operator = set((s & 0x3F) == 0x3F);
            sprite &= ~(highlight_operator | shadow_operator);
        }

        // A high-priority sprite, plane A, plane B, then the low-priority ones in the same
        // order, else the background colour.
        Lanes const s_opaque = set((sprite & 0x0F) != 0), a_opaque = set((a & 0x0F) != 0), b_opaque = set((b & 0x0F) != 0);
        Lanes const s_high = set((sprite & 0x40) != 0) & s_opaque;
        Lanes const a_high = set((a & 0x40) != 0) & a_opaque;
        Lanes const b_high = set((b & 0x40) != 0) & b_opaque;
        Lanes const low = ~(s_high | a_high | b_high);
        Lanes const take_s = s_high | (s_opaque & low);
        Lanes const take_a = (a_high & ~s_high) | (a_opaque & low & ~s_opaque);
        Lanes const take_b = (b_high & ~s_high & ~a_high) | (b_opaque & low & ~s_opaque & ~a_opaque);
        Lanes const take_background = ~(take_s | take_a | take_b);
        Lanes shown = ((sprite & take_s) | (a & take_a) | (b & take_b) | (background & take_background)) & 0x3F;

        if (shadow_mode) {
            // Planes are shadowed unless one of them has priority there, opaque or not; the
            // operators raise or lower that, and a sprite that shows with priority or colour
            // 14 is never shadowed.
            Lanes const base_normal = set(((a | b) & 0x40) != 0);
            Lanes const bright_sprite = take_s & (set((s & 0x40) != 0) | set((s & 0x0F) == 14));
            Lanes const plain = ~(highlight_operator | shadow_operator);
            Lanes const highlight = highlight_operator & base_normal;
            Lanes const shadow = shadow_operator | (plain & ~bright_sprite & ~base_normal);
            shown |= (highlight & 0x80) | (shadow & 0x40);
        }
        uint8_t indices[16];
        std::memcpy(indices, &shown, sizeof indices);
        uint64_t halves[2];
        std::memcpy(halves, &shown, sizeof halves);
        if (halves[0] == halves[1] && halves[0] == indices[0] * byte_ones) {
            // One colour across the sixteen (a backdrop, a blank stretch of plane).
            std::fill_n(out + x, 16, colours[indices[0]]);
            continue;
        }
        for (uint32_t i = 0; i < 16; ++i)
            out[x + i] = colours[indices[i]];
    }

    // The blanked left column shows the background colour.
    if (regs[0] & 0x20)
        std::fill(out, out + std::min<uint32_t>(8, line_width), palettes[0][background]);
}

}
