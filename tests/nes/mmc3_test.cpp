/*
 * Tests mapper 4 carts, with plain and alternative-submapper headers, plus mapper 206. They cover
 * bank windows and layout after register writes, PRG-RAM protection, the scanline counter clocked
 * by rises of PPU address line A12, its interrupt and hint, and the 24-byte state record. The
 * counter is read back from the saved state. Scanlines feeds whole lines of fetches, while the
 * filter tests call the A12 entry points at chosen dots.
 */
#include "cart_fixture.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::nes;
using test::InesSpec;
using test::Write;

namespace {

using Prg = std::array<uint32_t, 4>;
using Chr = std::array<uint32_t, 8>;

// 16 PRG banks of 8 KiB and 128 CHR banks of 1 KiB; flags6 bit 0 gives vertical. mmc3_alt is the
// same cart with a NES 2.0 header and submapper 4.
constexpr InesSpec mmc3 { .mapper = 4, .prg_16k = 8, .chr_8k = 16, .flags6 = 1 };
constexpr InesSpec mmc3_alt { .mapper = 4, .nes2 = true, .submapper = 4, .prg_16k = 8, .chr_8k = 16, .flags6 = 1 };
constexpr size_t record_size = 24;

// Reads byte 12 of the mapper record at the end of the state.
uint8_t counter(Cart const& cart)
{
    auto state = test::saved(cart);
    return state[state.size() - record_size + 12];
}

// One scanline of fetches with the background at $0000 and sprites at $1000: A12 falls at the
// start of the line and rises at the sprite fetches.
struct Scanlines {
    Cart& cart;
    // Each line's rise comes 260 dots after its fall, far past the filter, so each line clocks the
    // counter once.
    uint64_t dot { 1000 };

    void run(int lines = 1)
    {
        for (int i = 0; i < lines; ++i) {
            cart.a12_pattern_fetch(0x0FF0, dot);
            cart.a12_pattern_fetch(0x1FF0, dot + 260);
            dot += 341;
        }
    }
};

}

TEST(Mmc3, BankWindowsAfterWrites)
{
    // R6 and R7 wrap to 16 banks, so 0x13 gives 3 and 0xFF gives 15. Bit 6 of $8000 puts R6 at
    // $C000 and bank 14 at $8000, and bit 7 swaps the CHR halves. R0 drops its low bit, so 9 shows
    // as 8, 9.
    struct {
        char const* name;
        InesSpec spec;
        std::vector<Write> writes;
        Prg prg;
        Chr chr;
        Mirroring layout;
    } cases[] = {
        { "power-on", mmc3, {}, { 0, 1, 14, 15 }, { 0, 1, 2, 3, 4, 5, 6, 7 }, Mirroring::Vertical },
        { "horizontal header", { .mapper = 4, .prg_16k = 8, .chr_8k = 16, .flags6 = 0 }, {}, { 0, 1, 14, 15 }, { 0, 1, 2, 3, 4, 5, 6, 7 },
            Mirroring::Horizontal },
        { "PRG mode swaps $8000 and $C000", mmc3, { { 0x8000, 0x46 }, { 0x8001, 3 } }, { 14, 1, 3, 15 }, { 0, 1, 2, 3, 4, 5, 6, 7 },
            Mirroring::Vertical },
        { "R6 and R7 wrap", mmc3, { { 0x8000, 6 }, { 0x8001, 0x13 }, { 0x8000, 7 }, { 0x9FFF, 0xFF } }, { 3, 15, 14, 15 },
            { 0, 1, 2, 3, 4, 5, 6, 7 }, Mirroring::Vertical },
        { "CHR inversion", mmc3, { { 0x8000, 0x80 } }, { 0, 1, 14, 15 }, { 4, 5, 6, 7, 0, 1, 2, 3 }, Mirroring::Vertical },
        { "odd R0 keeps the pair", mmc3, { { 0x8000, 0 }, { 0x8001, 9 }, { 0x8000, 5 }, { 0x8001, 0x7F } }, { 0, 1, 14, 15 },
            { 8, 9, 2, 3, 4, 5, 6, 127 }, Mirroring::Vertical },
        { "$A000 horizontal", mmc3, { { 0xA000, 1 } }, { 0, 1, 14, 15 }, { 0, 1, 2, 3, 4, 5, 6, 7 }, Mirroring::Horizontal },
        { "four-screen stays", { .mapper = 4, .prg_16k = 8, .chr_8k = 16, .flags6 = 0x08 }, { { 0xA000, 1 } }, { 0, 1, 14, 15 },
            { 0, 1, 2, 3, 4, 5, 6, 7 }, Mirroring::FourScreen },
        { "below $8000 ignored", mmc3, { { 0x6000, 0x40 }, { 0x7001, 9 } }, { 0, 1, 14, 15 }, { 0, 1, 2, 3, 4, 5, 6, 7 }, Mirroring::Vertical },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(c.spec);
        test::write_all(cart, c.writes);
        EXPECT_EQ(test::prg_windows(cart), c.prg);
        EXPECT_EQ(test::chr_windows(cart), c.chr);
        EXPECT_EQ(cart.nametable_banks, nametable_row(c.layout));
    }

    // A single 8 KiB bank: n - 2 wraps to bank 0.
    std::vector<uint8_t> tiny { 'N', 'E', 'S', 0x1A, 13 << 2, 0, 0x40, 0x08, 0, 0x0F, 0, 0x07, 0, 0, 0, 0 };
    // With exactly 8192 bytes after the header, every PRG window shows that one bank.
    tiny.resize(16 + 8192);
    auto one = Cart::create(tiny);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->prg_banks, (std::array<uint32_t, 4> { 0, 0, 0, 0 }));
}

TEST(Mmc3, PrgRamProtect)
{
    auto cart = test::make_cart(mmc3);
    cart.write_prg_ram(0x6000, 0x12);
    // 0xC0 enables the RAM but write-protects it, so 0x34 is dropped.
    cart.cpu_write(0xA001, 0xC0, 10);
    cart.write_prg_ram(0x6000, 0x34);
    EXPECT_EQ(cart.read_prg_ram(0x6000, 0xEE), 0x12);
    // 0 disables it, and reads return the fallback 0xEE.
    cart.cpu_write(0xA001, 0x00, 20);
    EXPECT_EQ(cart.read_prg_ram(0x6000, 0xEE), 0xEE);
}

TEST(Mmc3, CounterReloadAndIrq)
{
    auto cart = test::make_cart(mmc3);
    EXPECT_EQ(cart.ppu_hook, PpuHook::A12Watcher);
    test::write_all(cart, { { 0xC000, 7 }, { 0xC001, 0 }, { 0xE001, 0 } });
    Scanlines lines { cart };
    // The first clock finds the $C001 reload and loads 7. Six more clocks count down to 1, and the
    // eighth reaches 0 and fires.
    lines.run();
    EXPECT_EQ(counter(cart), 7);
    lines.run(6);
    EXPECT_EQ(counter(cart), 1);
    EXPECT_FALSE(cart.irq);
    lines.run();
    EXPECT_TRUE(cart.irq);
    // $E001 does not acknowledge; $E000 does and disables.
    cart.cpu_write(0xE001, 0, 10);
    EXPECT_TRUE(cart.irq);
    cart.cpu_write(0xE000, 0, 20);
    EXPECT_FALSE(cart.irq);
    // Eight clocks from 0 mean one reload to 7 and seven steps back to 0, with no interrupt while
    // disabled.
    lines.run(8);
    EXPECT_FALSE(cart.irq);
    // The counter kept running while disabled; enabling lets the next zero fire.
    cart.cpu_write(0xE001, 0, 30);
    lines.run(8);
    EXPECT_TRUE(cart.irq);
}

TEST(Mmc3, ZeroLatchNormalAndAlternative)
{
    struct {
        char const* name;
        InesSpec spec;
        std::vector<bool> fires;
    } cases[] = {
        { "normal fires every clock", mmc3, { true, true, true } },
        { "alternative fires once", mmc3_alt, { true, false, false } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(c.spec);
        // Latch 0 makes each clock reload 0. The plain chip fires every time, the alternative only
        // on the first, which follows $C001.
        test::write_all(cart, { { 0xC000, 0 }, { 0xC001, 0 }, { 0xE001, 0 } });
        Scanlines lines { cart };
        for (bool fire : c.fires) {
            lines.run();
            EXPECT_EQ(cart.irq, fire);
            // Acknowledge and re-enable, so each check sees only its own line.
            cart.cpu_write(0xE000, 0, 10);
            cart.cpu_write(0xE001, 0, 20);
        }
    }
    // The alternative fires again after the next $C001 once the latch is reached.
    auto alt = test::make_cart(mmc3_alt);
    test::write_all(alt, { { 0xC000, 2 }, { 0xC001, 0 }, { 0xE001, 0 } });
    Scanlines lines { alt };
    // Reload to 2, then 1, then 0 on the third line, which fires.
    lines.run(3);
    EXPECT_TRUE(alt.irq);
}

TEST(Mmc3, A12Filter)
{
    struct {
        uint64_t low_dots;
        bool clocks;
    } cases[] = { { 9, false }, { 10, true }, { 11, true } };
    for (auto const& c : cases) {
        auto cart = test::make_cart(mmc3);
        test::write_all(cart, { { 0xC000, 5 }, { 0xC001, 0 } });
        cart.a12_pattern_fetch(0x1000, 500); // reloads to 5
        ASSERT_EQ(counter(cart), 5);
        // A12 falls at dot 600, and the rise clocks only if A12 stayed low at least 10 dots.
        cart.a12_nametable_fetch(0x2000, 600);
        cart.a12_pattern_fetch(0x1000, 600 + c.low_dots);
        EXPECT_EQ(counter(cart), c.clocks ? 4 : 5) << c.low_dots;
    }
    // Outside rendering the PPU reports every VRAM address move: toggling A12 through $2006
    // clocks the counter, a repeated high address does not.
    auto moved = test::make_cart(mmc3);
    test::write_all(moved, { { 0xC000, 5 }, { 0xC001, 0 } });
    moved.vram_address_moved(0x1000, 100);
    moved.vram_address_moved(0x1000, 120);
    EXPECT_EQ(counter(moved), 5);
    moved.vram_address_moved(0x0000, 140);
    // A12 is low from 140 to 160, so this rise clocks 5 down to 4.
    moved.vram_address_moved(0x1000, 160);
    EXPECT_EQ(counter(moved), 4);
    EXPECT_TRUE(moved.a12_level);

    // Two rises without a fall clock once.
    auto cart = test::make_cart(mmc3);
    test::write_all(cart, { { 0xC000, 5 }, { 0xC001, 0 } });
    cart.ppu_address(0x1000, 100);
    cart.ppu_address(0x1000, 200);
    EXPECT_EQ(counter(cart), 5);
}

TEST(Mmc3, IrqHint)
{
    // With the interrupt enabled, the hint is 0 once the counter is at 1 or 0, or while a reload
    // is pending; disabled gives irq_never.
    struct {
        char const* name;
        std::vector<Write> writes;
        int clocks;
        uint64_t hint;
    } cases[] = {
        { "disabled", { { 0xC000, 9 }, { 0xC001, 0 } }, 1, irq_never },
        { "counter 5", { { 0xC000, 5 }, { 0xC001, 0 }, { 0xE001, 0 } }, 1, 44 },
        { "counter 1", { { 0xC000, 5 }, { 0xC001, 0 }, { 0xE001, 0 } }, 5, 0 },
        { "counter 0", { { 0xC000, 5 }, { 0xC001, 0 }, { 0xE001, 0 } }, 6, 0 },
        { "reload pending", { { 0xC000, 5 }, { 0xE001, 0 }, { 0xC001, 0 } }, 0, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(mmc3);
        test::write_all(cart, c.writes);
        Scanlines lines { cart };
        lines.run(c.clocks);
        EXPECT_EQ(cart.irq_hint(), c.hint);
    }
}

TEST(Mmc3, StateRecord)
{
    auto cart = test::make_cart(mmc3);
    // 0xC2 sets CHR inversion and PRG mode and selects R2, which gets 0x33. Then come horizontal,
    // protect 0x40, latch 9, reload and enable.
    test::write_all(cart, { { 0x8000, 0xC2 }, { 0x8001, 0x33 }, { 0xA000, 1 }, { 0xA001, 0x40 }, { 0xC000, 9 }, { 0xC001, 0 }, { 0xE001, 0 } });
    // This rise reloads 9; the fall's dot 0x0304 fills the record's last eight bytes.
    cart.ppu_address(0x1000, 0x0102);
    cart.ppu_address(0x0000, 0x0304);
    auto state = test::saved(cart);
    std::vector<uint8_t> record(state.end() - record_size, state.end());
    // Select, then R0 to R7 (at power-on 0, 2, 4, 5, 6, 7, 0, 1) with R2 now 0x33, then the layout
    // and protect bytes.
    EXPECT_EQ(record, (std::vector<uint8_t> { 0xC2, 0, 2, 0x33, 5, 6, 7, 0, 1, 1, 0x40, 9, 9, 0, 1, 0, 0x04, 0x03, 0, 0, 0, 0, 0, 0 }));

    auto fresh = test::make_cart(mmc3);
    // Booleans and the layout byte read any non-zero value as 1.
    state[state.size() - record_size + 9] = 0xFF;
    core::StateReader reader(state);
    ASSERT_TRUE(fresh.load_state(reader));
    state[state.size() - record_size + 9] = 1;
    EXPECT_EQ(test::saved(fresh), state);

    for (size_t cut = state.size() - record_size; cut < state.size(); ++cut) {
        core::StateReader short_reader { std::span<uint8_t const>(state).first(cut) };
        auto status = fresh.load_state(short_reader);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().kind(), core::StateError::Kind::Truncated);
    }
}

TEST(Namco108, FixedMasksAndNoExtras)
{
    // 256 KiB of PRG and 64 KiB of CHR. Only the $8000/$8001 ports act, with a fixed vertical
    // layout, no PPU hook and no interrupt.
    InesSpec spec { .mapper = 206, .prg_16k = 16, .chr_8k = 8, .flags6 = 1 };
    // Select keeps 3 bits and ignores the mode bits, so 0xFF picks R7. PRG data keeps 4 bits and
    // CHR data 6, with R0 and R1 dropping bit 0: 0xFF gives 62, 63 and 63.
    struct {
        char const* name;
        std::vector<Write> writes;
        Prg prg;
        Chr chr;
    } cases[] = {
        { "power-on", {}, { 0, 1, 30, 31 }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "R6 masked to 4 bits", { { 0x8000, 6 }, { 0x8001, 0x1F } }, { 15, 1, 30, 31 }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "select masked, R7", { { 0x8000, 0xFF }, { 0x8001, 0x25 } }, { 0, 5, 30, 31 }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "CHR masks", { { 0x8000, 0 }, { 0x8001, 0xFF }, { 0x8000, 2 }, { 0x8001, 0xFF } }, { 0, 1, 30, 31 }, { 62, 63, 2, 3, 63, 5, 6, 7 } },
        { "even write only selects", { { 0x8000, 6 } }, { 0, 1, 30, 31 }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "$A000-$FFFF ignored", { { 0x8000, 6 }, { 0xA001, 3 }, { 0xC001, 3 }, { 0xE001, 3 }, { 0xA000, 1 } }, { 0, 1, 30, 31 },
            { 0, 1, 2, 3, 4, 5, 6, 7 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(spec);
        test::write_all(cart, c.writes);
        EXPECT_EQ(test::prg_windows(cart), c.prg);
        EXPECT_EQ(test::chr_windows(cart), c.chr);
        EXPECT_EQ(cart.nametable_banks, nametable_row(Mirroring::Vertical));
        EXPECT_EQ(cart.ppu_hook, PpuHook::None);
        EXPECT_EQ(cart.irq_hint(), irq_never);
    }

    auto cart = test::make_cart(spec);
    test::write_all(cart, { { 0x8000, 3 }, { 0x8001, 0x44 } });
    auto state = test::saved(cart);
    EXPECT_EQ(std::vector<uint8_t>(state.end() - 9, state.end()), (std::vector<uint8_t> { 3, 0, 2, 4, 0x44, 6, 7, 0, 1 }));
    state[state.size() - 9] = 0xFE; // select loads as 6
    auto fresh = test::make_cart(spec);
    core::StateReader reader(state);
    ASSERT_TRUE(fresh.load_state(reader));
    // Select is now 6, so this write sets R6, the $8000 window.
    fresh.cpu_write(0x8001, 2, 10);
    EXPECT_EQ(test::prg_windows(fresh)[0], 2u);
}
