/*
 * Tests GameBoyCore as a whole: colour mode chosen from the header flag, the post-boot register
 * and VRAM state, pad 0 buttons mapped to the joypad mask, joypad interrupts, frame timing with
 * the LCD off, reset, and battery exposure. Cores come from build_core or from GameBoyCore::create
 * over a build_image image. Tests then write hw and cpu state directly or run whole frames.
 */
#include "gb/lib.h"

#include "rom_builder.h"

#include <gtest/gtest.h>

namespace vorla::test {

using core::Button;
using core::button_bit;
using gb::GameBoyCore;

namespace {

// Sets the bit of each listed button on pad 0 only.
core::CoreInput pad(std::initializer_list<Button> buttons)
{
    core::CoreInput input;
    for (auto button : buttons)
        input.pads[0].button_bits |= button_bit(button);
    return input;
}

}

TEST(GameBoyCore, ColourModeFollowsTheHeaderFlag)
{
    struct Case {
        uint8_t flag;
        bool allow_color;
        core::SystemKind kind;
    };
    // 0xC0 selects colour even when colour is not allowed; 0x80 selects it only when allowed; 0x00
    // never does.
    Case const cases[] = {
        { 0xC0, false, core::SystemKind::GameBoyColor },
        { 0xC0, true, core::SystemKind::GameBoyColor },
        { 0x80, true, core::SystemKind::GameBoyColor },
        { 0x80, false, core::SystemKind::GameBoy },
        { 0x00, true, core::SystemKind::GameBoy },
    };
    for (auto const& c : cases) {
        auto created = GameBoyCore::create(build_image({ .colour_flag = c.flag }), c.allow_color);
        ASSERT_TRUE(created.ok());
        auto info = (*created)->info();
        EXPECT_EQ(info.system_kind, c.kind) << std::hex << int(c.flag) << " allow " << c.allow_color;
        // 4194304 / 70224 clocks per frame gives this rate.
        EXPECT_EQ(info.fps, 59.72750056960583);
        EXPECT_EQ(info.sample_rate, 48000u);
    }
    auto bad = GameBoyCore::create(std::vector<uint8_t>(335, 0), true);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().kind(), core::LoadError::Kind::NotRecognized);
}

TEST(GameBoyCore, StartsInThePostBootState)
{
    struct Case {
        uint8_t flag;
        uint8_t a, f, div, dma;
    };
    // The first case is the DMG start and the second the CGB start, with different A, F, DIV and
    // DMA values.
    for (auto c : { Case { 0x00, 0x01, 0xB0, 0xAB, 0xFF }, Case { 0xC0, 0x11, 0x80, 0x1E, 0x00 } }) {
        auto core = build_core({ .colour_flag = c.flag });
        auto& hw = core->hw;
        EXPECT_EQ(core->cpu.r[gb::GbCpu::A], c.a);
        EXPECT_EQ(core->cpu.r[gb::GbCpu::F], c.f);
        EXPECT_EQ(core->cpu.pc, 0x100);
        EXPECT_EQ(core->cpu.sp, 0xFFFE);
        EXPECT_EQ(hw.read(0xFF04), c.div);
        EXPECT_EQ(hw.read(0xFF0F), 0xE1);
        EXPECT_EQ(hw.read(0xFF46), c.dma);
        EXPECT_EQ(hw.read(0xFF40), 0x91);
        EXPECT_EQ(hw.read(0xFF26), 0xF1);
    }

    // A zero header checksum leaves only Z set on the DMG.
    auto image = build_image({});
    image[0x14D] = 0;
    auto zero_sum = GameBoyCore::build(image, true);
    ASSERT_TRUE(zero_sum.ok());
    EXPECT_EQ((*zero_sum)->cpu.r[gb::GbCpu::F], 0x80);
}

TEST(GameBoyCore, DmgStartLeavesTheLogoInVram)
{
    auto core = build_core({});
    auto const& vram = core->hw.ppu.vram;
    // Logo byte 0 is 0xCE: nibble 0xC doubles to 0xF0, nibble 0xE to 0xFC.
    EXPECT_EQ(vram[0x10], 0xF0);
    EXPECT_EQ(vram[0x12], 0xF0);
    EXPECT_EQ(vram[0x14], 0xFC);
    EXPECT_EQ(vram[0x16], 0xFC);
    // Each doubled logo row goes into every second byte, so the odd bytes stay 0.
    EXPECT_EQ(vram[0x11], 0x00);
    EXPECT_EQ(vram[0x190], 0x3C);
    EXPECT_EQ(vram[0x1904], 1);
    EXPECT_EQ(vram[0x192F], 24);
    EXPECT_EQ(vram[0x1910], 25);

    auto colour = build_core({ .colour_flag = 0xC0 });
    // The colour start leaves this VRAM clear.
    EXPECT_EQ(colour->hw.ppu.vram[0x10], 0);
}

TEST(GameBoyCore, PadOneBecomesTheJoypad)
{
    struct Case {
        core::CoreInput input;
        uint8_t pressed;
    };
    namespace j = gb::joypad;
    // Opposite directions held together cancel, leaving A alone in the second case. Buttons with
    // no Game Boy counterpart are dropped.
    Case const cases[] = {
        { pad({ Button::Left, Button::Right }), 0 },
        { pad({ Button::Up, Button::Down, Button::A }), j::A },
        { pad({ Button::Left, Button::Up }), j::Left | j::Up },
        { pad({ Button::Right, Button::Down, Button::B, Button::Select, Button::Start }), j::Right | j::Down | j::B | j::Select | j::Start },
        { pad({ Button::X, Button::L, Button::Mode }), 0 },
    };
    for (auto const& c : cases)
        EXPECT_EQ(GameBoyCore::buttons_of(c.input), c.pressed);

    // Only pad 0 is read.
    core::CoreInput second_pad;
    second_pad.pads[1].button_bits = button_bit(Button::A);
    EXPECT_EQ(GameBoyCore::buttons_of(second_pad), 0);
}

TEST(GameBoyCore, JoypadInterruptNeedsASelectedGroup)
{
    auto core = build_core({});
    std::vector<float> audio;
    // 0x30 selects no group, so pressing A raises no interrupt.
    core->hw.write(0xFF00, 0x30);
    core->hw.int_flag = 0;
    core->run_frame(pad({ Button::A }), audio);
    EXPECT_FALSE(core->hw.int_flag & gb::interrupt::Joypad);

    core->run_frame({}, audio);
    // 0x10 selects the group that holds Start. The read then shows 0xDF, and 0xD7 while Start is
    // held (bit 3 low).
    core->hw.write(0xFF00, 0x10);
    EXPECT_EQ(core->hw.read(0xFF00), 0xDF);
    core->hw.int_flag = 0;
    core->run_frame(pad({ Button::Start }), audio);
    EXPECT_TRUE(core->hw.int_flag & gb::interrupt::Joypad);
    EXPECT_EQ(core->hw.read(0xFF00), 0xD7);

    // Selecting a group on which a button is already held raises it too.
    core->hw.write(0xFF00, 0x30);
    core->hw.int_flag = 0;
    core->hw.write(0xFF00, 0x10);
    EXPECT_TRUE(core->hw.int_flag & gb::interrupt::Joypad);
}

TEST(GameBoyCore, FramesEndEvenWithTheLcdOff)
{
    // LDH (0x40),A with A = 0: the LCD goes off for good.
    static constexpr uint8_t program[] = { 0xAF, 0xE0, 0x40, 0x18, 0xFE };
    auto core = build_core({ .program = program });
    std::vector<float> audio;
    // The first frame runs the program; each later frame must still end and deliver 803 or 804
    // audio frames.
    core->run_frame({}, audio);
    for (int frame = 0; frame < 3; ++frame) {
        audio.clear();
        core->run_frame({}, audio);
        EXPECT_GE(audio.size(), 2u * 803);
        EXPECT_LE(audio.size(), 2u * 804);
    }
    auto view = core->frame_view();
    ASSERT_TRUE(view.is_valid());
    EXPECT_EQ(view.width, 160u);
    EXPECT_EQ(view.height, 144u);
    EXPECT_EQ(view.stride, 160u);
    EXPECT_EQ(view.pixel_count, 23040u);
    EXPECT_FLOAT_EQ(view.aspect, 10.0f / 9.0f);
    // With the LCD off, every pixel shows DMG shade 0.
    for (uint64_t i = 0; i < view.pixel_count; ++i)
        ASSERT_EQ(view.pixels[i], core->hw.ppu.dmg_shades[0]);
}

TEST(GameBoyCore, ResetKeepsBatteryAndClock)
{
    auto core = build_core({ .type = 0x10, .rom_code = 2, .ram_code = 2 });
    auto& hw = core->hw;
    hw.write(0x0000, 0x0A);
    hw.write(0xA000, 0x66);
    hw.write(0x2000, 3);
    hw.cart.rtc_live.minutes = 12;
    hw.write(0xC000, 0x99);
    hw.ppu.vram[0x10] = 0;
    core->cpu.pc = 0x1234;
    // Both reset kinds keep cartridge RAM and the clock, while restoring bank 1, clearing work
    // RAM, redrawing the logo tile and restarting at 0x100.
    for (auto kind : { core::ResetKind::Soft, core::ResetKind::Hard }) {
        core->reset(kind);
        EXPECT_EQ(hw.cart.ram[0], 0x66);
        EXPECT_EQ(hw.cart.rtc_live.minutes, 12);
        EXPECT_EQ(hw.cart.rom[hw.cart.rom_offset1 + bank_marker], 1);
        EXPECT_EQ(hw.read(0xC000), 0x00);
        EXPECT_EQ(hw.ppu.vram[0x10], 0xF0);
        EXPECT_EQ(core->cpu.pc, 0x100);
    }
}

TEST(GameBoyCore, BatteryOnlyForBatteryCartridges)
{
    // Type 0x02 has RAM but no battery, and 0x01 has neither, so neither exposes a battery. Type
    // 0x03 exposes its 8192 bytes.
    EXPECT_FALSE(build_core({ .type = 0x02, .ram_code = 2 })->battery());
    EXPECT_FALSE(build_core({ .type = 0x01 })->battery());
    auto with = build_core({ .type = 0x03, .ram_code = 2 });
    ASSERT_TRUE(with->battery());
    EXPECT_EQ(with->battery()->size(), 8192u);
    EXPECT_TRUE(with->supports_save_states());
    EXPECT_FALSE(with->take_quit_request());
}

}
