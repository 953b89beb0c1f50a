#include "nes/ppu.h"

#include "nes/cart.h"

#include <algorithm>
#include <cstring>

#define PPU_INLINE inline __attribute__((always_inline))

namespace vorla::nes {

namespace {

// Unread port bits fade to 0 about 0.6 s after they were last driven.
constexpr uint64_t latch_decay_dots = 3'200'000;

// The low-plane pattern fetch of sprite slot k is at this dot plus 8k, the high plane two later.
constexpr uint32_t first_sprite_fetch = 261;

constexpr std::array<uint8_t, 32> power_up_palette = {
    0x09, 0x01, 0x00, 0x01, 0x00, 0x02, 0x02, 0x0D, 0x08, 0x10, 0x08, 0x24, 0x00, 0x00, 0x04, 0x2C,
    0x09, 0x01, 0x34, 0x03, 0x00, 0x04, 0x00, 0x14, 0x08, 0x3A, 0x00, 0x02, 0x00, 0x20, 0x2C, 0x08,
};

// A pattern byte spread into eight nibbles, bit 7 (pixel 0) in the top nibble.
constexpr std::array<uint32_t, 256> spread_table = [] {
    std::array<uint32_t, 256> table {};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned i = 0; i < 8; ++i)
            table[byte] |= ((byte >> (7 - i)) & 1u) << (28 - 4 * i);
    return table;
}();

constexpr std::array<uint8_t, 256> reversed_bits = [] {
    std::array<uint8_t, 256> table {};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned i = 0; i < 8; ++i)
            table[byte] |= uint8_t(((byte >> i) & 1u) << (7 - i));
    return table;
}();

inline void notify_background_pattern(Cart& cart, uint16_t address, uint8_t tile, uint64_t clock)
{
    if (cart.ppu_hook == PpuHook::A12Watcher)
        cart.a12_pattern_fetch(address, clock);
    else if (cart.ppu_hook == PpuHook::TileLatch && (tile == 0xFD || tile == 0xFE))
        cart.ppu_address(address, clock);
}

inline void notify_sprite_pattern(Cart& cart, uint16_t address, uint64_t clock)
{
    if (cart.ppu_hook == PpuHook::A12Watcher)
        cart.a12_pattern_fetch(address, clock);
    else if (cart.ppu_hook == PpuHook::TileLatch && ((address & 0xFF0) == 0xFD0 || (address & 0xFF0) == 0xFE0))
        cart.ppu_address(address, clock);
}

}

void Ppu::initialise()
{
    *this = Ppu {};
    sec_oam.fill(0xFF);
    palette_ram = power_up_palette;
    frame.fill(0xFF000000u);
    palette_table = build_palette_table();
    rebuild_palette_cache();
}

void Ppu::hard_reset()
{
    write_toggle = false;
    odd_frame = false;
    dot = 0;
    scanline = 0;
    vbl_suppress = false;
    v = t = 0;
    ctrl = mask = status = oam_addr = 0;
    fine_x = 0;
    read_buf = 0;
    clock = 0;
    rebuild_palette_cache();
}

void Ppu::soft_reset()
{
    write_toggle = false;
    t = 0;
    ctrl = mask = 0;
    fine_x = 0;
    read_buf = 0;
    rebuild_palette_cache();
}

void Ppu::rebuild_palette_cache()
{
    build_palette_cache(palette_table, palette_ram.data(), mask, palette_cache.data());
    refresh_pixel_colours();
}

void Ppu::refresh_pixel_colours()
{
    pixel_colours = palette_cache;
    // A background pixel with pattern bits 0 shows the backdrop whatever its attribute.
    pixel_colours[4] = pixel_colours[8] = pixel_colours[12] = palette_cache[0];
}

uint8_t Ppu::palette_index(uint16_t address) const
{
    // $3F10, $3F14, $3F18 and $3F1C mirror the backdrop entries.
    return (address & 0x13) == 0x10 ? (address & 0x0C) : (address & 0x1F);
}

// ---------------------------------------------------------------------------------------------
// Dot loop

void Ppu::run_to(uint64_t target, Cart& cart)
{
    while (clock < target) {
        uint64_t budget = target - clock;
        uint32_t end = dot + uint32_t(std::min<uint64_t>(budget, dots_per_line - dot));
        if (scanline < 240) {
            if (rendering())
                run_visible_line(end, cart);
            else
                run_disabled_line(end);
        } else if (scanline == 261) {
            run_prerender_line(end, cart);
        } else if (scanline == 241 && dot <= 1) {
            if (dot == 1) {
                if (!vbl_suppress)
                    status |= 0x80;
                vbl_suppress = false;
                frame_done = true;
            }
            ++dot;
            ++clock;
        } else {
            // Post-render and vertical-blank lines do nothing.
            clock += end - dot;
            dot = end;
            if (dot == dots_per_line)
                end_of_line();
        }
    }
}

bool Ppu::end_of_line()
{
    if (dot == 339) {
        if (scanline == 261)
            skip_dot = rendering() && odd_frame;
        return false;
    }
    if (dot == 340) {
        if (!skip_dot)
            return false;
        // The pre-render line of an odd frame with rendering on is one dot shorter.
        dot = 0;
        scanline = 0;
        ++frame_count;
        odd_frame = false;
        skip_dot = false;
        return true;
    }
    dot = 0;
    if (++scanline == lines_per_frame) {
        scanline = 0;
        ++frame_count;
        odd_frame = !odd_frame;
    }
    return true;
}

void Ppu::run_disabled_line(uint32_t end)
{
    if (dot < 257 && end > 1) {
        // With rendering off the backdrop shows, or the palette entry v points at.
        uint32_t colour = (v & 0x3F00) == 0x3F00 ? palette_cache[palette_index(v)] : palette_cache[0];
        uint32_t* row = &frame[scanline * frame_width];
        for (uint32_t d = std::max<uint32_t>(dot, 1); d < std::min<uint32_t>(end, 257); ++d)
            row[d - 1] = colour;
    }
    clock += end - dot;
    dot = end;
    if (dot == dots_per_line)
        end_of_line();
}

PPU_INLINE void Ppu::reload_shifter()
{
    uint32_t tile = spread_table[pat_lo] | (spread_table[pat_hi] << 1) | (uint32_t(at_latch) * 0x44444444u);
    bg_shift = (bg_shift & 0xFFFFFFFF00000000ull) | tile;
}

PPU_INLINE void Ppu::increment_x()
{
    if ((v & 0x1F) == 31)
        v = uint16_t((v & ~0x1F) ^ 0x400);
    else
        ++v;
}

void Ppu::increment_y()
{
    if ((v & 0x7000) != 0x7000) {
        v += 0x1000;
        return;
    }
    v &= 0x0FFF;
    unsigned coarse_y = (v >> 5) & 31;
    if (coarse_y == 29) {
        coarse_y = 0;
        v ^= 0x800;
    } else if (coarse_y == 31) {
        coarse_y = 0;
    } else {
        ++coarse_y;
    }
    v = uint16_t((v & ~0x3E0) | (coarse_y << 5));
}

PPU_INLINE void Ppu::fetch_nametable(Cart& cart, uint64_t at_clock)
{
    uint16_t address = 0x2000 | (v & 0x0FFF);
    nt_latch = cart.read_nametable(address);
    cart.a12_nametable_fetch(address, at_clock);
}

PPU_INLINE void Ppu::fetch_attribute(Cart& cart, uint64_t at_clock)
{
    uint16_t address = 0x23C0 | (v & 0x0C00) | ((v >> 4) & 0x38) | ((v >> 2) & 0x07);
    at_latch = (cart.read_nametable(address) >> (((v >> 4) & 4) | (v & 2))) & 3;
    cart.a12_nametable_fetch(address, at_clock);
}

PPU_INLINE void Ppu::fetch_pattern(Cart& cart, unsigned plane, uint64_t at_clock)
{
    uint16_t address = uint16_t(((ctrl & 0x10) << 8) | (nt_latch << 4) | plane | ((v >> 12) & 7));
    uint8_t byte = cart.read_chr(address);
    if (plane)
        pat_hi = byte;
    else
        pat_lo = byte;
    if (cart.ppu_hook != PpuHook::None)
        notify_background_pattern(cart, address, nt_latch, at_clock);
}

// The background fetch of a dot in 1-256 or 321-336, by dot & 7.
void Ppu::fetch_step(Cart& cart)
{
    switch (dot & 7) {
    case 1:
        fetch_nametable(cart, clock);
        break;
    case 3:
        fetch_attribute(cart, clock);
        break;
    case 5:
        fetch_pattern(cart, 0, clock);
        break;
    case 7:
        fetch_pattern(cart, 8, clock);
        break;
    case 0:
        increment_x();
        break;
    default:
        break;
    }
}

// The colour of one pixel from its background nibble (0 when hidden) and the sprite line.
PPU_INLINE uint32_t Ppu::compose(unsigned background, unsigned x, bool sprites_visible)
{
    if (sprites_visible) {
        unsigned sprite = line_buf[x];
        if (sprite) {
            if (background & 3) {
                if ((sprite & 0x20) && x != 255)
                    status |= 0x40;
                if (!(sprite & 0x10))
                    background = 0x10 | (sprite & 0xF);
            } else {
                background = 0x10 | (sprite & 0xF);
            }
        }
    }
    return pixel_colours[background];
}

// Eight pixels (or `count`, from the tile's pixel `first`) of a tile from the background
// pipeline and the sprite line.
template<uint32_t Count>
PPU_INLINE void Ppu::draw_pixels(uint32_t* out, uint32_t x, uint64_t pixels, uint32_t shift, bool sprites_visible, uint32_t count)
{
    if (Count)
        count = Count;
    if (sprites_visible) {
        for (uint32_t i = 0; i < count; ++i, pixels <<= 4)
            out[i] = compose(unsigned(pixels >> shift) & 0xF, x + i, true);
    } else {
        for (uint32_t i = 0; i < count; ++i, pixels <<= 4)
            out[i] = pixel_colours[unsigned(pixels >> shift) & 0xF];
    }
}

// Dots 1-256 of a rendering line, a tile (eight dots) or the part of one inside the batch at a
// time. Each fetch still happens with the clock of its own dot.
template<bool Output>
void Ppu::run_fetch_dots(uint32_t end, Cart& cart)
{
    uint32_t const shift = 60 - 4 * fine_x;
    bool const show_bg = mask & 0x08;
    bool const show_sprites = mask & 0x10;
    bool const clip_bg = !(mask & 0x02);
    bool const clip_sprites = !(mask & 0x04);
    uint32_t* row = &frame[(Output ? scanline : 0) * frame_width];
    while (dot < end) {
        uint32_t const first = dot;
        uint32_t const tile = ((first - 1) & ~7u) + 1;
        uint32_t const stop = std::min(end, tile + 8);
        uint64_t const start = clock;
        // The shift of the first dot (none at dot 1), with the reload at a tile's first dot.
        if (first != tile) {
            bg_shift <<= 4;
        } else if (tile >= 9) {
            bg_shift <<= 4;
            reload_shifter();
        }
        if constexpr (Output) {
            bool const left = tile == 1;
            uint64_t const pixels = (show_bg && !(clip_bg && left)) ? bg_shift : 0;
            bool sprites_visible = show_sprites && line_dirty && !(clip_sprites && left);
            if (sprites_visible) {
                uint64_t sprite_bytes;
                std::memcpy(&sprite_bytes, &line_buf[tile - 1], 8);
                sprites_visible = sprite_bytes != 0;
            }
            if (stop - first == 8)
                draw_pixels<8>(row + first - 1, first - 1, pixels, shift, sprites_visible, 8);
            else
                draw_pixels<0>(row + first - 1, first - 1, pixels, shift, sprites_visible, stop - first);
            if (first == 65)
                evaluate_sprites();
            if (overflow_dot >= first && overflow_dot < stop)
                status |= 0x20;
        }
        bg_shift <<= 4 * (stop - first - 1);
        if (stop - first == 8) {
            fetch_nametable(cart, start);
            fetch_attribute(cart, start + 2);
            fetch_pattern(cart, 0, start + 4);
            fetch_pattern(cart, 8, start + 6);
            increment_x();
        } else {
            auto in_batch = [&](uint32_t offset) { return tile + offset >= first && tile + offset < stop; };
            auto clock_of = [&](uint32_t offset) { return start + (tile + offset - first); };
            if (in_batch(0))
                fetch_nametable(cart, clock_of(0));
            if (in_batch(2))
                fetch_attribute(cart, clock_of(2));
            if (in_batch(4))
                fetch_pattern(cart, 0, clock_of(4));
            if (in_batch(6))
                fetch_pattern(cart, 8, clock_of(6));
            if (in_batch(7))
                increment_x();
        }
        if (tile == 249 && stop == 257)
            increment_y();
        clock = start + (stop - first);
        dot = stop;
    }
}

void Ppu::run_visible_line(uint32_t end, Cart& cart)
{
    if (dot == 0) {
        ++dot;
        ++clock;
    }
    if (dot < 257 && dot < end)
        run_fetch_dots<true>(std::min<uint32_t>(end, 257), cart);
    run_tail_dots(end, cart);
}

void Ppu::run_prerender_line(uint32_t end, Cart& cart)
{
    if (dot == 0 && dot < end) {
        ++dot;
        ++clock;
    }
    if (dot == 1 && dot < end) {
        status &= 0x1F;
    }
    if (!rendering()) {
        // Only the end-of-line steps matter; step one dot at a time across 339 and 340.
        while (dot < end) {
            ++dot;
            ++clock;
            if (dot >= 339 && end_of_line())
                return;
        }
        return;
    }
    if (dot < 257 && dot < end)
        run_fetch_dots<false>(std::min<uint32_t>(end, 257), cart);
    run_tail_dots(end, cart);
}

// Dots 257-340 of a rendering line: sprite fetches and the first two tiles of the next line.
void Ppu::run_tail_dots(uint32_t end, Cart& cart)
{
    if (dot == 257 && end >= 339) {
        // Dots 257-338 in one go, each fetch at its own dot.
        uint64_t const start = clock;
        bg_shift <<= 4;
        reload_shifter();
        v = uint16_t((v & 0xFBE0) | (t & 0x041F));
        if (line_dirty) {
            line_buf.fill(0);
            line_dirty = false;
        }
        if (scanline == 261) {
            sprite_count = 0;
            sprite0_on_line = false;
        }
        oam_addr = 0;
        for (unsigned slot = 0; slot < 8; ++slot) {
            uint64_t at = start + slot * 8;
            // The pre-render line copies the vertical bits on dots 280-304 (slot 3 starts at 281).
            if (slot == 3 && scanline == 261)
                v = uint16_t((v & 0x841F) | (t & 0x7BE0));
            cart.a12_nametable_fetch(uint16_t(0x2000 | (v & 0x0FFF)), at);
            cart.a12_nametable_fetch(uint16_t(0x2000 | (v & 0x0FFF)), at + 2);
            fetch_sprite(slot, false, cart, at + 4);
            fetch_sprite(slot, true, cart, at + 6);
        }
        // Dots 321-336: the first two tiles of the next line; 337 reloads, 339 fetches again.
        uint64_t at = start + 64;
        fetch_nametable(cart, at);
        fetch_attribute(cart, at + 2);
        fetch_pattern(cart, 0, at + 4);
        fetch_pattern(cart, 8, at + 6);
        increment_x();
        bg_shift <<= 32;
        reload_shifter();
        fetch_nametable(cart, at + 8);
        fetch_attribute(cart, at + 10);
        fetch_pattern(cart, 0, at + 12);
        fetch_pattern(cart, 8, at + 14);
        increment_x();
        bg_shift <<= 32;
        reload_shifter();
        fetch_nametable(cart, at + 16);
        dot = 339;
        clock = start + 82;
        end_of_line();
    }
    while (dot < end) {
        uint32_t d = dot;
        if (d == 257) {
            bg_shift <<= 4;
            reload_shifter();
            v = uint16_t((v & 0xFBE0) | (t & 0x041F));
            if (line_dirty) {
                line_buf.fill(0);
                line_dirty = false;
            }
            if (scanline == 261) {
                sprite_count = 0;
                sprite0_on_line = false;
            }
            oam_addr = 0;
            cart.a12_nametable_fetch(uint16_t(0x2000 | (v & 0x0FFF)), clock);
        } else if (d <= 320) {
            oam_addr = 0;
            uint32_t k = d - 257;
            switch (k & 7) {
            case 0:
            case 2:
                cart.a12_nametable_fetch(uint16_t(0x2000 | (v & 0x0FFF)), clock);
                break;
            case 4:
                fetch_sprite(k / 8, false, cart, clock);
                break;
            case 6:
                fetch_sprite(k / 8, true, cart, clock);
                break;
            default:
                break;
            }
            if (scanline == 261 && d >= 280 && d <= 304)
                v = uint16_t((v & 0x841F) | (t & 0x7BE0));
        } else if (d == 321) {
            fetch_step(cart);
        } else if (d <= 336) {
            bg_shift <<= 4;
            if (d == 329)
                reload_shifter();
            fetch_step(cart);
        } else if (d == 337) {
            bg_shift <<= 4;
            reload_shifter();
            fetch_step(cart);
        } else if (d == 339) {
            fetch_nametable(cart, clock);
        }
        ++dot;
        ++clock;
        if (dot >= 339 && end_of_line())
            return;
    }
}

void Ppu::fetch_sprite(unsigned slot, bool high_plane, Cart& cart, uint64_t at_clock)
{
    uint8_t y = 0xFF, tile = 0xFF, attributes = 0x80;
    if (slot < sprite_count) {
        y = sec_oam[slot * 4];
        tile = sec_oam[slot * 4 + 1];
        attributes = sec_oam[slot * 4 + 2];
    }
    unsigned height = (ctrl & 0x20) ? 16 : 8;
    unsigned row = (scanline - y) & (height - 1);
    if (attributes & 0x80)
        row = (height - 1) - row;
    uint16_t address;
    if (height == 8)
        address = uint16_t(((ctrl & 0x08) << 9) | (tile << 4) | row);
    else
        address = uint16_t(((tile & 1) << 12) | ((row >= 8 ? (tile | 1) : (tile & 0xFE)) << 4) | (row & 7));
    if (high_plane)
        address |= 8;
    uint8_t byte = cart.read_chr(address);
    if (cart.ppu_hook != PpuHook::None)
        notify_sprite_pattern(cart, address, at_clock);
    if (!high_plane) {
        spr_pat_lo = byte;
        return;
    }
    if (slot < sprite_count)
        load_sprite(slot, spr_pat_lo, byte);
}

void Ppu::load_sprite(unsigned slot, uint8_t lo, uint8_t hi)
{
    uint8_t attributes = sec_oam[slot * 4 + 2];
    if (attributes & 0x40) {
        lo = reversed_bits[lo];
        hi = reversed_bits[hi];
    }
    if ((lo | hi) == 0)
        return;
    uint8_t flags = uint8_t(((attributes & 3) << 2) | ((attributes >> 1) & 0x10));
    if (slot == 0 && sprite0_on_line)
        flags |= 0x20;
    unsigned x = sec_oam[slot * 4 + 3];
    for (unsigned i = 0; i < 8 && x + i <= 255; ++i) {
        unsigned value = ((lo >> (7 - i)) & 1) | (((hi >> (7 - i)) & 1) << 1);
        // An earlier slot has priority over later ones at the same x.
        if (value && (line_buf[x + i] & 3) == 0)
            line_buf[x + i] = uint8_t(value | flags);
    }
    line_dirty = true;
}

void Ppu::evaluate_sprites()
{
    unsigned const line = scanline;
    unsigned const height = (ctrl & 0x20) ? 16 : 8;
    sprite0_on_line = false;
    overflow_dot = 0;
    unsigned count = 0;
    uint32_t time;
    if (unsigned(line - oam[0]) < height) {
        std::copy_n(oam.begin(), 4, sec_oam.begin());
        sprite0_on_line = true;
        count = 1;
        time = 73;
    } else {
        time = 67;
    }
    unsigned sprite = 1;
    for (; sprite < 64 && count < 8; ++sprite) {
        if (unsigned(line - oam[sprite * 4]) < height) {
            std::copy_n(oam.begin() + sprite * 4, 4, sec_oam.begin() + count * 4);
            ++count;
            time += 8;
        } else {
            time += 2;
        }
    }
    sprite_count = uint8_t(count);
    // With eight found, the hardware keeps looking but steps the byte index along with the
    // sprite index, so it reads tile, attribute or X bytes as Y coordinates.
    if (count == 8 && sprite < 64) {
        unsigned byte = 0;
        for (; sprite < 64; ++sprite) {
            if (unsigned(line - oam[sprite * 4 + byte]) < height) {
                overflow_dot = time;
                break;
            }
            byte = (byte + 1) & 3;
            time += 2;
        }
    }
    if (overflow_dot == dot)
        status |= 0x20;
}

uint64_t Ppu::dots_to_possible_a12_rise(bool a12_high) const
{
    constexpr uint64_t none = ~uint64_t(0);
    if (!rendering())
        return none; // only $2006/$2007 accesses move A12 then, and they sync the PPU anyway
    if (ctrl & 0x10)
        return 0; // background patterns at $1000: a rise can come with any tile
    if (!(ctrl & 0x20) && !(ctrl & 0x08))
        return none; // every fetch of the line stays below $1000
    // Only the sprite fetches can raise A12. Which slots fetch from $1000 is known once the
    // line's sprites are chosen (dot 65; the pre-render line chooses none and fetches what its
    // slots hold); until then the first slot is the earliest.
    uint32_t line = scanline;
    bool const rendering_line = line < 240 || line == 261;
    uint32_t fetch = 0;
    if (rendering_line)
        fetch = (line == 261 || dot > 65) ? next_counting_sprite_fetch(a12_high) : first_sprite_fetch;
    if (fetch == 0) {
        line = line < 239 ? line + 1 : (line == 261 ? lines_per_frame : 261);
        fetch = first_sprite_fetch;
    }
    uint32_t target = line * dots_per_line + fetch;
    uint32_t distance = target - position();
    return distance > 0 ? distance - 1 : 0;
}

uint32_t Ppu::next_counting_sprite_fetch(bool a12_high) const
{
    // A rise counts only after A12 stayed low longer than the four dots of the two dummy
    // nametable fetches between slots: a slot from $1000 right after another does not count.
    // A12 as the last fetch left it only matters past dot 257: before that, background fetches
    // from $0000 bring it down.
    bool previous_high = a12_high && dot > 257;
    for (unsigned slot = 0; slot < 8; ++slot) {
        uint32_t low_plane = first_sprite_fetch + 8 * slot;
        if (dot > low_plane + 2)
            continue;
        // Between a slot's two fetches the second may still rise: $2000 may have changed.
        uint32_t fetch = dot <= low_plane ? low_plane : low_plane + 2;
        bool high = sprite_fetch_high(slot);
        if (high && !previous_high)
            return fetch;
        if (!(ctrl & 0x20))
            return 0; // 8x8 sprites: every slot from the same table
        previous_high = high;
    }
    return 0;
}

bool Ppu::sprite_fetch_high(unsigned slot) const
{
    if (!(ctrl & 0x20))
        return ctrl & 0x08;
    // 8x16 sprites take their table from the tile number; an empty slot fetches tile $FF. Dot
    // 257 of the pre-render line empties them all when rendering is on there (it is now; a
    // register write reschedules); past it the slots hold what rendering left, which is the last
    // chosen sprites when it was off at that dot.
    unsigned count = scanline == 261 && dot <= 257 ? 0 : sprite_count;
    uint8_t tile = slot < count ? sec_oam[slot * 4 + 1] : 0xFF;
    return tile & 1;
}

// ---------------------------------------------------------------------------------------------
// Registers

uint8_t Ppu::decayed_latch()
{
    for (unsigned bit = 0; bit < 8; ++bit)
        if (clock - decay_stamp[bit] > latch_decay_dots)
            io_latch &= uint8_t(~(1u << bit));
    return io_latch;
}

void Ppu::drive_latch(uint8_t value, uint8_t bits)
{
    io_latch = value;
    for (unsigned bit = 0; bit < 8; ++bit)
        if (bits & (1u << bit))
            decay_stamp[bit] = clock;
}

uint8_t Ppu::read_register(unsigned reg, Cart& cart)
{
    switch (reg & 7) {
    case 2: {
        uint8_t result = uint8_t((status & 0xE0) | (decayed_latch() & 0x1F));
        // A read just before the vertical-blank dot keeps the flag (and its NMI) from rising.
        if (scanline == 241 && dot == 1)
            vbl_suppress = true;
        status &= 0x7F;
        write_toggle = false;
        drive_latch(result, 0xE0);
        return result;
    }
    case 4: {
        uint8_t result = oam[oam_addr];
        drive_latch(result, 0xFF);
        return result;
    }
    case 7: {
        uint16_t address = v & 0x3FFF;
        uint8_t result;
        if (address >= 0x3F00) {
            read_buf = cart.read_nametable(uint16_t(0x2C00 | (v & 0x3FF)));
            uint8_t colour = palette_ram[palette_index(address)] & ((mask & 1) ? 0x30 : 0x3F);
            result = uint8_t((decayed_latch() & 0xC0) | colour);
            drive_latch(result, 0x3F);
        } else {
            result = read_buf;
            read_buf = address >= 0x2000 ? cart.read_nametable(address) : cart.read_chr(address);
            drive_latch(result, 0xFF);
        }
        step_address(cart);
        return result;
    }
    default:
        return decayed_latch();
    }
}

void Ppu::write_register(unsigned reg, uint8_t value, Cart& cart)
{
    drive_latch(value, 0xFF);
    switch (reg & 7) {
    case 0:
        ctrl = value;
        t = uint16_t((t & 0xF3FF) | ((value & 3) << 10));
        break;
    case 1: {
        uint8_t changed = mask ^ value;
        mask = value;
        if (changed & 0xE1)
            rebuild_palette_cache();
        break;
    }
    case 2:
        break;
    case 3:
        oam_addr = value;
        break;
    case 4:
        write_oam_data(value);
        break;
    case 5:
        if (!write_toggle) {
            fine_x = value & 7;
            t = uint16_t((t & ~0x1F) | (value >> 3));
        } else {
            t = uint16_t((t & 0x8C1F) | ((value & 7) << 12) | ((value >> 3) << 5));
        }
        write_toggle = !write_toggle;
        break;
    case 6:
        if (!write_toggle) {
            t = uint16_t((t & 0x00FF) | ((value & 0x3F) << 8));
        } else {
            t = uint16_t((t & 0xFF00) | value);
            v = t;
            if (!rendering() || (scanline >= 240 && scanline <= 260))
                cart.vram_address_moved(v, clock);
        }
        write_toggle = !write_toggle;
        break;
    case 7: {
        uint16_t address = v & 0x3FFF;
        if (address >= 0x3F00) {
            uint8_t index = palette_index(address);
            palette_ram[index] = value & 0x3F;
            palette_cache[index] = palette_colour(palette_table, palette_ram[index], mask);
            refresh_pixel_colours();
        } else if (address >= 0x2000) {
            cart.write_nametable(address, value);
        } else {
            cart.write_chr(address, value);
        }
        step_address(cart);
        break;
    }
    }
}

void Ppu::write_oam_data(uint8_t value)
{
    drive_latch(value, 0xFF);
    if (rendering() && (scanline < 240 || scanline == 261)) {
        // During rendering the write lands nowhere but still bumps the address.
        oam_addr = uint8_t(oam_addr + 4);
        return;
    }
    // Attribute bytes have no storage for bits 2-4.
    oam[oam_addr] = (oam_addr & 3) == 2 ? (value & 0xE3) : value;
    ++oam_addr;
}

void Ppu::step_address(Cart& cart)
{
    if (rendering() && (scanline < 240 || scanline == 261)) {
        increment_x();
        increment_y();
        return;
    }
    v = uint16_t((v + ((ctrl & 0x04) ? 32 : 1)) & 0x7FFF);
    cart.vram_address_moved(v, clock);
}

// ---------------------------------------------------------------------------------------------
// Save state

void Ppu::save_state(core::StateWriter& out) const
{
    out.write_u8(ctrl);
    out.write_u8(mask);
    out.write_u8(status);
    out.write_u8(oam_addr);
    out.write_u16(v);
    out.write_u16(t);
    out.write_u8(fine_x);
    out.write_bool(write_toggle);
    out.write_u8(read_buf);
    out.write_u8(io_latch);
    for (auto stamp : decay_stamp)
        out.write_u64(stamp);
    out.write_u16(uint16_t(dot));
    out.write_u16(uint16_t(scanline));
    out.write_bool(odd_frame);
    out.write_bool(skip_dot);
    out.write_u64(clock);
    out.write_u64(frame_count);
    out.write_bool(vbl_suppress);
    out.write_u8(nt_latch);
    out.write_u8(at_latch);
    out.write_u8(pat_lo);
    out.write_u8(pat_hi);
    out.write_u8(spr_pat_lo);
    out.write_u64(bg_shift);
    out.write_bytes(oam);
    out.write_bytes(sec_oam);
    out.write_u8(sprite_count);
    out.write_bool(sprite0_on_line);
    out.write_u16(uint16_t(overflow_dot));
    out.write_bytes(line_buf);
    out.write_bool(line_dirty);
    out.write_bytes(palette_ram);
}

core::StateStatus Ppu::load_state(core::StateReader& in)
{
    auto status = read_record(in);
    // Even after a failed load the colours must follow the palette and mask now in place.
    frame_done = false;
    rebuild_palette_cache();
    return status;
}

core::StateStatus Ppu::read_record(core::StateReader& in)
{
    VORLA_TRY(in.read_u8(ctrl));
    VORLA_TRY(in.read_u8(mask));
    VORLA_TRY(in.read_u8(status));
    VORLA_TRY(in.read_u8(oam_addr));
    VORLA_TRY(in.read_u16(v));
    v &= 0x7FFF;
    VORLA_TRY(in.read_u16(t));
    t &= 0x7FFF;
    VORLA_TRY(in.read_u8(fine_x));
    fine_x &= 7;
    VORLA_TRY(in.read_bool(write_toggle));
    VORLA_TRY(in.read_u8(read_buf));
    VORLA_TRY(in.read_u8(io_latch));
    for (auto& stamp : decay_stamp)
        VORLA_TRY(in.read_u64(stamp));
    // A position off the frame is refused before it is stored: the dot loop would never find
    // the vertical-blank dot from there.
    uint16_t stored_dot = 0, stored_line = 0;
    VORLA_TRY(in.read_u16(stored_dot));
    VORLA_TRY(in.read_u16(stored_line));
    if (stored_line > 261 || stored_dot > 340)
        return core::StateError::invalid("PPU position");
    dot = stored_dot;
    scanline = stored_line;
    VORLA_TRY(in.read_bool(odd_frame));
    VORLA_TRY(in.read_bool(skip_dot));
    VORLA_TRY(in.read_u64(clock));
    VORLA_TRY(in.read_u64(frame_count));
    VORLA_TRY(in.read_bool(vbl_suppress));
    VORLA_TRY(in.read_u8(nt_latch));
    VORLA_TRY(in.read_u8(at_latch));
    at_latch &= 3;
    VORLA_TRY(in.read_u8(pat_lo));
    VORLA_TRY(in.read_u8(pat_hi));
    VORLA_TRY(in.read_u8(spr_pat_lo));
    VORLA_TRY(in.read_u64(bg_shift));
    VORLA_TRY(in.read_bytes(oam));
    VORLA_TRY(in.read_bytes(sec_oam));
    VORLA_TRY(in.read_u8(sprite_count));
    sprite_count = std::min<uint8_t>(sprite_count, 8);
    VORLA_TRY(in.read_bool(sprite0_on_line));
    uint16_t stored_overflow = 0;
    VORLA_TRY(in.read_u16(stored_overflow));
    overflow_dot = stored_overflow;
    VORLA_TRY(in.read_bytes(line_buf));
    VORLA_TRY(in.read_bool(line_dirty));
    VORLA_TRY(in.read_bytes(palette_ram));
    for (auto& entry : palette_ram)
        entry &= 0x3F;
    return {};
}

}
