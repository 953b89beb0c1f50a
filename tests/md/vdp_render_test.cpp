#include "md/vdp.h"

#include <gtest/gtest.h>

using namespace vorla::md;

namespace {

// A VDP with the display on, 40 cells, planes at 0xC000 (A) and 0xE000 (B), sprites at
// 0xF800, the window off, and colour k of palette line p at CRAM entry 16p + k holding
// the value 2k.
struct Scene {
    Vdp vdp { false };

    Scene()
    {
        vdp.regs[1] = 0x44;
        vdp.regs[2] = 0x30;
        vdp.regs[4] = 0x07;
        vdp.regs[5] = 0x7C;
        vdp.regs[12] = 0x81;
        vdp.regs[16] = 0x01; // 64 x 32
        for (unsigned i = 0; i < 64; ++i) {
            vdp.cram[i] = uint16_t(i * 2);
            vdp.update_palette_entry(i);
        }
        vdp.begin_frame();
    }

    // A tile filled with one colour.
    void solid_tile(unsigned tile, uint8_t colour)
    {
        for (unsigned i = 0; i < 32; ++i)
            vdp.vram[tile * 32 + i] = uint8_t(colour << 4 | colour);
    }
    void name(uint32_t base, unsigned cell_x, unsigned cell_y, uint16_t entry)
    {
        uint32_t at = base + (cell_y * 64 + cell_x) * 2;
        vdp.vram[at] = uint8_t(entry >> 8);
        vdp.vram[at + 1] = uint8_t(entry);
    }
    void sprite(unsigned index, int x, int y, uint8_t size, uint8_t link, uint16_t attributes)
    {
        uint32_t at = 0xF800 + index * 8;
        uint16_t words[4] = { uint16_t(y + 128), uint16_t(size << 8 | link), attributes, uint16_t(x + 128) };
        for (int i = 0; i < 4; ++i) {
            vdp.vram[at + 2 * i] = uint8_t(words[i] >> 8);
            vdp.vram[at + 2 * i + 1] = uint8_t(words[i]);
        }
    }
    uint32_t pixel(unsigned x, unsigned row = 0) const { return vdp.picture[row * picture_width + x]; }
    uint32_t colour(unsigned index, unsigned level = 0) const { return vdp.palettes[level][index]; }
};

}

TEST(MdVdpRender, DisplayOffShowsTheBackgroundOnly)
{
    Scene scene;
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
    scene.name(0xE000, 0, 0, 0x0001);          // B, low
    scene.name(0xC000, 0, 0, 0x0002);          // A, low: over B
    scene.name(0xE000, 1, 0, 0x8001);          // B, high
    scene.name(0xC000, 1, 0, 0x0002);          // A, low: under the high B
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(2));
    EXPECT_EQ(scene.pixel(8), scene.colour(1));
    EXPECT_EQ(scene.pixel(16), scene.colour(0)) << "nothing opaque: background";

    // Horizontal scroll of plane A by 8 to the right moves cell 0 to x = 8.
    scene.vdp.vram[0x0000] = 0;
    scene.vdp.vram[0x0001] = 8;
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(1)) << "plane A moved away";
    EXPECT_EQ(scene.pixel(8), scene.colour(1)) << "the high B stays over the low A";
    EXPECT_EQ(scene.pixel(16), scene.colour(2));
}

TEST(MdVdpRender, PlaneSizeIsCappedAtFourThousandCells)
{
    Scene scene;
    scene.vdp.regs[16] = 0x13; // 128 x 64 becomes 128 x 32
    scene.solid_tile(1, 4);
    // Row 32 of a 128 x 64 plane would be new; capped at 32 rows it wraps to row 0.
    uint32_t at = 0xC000 + 0 * 128 * 2;
    scene.vdp.vram[at + 1] = 1;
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
    wide.sprite(19, 300, 0, 0x0C, 0, 1);
    wide.vdp.render_line(0);
    EXPECT_EQ(wide.pixel(9 * 16 + 31), wide.colour(5));
    EXPECT_EQ(wide.pixel(300), wide.colour(0));
}

TEST(MdVdpRender, ShadowAndHighlight)
{
    Scene scene;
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
    scene.sprite(2, 32, 0, 0, 0, 0x6003);  // palette 3 colour 15
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(1, 1));
    EXPECT_EQ(scene.pixel(8), scene.colour(1, 0));
    EXPECT_EQ(scene.pixel(16), scene.colour(1, 0));
    EXPECT_EQ(scene.pixel(24), scene.colour(1, 2));
    EXPECT_EQ(scene.pixel(32), scene.colour(1, 1));
}

TEST(MdVdpRender, LeftColumnBlankAndVerticalBlank)
{
    Scene scene;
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
    scene.vdp.regs[17] = 0x02;  // left of x = 32
    scene.solid_tile(1, 7);
    scene.solid_tile(2, 9);
    for (unsigned x = 0; x < 8; ++x)
        scene.name(0xC000, x, 0, 0x0002);
    scene.vdp.vram[0xD000 + 1] = 1; // window cell 0
    scene.vdp.render_line(0);
    EXPECT_EQ(scene.pixel(0), scene.colour(7));
    EXPECT_EQ(scene.pixel(8), scene.colour(0)) << "window cell 1 is empty";
    EXPECT_EQ(scene.pixel(32), scene.colour(9));
}
