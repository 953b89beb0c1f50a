#pragma once

// The Game Boy picture unit, DMG and CGB: the line state machine with its modes, LY=LYC
// coincidence and STAT interrupt line, the access locks, lazy line rendering and colour output.
//
// How the machine drives it:
//   every machine cycle: ppu.dot += cycle_clocks; if (ppu.dot >= ppu.next_event) ppu.step();
//                        then move ppu.irq to the interrupt requests and act on hblank_signal
//   register writes:     ppu.write_register(address, value) renders the line up to the
//                        current dot first, so mid-line changes land on the right pixel
//   register reads:      straight from the fields (see the memory map)
//   a finished frame:    frame_ready rises at the start of VBlank (or every 70224 dots with
//                        the LCD off); front_buffer holds it
// Pixels are produced a line at a time at the end of mode 3 unless a write splits the line.

#include "core/state.h"
#include "core/state_rollback.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace vorla::gb {

// A pixel word whose bytes in memory are R, G, B, A.
constexpr uint32_t rgba_pixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
{
    if constexpr (std::endian::native == std::endian::little)
        return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
    else
        return uint32_t(red) << 24 | uint32_t(green) << 16 | uint32_t(blue) << 8 | uint32_t(alpha);
}

// The output colours of four pixels of a tile row, leftmost first, indexed by their bits of
// the low plane (leftmost in bit 3) with the high plane's above them.
using QuadColours = std::array<std::array<uint32_t, 4>, 256>;

inline constexpr int screen_width = 160;
inline constexpr int screen_height = 144;
inline constexpr uint32_t line_dots = 456;
inline constexpr uint32_t frame_dots = 70224;

// Positions of the line state machine; each names the event that runs next.
enum PpuStep : uint8_t {
    StepModeTwo = 0, // dot 4 of a visible line
    StepVramLock = 1, // dot 80
    StepModeThree = 2, // dot 81: object search
    StepModeZeroSource = 3, // one dot before mode 0
    StepModeZero = 4, // mode 3 ends
    StepLineEndVisible = 5, // dot 456 of a visible line
    StepVblankLine = 6, // dot 4 of lines 144-152
    StepLineEnd = 7, // dot 456 of a blank line
    StepLine153 = 8, // dot 4 of line 153: LY becomes 0
    StepLine153Late = 9, // dot 12 of line 153
    StepLcdOff = 10,
};

class GbPpu {
public:
    explicit GbPpu(bool cgb);

    void reset();
    void step();
    void write_register(uint16_t address, uint8_t value);
    void lcd_off();
    void lcd_on();
    void render_to(unsigned last);

    void refresh_colours();
    // The output colour of a 15-bit CGB colour (colour-corrected).
    uint32_t cgb_colour(uint16_t value) const { return colour_table[value & 0x7FFF]; }
    uint32_t blank_colour() const { return cgb ? colour_table[0x7FFF] : dmg_shades[0]; }

    void save_state(core::StateWriter& writer, core::Memories memories = core::Memories::Include) const;
    core::StateStatus load_state(core::StateReader& reader, core::MemoryPass* memories = nullptr);

    bool lcd_enabled() const { return lcdc & 0x80; }
    void oam_written() { line_objects_current = false; }

    bool cgb;
    uint8_t lcdc { 0 };
    uint8_t stat { 0 };
    uint8_t scy { 0 };
    uint8_t scx { 0 };
    uint8_t ly { 0 };
    uint8_t lyc { 0 };
    uint8_t bgp { 0 };
    uint8_t obp0 { 0 };
    uint8_t obp1 { 0 };
    uint8_t wy { 0 };
    uint8_t wx { 0 };
    uint8_t vbk { 0 };
    uint8_t bcps { 0 };
    uint8_t ocps { 0 };
    uint8_t opri { 0 };

    std::array<uint8_t, 16384> vram {};
    // Whoever writes it calls oam_written() after, which keeps the object index current.
    std::array<uint8_t, 160> oam {};
    std::array<uint8_t, 64> bg_palette_ram {};
    std::array<uint8_t, 64> obj_palette_ram {};

    uint32_t dot { 0 };
    uint32_t next_event { 0 };
    uint32_t mode3_end { 0 };
    uint8_t step_state { StepLcdOff };
    uint8_t mode { 0 };
    uint8_t irq_mode { 0 };
    uint8_t line { 0 };
    uint8_t window_line { 0 };
    uint8_t pixels_done { 0 };
    uint8_t obj_count { 0 };
    std::array<uint8_t, 10> line_obj_x {};
    // Bit 0 VBlank, bit 1 LCD STAT.
    uint8_t irq { 0 };
    bool oam_locked { false };
    bool vram_locked { false };
    bool lyc_match { false };
    bool stat_line { false };
    bool window_y_hit { false };
    bool window_drawn { false };
    bool hblank_signal { false };
    bool frame_ready { false };
    bool blank_next_frame { false };

    // Per column: object colour (bits 0-1), palette (2-4), behind-background (5).
    std::array<uint8_t, 160> obj_line {};
    // Per column: colour (bits 0-1), CGB palette (2-4), CGB priority (7).
    std::array<uint8_t, 160> bg_line {};

    std::array<uint32_t, 32> bg_colours {};
    std::array<uint32_t, 32> obj_colours {};
    std::array<uint32_t, 4> dmg_shades {};
    // One output colour per 15-bit colour; CGB mode only.
    std::vector<uint32_t> colour_table;
    bool colour_correction { true };

    std::vector<uint32_t> back_buffer;
    std::vector<uint32_t> front_buffer;

    // Background colours of whole tile rows, per CGB palette (the DMG's in 0), built when a
    // line needs one that is out of date, at most once a frame each: a palette changed from
    // line to line is drawn a pixel at a time instead.
    std::array<QuadColours, 8> quads {};
    // The BGP value the DMG table holds; above 0xFF: none.
    uint16_t dmg_quads_bgp { 0x100 };
    // Per CGB palette: the table no longer matches bg_colours.
    uint8_t quads_stale { 0xFF };
    uint8_t quads_built_this_frame { 0 };

    // Per visible line, the OAM entries whose rows cover it (bit n: entry n), for objects 8
    // and 16 pixels tall; out of date once OAM changed. Built at most once a frame: OAM changed
    // again within the frame is searched entry by entry.
    std::array<std::array<uint64_t, screen_height>, 2> line_objects {};
    bool line_objects_current { false };
    bool line_objects_built_this_frame { false };

private:
    void recompute_stat_line();
    void set_stat_line(bool level);
    void line_change();
    void start_vblank();
    void start_mode_three();
    uint32_t mode_three_length() const;
    void search_objects();
    void index_objects();
    template<bool Colour>
    void render_background(unsigned from, unsigned to, unsigned map_base, unsigned source_x, unsigned source_y);
    QuadColours const* background_quads(unsigned palette);
    void draw_objects(unsigned from, unsigned to);
    void write_palette(std::array<uint8_t, 64>& ram, std::array<uint32_t, 32>& colours, uint8_t& index, uint8_t value);
    void build_colour_table();
    void fill_front(uint32_t colour);
    core::StateStatus check_loaded() const;
    // The dot of the event the line machine runs next, by its step.
    uint32_t event_dot() const;
};

}
