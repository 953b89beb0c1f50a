/*
 * Tests the picture unit in isolation: PpuRig advances it dot by dot as the machine would, calling
 * step only when the dot counter reaches next_event, and the tests read line, ly, mode, lyc_match,
 * irq and the pixel buffers between dots. Timing is measured as dot counts returned by run_until,
 * so expected values are dot distances such as 56, 81 or 172. Registers are set either directly as
 * fields or through write_register; direct OAM edits are followed by oam_written before the search
 * is checked.
 */
#include "gb/ppu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorla::test {

using gb::GbPpu;

namespace {

// Drives the picture unit one dot at a time, as the machine's ticks would.
struct PpuRig {
    explicit PpuRig(bool cgb = false)
        : ppu(cgb)
    {
        ppu.reset();
    }

    // Only dot is advanced here; step handles the work due at next_event, and the line changes
    // follow from it.
    void run(uint32_t dots)
    {
        for (uint32_t i = 0; i < dots; ++i) {
            ++ppu.dot;
            if (ppu.dot >= ppu.next_event)
                ppu.step();
        }
    }
    template<class Done>
    uint32_t run_until(Done done)
    {
        // Returns the number of dots run until done holds, checked after every dot, or 0 if two
        // frames pass without it; callers compare the count with an expected value, so a timeout
        // shows as a mismatch.
        for (uint32_t i = 1; i < 2 * gb::frame_dots; ++i) {
            run(1);
            if (done())
                return i;
        }
        return 0;
    }
    // Runs to the start of line `line` (dot 0).
    void to_line(uint8_t line)
    {
        run_until([&] { return ppu.line == line && ppu.dot == 0; });
    }
    // Bit 7 always reads 1, and bit 2 comes from lyc_match.
    uint8_t stat() const { return uint8_t(0x80 | ppu.stat | (ppu.lyc_match ? 4 : 0) | ppu.mode); }

    GbPpu ppu;
};

}

TEST(GbPpu, ResetStartsLineZeroFiftySixDotsLater)
{
    PpuRig rig;
    EXPECT_EQ(rig.run_until([&] { return rig.ppu.line == 0; }), 56u);
    EXPECT_EQ(rig.ppu.ly, 0);
    EXPECT_TRUE(rig.ppu.lyc_match);
    EXPECT_EQ(rig.run_until([&] { return rig.ppu.mode == 2; }), 4u);
}

TEST(GbPpu, ModeThreeLength)
{
    struct Case {
        char const* name;
        uint8_t scx;
        bool window;
        uint8_t wx;
        std::vector<uint8_t> object_x;
        bool objects_on;
        uint32_t length;
    };
    // A plain line is 172 dots. Fine scroll adds SCX mod 8 (5 gives 177), and a window on screen
    // adds 6. Ten objects at X 0 add 6 each plus 5, less the fine scroll (3 leaves 2). Objects
    // sharing an 8-pixel column (X 10 and 8) pay the extra 5 once, while a second column (X 17)
    // adds 4 more. Objects at X 168 or beyond, or with objects disabled, cost nothing.
    Case const cases[] = {
        { "plain line", 0, false, 0, {}, true, 172 },
        { "fine scroll", 5, false, 0, {}, true, 177 },
        { "window", 0, true, 7, {}, true, 178 },
        { "window beyond the edge", 0, true, 167, {}, true, 172 },
        { "ten objects at X 0", 0, false, 0, std::vector<uint8_t>(10, 0), true, 172 + 60 + 5 },
        { "ten objects at X 0 with fine scroll 3", 3, false, 0, std::vector<uint8_t>(10, 0), true, 175 + 60 + 2 },
        { "one column charged once", 0, false, 0, { 10, 8 }, true, 172 + 12 + 5 },
        { "different columns", 0, false, 0, { 8, 17 }, true, 172 + 12 + 5 + 4 },
        { "objects off screen cost nothing", 0, false, 0, { 168, 200 }, true, 172 },
        { "objects disabled", 0, false, 0, { 8, 9 }, false, 172 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PpuRig rig;
        auto& ppu = rig.ppu;
        ppu.scx = c.scx;
        ppu.wx = c.wx;
        // 0x20 switches the window on and 0x02 the objects.
        ppu.lcdc = uint8_t(0x91 | (c.window ? 0x20 : 0) | (c.objects_on ? 0x02 : 0));
        for (size_t i = 0; i < c.object_x.size(); ++i) {
            ppu.oam[i * 4] = 16;
            ppu.oam[i * 4 + 1] = c.object_x[i];
        }
        rig.to_line(0);
        rig.run_until([&] { return ppu.mode == 3; });
        // Mode 3 always begins at dot 81, whatever follows, so the length is measured from there.
        EXPECT_EQ(ppu.dot, 81u);
        EXPECT_EQ(rig.run_until([&] { return ppu.mode == 0; }), c.length);
    }
}

TEST(GbPpu, LineOneFiftyThreeReadsZeroEarly)
{
    PpuRig rig;
    auto& ppu = rig.ppu;
    ppu.lyc = 153;
    rig.to_line(153);
    EXPECT_EQ(ppu.ly, 153);
    EXPECT_FALSE(ppu.lyc_match);
    rig.run(4);
    EXPECT_EQ(ppu.ly, 0);
    // LYC 153 matches from dot 4 until dot 12.
    EXPECT_TRUE(ppu.lyc_match) << "LYC 153 matches from dot 4";
    rig.run(8);
    EXPECT_FALSE(ppu.lyc_match) << "and stops at dot 12";

    ppu.lyc = 0;
    rig.to_line(153);
    rig.run(12);
    EXPECT_TRUE(ppu.lyc_match) << "LYC 0 matches from dot 12 of line 153";
    rig.to_line(0);
    rig.run(40);
    EXPECT_TRUE(ppu.lyc_match) << "and through line 0";
}

TEST(GbPpu, StatInterruptLine)
{
    // The DMG sees every source enabled while STAT is written, outside mode 3.
    PpuRig dmg;
    dmg.to_line(5);
    dmg.run(20);
    dmg.ppu.irq = 0;
    dmg.ppu.write_register(0xFF41, 0x00);
    EXPECT_EQ(dmg.ppu.irq & 2, 2);

    PpuRig cgb(true);
    cgb.to_line(5);
    cgb.run(20);
    cgb.ppu.irq = 0;
    cgb.ppu.write_register(0xFF41, 0x00);
    EXPECT_EQ(cgb.ppu.irq & 2, 0);

    // The mode-2 source also fires as line 144 begins when the mode-1 source is off.
    PpuRig vblank;
    vblank.ppu.write_register(0xFF41, 0x20);
    vblank.to_line(143);
    vblank.run(456 - 1);
    vblank.ppu.irq = 0;
    vblank.run(1);
    EXPECT_EQ(vblank.ppu.irq, 3);
    EXPECT_TRUE(vblank.ppu.frame_ready);

    // Mode-0 source: requested one dot before STAT shows mode 0, once per rising edge.
    PpuRig hblank;
    // STAT 0x08 enables the mode-0 source.
    hblank.ppu.write_register(0xFF41, 0x08);
    hblank.to_line(2);
    hblank.ppu.irq = 0;
    hblank.run_until([&] { return hblank.ppu.irq != 0; });
    EXPECT_EQ(hblank.ppu.mode, 3);
    hblank.run(1);
    EXPECT_EQ(hblank.ppu.mode, 0);
}

TEST(GbPpu, LcdOffAndOn)
{
    PpuRig rig;
    auto& ppu = rig.ppu;
    // Both buffers start filled with a marker colour, so any blanking or drawing overwrites it
    // visibly.
    ppu.back_buffer.assign(ppu.back_buffer.size(), 0x12345678);
    ppu.front_buffer.assign(ppu.front_buffer.size(), 0x12345678);
    rig.to_line(40);
    ppu.write_register(0xFF40, 0x11);
    EXPECT_EQ(ppu.front_buffer[500], ppu.dmg_shades[0]) << "a blank frame at once";
    EXPECT_EQ(ppu.ly, 0);
    // With the LCD off a frame is still signalled, exactly frame_dots later.
    EXPECT_EQ(rig.run_until([&] { return ppu.frame_ready; }), gb::frame_dots);

    ppu.frame_ready = false;
    ppu.write_register(0xFF40, 0x91);
    EXPECT_EQ(ppu.mode, 0);
    // Mode 3 is reached 77 dots after switching on, that is dot 81 minus 4.
    EXPECT_EQ(rig.run_until([&] { return ppu.mode == 3; }), 81u - 4) << "mode 0 until dot 81 of line 0";
    ppu.front_buffer.assign(ppu.front_buffer.size(), 0x12345678);
    rig.run_until([&] { return ppu.frame_ready; });
    EXPECT_EQ(ppu.front_buffer[0], ppu.dmg_shades[0]) << "the first frame after switching on is blank";
    ppu.frame_ready = false;
    rig.run_until([&] { return ppu.frame_ready; });
    // The second frame is drawn, so the marker is gone.
    EXPECT_NE(ppu.front_buffer[0], 0x12345678u);
}

TEST(GbPpu, MidLineWritesChangeOnlyLaterPixels)
{
    PpuRig rig;
    auto& ppu = rig.ppu;
    // With all VRAM zero the tile map points every background tile at tile 0.
    ppu.vram.fill(0);
    // Tile 0 colour 1 everywhere; the map points at tile 0.
    for (int row = 0; row < 8; ++row)
        ppu.vram[row * 2] = 0xFF;
    ppu.lcdc = 0x91;
    // BGP 0x04 maps colour 1 to shade 1; the mid-line write of 0x0C maps it to shade 3.
    ppu.bgp = 0x04;
    // Early in mode 3 the column the fetcher has reached is still left of the screen.
    for (uint8_t line : { 10, 11 }) {
        uint32_t dots_into_mode_three = line == 10 ? 60 : 4;
        ppu.bgp = 0x04;
        rig.to_line(line);
        rig.run_until([&] { return ppu.mode == 3; });
        rig.run(dots_into_mode_three);
        // The last 160 dots of mode 3 output pixels, so the column drawn is dot minus (mode3_end −
        // 160), clamped at 0; pixels left of it keep the old shade.
        int column = std::max(0, int(ppu.dot) - (int(ppu.mode3_end) - 160));
        ppu.write_register(0xFF47, 0x0C);
        rig.run_until([&] { return ppu.mode == 0; });
        uint32_t const* row = ppu.back_buffer.data() + line * 160;
        for (int x = 0; x < 160; ++x)
            ASSERT_EQ(row[x], ppu.dmg_shades[x < column ? 1 : 3]) << "line " << int(line) << ", column " << x << ", split at " << column;
    }
}

TEST(GbPpu, BackgroundFollowsPaletteChangesFromLineToLine)
{
    for (bool cgb : { false, true }) {
        SCOPED_TRACE(cgb ? "CGB" : "DMG");
        PpuRig rig(cgb);
        auto& ppu = rig.ppu;
        // Tile 0 colour 1 everywhere, the map all tile 0 (and attribute 0, palette 0).
        ppu.vram.fill(0);
        for (int row = 0; row < 8; ++row)
            ppu.vram[row * 2] = 0xFF;
        ppu.lcdc = 0x91;
        // Two frames: the colour tables are rebuilt at most once in each.
        for (int frame = 0; frame < 2; ++frame) {
            for (uint8_t line = 0; line < 24; ++line) {
                rig.to_line(line);
                uint32_t expected = 0;
                // Each line gets a different shade or colour, shifted by the frame, so a stale
                // colour table would show.
                uint8_t shade = uint8_t((line + frame) % 4);
                if (cgb) {
                    uint16_t colour = uint16_t(line * 1234 + frame);
                    // BCPS 0x82: bit 7 auto-increments from byte 2, so the two data writes set
                    // background palette 0 colour 1, low byte first.
                    ppu.write_register(0xFF68, 0x82);
                    ppu.write_register(0xFF69, uint8_t(colour));
                    ppu.write_register(0xFF69, uint8_t(colour >> 8));
                    expected = ppu.cgb_colour(colour);
                } else {
                    // shade << 2 sets colour 1's field in BGP, leaving colour 0 at shade 0.
                    ppu.write_register(0xFF47, uint8_t(shade << 2));
                    expected = ppu.dmg_shades[shade];
                }
                rig.run_until([&] { return ppu.mode == 3; });
                rig.run_until([&] { return ppu.mode == 0; });
                uint32_t const* row = ppu.back_buffer.data() + line * 160;
                for (int x = 0; x < 160; ++x)
                    ASSERT_EQ(row[x], expected) << "frame " << frame << ", line " << int(line) << ", column " << x;
            }
        }
    }
}

TEST(GbPpu, ObjectSearchFollowsOamChangesWithinAFrame)
{
    PpuRig rig;
    auto& ppu = rig.ppu;
    // 0x93 has the object bit 0x02 set; 0x97 below also sets 0x04 for 16-pixel objects.
    ppu.lcdc = 0x93;
    auto objects_on = [&](uint8_t line) {
        rig.to_line(line);
        rig.run_until([&] { return ppu.mode == 3; });
        return ppu.obj_count;
    };
    ppu.oam[0] = 16 + 20;
    ppu.oam[1] = 50;
    ppu.oam_written();
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(objects_on(20), 1);
        EXPECT_EQ(objects_on(27), 1);
        EXPECT_EQ(objects_on(28), 0);
        ppu.oam[4] = 16 + 30;
        ppu.oam_written();
        EXPECT_EQ(objects_on(30), 1);
        EXPECT_EQ(objects_on(37), 1);
        ppu.write_register(0xFF40, 0x97);
        EXPECT_EQ(objects_on(38), 1) << "16-pixel objects";
        EXPECT_EQ(objects_on(45), 1);
        ppu.write_register(0xFF40, 0x93);
        ppu.oam[4] = 0;
        ppu.oam_written();
        EXPECT_EQ(objects_on(41), 0);
    }
}

TEST(GbPpu, ObjectSearchOfTallObjectsPartlyAboveTheScreen)
{
    PpuRig rig;
    auto& ppu = rig.ppu;
    auto objects_on = [&](uint8_t line) {
        rig.to_line(line);
        rig.run_until([&] { return ppu.mode == 3; });
        return ppu.obj_count;
    };
    // Rows -6 to 9 (or 1), and 100 to 115 (or 107).
    ppu.oam[0] = 10;
    ppu.oam[4] = 16 + 100;
    ppu.oam_written();
    ppu.lcdc = 0x97;
    EXPECT_EQ(objects_on(0), 1);
    EXPECT_EQ(objects_on(9), 1);
    EXPECT_EQ(objects_on(10), 0);
    EXPECT_EQ(objects_on(100), 1);
    EXPECT_EQ(objects_on(115), 1);
    EXPECT_EQ(objects_on(116), 0);
    ppu.lcdc = 0x93;
    EXPECT_EQ(objects_on(1), 1);
    EXPECT_EQ(objects_on(2), 0);
    EXPECT_EQ(objects_on(107), 1);
    EXPECT_EQ(objects_on(108), 0);
}

TEST(GbColour, CorrectedColourTable)
{
    GbPpu ppu(true);
    struct Case {
        uint16_t colour;
        uint8_t r, g, b;
    };
    Case const cases[] = {
        { 0x7FFF, 255, 255, 255 },
        { 0x0000, 0, 0, 0 },
        { 0x001F, 236, 71, 65 },
        { 0x03E0, 97, 236, 101 },
        { 0x7C00, 59, 89, 233 },
        { 16 | 16 << 5 | 16 << 10, 132, 132, 132 },
    };
    for (auto const& c : cases) {
        EXPECT_EQ(ppu.cgb_colour(c.colour), gb::rgba_pixel(c.r, c.g, c.b)) << std::hex << c.colour;
        // Bit 15 of a colour is ignored.
        EXPECT_EQ(ppu.cgb_colour(uint16_t(c.colour | 0x8000)), ppu.cgb_colour(c.colour));
    }
}

TEST(GbColour, PaletteDataPorts)
{
    PpuRig rig(true);
    auto& ppu = rig.ppu;
    // BCPS 0xBE: auto-increment with byte index 0x3E, colour 31 low byte.
    ppu.write_register(0xFF68, 0xBE);
    EXPECT_EQ(ppu.bcps, 0xBE);
    ppu.write_register(0xFF69, 0x1F);
    // The second write goes to byte 0x3F, then the index wraps from 0x3F to 0 and bit 7 is kept.
    ppu.write_register(0xFF69, 0x00);
    EXPECT_EQ(ppu.bcps, 0x80) << "auto-increment wraps and keeps bit 7";
    EXPECT_EQ(ppu.bg_colours[31], ppu.cgb_colour(0x001F));

    // Without bit 7 in OCPS the index is set by hand for each byte; 0xE0 then 0x03 make colour 1
    // 0x03E0.
    ppu.write_register(0xFF6A, 0x02);
    ppu.write_register(0xFF6B, 0xE0);
    ppu.write_register(0xFF6A, 0x03);
    ppu.write_register(0xFF6B, 0x03);
    EXPECT_EQ(ppu.obj_colours[1], ppu.cgb_colour(0x03E0));
    EXPECT_EQ(ppu.ocps, 0x03) << "no increment without bit 7";

    rig.to_line(3);
    rig.run_until([&] { return ppu.mode == 3; });
    // During mode 3 the palette write is dropped, byte 0 keeping 0xFF, yet the index still
    // advances.
    ppu.write_register(0xFF68, 0x80);
    ppu.write_register(0xFF69, 0x55);
    EXPECT_EQ(ppu.bg_palette_ram[0], 0xFF) << "blocked during mode 3";
    EXPECT_EQ(ppu.bcps, 0x81) << "and the index still advances";

    ppu.bg_palette_ram.fill(0);
    // refresh_colours rebuilds bg_colours from palette RAM cleared by hand, so colour 7 becomes
    // black.
    ppu.refresh_colours();
    EXPECT_EQ(ppu.bg_colours[7], ppu.cgb_colour(0));
}

}
