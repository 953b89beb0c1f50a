/*
 * Tests the discrete mappers 0, 2, 3, 7, 11, 66 and 71 through the shared fixture. It checks PRG
 * and CHR windows and nametable rows after CPU writes, and bus conflicts in which a written value
 * is ANDed with the ROM byte at the address. It also checks that power_on restores the start banks
 * while reset does not, checks the bytes each mapper appends to the save-state record, and checks
 * how Camerica's stored page byte decodes. Windows are compared as bank numbers from prg_windows
 * and chr_windows.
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
constexpr Chr chr_identity { 0, 1, 2, 3, 4, 5, 6, 7 };
constexpr NametableRow horizontal { 0x000, 0x000, 0x400, 0x400 };
constexpr NametableRow vertical { 0x000, 0x400, 0x000, 0x400 };
constexpr NametableRow lower { 0, 0, 0, 0 };
constexpr NametableRow upper { 0x400, 0x400, 0x400, 0x400 };

// Turns an 8 KiB CHR bank into its eight 1 KiB window numbers: bank 1 gives 8-15.
Chr chr_8k(uint32_t bank)
{
    Chr banks {};
    for (uint32_t w = 0; w < 8; ++w)
        banks[w] = 8 * bank + w;
    return banks;
}

struct BankCase {
    char const* name;
    InesSpec spec;
    std::vector<Write> writes;
    Prg prg;
    Chr chr;
    NametableRow nametables;
};

// ROM byte k of the image holds its 8 KiB bank number; bus-conflict cases overwrite one byte.
void expect_banks(BankCase const& c, Cart& cart)
{
    SCOPED_TRACE(c.name);
    test::write_all(cart, c.writes);
    EXPECT_EQ(test::prg_windows(cart), c.prg);
    EXPECT_EQ(test::chr_windows(cart), c.chr);
    EXPECT_EQ(cart.nametable_banks, c.nametables);
}

}

TEST(DiscreteMappers, BankWindowsAfterWrites)
{
    InesSpec nrom16 { .mapper = 0, .prg_16k = 1 };
    InesSpec uxrom { .mapper = 2, .prg_16k = 8, .chr_8k = 0 };
    InesSpec cnrom { .mapper = 3, .prg_16k = 1, .chr_8k = 4, .flags6 = 1 };
    InesSpec axrom { .mapper = 7, .prg_16k = 16, .chr_8k = 0 };
    InesSpec color_dreams { .mapper = 11, .prg_16k = 8, .chr_8k = 8 };
    InesSpec gxrom { .mapper = 66, .prg_16k = 8, .chr_8k = 4 };
    InesSpec camerica { .mapper = 71, .prg_16k = 8, .chr_8k = 0, .flags6 = 1 };
    // UxROM with 16 banks of 8 KiB fixes 14 and 15 at the top; a write of 9 wraps to 16 KiB bank
    // 1, banks 2 and 3. CNROM 5 mod 4 is 1. AxROM bit 4 picks the single-screen page; 0xEA selects
    // 32 KiB bank 2 (banks 8-11) with bit 4 clear. A Camerica $C000 write of 3 gives banks 6 and
    // 7. Once a $9000-$9FFF write sets the page, later bank writes keep that page instead of the
    // header layout.
    BankCase cases[] = {
        { "NROM 16 KiB seen twice", nrom16, { { 0x8000, 3 } }, { 0, 1, 0, 1 }, chr_identity, horizontal },
        { "UxROM power-on", uxrom, {}, { 0, 1, 14, 15 }, chr_identity, horizontal },
        { "UxROM bank wraps", uxrom, { { 0x8000, 9 } }, { 2, 3, 14, 15 }, chr_identity, horizontal },
        { "UxROM ignores $6000", uxrom, { { 0x6000, 3 } }, { 0, 1, 14, 15 }, chr_identity, horizontal },
        { "CNROM 5 mod 4", cnrom, { { 0xFFFF, 5 } }, { 0, 1, 0, 1 }, chr_8k(1), vertical },
        { "AxROM upper page", axrom, { { 0x8000, 0x10 } }, { 0, 1, 2, 3 }, chr_identity, upper },
        { "AxROM bit 3 banks, bits 5-7 ignored", axrom, { { 0x8000, 0xEA } }, { 8, 9, 10, 11 }, chr_identity, lower },
        { "AxROM power-on page", axrom, {}, { 0, 1, 2, 3 }, chr_identity, lower },
        // The latch ANDs with the ROM byte, here the bank number 0.
        { "Color Dreams conflict", color_dreams, { { 0x8000, 0x21 } }, { 0, 1, 2, 3 }, chr_identity, horizontal },
        { "GxROM conflict", gxrom, { { 0x8000, 0x12 } }, { 0, 1, 2, 3 }, chr_identity, horizontal },
        { "Camerica power-on", camerica, {}, { 0, 1, 14, 15 }, chr_identity, vertical },
        { "Camerica bank keeps header layout", camerica, { { 0xC000, 3 } }, { 6, 7, 14, 15 }, chr_identity, vertical },
        { "Camerica ignores $8000 and $A000", camerica, { { 0x8000, 3 }, { 0xA000, 0x10 } }, { 0, 1, 14, 15 }, chr_identity, vertical },
        { "Camerica upper page for good", camerica, { { 0x9000, 0x10 }, { 0xC000, 2 } }, { 4, 5, 14, 15 }, chr_identity, upper },
        { "Camerica lower page", camerica, { { 0x9FFF, 0xEF }, { 0xC000, 1 } }, { 2, 3, 14, 15 }, chr_identity, lower },
    };
    for (auto const& c : cases) {
        auto cart = test::make_cart(c.spec);
        expect_banks(c, cart);
    }
}

TEST(DiscreteMappers, BusConflictsAndTheRomByte)
{
    struct {
        char const* name;
        InesSpec spec;
        uint8_t written;
        uint8_t rom;
        Prg prg;
        Chr chr;
    } cases[] = {
        { "UxROM submapper 2", { .mapper = 2, .nes2 = true, .submapper = 2, .prg_16k = 8, .chr_8k = 0 }, 0x07, 0x05, { 10, 11, 14, 15 }, chr_identity },
        { "UxROM without", { .mapper = 2, .nes2 = true, .prg_16k = 8, .chr_8k = 0 }, 0x07, 0x05, { 14, 15, 14, 15 }, chr_identity },
        { "iNES UxROM never", { .mapper = 2, .submapper = 2, .prg_16k = 8, .chr_8k = 0 }, 0x07, 0x05, { 14, 15, 14, 15 }, chr_identity },
        { "CNROM submapper 2", { .mapper = 3, .nes2 = true, .submapper = 2, .prg_16k = 2, .chr_8k = 4 }, 0x03, 0x02, { 0, 1, 2, 3 }, chr_8k(2) },
        { "AxROM submapper 2", { .mapper = 7, .nes2 = true, .submapper = 2, .prg_16k = 8, .chr_8k = 0 }, 0x13, 0x01, { 4, 5, 6, 7 }, chr_identity },
        { "Color Dreams always", { .mapper = 11, .prg_16k = 8, .chr_8k = 8 }, 0xFF, 0x21, { 4, 5, 6, 7 }, chr_8k(2) },
        { "GxROM always", { .mapper = 66, .prg_16k = 8, .chr_8k = 4 }, 0xFF, 0x12, { 4, 5, 6, 7 }, chr_8k(2) },
        { "Camerica never", { .mapper = 71, .prg_16k = 8, .chr_8k = 0 }, 0x07, 0x05, { 14, 15, 14, 15 }, chr_identity },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(c.spec);
        uint16_t address = 0xC123;
        // Puts c.rom at the ROM byte behind $C123, so a write there meets it on the bus.
        cart.prg_rom[cart.prg_banks[2] + 0x0123] = c.rom;
        ASSERT_EQ(cart.prg_byte(address), c.rom);
        // With a conflict, 07 & 05 = 05 gives UxROM banks 10 and 11, and without one, 07 gives 14
        // and 15. An iNES header ignores the submapper. For Color Dreams, FF & 21 gives PRG bank 1
        // and CHR bank 2, and for GxROM, FF & 12 gives PRG bank 1 and CHR bank 2.
        cart.cpu_write(address, c.written, 50);
        EXPECT_EQ(test::prg_windows(cart), c.prg);
        EXPECT_EQ(test::chr_windows(cart), c.chr);
    }
}

TEST(DiscreteMappers, PowerOnRestoresTheStartBanks)
{
    auto cart = test::make_cart({ .mapper = 7, .prg_16k = 16, .chr_8k = 0 });
    cart.cpu_write(0x8000, 0x13, 10);
    cart.irq = true;
    // power_on brings back the start banks and the lower page and clears irq. reset keeps the
    // banks a later write chose.
    cart.power_on();
    EXPECT_EQ(test::prg_windows(cart), (Prg { 0, 1, 2, 3 }));
    EXPECT_EQ(cart.nametable_banks, lower);
    EXPECT_FALSE(cart.irq);
    cart.cpu_write(0x8000, 0x01, 10);
    cart.reset(); // nothing on a soft reset
    EXPECT_EQ(test::prg_windows(cart), (Prg { 4, 5, 6, 7 }));
}

TEST(DiscreteMappers, StateRecords)
{
    struct {
        char const* name;
        InesSpec spec;
        std::vector<Write> writes;
        std::vector<uint8_t> record;
    } cases[] = {
        { "NROM", { .mapper = 0 }, {}, {} },
        { "UxROM", { .mapper = 2, .prg_16k = 8 }, { { 0x8000, 0x85 } }, { 0x85 } },
        { "GxROM", { .mapper = 66, .prg_16k = 8 }, { { 0xA000, 0x31 } }, { 0x01 } }, // ANDed with ROM byte 1
        { "Camerica not chosen", { .mapper = 71, .prg_16k = 8 }, { { 0xC000, 6 } }, { 6, 0 } },
        { "Camerica lower", { .mapper = 71, .prg_16k = 8 }, { { 0x9000, 0 } }, { 0, 1 } },
        { "Camerica upper", { .mapper = 71, .prg_16k = 8 }, { { 0x9000, 0x10 } }, { 0, 2 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(c.spec);
        test::write_all(cart, c.writes);
        auto before = test::saved(cart);
        auto cart_size = before.size() - c.record.size();
        EXPECT_EQ(std::vector<uint8_t>(before.begin() + long(cart_size), before.end()), c.record);

        auto fresh = test::make_cart(c.spec);
        core::StateReader reader(before);
        ASSERT_TRUE(fresh.load_state(reader));
        EXPECT_EQ(reader.position(), before.size());
        EXPECT_EQ(test::saved(fresh), before);

        // Cut anywhere inside the mapper's record: truncated.
        for (size_t cut = cart_size; cut < before.size(); ++cut) {
            core::StateReader short_reader { std::span<uint8_t const>(before).first(cut) };
            auto status = fresh.load_state(short_reader);
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().kind(), core::StateError::Kind::Truncated);
        }
    }
}

TEST(DiscreteMappers, CamericaStoredPageDecodes)
{
    struct {
        uint8_t stored;
        NametableRow after_bank_write;
    } cases[] = { { 0, vertical }, { 1, lower }, { 2, upper }, { 0xFF, upper } };
    for (auto const& c : cases) {
        auto cart = test::make_cart({ .mapper = 71, .prg_16k = 8, .flags6 = 1 });
        auto state = test::saved(cart);
        state.back() = c.stored;
        core::StateReader reader(state);
        ASSERT_TRUE(cart.load_state(reader));
        cart.cpu_write(0xC000, 1, 10);
        EXPECT_EQ(cart.nametable_banks, c.after_bank_write) << int(c.stored);
    }
}
