#pragma once

// The picture unit: 341 dots a line, 262 lines a frame, drawn into a 256x240 buffer. It runs
// behind the CPU in batches (run_to) and is caught up only when its state is needed.

#include "core/state.h"
#include "nes/palette.h"

#include <array>
#include <cstdint>

namespace vorla::nes {

class Cart;

inline constexpr uint32_t dots_per_line = 341;
inline constexpr uint32_t lines_per_frame = 262;
inline constexpr uint32_t frame_width = 256;
inline constexpr uint32_t frame_height = 240;
// Frame positions (line x 341 + dot) of the vertical-blank dot and the pre-render flag clear.
inline constexpr uint32_t vblank_position = 241 * dots_per_line + 1;
inline constexpr uint32_t flag_clear_position = 261 * dots_per_line + 1;
inline constexpr uint32_t dots_per_frame = dots_per_line * lines_per_frame;

struct Ppu {
    std::array<uint8_t, 256> oam {};
    // Sprite pixels of the line being drawn: bits 0-1 value, 2-3 palette, 4 behind the
    // background, 5 a pixel of sprite 0.
    std::array<uint8_t, 256> line_buf {};
    std::array<uint32_t, 32> palette_cache {};
    // palette_cache as the renderer indexes it (entries 4, 8 and 12 show the backdrop);
    // derived from it, not saved.
    std::array<uint32_t, 32> pixel_colours {};
    std::array<uint64_t, 8> decay_stamp {};
    std::array<uint8_t, 32> sec_oam {};
    std::array<uint8_t, 32> palette_ram {};
    std::array<uint32_t, frame_width * frame_height> frame {};
    uint64_t clock { 0 };
    uint64_t frame_count { 0 };
    // Sixteen 4-bit background pixels, the next one shown in the top nibble.
    uint64_t bg_shift { 0 };
    PaletteTable palette_table {};
    uint32_t dot { 0 };
    uint32_t scanline { 0 };
    uint32_t overflow_dot { 0 };
    uint16_t v { 0 };
    uint16_t t { 0 };
    uint8_t ctrl { 0 };
    uint8_t mask { 0 };
    uint8_t status { 0 };
    uint8_t oam_addr { 0 };
    uint8_t fine_x { 0 };
    uint8_t read_buf { 0 };
    uint8_t io_latch { 0 };
    uint8_t nt_latch { 0 };
    uint8_t at_latch { 0 };
    uint8_t pat_lo { 0 };
    uint8_t pat_hi { 0 };
    uint8_t spr_pat_lo { 0 };
    uint8_t sprite_count { 0 };
    bool write_toggle { false };
    bool odd_frame { false };
    bool skip_dot { false };
    bool vbl_suppress { false };
    bool frame_done { false };
    bool sprite0_on_line { false };
    bool line_dirty { false };

    // Construction values: power-up palette bytes, empty secondary OAM, a black frame.
    void initialise();
    void hard_reset();
    void soft_reset();

    bool rendering() const { return (mask & 0x18) != 0; }
    // Frame position of the next dot to execute.
    uint32_t position() const { return scanline * dots_per_line + dot; }

    // At least how many dots from now the next fetch that can raise A12 and clock a scanline
    // counter lies (one early to allow for the short frame), given A12 as the last fetch left
    // it; the unsigned 64-bit maximum when no fetch can while the registers stay as they are.
    uint64_t dots_to_possible_a12_rise(bool a12_high) const;

    // Executes dots while clock < target.
    void run_to(uint64_t target, Cart& cart);

    // Register access; the caller has caught the PPU up first.
    uint8_t read_register(unsigned reg, Cart& cart);
    void write_register(unsigned reg, uint8_t value, Cart& cart);
    // The OAMDATA write an OAM DMA makes for each byte.
    void write_oam_data(uint8_t value);

    void rebuild_palette_cache();

    void save_state(core::StateWriter&) const;
    core::StateStatus load_state(core::StateReader&);

private:
    core::StateStatus read_record(core::StateReader&);
    template<bool Output>
    void run_fetch_dots(uint32_t end, Cart&);
    void run_visible_line(uint32_t end, Cart&);
    void run_prerender_line(uint32_t end, Cart&);
    void run_tail_dots(uint32_t end, Cart&);
    void run_disabled_line(uint32_t end);
    // The position step after dots 339, 340 and 341; true when a new line began.
    bool end_of_line();
    void fetch_step(Cart&);
    void fetch_nametable(Cart&, uint64_t at_clock);
    void fetch_attribute(Cart&, uint64_t at_clock);
    // plane: 0 for the low pattern plane, 8 for the high one.
    void fetch_pattern(Cart&, unsigned plane, uint64_t at_clock);
    uint32_t compose(unsigned background, unsigned x, bool sprites_visible);
    template<uint32_t Count>
    void draw_pixels(uint32_t* out, uint32_t x, uint64_t pixels, uint32_t shift, bool sprites_visible, uint32_t count);
    void refresh_pixel_colours();
    void evaluate_sprites();
    // The dot of this line's next sprite pattern fetch whose A12 rise can clock a scanline
    // counter; 0 when none is left. The line's sprites must be chosen.
    uint32_t next_counting_sprite_fetch(bool a12_high) const;
    // Whether sprite slot `slot` of this line fetches its pattern from $1000.
    bool sprite_fetch_high(unsigned slot) const;
    void fetch_sprite(unsigned slot, bool high_plane, Cart&, uint64_t at_clock);
    void load_sprite(unsigned slot, uint8_t lo, uint8_t hi);
    void reload_shifter();
    void increment_x();
    void increment_y();
    // io_latch with the bits that have faded cleared (they stay cleared).
    uint8_t decayed_latch();
    void drive_latch(uint8_t value, uint8_t bits);
    void step_address(Cart&);
    uint8_t palette_index(uint16_t address) const;
};

}
