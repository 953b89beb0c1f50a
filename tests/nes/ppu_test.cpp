/*
 * Tests the PPU's register ports, palette and frame timing through the CPU bus of a machine built
 * from idle_program, and checks the palette table builder directly. The helpers write $2006 twice
 * and then $2007 to store one byte of VRAM. frame_length steps the PPU one dot at a time until
 * frame_count changes. After each port access the tests read the PPU's own fields (palette_ram,
 * palette_cache, oam, read_buf, mask, clock) to check what the access did.
 */
#include "machine_fixture.h"
#include "nes/palette.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::test;

namespace {

void set_vram_address(nes::NesCore& core, uint16_t address)
{
    // $2006 takes the high byte first and the low byte second, so this order must stay.
    core.bus_write(0x2006, uint8_t(address >> 8));
    core.bus_write(0x2006, uint8_t(address));
}

void write_vram(nes::NesCore& core, uint16_t address, uint8_t value)
{
    set_vram_address(core, address);
    core.bus_write(0x2007, value);
}

// Runs the PPU dot by dot until it wraps to a new frame; returns the dots it took.
uint64_t frame_length(nes::NesCore& core)
{
    uint64_t start = core.ppu.clock;
    uint64_t frames = core.ppu.frame_count;
    // Stepping a single dot lets the loop stop on the exact dot where frame_count changes, so the
    // difference is the frame's length in dots.
    while (core.ppu.frame_count == frames)
        core.ppu.run_to(core.ppu.clock + 1, core.cart);
    return core.ppu.clock - start;
}

}

TEST(Ppu, PaletteAddressing)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    // $3F10 mirrors the backdrop at $3F00 and lands in entry 0, while $3F11 is not mirrored and
    // stays at entry 17.
    write_vram(*core, 0x3F10, 0x21);
    EXPECT_EQ(core->ppu.palette_ram[0], 0x21) << "$3F10 is the backdrop";
    write_vram(*core, 0x3F11, 0x22);
    EXPECT_EQ(core->ppu.palette_ram[17], 0x22);
    write_vram(*core, 0x3F1C, 0x7F);
    // $3F1C mirrors $3F0C, so the write lands in entry 12, and 0x7F masked to six bits gives 0x3F;
    // the write must also refresh the colour cache.
    EXPECT_EQ(core->ppu.palette_ram[12], 0x3F) << "six bits per entry";
    EXPECT_EQ(core->ppu.palette_cache[12], core->ppu.palette_table[0x3F]);

    // A palette read answers at once and fills the buffer from the nametable underneath.
    write_vram(*core, 0x2F05, 0x77);
    // $3F05 minus 0x1000 is $2F05, the nametable byte written just above, which the read copies
    // into read_buf.
    set_vram_address(*core, 0x3F05);
    core->ppu.palette_ram[5] = 0x16;
    EXPECT_EQ(core->bus_read(0x2007) & 0x3F, 0x16);
    EXPECT_EQ(core->ppu.read_buf, 0x77);

    // Greyscale reads keep only the level.
    core->bus_write(0x2001, 0x01);
    set_vram_address(*core, 0x3F05);
    // With greyscale on ($2001 bit 0), entry 0x16 is masked by 0x30 and reads back as 0x10.
    EXPECT_EQ(core->bus_read(0x2007) & 0x3F, 0x10);
}

TEST(Ppu, OamDataMasksAttributeBytes)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    core->bus_write(0x2003, 0x02);
    // Each $2004 write advances oam_addr, so the second 0xFF goes to oam[3], which keeps all eight
    // bits.
    core->bus_write(0x2004, 0xFF);
    core->bus_write(0x2004, 0xFF);
    // Byte 2 is a sprite's attribute byte, whose bits 2–4 do not exist: 0xFF & 0xE3 = 0xE3.
    EXPECT_EQ(core->ppu.oam[2], 0xE3);
    EXPECT_EQ(core->ppu.oam[3], 0xFF);
    core->bus_write(0x2003, 0x02);
    EXPECT_EQ(core->bus_read(0x2004), 0xE3);
    EXPECT_EQ(core->ppu.oam_addr, 0x02) << "reads do not advance the address";
}

TEST(Ppu, PortBitsFade)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    core->bus_write(0x2003, 0xA5);
    EXPECT_EQ(core->bus_read(0x2000), 0xA5) << "write-only registers read the latch";
    run_frames(*core, 20);
    EXPECT_EQ(core->bus_read(0x2005), 0xA5) << "still driven after a third of a second";
    run_frames(*core, 30);
    EXPECT_EQ(core->bus_read(0x2005), 0x00) << "faded after about 0.6 s";
}

TEST(Ppu, BackdropWhileRenderingIsOff)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    write_vram(*core, 0x3F00, 0x0F);
    write_vram(*core, 0x3F05, 0x16);
    // Address $2000 lies outside the palette, so the screen shows the backdrop entry.
    set_vram_address(*core, 0x2000);
    run_frames(*core, 2);
    auto view = core->frame_view();
    EXPECT_EQ(view.pixels[1000], core->ppu.palette_table[0x0F]);

    // With v pointing into the palette, that entry shows instead.
    set_vram_address(*core, 0x3F05);
    run_frames(*core, 2);
    view = core->frame_view();
    EXPECT_EQ(view.pixels[1000], core->ppu.palette_table[0x16]);
}

TEST(Ppu, OddFramesAreOneDotShorterWhileRendering)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    core->ppu.mask = 0;
    // This first call only reaches the next frame boundary, and its partial length is thrown away.
    frame_length(*core); // to a frame start
    uint64_t a = frame_length(*core), b = frame_length(*core);
    EXPECT_EQ(a, nes::dots_per_frame);
    EXPECT_EQ(b, nes::dots_per_frame);
    // Setting bit 3 turns background rendering on. One of two frames in a row is then one dot
    // short, so the sum is 2 × dots_per_frame − 1 whichever parity comes first.
    core->ppu.mask = 0x08;
    a = frame_length(*core);
    b = frame_length(*core);
    EXPECT_EQ(a + b, 2 * nes::dots_per_frame - 1);
    EXPECT_EQ(std::min(a, b), nes::dots_per_frame - 1);
}

TEST(Palette, CompositeModelColours)
{
    auto table = nes::build_palette_table();
    // Masking to the low 24 bits drops the alpha byte, which the loop below checks is 0xFF in
    // every word.
    auto rgb = [&](unsigned index) { return table[index] & 0xFFFFFF; };
    auto grey = [](uint32_t level) { return level | level << 8 | level << 16; };
    struct Case {
        unsigned index;
        uint32_t rgb;
    };
    // Each emphasis setting covers 64 entries, so 7 * 64 + 0x30 is entry 0x30 with all three
    // emphasis bits set.
    Case cases[] = {
        { 0x0F, 0 }, { 0x1F, 0 }, { 0x2F, 0 }, { 0x3F, 0 }, { 0x0E, 0 }, { 0x0D, 0 }, { 0x1D, 0 },
        { 0x2D, grey(78) }, { 0x3D, grey(182) }, { 0x00, grey(102) }, { 0x10, grey(174) },
        { 0x20, grey(255) }, { 0x30, grey(255) }, { 7 * 64 + 0x30, grey(167) },
    };
    for (auto c : cases)
        EXPECT_EQ(rgb(c.index), c.rgb) << std::hex << "index " << c.index;
    for (unsigned emphasis = 0; emphasis < 8; ++emphasis)
        EXPECT_EQ(rgb(emphasis * 64 + 0x0F), 0u) << "black stays black under emphasis " << emphasis;
    for (auto word : table)
        ASSERT_EQ(word >> 24, 0xFFu);

    uint8_t palette_ram[32] = { 0x16, 0x2A };
    uint32_t cache[32];
    // Greyscale flag 0x01 masks each entry with 0x30: 0x16 becomes 0x10 and 0x2A becomes 0x20.
    nes::build_palette_cache(table, palette_ram, 0x01, cache);
    EXPECT_EQ(cache[0], table[0x10]) << "greyscale keeps the level";
    EXPECT_EQ(cache[1], table[0x20]);
}
