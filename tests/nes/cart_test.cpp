/*
 * Tests parsing of iNES and NES 2.0 headers, loading images with their error messages and the
 * order of those errors, and sizing of PRG-RAM and CHR-RAM. It also covers nametable mirroring,
 * PRG-RAM paging and its flags, CHR writes, bank-number wrapping, and whether each .nes file under
 * the test-ROM directory loads. Headers are built byte by byte with raw_header, and cartridges are
 * built through the shared fixture, whose ROM bytes hold their own bank numbers.
 */
#include "nes/cart.h"

#include "cart_fixture.h"
#include "support/shared_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace vorla;
using namespace vorla::nes;
using vorla::test::InesSpec;

namespace {

// Starts from the four magic bytes with every other byte zero, then sets each (index, value) pair
// in order, so a later pair wins. The index must be 0-15.
std::array<uint8_t, 16> raw_header(std::initializer_list<std::pair<int, int>> bytes)
{
    std::array<uint8_t, 16> header { 'N', 'E', 'S', 0x1A };
    for (auto [index, value] : bytes)
        header[size_t(index)] = uint8_t(value);
    return header;
}

struct HeaderCase {
    char const* name;
    std::array<uint8_t, 16> bytes;
    CartHeader expected;
};

}

TEST(CartHeader, ParsesIneSAndNes2Fields)
{
    auto header = [](uint64_t prg, uint64_t chr, uint64_t prg_ram, uint64_t chr_ram, uint16_t mapper, uint8_t submapper,
                      Mirroring mirroring, uint8_t region, bool battery, bool trainer, bool nes2) {
        return CartHeader { prg, chr, prg_ram, chr_ram, mapper, submapper, mirroring, region, battery, trainer, nes2 };
    };
    auto const H = Mirroring::Horizontal;
    auto const V = Mirroring::Vertical;
    auto const F = Mirroring::FourScreen;
    // iNES: byte 4 counts 16 KiB, byte 5 counts 8 KiB and byte 8 counts 8 KiB of PRG-RAM, with 0
    // read as 8192; CHR RAM is 8192 when there is no CHR ROM. The mapper's low nibble comes from
    // flags 6 and the high nibble from flags 7 (0x40, 0x20 → 0x24). A non-zero tail at bytes 12-15
    // makes the parser ignore flags 7 and byte 8. In the NES 2.0 case, byte 9 0x12 adds the high
    // bits 2 and 1 to the ROM sizes. Byte 8 0x41 gives mapper bits 8-11 (0x104) and submapper 4.
    // Bytes 10 and 11 add 64 << n for each nonzero nibble, for example 0x11 → 128 + 128 = 256.
    HeaderCase cases[] = {
        { "plain iNES", raw_header({ { 4, 2 }, { 5, 1 }, { 6, 0x01 } }), header(32768, 8192, 8192, 0, 0, 0, V, 0, false, false, false) },
        { "mapper nibbles", raw_header({ { 4, 1 }, { 6, 0x40 }, { 7, 0x20 } }), header(16384, 0, 8192, 8192, 0x24, 0, H, 0, false, false, false) },
        { "PRG-RAM units", raw_header({ { 4, 1 }, { 8, 3 } }), header(16384, 0, 24576, 8192, 0, 0, H, 0, false, false, false) },
        { "archaic tail", raw_header({ { 4, 1 }, { 6, 0x10 }, { 7, 0x40 }, { 8, 3 }, { 12, 'D' }, { 15, 'e' } }),
            header(16384, 0, 8192, 8192, 1, 0, H, 0, false, false, false) },
        { "battery, trainer, four-screen", raw_header({ { 4, 1 }, { 6, 0x0E } }), header(16384, 0, 8192, 8192, 0, 0, F, 0, true, true, false) },
        { "four-screen overrides vertical", raw_header({ { 4, 1 }, { 6, 0x09 } }), header(16384, 0, 8192, 8192, 0, 0, F, 0, false, false, false) },
        { "format bits 3 are iNES", raw_header({ { 4, 1 }, { 7, 0x0C } }), header(16384, 0, 8192, 8192, 0, 0, H, 0, false, false, false) },
        { "NES 2.0 fields",
            raw_header({ { 4, 3 }, { 5, 5 }, { 6, 0x40 }, { 7, 0x08 }, { 8, 0x41 }, { 9, 0x12 }, { 10, 0x70 }, { 11, 0x07 }, { 12, 0x07 } }),
            header(0x203 * 16384ull, 0x105 * 8192ull, 8192, 8192, 0x104, 4, H, 3, false, false, true) },
        { "NES 2.0 exponent sizes", raw_header({ { 4, (10 << 2) | 1 }, { 5, 0xFF }, { 7, 0x08 }, { 9, 0xFF } }),
            header(3 << 10, 7ull << 40, 0, 0, 0, 0, H, 0, false, false, true) },
        { "NES 2.0 both RAM parts", raw_header({ { 4, 1 }, { 7, 0x08 }, { 10, 0x11 }, { 11, 0x0A } }),
            header(16384, 0, 256, 65536, 0, 0, H, 0, false, false, true) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto parsed = Cart::parse_header(c.bytes);
        ASSERT_TRUE(parsed) << parsed.error().text();
        auto const& got = parsed.value();
        auto const& want = c.expected;
        EXPECT_EQ(got.prg_rom_size, want.prg_rom_size);
        EXPECT_EQ(got.chr_rom_size, want.chr_rom_size);
        EXPECT_EQ(got.prg_ram_size, want.prg_ram_size);
        EXPECT_EQ(got.chr_ram_size, want.chr_ram_size);
        EXPECT_EQ(got.mapper, want.mapper);
        EXPECT_EQ(got.submapper, want.submapper);
        EXPECT_EQ(got.mirroring, want.mirroring);
        EXPECT_EQ(got.region, want.region);
        EXPECT_EQ(got.battery, want.battery);
        EXPECT_EQ(got.trainer, want.trainer);
        EXPECT_EQ(got.nes2, want.nes2);
    }
}

TEST(CartLoad, ReportsErrorsInOrder)
{
    // Makes a 16-byte header followed by body zero bytes.
    auto image = [](std::array<uint8_t, 16> header, size_t body) {
        std::vector<uint8_t> bytes(header.begin(), header.end());
        bytes.resize(bytes.size() + body);
        return bytes;
    };
    auto full = raw_header({ { 4, 2 } });
    auto mapper5 = raw_header({ { 4, 2 }, { 6, 0x50 } });
    auto huge_chr = raw_header({ { 4, 1 }, { 5, 40 << 2 }, { 7, 0x08 }, { 9, 0xF0 } });
    auto huge_chr_mapper5 = huge_chr;
    huge_chr_mapper5[6] = 0x50;
    // The cases give the order of checks: size and magic, then no PRG ROM, then a short PRG, then
    // a short CHR, and only then the mapper. In the huge-CHR case, byte 5 40 << 2 with high nibble
    // F is the exponent form 2^40 × 1. The 16384 + 10 body leaves 10 bytes after the PRG ROM. Byte
    // 8 0x01 under NES 2.0 puts mapper 256 out of reach.
    struct {
        char const* name;
        std::vector<uint8_t> bytes;
        std::string text;
    } cases[] = {
        { "15 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 15), "not a recognized game file" },
        { "wrong magic", image(raw_header({ { 3, 0x1B }, { 4, 2 } }), 32768), "not a recognized game file" },
        { "no PRG ROM", image(raw_header({}), 0), "corrupt file: no PRG ROM" },
        { "no PRG ROM beats mapper", image(raw_header({ { 6, 0x50 } }), 0), "corrupt file: no PRG ROM" },
        { "one byte short", image(full, 32767), "corrupt file: PRG ROM is 32768 bytes, file only has 32767" },
        { "trainer missing", image(raw_header({ { 4, 1 }, { 6, 0x04 } }), 0), "corrupt file: PRG ROM is 16384 bytes, file only has 0" },
        { "short beats mapper", image(mapper5, 100), "corrupt file: PRG ROM is 32768 bytes, file only has 100" },
        { "terabytes of PRG", image(raw_header({ { 4, 0xFF }, { 7, 0x08 }, { 9, 0x0F } }), 16),
            "corrupt file: PRG ROM is 7696581394432 bytes, file only has 16" },
        { "terabytes of CHR", image(huge_chr, 16384 + 10), "corrupt file: CHR ROM is 1099511627776 bytes, file only has 10" },
        { "huge CHR beats mapper", image(huge_chr_mapper5, 16384), "corrupt file: CHR ROM is 1099511627776 bytes, file only has 0" },
        { "mapper 5", image(mapper5, 32768), "unsupported: mapper 5" },
        { "mapper 256", image(raw_header({ { 4, 2 }, { 7, 0x08 }, { 8, 0x01 } }), 32768), "unsupported: mapper 256" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = Cart::create(c.bytes);
        ASSERT_FALSE(cart);
        EXPECT_EQ(cart.error().text(), c.text);
    }
}

TEST(CartLoad, BuildsTheMemoriesFromTheImage)
{
    // The trainer is skipped: PRG starts at byte 528.
    auto trained = test::make_cart({ .prg_16k = 1, .chr_8k = 1, .flags6 = 0x04 });
    // Bank 0 at $8000 and bank 1 at $BFFF show that the 512-byte trainer was skipped.
    EXPECT_EQ(trained.prg_byte(0x8000), 0);
    EXPECT_EQ(trained.prg_byte(0xBFFF), 1);

    // A 16 KiB image is seen twice in $8000-$FFFF.
    EXPECT_EQ(test::prg_windows(trained), (std::array<uint32_t, 4> { 0, 1, 0, 1 }));
    EXPECT_EQ(trained.prg_rom.size(), 16384u);
    EXPECT_EQ(test::chr_windows(trained), (std::array<uint32_t, 8> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    EXPECT_FALSE(trained.chr_is_ram);
    // CHR bytes hold their 1 KiB bank number, so $1C00 reads 7.
    EXPECT_EQ(trained.read_chr(0x1C00), 7);

    // A 1 KiB PRG ROM (exponent form) fills the 8 KiB bank with eight copies.
    std::vector<uint8_t> tiny { 'N', 'E', 'S', 0x1A, (10 << 2) | 0, 0, 0, 0x08, 0, 0x0F, 0, 0x07, 0, 0, 0, 0 };
    for (int i = 0; i < 1024; ++i)
        tiny.push_back(uint8_t(i * 7));
    auto small = Cart::create(tiny);
    ASSERT_TRUE(small) << small.error().text();
    EXPECT_EQ(small->prg_rom.size(), 8192u);
    for (uint16_t offset : { 0, 1, 1023 })
        for (uint16_t copy : { 0, 3, 7 })
            EXPECT_EQ(small->prg_byte(uint16_t(0x8000 + copy * 1024 + offset)), uint8_t(offset * 7));
    EXPECT_TRUE(small->chr_is_ram);
    EXPECT_EQ(small->chr.size(), 8192u);

    // A CHR ROM that the image cuts short: the missing bytes are zero.
    auto image = test::ines_image({ .prg_16k = 1, .chr_8k = 1 });
    // Dropping the last 4096 bytes keeps 1 KiB banks 0-3 and leaves banks 4-7 zero-filled.
    image.resize(image.size() - 4096);
    auto cut = Cart::create(image);
    ASSERT_TRUE(cut) << cut.error().text();
    EXPECT_EQ(cut->chr.size(), 8192u);
    EXPECT_EQ(cut->read_chr(0x0C00), 3);
    EXPECT_EQ(cut->read_chr(0x1000), 0);
    EXPECT_EQ(cut->read_chr(0x1C00), 0);
}

TEST(CartLoad, SizesThePrgAndChrRam)
{
    // In iNES, byte 8 = 3 (24 KiB) becomes 32768. In NES 2.0, 0x77 gives 8192 + 8192 and CHR 0x09
    // gives 64 << 9. With 0x17 both RAMs sum to 8192 + 128 = 8320: PRG-RAM comes out as 16384
    // while CHR RAM stays at 8320.
    struct {
        char const* name;
        InesSpec spec;
        size_t prg_ram;
        size_t chr;
    } cases[] = {
        { "iNES default", { .chr_8k = 0 }, 8192, 8192 },
        { "iNES 24 KiB rounds up", { .chr_8k = 0, .prg_ram = 3 }, 32768, 8192 },
        { "NES 2.0 none", { .nes2 = true, .chr_8k = 0 }, 0, 8192 },
        { "NES 2.0 battery 8 KiB", { .nes2 = true, .chr_8k = 0, .prg_ram = 0x70 }, 8192, 8192 },
        { "NES 2.0 two parts", { .nes2 = true, .chr_8k = 0, .prg_ram = 0x77, .chr_ram = 0x09 }, 16384, 32768 },
        { "NES 2.0 odd sum", { .nes2 = true, .chr_8k = 0, .prg_ram = 0x17, .chr_ram = 0x17 }, 16384, 8320 },
        { "CHR ROM", { .chr_8k = 2 }, 8192, 16384 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = test::make_cart(c.spec);
        EXPECT_EQ(cart.prg_ram.size(), c.prg_ram);
        EXPECT_EQ(cart.chr.size(), c.chr);
    }
}

TEST(CartLoad, MirroringPicksTheNametableRow)
{
    // Flags 6 bit 0 picks vertical over horizontal, and bit 3 picks four-screen whatever bit 0
    // holds.
    struct {
        uint8_t flags6;
        NametableRow row;
    } cases[] = {
        { 0x00, { 0x000, 0x000, 0x400, 0x400 } },
        { 0x01, { 0x000, 0x400, 0x000, 0x400 } },
        { 0x08, { 0x000, 0x400, 0x800, 0xC00 } },
        { 0x09, { 0x000, 0x400, 0x800, 0xC00 } },
    };
    for (auto const& c : cases) {
        auto cart = test::make_cart({ .flags6 = c.flags6 });
        EXPECT_EQ(cart.nametable_banks, c.row) << int(c.flags6);
    }
    auto vertical = test::make_cart({ .flags6 = 0x01 });
    // With vertical mirroring, $2C05 (nametable 3) shares RAM with $2405 (nametable 1) but not
    // with $2005.
    vertical.write_nametable(0x2C05, 0x42);
    EXPECT_EQ(vertical.read_nametable(0x2405), 0x42);
    EXPECT_EQ(vertical.read_nametable(0x3405), 0x42); // $3000-$3EFF mirrors $2000-$2EFF
    EXPECT_EQ(vertical.read_nametable(0x2005), 0);
}

TEST(CartLoad, PrgRamFollowsItsFlagsAndPage)
{
    // prg_ram 4 means four 8 KiB units, 32768 bytes.
    auto cart = test::make_cart({ .chr_8k = 0, .prg_ram = 4 });
    ASSERT_EQ(cart.prg_ram.size(), 32768u);
    cart.write_prg_ram(0x6001, 0x11);
    EXPECT_EQ(cart.read_prg_ram(0x6001, 0xAA), 0x11);
    // With the page at 24576, $6001 reaches prg_ram[24577], which is still zero, and $7FFF reaches
    // the last byte.
    cart.prg_ram_bank = 3 * 8192;
    EXPECT_EQ(cart.read_prg_ram(0x6001, 0xAA), 0x00);
    cart.write_prg_ram(0x7FFF, 0x22);
    EXPECT_EQ(cart.prg_ram[32767], 0x22);
    // Any page value stays inside the RAM.
    cart.prg_ram_bank = 0xFFFFF000;
    EXPECT_EQ(cart.read_prg_ram(0x6FFF, 0xAA), cart.prg_ram[(0xFFFFF000 + 0xFFF) & 0x7FFF]);
    cart.prg_ram_bank = 0;

    // When not writable, writes are dropped and reads still work. When disabled, writes are
    // dropped and reads return the value passed in as the second argument.
    cart.prg_ram_writable = false;
    cart.write_prg_ram(0x6001, 0x33);
    EXPECT_EQ(cart.read_prg_ram(0x6001, 0xAA), 0x11);
    cart.prg_ram_enabled = false;
    cart.prg_ram_writable = true;
    cart.write_prg_ram(0x6001, 0x33);
    EXPECT_EQ(cart.read_prg_ram(0x6001, 0xAA), 0xAA);
    cart.prg_ram_enabled = true;
    EXPECT_EQ(cart.read_prg_ram(0x6001, 0xAA), 0x11);

    // With no PRG-RAM at all, reads return the passed-in value and writes have no effect.
    auto none = test::make_cart({ .nes2 = true });
    none.write_prg_ram(0x6000, 1);
    EXPECT_EQ(none.read_prg_ram(0x6000, 0x5A), 0x5A);
}

TEST(CartLoad, ChrWritesReachOnlyChrRam)
{
    auto ram = test::make_cart({ .chr_8k = 0 });
    ram.write_chr(0x1234, 0x77);
    EXPECT_EQ(ram.read_chr(0x1234), 0x77);
    auto rom = test::make_cart({ .chr_8k = 1 });
    rom.write_chr(0x1234, 0x77);
    // $1234 lies in 1 KiB bank 4, so the CHR ROM still reads 4.
    EXPECT_EQ(rom.read_chr(0x1234), 4);
}

TEST(CartBanks, NumbersWrapModuloTheBankCount)
{
    // set_prg_8k(0, 7) gives 7 mod 6 = 1. set_prg_32k(1) gives banks 4-7 mod 6 = 4, 5, 0, 1.
    // set_chr_4k(1, 3) gives 12-15 mod 8, which is the identity map. 1000 mod 8 = 0.
    auto cart = test::make_cart({ .prg_16k = 3, .chr_8k = 1 }); // six 8 KiB banks
    cart.set_prg_8k(0, 7);
    cart.set_prg_16k(1, ~0ull);
    EXPECT_EQ(test::prg_windows(cart), (std::array<uint32_t, 4> { 1, 1, (2 * ~0ull) % 6, (2 * ~0ull + 1) % 6 }));
    cart.set_prg_16k(1, cart.last_prg_16k());
    EXPECT_EQ(test::prg_windows(cart)[2], 4u);
    EXPECT_EQ(test::prg_windows(cart)[3], 5u);
    cart.set_prg_32k(1);
    EXPECT_EQ(test::prg_windows(cart), (std::array<uint32_t, 4> { 4, 5, 0, 1 }));
    cart.set_chr_4k(1, 3);
    EXPECT_EQ(test::chr_windows(cart), (std::array<uint32_t, 8> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    cart.set_chr_1k(2, 1000);
    EXPECT_EQ(test::chr_windows(cart)[2], 0u);

    // A single 8 KiB bank: the last 16 KiB is bank 0 in both windows.
    std::vector<uint8_t> tiny { 'N', 'E', 'S', 0x1A, 13 << 2, 0, 0, 0x08, 0, 0x0F, 0, 0, 0, 0, 0, 0 };
    tiny.resize(16 + 8192);
    auto one = Cart::create(tiny);
    ASSERT_TRUE(one);
    one->set_prg_16k(1, one->last_prg_16k());
    EXPECT_EQ(one->prg_banks[2], 0u);
    EXPECT_EQ(one->prg_banks[3], 0u);
}

TEST(CartLoad, EveryTestRomLoads)
{
    auto roms = test::testroms_dir();
    // The test is skipped when there is no ROM directory, and it fails if the directory holds no
    // .nes file.
    if (!roms)
        GTEST_SKIP() << "no test ROMs";
    int loaded = 0;
    for (auto const& entry : std::filesystem::recursive_directory_iterator(*roms / "nes")) {
        if (entry.path().extension() != ".nes")
            continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto cart = Cart::create(bytes);
        EXPECT_TRUE(cart) << entry.path() << ": " << cart.error().text();
        ++loaded;
    }
    EXPECT_GT(loaded, 0);
}
