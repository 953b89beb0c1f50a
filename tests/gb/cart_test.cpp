/*
 * Tests header checks and type decoding in GbCart::create, then how controller writes map ROM and
 * RAM banks. Each ROM bank in the built image carries its own number at bank_marker, so bank_at
 * can tell, through rom_offset0 and rom_offset1, which bank sits at 0x0000 or 0x4000. Table cases
 * cover each controller's bank-number width and zero rule, RAM enabling, mirroring and 4-bit
 * cells, MBC1 multicart wiring, ROM padding, and reset_registers keeping RAM.
 */
#include "gb/cart.h"

#include "rom_builder.h"

#include <gtest/gtest.h>

#include <utility>

namespace vorla::test {

using gb::CartKind;
using gb::GbCart;

namespace {

GbCart make_cart(GbImage const& spec)
{
    auto cart = GbCart::create(build_image(spec));
    EXPECT_TRUE(cart.ok()) << (cart.ok() ? "" : cart.error().text());
    return std::move(*cart);
}

// The bank number marked in the 16 KiB the CPU sees at `base` (0x0000 or 0x4000).
unsigned bank_at(GbCart const& cart, uint16_t base)
{
    // Each offset is the byte position in rom of a mapped 16 KiB window. The marker is read as a
    // little-endian 16-bit value, so banks above 255, such as 0x102, show correctly.
    uint32_t offset = base < 0x4000 ? cart.rom_offset0 : cart.rom_offset1;
    return cart.rom[offset + bank_marker] | cart.rom[offset + bank_marker + 1] << 8;
}

}

TEST(GbCart, RejectsWhatIsNoGameBoyImage)
{
    auto good = build_image({});
    std::vector<uint8_t> short_image(good.begin(), good.begin() + 335);
    auto no_logo_bad_sum = good;
    no_logo_bad_sum[0x104] ^= 0xFF;
    no_logo_bad_sum[0x14D] ^= 0x01;
    // A 335-byte image is refused, and so is one with both a broken logo byte and a broken
    // checksum; the next test shows that either fault alone still loads.
    for (auto const* image : { &short_image, &no_logo_bad_sum }) {
        auto cart = GbCart::create(*image);
        ASSERT_FALSE(cart.ok());
        EXPECT_EQ(cart.error().text(), "not a recognized game file");
    }

    // An unknown type byte gives an Unsupported error whose detail names the type in hex.
    auto unsupported = GbCart::create(build_image({ .type = 0x20 }));
    ASSERT_FALSE(unsupported.ok());
    EXPECT_EQ(unsupported.error().kind(), core::LoadError::Kind::Unsupported);
    EXPECT_EQ(unsupported.error().text(), "unsupported: cartridge type $20");
    EXPECT_EQ(GbCart::create(build_image({ .type = 0xFE })).error().detail(), "cartridge type $FE");
}

TEST(GbCart, AcceptsEitherChecksumOrLogo)
{
    auto bad_sum = build_image({});
    bad_sum[0x14D] ^= 0x01;
    EXPECT_TRUE(GbCart::create(bad_sum).ok());

    auto no_logo = build_image({});
    no_logo[0x104] = 0;
    fix_header_checksum(no_logo);
    EXPECT_TRUE(GbCart::create(no_logo).ok());
}

// The type decides whether RAM exists. A RAM type with code 0 still gets 8192 bytes, a RAM-less
// type ignores its code, and MBC2 always has 512 cells. Clock types add 48 footer bytes to the
// buffer. Codes 1, 3, 4 and 5 give 2048, 32768, 131072 and 65536 bytes.
TEST(GbCart, TypeDecidesControllerBatteryAndRam)
{
    struct Case {
        uint8_t type;
        uint8_t ram_code;
        CartKind kind;
        bool battery;
        uint32_t ram_size;
        size_t buffer;
    };
    Case const cases[] = {
        { 0x00, 0x02, CartKind::None, false, 0, 0 },
        { 0x08, 0x02, CartKind::None, false, 8192, 8192 },
        { 0x09, 0x00, CartKind::None, true, 8192, 8192 },
        { 0x01, 0x03, CartKind::Mbc1, false, 0, 0 },
        { 0x03, 0x00, CartKind::Mbc1, true, 8192, 8192 },
        { 0x03, 0x01, CartKind::Mbc1, true, 2048, 2048 },
        { 0x05, 0x03, CartKind::Mbc2, false, 512, 512 },
        { 0x06, 0x00, CartKind::Mbc2, true, 512, 512 },
        { 0x0F, 0x03, CartKind::Mbc3, true, 0, 48 },
        { 0x10, 0x03, CartKind::Mbc3, true, 32768, 32768 + 48 },
        { 0x11, 0x03, CartKind::Mbc3, false, 0, 0 },
        { 0x13, 0x04, CartKind::Mbc3, true, 131072, 131072 },
        { 0x19, 0x03, CartKind::Mbc5, false, 0, 0 },
        { 0x1B, 0x05, CartKind::Mbc5, true, 65536, 65536 },
        { 0x1E, 0x03, CartKind::Mbc5, true, 32768, 32768 },
        { 0xFF, 0x00, CartKind::Huc1, true, 8192, 8192 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << std::hex << int(c.type));
        auto cart = make_cart({ .type = c.type, .ram_code = c.ram_code });
        EXPECT_EQ(cart.kind, c.kind);
        EXPECT_EQ(cart.battery, c.battery);
        EXPECT_EQ(cart.ram_size, c.ram_size);
        EXPECT_EQ(cart.ram.size(), c.buffer);
        // Fresh RAM reads 0xFF throughout.
        EXPECT_TRUE(std::all_of(cart.ram.begin(), cart.ram.end(), [](uint8_t b) { return b == 0xFF; }));
    }
}

TEST(GbCart, RomIsPaddedToAPowerOfTwo)
{
    // The header claims 128 KiB, the image holds 48 KiB: the missing banks read 0xFF.
    auto cart = make_cart({ .type = 0x01, .rom_code = 2, .size = 3 * 16384 });
    EXPECT_EQ(cart.rom.size(), 131072u);
    // Bank 3 lies past the 48 KiB image, so it is padding.
    cart.write_control(0x2000, 3);
    EXPECT_EQ(cart.rom[cart.rom_offset1], 0xFF);
    cart.write_control(0x2000, 2);
    EXPECT_EQ(bank_at(cart, 0x4000), 2u);

    // An image longer than its header says keeps all its bytes.
    auto long_image = make_cart({ .type = 0x19, .rom_code = 0, .size = 5 * 16384 });
    // Five banks exceed rom_code 0's 32 KiB, so the ROM pads to 128 KiB, the next power of two.
    EXPECT_EQ(long_image.rom.size(), 131072u);
    long_image.write_control(0x2000, 4);
    EXPECT_EQ(bank_at(long_image, 0x4000), 4u);
}

TEST(GbCart, BankRegistersMapTheRom)
{
    struct Case {
        char const* name;
        GbImage image;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        unsigned high_bank;
        unsigned low_bank;
    };
    // rom_code n means 32 KiB << n, so bank numbers wrap modulo 2 << n. For example, rom_code 2
    // has 8 banks, so bank 13 maps to 5. With 32 banks, MBC1 mode 1 gives upper bits 1 << 5 =
    // 0x20, which masks to 0 at 0x0000, and 0x21 & 31 = 1 at 0x4000.
    Case const cases[] = {
        { "no controller ignores writes", { .type = 0x00 }, { { 0x2000, 3 }, { 0x0000, 0x0A } }, 1, 0 },
        { "MBC1 bank 0 reads as 1", { .type = 0x01, .rom_code = 4 }, { { 0x2000, 0x00 } }, 1, 0 },
        { "MBC1 keeps five bits", { .type = 0x01, .rom_code = 4 }, { { 0x2000, 0x20 } }, 1, 0 },
        { "MBC1 upper bits", { .type = 0x01, .rom_code = 6 }, { { 0x4000, 1 }, { 0x2000, 0x00 } }, 0x21, 0 },
        { "MBC1 mode 1 maps 0x20 low", { .type = 0x01, .rom_code = 6 }, { { 0x4000, 1 }, { 0x6000, 1 } }, 0x21, 0x20 },
        { "MBC1 mode 1 masked", { .type = 0x01, .rom_code = 4 }, { { 0x4000, 1 }, { 0x6000, 1 } }, 1, 0 },
        { "MBC2 uses address bit 8", { .type = 0x05, .rom_code = 3 }, { { 0x2100, 5 }, { 0x2000, 7 } }, 5, 0 },
        { "MBC2 bank 0 reads as 1", { .type = 0x05, .rom_code = 3 }, { { 0x0100, 0 } }, 1, 0 },
        { "MBC2 ignores 4000-7FFF", { .type = 0x05, .rom_code = 3 }, { { 0x4100, 6 } }, 1, 0 },
        { "MBC3 eight bits on 4 MiB", { .type = 0x11, .rom_code = 7 }, { { 0x2000, 0xFF } }, 255, 0 },
        { "MBC3 seven bits on 2 MiB", { .type = 0x11, .rom_code = 6 }, { { 0x2000, 0x80 } }, 1, 0 },
        { "MBC5 allows bank 0", { .type = 0x19, .rom_code = 3 }, { { 0x2000, 0 } }, 0, 0 },
        { "MBC5 ninth bit", { .type = 0x19, .rom_code = 8 }, { { 0x2000, 0x02 }, { 0x3000, 1 } }, 0x102, 0 },
        { "MBC5 ignores 6000-7FFF", { .type = 0x19, .rom_code = 3 }, { { 0x2000, 9 }, { 0x6000, 3 } }, 9, 0 },
        { "HuC1 six bits", { .type = 0xFF, .rom_code = 6 }, { { 0x2000, 0x7F } }, 0x3F, 0 },
        { "bank numbers wrap at the ROM size", { .type = 0x19, .rom_code = 2 }, { { 0x2000, 13 } }, 5, 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = make_cart(c.image);
        // Writes are applied in order; later ones can override or combine with earlier ones.
        for (auto [address, value] : c.writes)
            cart.write_control(address, value);
        EXPECT_EQ(bank_at(cart, 0x4000), c.high_bank);
        EXPECT_EQ(bank_at(cart, 0x0000), c.low_bank);
    }
}

TEST(GbCart, Mbc1MulticartShiftsTheUpperBitsByFour)
{
    auto image = build_image({ .type = 0x01, .rom_code = 5 });
    // Puts logo copies at each 0x40000 boundary, which marks the 1 MiB image as a multicart. The
    // upper bits then shift by 4 and the low register keeps 4 bits: 2 << 4 | (0x13 & 0x0F) = 0x23.
    for (size_t game = 1; game < 4; ++game)
        std::copy_n(image.begin() + 0x104, 48, image.begin() + game * 0x40000 + 0x104);
    auto cart = GbCart::create(image);
    ASSERT_TRUE(cart.ok());
    EXPECT_TRUE(cart->kind_flag);
    cart->write_control(0x4000, 2);
    cart->write_control(0x2000, 0x10);
    EXPECT_EQ(bank_at(*cart, 0x4000), 0x20u);
    cart->write_control(0x2000, 0x13);
    EXPECT_EQ(bank_at(*cart, 0x4000), 0x23u);
    cart->write_control(0x6000, 1);
    EXPECT_EQ(bank_at(*cart, 0x0000), 0x20u);

    // Without the logo copies the same size is wired normally.
    auto plain = make_cart({ .type = 0x01, .rom_code = 5 });
    EXPECT_FALSE(plain.kind_flag);
}

TEST(GbCart, RamEnableAndMirroring)
{
    auto mbc5 = make_cart({ .type = 0x1B, .ram_code = 3 });
    // MBC5 enables RAM only for exactly 0x0A, so 0x1A is refused. MBC1 accepts 0x1A, as the next
    // cart shows.
    mbc5.write_control(0x0000, 0x1A);
    mbc5.write_ram(0xA000, 0x42);
    EXPECT_EQ(mbc5.read_ram(0xA000), 0xFF) << "MBC5 compares the whole byte";
    mbc5.write_control(0x0000, 0x0A);
    mbc5.write_ram(0xA000, 0x42);
    EXPECT_EQ(mbc5.read_ram(0xA000), 0x42);
    // RAM bank 1 is still fresh, so it reads 0xFF.
    mbc5.write_control(0x4000, 1);
    EXPECT_EQ(mbc5.read_ram(0xA000), 0xFF);

    auto mbc1 = make_cart({ .type = 0x03, .ram_code = 1 });
    mbc1.write_control(0x0000, 0x1A);
    mbc1.write_ram(0xA005, 0x33);
    EXPECT_EQ(mbc1.read_ram(0xA805), 0x33) << "2 KiB mirror every 2048 bytes";
    EXPECT_EQ(mbc1.read_ram(0xB805), 0x33);
    mbc1.write_control(0x0000, 0x00);
    EXPECT_EQ(mbc1.read_ram(0xA005), 0xFF);

    auto mbc2 = make_cart({ .type = 0x06 });
    mbc2.write_control(0x0000, 0x0A);
    // MBC2 cells repeat every 512 bytes, so 0xA210 reads the same cell as 0xA010. Each cell stores
    // only the low nibble, 0x0B.
    mbc2.write_ram(0xA010, 0xAB);
    EXPECT_EQ(mbc2.read_ram(0xA010), 0xFB) << "4-bit cells read with the upper nibble set";
    EXPECT_EQ(mbc2.read_ram(0xA210), 0xFB);
    EXPECT_EQ(mbc2.ram[0x10], 0x0B);

    auto rumble = make_cart({ .type = 0x1E, .ram_code = 4 });
    // 0x0F selects RAM bank 0x0F & 7 = 7 at offset 7 * 8192.
    rumble.write_control(0x4000, 0x0F);
    EXPECT_EQ(rumble.ram_offset, 7u * 8192) << "bit 3 drives the motor, not the RAM bank";

    auto huc1 = make_cart({ .type = 0xFF, .ram_code = 2 });
    huc1.write_control(0x0000, 0x0A);
    huc1.write_ram(0xA000, 0x12);
    EXPECT_EQ(huc1.read_ram(0xA000), 0x12);
    // With 0x0E, RAM is replaced by the infrared port, so the write of 0x99 never reaches RAM and
    // 0x12 survives.
    huc1.write_control(0x0000, 0x0E);
    EXPECT_EQ(huc1.read_ram(0xA000), 0xC0) << "the infrared port sees no light";
    huc1.write_ram(0xA000, 0x99);
    huc1.write_control(0x0000, 0x0A);
    EXPECT_EQ(huc1.read_ram(0xA000), 0x12);
}

TEST(GbCart, ResetRestoresRegistersAndKeepsRam)
{
    auto cart = make_cart({ .type = 0x1B, .rom_code = 3, .ram_code = 3 });
    cart.write_control(0x0000, 0x0A);
    cart.write_control(0x2000, 5);
    cart.write_control(0x4000, 2);
    cart.write_ram(0xA000, 0x77);
    // Bank 5 and RAM enable go back to bank 1 and disabled; RAM bank 2's byte at 2 * 8192 keeps
    // 0x77.
    cart.reset_registers();
    EXPECT_EQ(bank_at(cart, 0x4000), 1u);
    EXPECT_FALSE(cart.ram_enable);
    EXPECT_EQ(cart.ram[2 * 8192], 0x77);
}

}
