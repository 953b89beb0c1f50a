/*
 * Tests line rendering of the VDP, first with hand-built scenes and then against reference
 * functions that compute each pixel straight from the registers and VRAM. Scene sets fixed
 * registers and a palette in which colour k reads as 2k, and writes tiles, name-table entries and
 * sprite-table entries in their big-endian VRAM form; render_line draws into picture, which pixel
 * reads. The fixed cases cover plane priority, scroll, the plane size cap, sprite limits, masking,
 * shadow and highlight, the left blank column, vertical blank and the window. Randomised trials
 * with a seeded Lcg compare render_plane, compose and the sprite line with the references, so a
 * failure repeats exactly.
 */
#include "md/vdp.h"

#include <gtest/gtest.h>

using namespace vorla::md;

namespace {

// A small repeatable pseudo-random sequence for the randomised trials.
struct Lcg {
    uint32_t seed;

    uint32_t operator()()
    {
        // Returns the upper 24 bits, since the low bits of a power-of-two LCG repeat with short
        // periods.
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    }
};

// A VDP with the display on, 40 cells, planes at 0xC000 (A) and 0xE000 (B), sprites at
// 0xF800, the window off, and colour k of palette line p at CRAM entry 16p + k holding
// the value 2k.
struct Scene {
    Vdp vdp { false };

    Scene()
    {
        // By the reference rules below, 0x30 puts plane A at (0x30 & 0x38) << 10 = 0xC000, 0x07
        // puts B at 7 << 13 = 0xE000, 0x7C puts sprites at (0x7C & 0x7E) << 9 = 0xF800 and 0x81
        // selects 40 cells; bit 0x40 of register 1 enables the display, as the display-off test
        // clears it.
        vdp.regs[1] = 0x44;
        vdp.regs[2] = 0x30;
        vdp.regs[4] = 0x07;
        vdp.regs[5] = 0x7C;
        vdp.regs[12] = 0x81;
        vdp.regs[16] = 0x01; // 64 x 32
        // update_palette_entry refreshes the rendered colours from each written entry, so
        // colour(k) matches CRAM entry k.
        for (unsigned i = 0; i < 64; ++i) {
            vdp.cram[i] = uint16_t(i * 2);
            vdp.update_palette_entry(i);
        }
        vdp.begin_frame();
    }

    // A tile filled with one colour.
    void solid_tile(unsigned tile, uint8_t colour)
    {
        // A tile is 32 bytes: 8 rows of 4 bytes, two 4-bit pixels per byte.
        for (unsigned i = 0; i < 32; ++i)
            vdp.vram[tile * 32 + i] = uint8_t(colour << 4 | colour);
    }
    void name(uint32_t base, unsigned cell_x, unsigned cell_y, uint16_t entry)
    {
        // Assumes the 64-cell rows that register 16 selects; each entry is two bytes, high byte
        // first.
        uint32_t at = base + (cell_y * 64 + cell_x) * 2;
        vdp.vram[at] = uint8_t(entry >> 8);
        vdp.vram[at + 1] = uint8_t(entry);
    }
    void sprite(unsigned index, int x, int y, uint8_t size, uint8_t link, uint16_t attributes)
    {
        // Entries are 8 bytes and store x and y plus 128, so x = -128 stores 0, the value the
        // masking rules treat specially.
        uint32_t at = 0xF800 + index * 8;
        uint16_t words[4] = { uint16_t(y + 128), uint16_t(size << 8 | link), attributes, uint16_t(x + 128) };
        for (int i = 0; i < 4; ++i) {
            vdp.vram[at + 2 * i] = uint8_t(words[i] >> 8);
            vdp.vram[at + 2 * i + 1] = uint8_t(words[i]);
        }
    }
    // picture_width is the stride of picture, whatever the current line width.
    uint32_t pixel(unsigned x, unsigned row = 0) const { return vdp.picture[row * picture_width + x]; }
    // Level 0 is normal, 1 shadow and 2 highlight, as in the reference composition.
    uint32_t colour(unsigned index, unsigned level = 0) const { return vdp.palettes[level][index]; }
};

}

TEST(MdVdpRender, DisplayOffShowsTheBackgroundOnly)
{
    Scene scene;
    // Display off, background colour 5; the two overlapping sprites must neither draw nor set the
    // collision flag.
    scene.vdp.regs[1] = 0x04;
    scene.vdp.regs[7] = 0x05;
    scene.solid_tile(1, 3);
    scene.sprite(0, 0, 0, 0, 0, 1);
    scene.sprite(1, 0, 0, 0, 0, 1);
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(5));
    EXPECT_EQ(scene.pixel(319), scene.colour(5));
    EXPECT_FALSE(scene.vdp.sprite_collision);
}

TEST(MdVdpRender, PlanePriorityAndScrolling)
{
    Scene scene;
    scene.solid_tile(1, 1);
    scene.solid_tile(2, 2);
    // Bit 15 of an entry is priority; its low 11 bits are the tile.
    scene.name(0xE000, 0, 0, 0x0001);          // B, low
    scene.name(0xC000, 0, 0, 0x0002);          // A, low: over B
    scene.name(0xE000, 1, 0, 0x8001);          // B, high
    scene.name(0xC000, 1, 0, 0x0002);          // A, low: under the high B
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(2));
    EXPECT_EQ(scene.pixel(8), scene.colour(1));
    // Cell 2 is tile 0, whose first row is all zero at this point.
    EXPECT_EQ(scene.pixel(16), scene.colour(0)) << "nothing opaque: background";

    // Horizontal scroll of plane A by 8 to the right moves cell 0 to x = 8.
    scene.vdp.vram[0x0000] = 0;
    scene.vdp.vram[0x0001] = 8;
    scene.vdp.render_line(0);
    // Plane A now shows column 63 at x = 0, which is empty, so the low B shows.
    EXPECT_EQ(scene.pixel(0), scene.colour(1)) << "plane A moved away";
    EXPECT_EQ(scene.pixel(8), scene.colour(1)) << "the high B stays over the low A";
    EXPECT_EQ(scene.pixel(16), scene.colour(2));
}

TEST(MdVdpRender, PlaneSizeIsCappedAtFourThousandCells)
{
    Scene scene;
    // 0x13 asks for 128 × 64 = 8192 cells; over 4096, the height is cut to 4096 / 128 = 32 rows.
    scene.vdp.regs[16] = 0x13; // 128 x 64 becomes 128 x 32
    scene.solid_tile(1, 4);
    // Row 32 of a 128 x 64 plane would be new; capped at 32 rows it wraps to row 0.
    uint32_t at = 0xC000 + 0 * 128 * 2;
    scene.vdp.vram[at + 1] = 1;
    // A vertical scroll of 256 lines is row 32, which wraps to row 0 as y & (32 × 8 − 1) = 0.
    scene.vdp.vsram[0] = 32 * 8;
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(4));
}

TEST(MdVdpRender, SpriteLimitsPerLine)
{
    struct Case {
        uint8_t reg12;
        unsigned limit;
    } const cases[] = { { 0x81, 20 }, { 0x00, 16 } };
    for (auto const& c : cases) {
        Scene scene;
        scene.vdp.regs[12] = c.reg12;
        scene.vdp.regs[5] = 0x7C;
        scene.solid_tile(1, 5);
        // limit + 1 sprites, each linked to the next and 8 pixels apart, so only the last is past
        // the limit.
        for (unsigned i = 0; i <= c.limit; ++i)
            scene.sprite(i, int(i * 8), 0, 0, uint8_t(i + 1), 1);
        scene.vdp.render_line(0);
        EXPECT_TRUE(scene.vdp.sprite_overflow) << c.limit;
        EXPECT_EQ(scene.pixel((c.limit - 1) * 8), scene.colour(5));
        EXPECT_EQ(scene.pixel(c.limit * 8), scene.colour(0)) << "the sprite past the limit is not drawn";
    }
}

TEST(MdVdpRender, SpriteOrderCollisionMaskingAndBudget)
{
    Scene scene;
    scene.solid_tile(1, 5);
    scene.solid_tile(2, 6);
    // Tile 1 at x 10 and tile 2 at x 14 overlap on 14 to 17, which must raise the collision flag.
    scene.sprite(0, 10, 0, 0, 1, 1);
    scene.sprite(1, 14, 0, 0, 2, 2);
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(14), scene.colour(5)) << "the earlier sprite in link order wins";
    EXPECT_EQ(scene.pixel(20), scene.colour(6));
    EXPECT_TRUE(scene.vdp.sprite_collision);

    // X = 0 after a placed sprite hides the rest of the line; first on the line it does not.
    scene.sprite(1, -128, 0, 0, 2, 1);
    scene.sprite(2, 40, 0, 0, 0, 2);
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(40), scene.colour(0));
    // With both earlier sprites at stored x 0, no placed sprite precedes them, so sprite 2 is
    // drawn.
    scene.sprite(0, -128, 0, 0, 1, 1);
    scene.sprite(1, -128, 0, 0, 2, 1);
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(40), scene.colour(6));

    // Twenty 32-pixel sprites: the budget of 320 pixels covers ten.
    Scene wide;
    for (unsigned tile = 1; tile <= 4; ++tile)
        wide.solid_tile(tile, 5);
    for (unsigned i = 0; i < 20; ++i)
        wide.sprite(i, int(i * 16) % 320, 0, 0x0C, uint8_t(i + 1), 1);
    // The twentieth sprite ends the chain at x 300; the budget runs out before it.
    wide.sprite(19, 300, 0, 0x0C, 0, 1);
    wide.vdp.render_line(0);
    // 9 × 16 + 31 = 175 is the last pixel of the tenth sprite, which still fits the budget.
    EXPECT_EQ(wide.pixel(9 * 16 + 31), wide.colour(5));
    EXPECT_EQ(wide.pixel(300), wide.colour(0));
}

TEST(MdVdpRender, ShadowAndHighlight)
{
    Scene scene;
    // 0x81 for 40 cells plus 0x08 for shadow and highlight mode.
    scene.vdp.regs[12] = 0x89;
    scene.solid_tile(1, 1);
    scene.solid_tile(2, 14);
    scene.solid_tile(3, 15);
    scene.name(0xE000, 0, 0, 0x0001);      // low plane pixel: shadow
    scene.name(0xE000, 1, 0, 0x8001);      // high: normal
    scene.name(0xE000, 2, 0, 0x0001);      // low, under a high sprite: sprite normal
    scene.name(0xE000, 3, 0, 0x8001);      // high, under a highlight operator
    scene.name(0xE000, 4, 0, 0x8001);      // high, under a shadow operator
    scene.sprite(0, 16, 0, 0, 1, 0x8001);
    scene.sprite(1, 24, 0, 0, 2, 0x6002);  // palette 3 colour 14
    // Index 63, the shadow operator.
    scene.sprite(2, 32, 0, 0, 0, 0x6003);  // palette 3 colour 15
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(1, 1));
    EXPECT_EQ(scene.pixel(8), scene.colour(1, 0));
    EXPECT_EQ(scene.pixel(16), scene.colour(1, 0));
    // A highlight operator over a high plane pixel lifts normal to highlight, and the plane's
    // colour shows.
    EXPECT_EQ(scene.pixel(24), scene.colour(1, 2));
    EXPECT_EQ(scene.pixel(32), scene.colour(1, 1));
}

TEST(MdVdpRender, LeftColumnBlankAndVerticalBlank)
{
    Scene scene;
    // Bit 0x20 of register 0 blanks the first 8 pixels to the background colour, hiding the sprite
    // drawn there.
    scene.vdp.regs[0] = 0x20;
    scene.vdp.regs[7] = 0x02;
    scene.solid_tile(1, 5);
    scene.sprite(0, 0, 0, 0, 0, 1);
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(7), scene.colour(2));
    EXPECT_EQ(scene.pixel(8), scene.colour(2)) << "the sprite is 8 wide at x 0";
    EXPECT_FALSE(scene.vdp.render_line(223));
    EXPECT_TRUE(scene.vdp.render_line(224));
    EXPECT_TRUE(scene.vdp.vblank);
    EXPECT_FALSE(scene.vdp.render_line(225));
    scene.vdp.render_line(0);
    EXPECT_FALSE(scene.vdp.vblank);
}

TEST(MdVdpRender, WindowReplacesPlaneA)
{
    Scene scene;
    scene.vdp.regs[3] = 0x34;   // window at 0xD000
    // A window to the left of x = 32 replaces plane A on the first four cells.
    scene.vdp.regs[17] = 0x02;  // left of x = 32
    scene.solid_tile(1, 7);
    scene.solid_tile(2, 9);
    for (unsigned x = 0; x < 8; ++x)
        scene.name(0xC000, x, 0, 0x0002);
    // Tile 1 as window cell 0; window cell 1 stays tile 0 and shows nothing.
    scene.vdp.vram[0xD000 + 1] = 1; // window cell 0
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(7));
    EXPECT_EQ(scene.pixel(8), scene.colour(0)) << "window cell 1 is empty";
    EXPECT_EQ(scene.pixel(32), scene.colour(9));
}

namespace {

// One plane pixel straight from the rules: scroll, name-table entry, flips, tile nibble.
uint8_t reference_plane_pixel(Vdp const& vdp, Plane plane, uint32_t row, uint32_t x)
{
    // Reads a big-endian word, wrapping addresses at 64 KiB.
    auto word = [&](uint32_t at) { return uint32_t(vdp.vram[at & 0xFFFF] << 8 | vdp.vram[(at + 1) & 0xFFFF]); };
    // Interlace mode 2 (both bits set) makes cells 16 lines tall.
    bool ilace2 = (vdp.regs[12] & 6) == 6;
    uint32_t cell_height = ilace2 ? 16 : 8;
    unsigned index = plane == Plane::A ? 0 : 1;
    uint32_t base = plane == Plane::A ? uint32_t(vdp.regs[2] & 0x38) << 10 : uint32_t(vdp.regs[4] & 7) << 13;
    uint32_t const sizes[4] = { 32, 64, 32, 128 };
    uint32_t width = sizes[vdp.regs[16] & 3], height = sizes[(vdp.regs[16] >> 4) & 3];
    if (width * height > 4096)
        height = 4096 / width;
    // Register 11 bits 0-1 pick the scroll line: entry 0 for the whole screen, the first 8 lines
    // repeated, one per 8-line cell, or one per line.
    uint32_t const table_rows[4] = { 0, row & 7, row & 0x1F8, row };
    uint32_t table_row = table_rows[vdp.regs[11] & 3] >> (ilace2 ? 1 : 0);
    // Each scroll-table line holds 4 bytes: plane A's word, then B's.
    int64_t hscroll = word((uint32_t(vdp.regs[13]) << 10) + table_row * 4 + index * 2) & 0x3FF;
    // Register 11 bit 2 selects one scroll pair per 16-pixel column instead of one for the whole
    // screen.
    uint32_t vscroll = vdp.vsram[(vdp.regs[11] & 4) ? (x / 16) * 2 + index : index] & (ilace2 ? 0x7FF : 0x3FF);
    uint32_t y = (row + vscroll) & (height * cell_height - 1);
    int64_t scrolled = int64_t(x) - hscroll;
    // Floor division that handles negative positions: scrolled = −3 gives fine x 5 and column (−3
    // − 5) / 8 = −1, which wraps to the last column.
    uint32_t column = uint32_t((scrolled - ((scrolled % 8 + 8) % 8)) / 8) & (width - 1);
    uint32_t entry = word(base + ((y / cell_height) * width + column) * 2);
    uint32_t fine_y = y % cell_height, fine_x = uint32_t((scrolled % 8 + 8) % 8);
    // Bit 12 flips vertically and bit 11 horizontally.
    if (entry & 0x1000)
        fine_y = cell_height - 1 - fine_y;
    if (entry & 0x0800)
        fine_x ^= 7;
    uint32_t byte = vdp.vram[((entry & 0x7FF) * cell_height * 4 + fine_y * 4 + fine_x / 2) & 0xFFFF];
    uint32_t colour = fine_x & 1 ? byte & 15 : byte >> 4;
    // Packs priority into bit 6, palette line into bits 4-5 and the colour into bits 0-3, the form
    // of line_a and line_b.
    return uint8_t((entry >> 15) << 6 | ((entry >> 13) & 3) << 4 | colour);
}

}

TEST(MdVdpRender, PlanesMatchTheRulesUnderEveryScrollMode)
{
    Lcg next { 12345 };
    for (int trial = 0; trial < 200; ++trial) {
        Vdp vdp { false };
        for (auto& byte : vdp.vram)
            byte = uint8_t(next());
        for (auto& value : vdp.vsram)
            value = uint16_t(next() & 0x7FF);
        vdp.regs[2] = uint8_t(next());
        vdp.regs[4] = uint8_t(next());
        vdp.regs[11] = uint8_t(next() & 7);
        // Every fourth trial forces 0x87, 40 cells with interlace mode 2, so the 16-line cells are
        // covered.
        vdp.regs[12] = uint8_t(trial % 4 == 0 ? 0x87 : (next() & 0x81));
        vdp.regs[13] = uint8_t(next() & 0x3F);
        // 0x33 lets both size fields reach 128, so the size cap is exercised.
        vdp.regs[16] = uint8_t(next() & 0x33);
        uint32_t width = vdp.wide() ? 320 : 256;
        for (uint32_t row : { 0u, 7u, 100u, 223u, 447u }) {
            // Rows past 223 exist only in interlace mode 2.
            if (row >= 224 && !vdp.interlace2())
                continue;
            for (Plane plane : { Plane::A, Plane::B }) {
                vdp.render_plane(plane, row, width);
                auto const& line = plane == Plane::A ? vdp.line_a : vdp.line_b;
                for (uint32_t x = 0; x < width; ++x)
                    ASSERT_EQ(line[x], reference_plane_pixel(vdp, plane, row, x))
                        << "trial " << trial << " row " << row << " x " << x << " plane " << int(plane);
            }
        }
    }
}

namespace {

// One composed pixel straight from the rules, in both modes.
uint32_t reference_composed(Vdp const& vdp, uint32_t x)
{
    uint8_t s = vdp.line_sprites[x], a = vdp.line_a[x], b = vdp.line_b[x], background = vdp.regs[7] & 0x3F;
    if ((vdp.regs[0] & 0x20) && x < 8)
        return vdp.palettes[0][background];
    bool shadow_mode = vdp.regs[12] & 0x08;
    bool highlight_operator = shadow_mode && (s & 0x3F) == 0x3E;
    bool shadow_operator = shadow_mode && (s & 0x3F) == 0x3F;
    uint8_t sprite = highlight_operator || shadow_operator ? 0 : s;
    auto opaque = [](uint8_t p) { return (p & 15) != 0; };
    auto high = [](uint8_t p) { return (p & 0x40) != 0; };
    uint8_t shown = background;
    bool is_sprite = false;
    // Priority order: high sprite, high A, high B, then the low sprite, low A and low B, and the
    // background last.
    if (high(sprite) && opaque(sprite))
        shown = sprite, is_sprite = true;
    else if (high(a) && opaque(a))
        shown = a;
    else if (high(b) && opaque(b))
        shown = b;
    else if (opaque(sprite))
        shown = sprite, is_sprite = true;
    else if (opaque(a))
        shown = a;
    else if (opaque(b))
        shown = b;
    if (!shadow_mode)
        return vdp.palettes[0][shown & 0x3F];
    // Shadowed unless either plane pixel is high, whether or not it is opaque.
    int level = ((a | b) & 0x40) ? 0 : 1; // normal, shadow, highlight
    if (highlight_operator)
        level = level == 0 ? 2 : 0;
    else if (shadow_operator)
        level = 1;
    else if (is_sprite && (high(s) || (s & 15) == 14))
        level = 0;
    return vdp.palettes[size_t(level)][shown & 0x3F];
}

}

TEST(MdVdpRender, CompositionMatchesTheRules)
{
    Lcg next { 777 };
    Vdp vdp { false };
    for (unsigned i = 0; i < 64; ++i) {
        vdp.cram[i] = uint16_t(next() & 0x0EEE);
        vdp.update_palette_entry(i);
    }
    for (int trial = 0; trial < 400; ++trial) {
        // Bit 5 of the trial toggles the blank column, bits 0 and 1 toggle 40 cells and shadow
        // mode, so every combination recurs.
        vdp.regs[0] = uint8_t(trial & 0x20);
        vdp.regs[7] = uint8_t(next());
        vdp.regs[12] = uint8_t((trial & 1) ? 0x81 : 0) | uint8_t((trial & 2) ? 0x08 : 0);
        // Mostly transparent pixels, as in real lines, so every layer gets its turn on top;
        // every fourth trial nearly empty, as a backdrop with a few stars.
        bool const sparse = trial % 4 == 3;
        for (auto* line : { &vdp.line_sprites, &vdp.line_a, &vdp.line_b })
            for (auto& pixel : *line)
                pixel = uint8_t(sparse ? (next() % 40 == 0 ? next() & 0x7F : next() & 0x70) : next() % 3 == 0 ? next() & 0x7F : next() & 0x70);
        uint32_t width = vdp.wide() ? 320 : 256;
        // Sized for 320 so both widths fit in the one buffer.
        std::vector<uint32_t> row(320, 0);
        vdp.compose(row.data(), width);
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(row[x], reference_composed(vdp, x)) << "trial " << trial << " x " << x;
    }
}

namespace {

struct SpriteLine {
    std::array<uint8_t, 320> pixels {};
    bool overflow { false };
    bool collision { false };
};

// One line of sprites a pixel at a time, straight from the rules.
SpriteLine reference_sprites(Vdp const& vdp, uint32_t row, uint32_t width)
{
    SpriteLine line;
    bool ilace2 = vdp.interlace2();
    uint32_t cell_height = ilace2 ? 16 : 8;
    // In 40-cell mode the lowest bit of register 5 is ignored.
    uint32_t base = uint32_t(vdp.regs[5] & (vdp.wide() ? 0x7E : 0x7F)) << 9;
    uint32_t sprite_y = row + (ilace2 ? 256 : 128);
    // 80 or 64 entries per frame can be examined, 20 or 16 sprites per line drawn.
    uint32_t frame_limit = vdp.wide() ? 80 : 64, line_limit = vdp.wide() ? 20 : 16;
    uint32_t on_line = 0, spent = 0, index = 0;
    bool seen_x = false, masking = false;
    auto byte = [&](uint32_t at) { return vdp.vram[at & 0xFFFF]; };
    // Follows links from entry 0 and stops at link 0, at a link past the table, or after
    // frame_limit entries, so a looped chain still ends.
    for (uint32_t examined = 0; examined < frame_limit; ++examined) {
        uint32_t at = base + index * 8;
        uint32_t y = uint32_t(byte(at) << 8 | byte(at + 1)) & (ilace2 ? 0x3FF : 0x1FF);
        uint32_t high = (byte(at + 2) & 3) + 1, wide = ((byte(at + 2) >> 2) & 3) + 1;
        uint32_t link = byte(at + 3) & 0x7F;
        if (sprite_y >= y && sprite_y < y + high * cell_height) {
            if (++on_line > line_limit) {
                line.overflow = true;
                break;
            }
            uint16_t attributes = uint16_t(byte(at + 4) << 8 | byte(at + 5));
            uint32_t x = uint32_t(byte(at + 6) << 8 | byte(at + 7)) & 0x1FF;
            // Masking starts at a stored x of 0 only after a sprite with nonzero x, and stops all
            // later sprites.
            masking |= x == 0 && seen_x;
            seen_x |= x != 0;
            uint32_t r = sprite_y - y;
            if (attributes & 0x1000)
                r = high * cell_height - 1 - r;
            // Every pixel of an unmasked sprite on the line spends budget, including transparent
            // and off-screen ones.
            for (uint32_t px = 0; px < wide * 8 && !masking && spent < width; ++px, ++spent) {
                uint32_t column = (attributes & 0x0800) ? wide * 8 - 1 - px : px;
                // A sprite's tiles run down each column first, so the next column starts high
                // tiles later.
                uint32_t tile = (attributes & 0x7FFu) + (column / 8) * high + r / cell_height;
                uint32_t address = (tile << (ilace2 ? 6 : 5)) + (r % cell_height) * 4 + (column % 8) / 2;
                uint8_t colour = uint8_t((column % 2) ? byte(address) & 15 : byte(address) >> 4);
                int64_t screen_x = int64_t(x) - 128 + px;
                if (!colour || screen_x < 0 || screen_x >= int64_t(width))
                    continue;
                uint8_t& pixel = line.pixels[size_t(screen_x)];
                // The earlier sprite in link order keeps the pixel; a later opaque one only raises
                // the collision flag.
                if (pixel & 15)
                    line.collision = true;
                else
                    pixel = uint8_t(((attributes >> 15) & 1) << 6 | ((attributes >> 13) & 3) << 4 | colour);
            }
        }
        if (link == 0 || link >= frame_limit)
            break;
        index = link;
    }
    return line;
}

}

TEST(MdVdpRender, SpritesMatchTheRules)
{
    Lcg next { 4242 };
    for (int trial = 0; trial < 300; ++trial) {
        Scene scene;
        Vdp& vdp = scene.vdp;
        for (auto& byte : vdp.vram)
            byte = uint8_t(next() % 3 == 0 ? 0 : next());
        vdp.regs[12] = uint8_t(trial % 5 == 0 ? 0x87 : (next() & 0x81));
        vdp.regs[5] = uint8_t(next() & 0x7F);
        vdp.begin_frame();
        uint32_t width = vdp.wide() ? 320 : 256;
        uint32_t row = next() % (vdp.interlace2() ? 448 : 224);
        // A chain of sprites around the row, placed over the whole line and past both edges.
        uint32_t base = uint32_t(vdp.regs[5] & (vdp.wide() ? 0x7E : 0x7F)) << 9;
        unsigned count = 1 + next() % 40;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t at = base + i * 8;
            // Tops up to 39 lines above the row, so some sprites cover it and others have already
            // ended.
            uint32_t y = row + (vdp.interlace2() ? 256 : 128) - next() % 40;
            // x 0 or 1 tests masking; 96 to 455 reaches from 32 pixels left of the screen to past
            // its right edge.
            uint32_t x = next() % 8 == 0 ? (next() & 1) : 96 + next() % 360;
            uint16_t words[4] = { uint16_t(y), uint16_t((next() & 0x0F) << 8 | (i + 1 < count ? i + 1 : 0)),
                uint16_t(next()), uint16_t(x) };
            for (int k = 0; k < 4; ++k) {
                vdp.vram[(at + 2 * k) & 0xFFFF] = uint8_t(words[k] >> 8);
                vdp.vram[(at + 2 * k + 1) & 0xFFFF] = uint8_t(words[k]);
            }
        }
        SpriteLine expected = reference_sprites(vdp, row, width);
        // Cleared so only this line's outcome is compared.
        vdp.sprite_overflow = vdp.sprite_collision = false;
        // In interlace mode 2 render_line takes a line number that covers two rows.
        vdp.render_line(vdp.interlace2() ? row / 2 : row);
        // Only the row of the current field is drawn, so the other parity has nothing to compare.
        if (vdp.interlace2() && (row & 1) != (vdp.odd_frame ? 1u : 0u))
            continue; // the other field's row was drawn
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(vdp.line_sprites[x], expected.pixels[x]) << "trial " << trial << " x " << x;
        EXPECT_EQ(vdp.sprite_overflow, expected.overflow) << trial;
        EXPECT_EQ(vdp.sprite_collision, expected.collision) << trial;
    }
}
