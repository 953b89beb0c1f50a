/*
 * Checks mappers 9 and 10 (mmc2 and mmc4 here): PRG windows after writes, the four CHR registers,
 * and the two latches that choose which register each 4 KiB half shows. It also covers the layout
 * register and the state record. Latches change through pattern fetches passed to ppu_address or
 * through CPU moves of the VRAM address. A register write re-applies the bank its half has
 * latched.
 */
#include "cart_fixture.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::nes;
using test::InesSpec;
using test::Write;

namespace {

using Prg = std::array<uint32_t, 4>;

// mmc2 has 16 banks of 8 KiB, one switchable and the last three fixed (13, 14, 15). mmc4 switches
// 16 KiB and fixes the last 16 KiB.
constexpr InesSpec mmc2 { .mapper = 9, .prg_16k = 8, .chr_8k = 16 };
constexpr InesSpec mmc4 { .mapper = 10, .prg_16k = 16, .chr_8k = 16 };
// Distinct 4 KiB banks in the four CHR registers: $FD low 1, $FE low 2, $FD high 3, $FE high 4.
std::vector<Write> const chr_registers { { 0xB000, 1 }, { 0xC000, 2 }, { 0xD000, 3 }, { 0xE000, 4 } };

// The 4 KiB bank each half shows.
std::array<uint32_t, 2> halves(CartBoard const& cart) { return { cart.chr_banks[0] / 4096, cart.chr_banks[4] / 4096 }; }

}

TEST(Mmc2, PrgBanking)
{
    // Only $A000-$AFFF picks PRG: 0x1F keeps 4 bits, giving 15. On mmc4, 3 is a 16 KiB bank, shown
    // as windows 6, 7.
    struct {
        char const* name;
        InesSpec spec;
        std::vector<Write> writes;
        Prg prg;
    } cases[] = {
        { "MMC2 power-on", mmc2, {}, { 0, 13, 14, 15 } },
        { "MMC2 bank stored as 4 bits", mmc2, { { 0xA000, 0x1F } }, { 15, 13, 14, 15 } },
        { "MMC2 ignores $8000-$9FFF", mmc2, { { 0x8000, 3 }, { 0x9FFF, 3 } }, { 0, 13, 14, 15 } },
        { "MMC4 16 KiB bank", mmc4, { { 0xAFFF, 3 } }, { 6, 7, 30, 31 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(c.spec);
        test::write_all(cart, c.writes);
        EXPECT_EQ(test::prg_windows(cart), c.prg);
    }
}

TEST(Mmc2, PowerOnShowsTheFeBanksAndLayouts)
{
    auto cart = test::make_cart(mmc2);
    EXPECT_EQ(cart.ppu_hook, PpuHook::TileLatch);
    EXPECT_EQ(cart.irq_hint(), irq_never);
    test::write_all(cart, chr_registers);
    // Both latches start at $FE, so the halves show $C000's 2 and $E000's 4.
    EXPECT_EQ(halves(cart), (std::array<uint32_t, 2> { 2, 4 }));
    EXPECT_EQ(cart.nametable_banks, nametable_row(Mirroring::Vertical));
    // Bit 0 of $F000 picks horizontal; the four-screen header bit overrides it.
    cart.cpu_write(0xF000, 0xFF, 10);
    EXPECT_EQ(cart.nametable_banks, nametable_row(Mirroring::Horizontal));
    auto four = test::make_cart({ .mapper = 9, .prg_16k = 8, .chr_8k = 16, .flags6 = 0x08 });
    four.cpu_write(0xF000, 1, 10);
    EXPECT_EQ(four.nametable_banks, nametable_row(Mirroring::FourScreen));
}

TEST(Mmc2, LatchesFollowTheFetchedTiles)
{
    // The MMC2 low latch flips only at exactly $0FD8, the MMC4 one anywhere in $0FD8-$0FDF, and
    // the high half takes the range on both. $0FD3 lies in the tile's first eight bytes.
    struct {
        char const* name;
        InesSpec spec;
        uint16_t address;
        std::array<uint32_t, 2> halves;
    } cases[] = {
        { "MMC2 exact $0FD8", mmc2, 0x0FD8, { 1, 4 } },
        { "MMC2 ignores $0FDB", mmc2, 0x0FDB, { 2, 4 } },
        { "MMC4 takes $0FDB", mmc4, 0x0FDB, { 1, 4 } },
        { "MMC2 high half any row", mmc2, 0x1FDB, { 2, 3 } },
        { "MMC4 high half", mmc4, 0x1FDF, { 2, 3 } },
        { "low plane never flips", mmc4, 0x0FD3, { 2, 4 } },
        { "other tiles", mmc4, 0x0FC8, { 2, 4 } },
        { "nametable addresses", mmc4, 0x2FD8, { 2, 4 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(c.spec);
        test::write_all(cart, chr_registers);
        cart.ppu_address(c.address, 0);
        EXPECT_EQ(halves(cart), c.halves);
    }

    // Back to $FE, and a repeated value leaves the windows alone.
    auto cart = test::make_cart(mmc2);
    test::write_all(cart, chr_registers);
    cart.ppu_address(0x0FD8, 0);
    cart.ppu_address(0x1FE8, 0);
    cart.ppu_address(0x0FE8, 0);
    EXPECT_EQ(halves(cart), (std::array<uint32_t, 2> { 2, 4 }));
    // After poking bank 0, a fetch that leaves the latch value unchanged does not rewrite the
    // window.
    cart.chr_banks[0] = 0;
    cart.ppu_address(0x0FE8, 0);
    EXPECT_EQ(cart.chr_banks[0], 0u);
    // A VRAM address moved by the CPU flips a latch too.
    cart.vram_address_moved(0x0FD8, 0);
    EXPECT_EQ(halves(cart)[0], 1u);
    // A register write re-applies the latched half.
    cart.ppu_address(0x0FD8, 0);
    // With the low latch at $FD, a $B000 write shows in the low half at once.
    cart.cpu_write(0xB000, 7, 10);
    EXPECT_EQ(halves(cart), (std::array<uint32_t, 2> { 7, 4 }));
}

TEST(Mmc2, StateRecord)
{
    auto cart = test::make_cart(mmc4);
    test::write_all(cart, chr_registers);
    test::write_all(cart, { { 0xA000, 5 }, { 0xF000, 1 } });
    cart.ppu_address(0x0FD8, 0);
    auto state = test::saved(cart);
    // The tail holds PRG 5, the four CHR registers, the two latches (0 for $FD, 1 for $FE) and the
    // layout byte.
    EXPECT_EQ(std::vector<uint8_t>(state.end() - 8, state.end()), (std::vector<uint8_t> { 5, 1, 2, 3, 4, 0, 1, 1 }));

    // Latch bytes keep only bit 0; the layout byte is a boolean.
    state[state.size() - 3] = 0xFF;
    state[state.size() - 1] = 0x80;
    auto fresh = test::make_cart(mmc4);
    core::StateReader reader(state);
    ASSERT_TRUE(fresh.load_state(reader));
    fresh.cpu_write(0xC000, 9, 10);
    EXPECT_EQ(halves(fresh), (std::array<uint32_t, 2> { 9, 4 }));
    EXPECT_EQ(fresh.nametable_banks, nametable_row(Mirroring::Horizontal));

    // Any cut inside the eight-byte tail is refused as truncated.
    for (size_t cut = state.size() - 8; cut < state.size(); ++cut) {
        core::StateReader short_reader { std::span<uint8_t const>(state).first(cut) };
        auto status = fresh.load_state(short_reader);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().kind(), core::StateError::Kind::Truncated);
    }
}
