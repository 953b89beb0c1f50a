/*
 * Tests the cartridge save-state record: a full round trip, which items it holds, truncation
 * inside each item, blob-length checks and bank-map validation. The helpers find offsets in a
 * saved record, patch little-endian values into it and load it back through a fresh StateReader.
 * As tables_at shows, a record starts with 4096 bytes of nametable RAM and the length-prefixed
 * PRG-RAM blob, then the length-prefixed CHR blob only when CHR is RAM, then the bank tables.
 */
#include "cart_fixture.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::nes;
using core::StateError;
using test::InesSpec;

namespace {

// Byte offset of the bank tables (item 4) in a cartridge record.
size_t tables_at(CartBoard const& cart)
{
    // Nametable RAM, then the 4-byte PRG-RAM length and its bytes, then the CHR blob only for CHR
    // RAM. For a CHR-ROM cart with the default 8 KiB PRG-RAM this is 4096 + 4 + 8192 = 12292.
    return 4096 + 4 + cart.prg_ram.size() + (cart.chr_is_ram ? 4 + cart.chr.size() : 0);
}

// Stores value low byte first at at..at+3, so at + 3 must lie inside state.
void put_u32(std::vector<uint8_t>& state, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        state[at + size_t(i)] = uint8_t(value >> (8 * i));
}

void put_u16(std::vector<uint8_t>& state, size_t at, uint16_t value)
{
    state[at] = uint8_t(value);
    state[at + 1] = uint8_t(value >> 8);
}

// Each call builds a new reader, so loading always starts at byte 0 of state.
core::StateStatus load(Cart& cart, std::span<uint8_t const> state)
{
    core::StateReader reader(state);
    return cart.load_state(reader);
}

}

TEST(CartState, RoundTripRestoresMemoriesTablesAndFlags)
{
    InesSpec spec { .mapper = 2, .prg_16k = 8, .chr_8k = 0, .prg_ram = 2 };
    auto cart = test::make_cart(spec);
    cart.nametable_ram[5] = 0x55;
    cart.prg_ram[16383] = 0x66;
    cart.chr[8191] = 0x77;
    cart.cpu_write(0x8000, 3, 10);
    cart.set_chr_1k(3, 6);
    cart.set_nametables(Mirroring::SingleUpper);
    cart.prg_ram_bank = 0x12345;
    cart.prg_ram_enabled = false;
    cart.prg_ram_writable = false;
    cart.irq = true;
    cart.a12_level = true;
    // In the expected size, 16 is four 32-bit PRG offsets, 32 is eight 32-bit CHR offsets, 8 is
    // four 16-bit nametable offsets and 4 is the PRG-RAM page. The 1 is the UxROM latch that the
    // $8000 write set.
    auto state = test::saved(cart);
    // memories, blobs, tables, page, four flags, the latch
    EXPECT_EQ(state.size(), 4096 + 4 + 16384 + 4 + 8192 + 16 + 32 + 8 + 4 + 4 + 1u);

    auto fresh = test::make_cart(spec);
    state.push_back(0xEE); // bytes after the record are not read
    core::StateReader reader(state);
    ASSERT_TRUE(fresh.load_state(reader));
    // The reader stops right before the appended byte, so the record's own length is exact.
    EXPECT_EQ(reader.position(), state.size() - 1);
    EXPECT_EQ(fresh.nametable_ram, cart.nametable_ram);
    EXPECT_EQ(fresh.prg_ram, cart.prg_ram);
    EXPECT_EQ(fresh.chr, cart.chr);
    EXPECT_EQ(fresh.prg_banks, cart.prg_banks);
    EXPECT_EQ(fresh.chr_banks, cart.chr_banks);
    EXPECT_EQ(fresh.nametable_banks, cart.nametable_banks);
    EXPECT_EQ(fresh.prg_ram_bank, 0x12345u);
    EXPECT_FALSE(fresh.prg_ram_enabled);
    EXPECT_FALSE(fresh.prg_ram_writable);
    EXPECT_TRUE(fresh.irq);
    EXPECT_TRUE(fresh.a12_level);
    state.pop_back();
    // With the extra byte dropped, saving the loaded cart gives the same bytes again.
    EXPECT_EQ(test::saved(fresh), state);
}

TEST(CartState, ChrRomIsNotInTheRecord)
{
    auto rom = test::make_cart({ .chr_8k = 1 });
    auto ram = test::make_cart({ .chr_8k = 0 });
    // The only difference between the two records is the CHR blob: its 4-byte length plus 8192
    // bytes.
    EXPECT_EQ(test::saved(ram).size() - test::saved(rom).size(), 4 + 8192u);
    // Whether the CHR blob is read follows the cartridge, not the stream.
    auto state = test::saved(rom);
    // The CHR-RAM cart expects a CHR blob, so it reads the first four bytes of the ROM record's
    // bank tables as a length, and that length is not 8192.
    auto status = load(ram, state);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), "save state has an invalid blob length");
}

TEST(CartState, EveryCutIsTruncated)
{
    auto cart = test::make_cart({ .mapper = 2, .chr_8k = 0 });
    auto state = test::saved(cart);
    // One cut in every item; each read stops short.
    for (size_t cut : { size_t(0), size_t(4095), size_t(4097), size_t(4096 + 4 + 8191), size_t(4096 + 4 + 8192 + 5),
             tables_at(cart) + 1, tables_at(cart) + 17, tables_at(cart) + 50, tables_at(cart) + 57, tables_at(cart) + 60,
             tables_at(cart) + 62, state.size() - 1 }) {
        // The cuts fall in the nametable RAM, the PRG-RAM length and data, the CHR data, the PRG
        // table, the CHR table (+16), the nametable table (+48), the page (+56), the flags (+60,
        // +62) and the final latch byte.
        auto status = load(cart, std::span(state).first(cut));
        ASSERT_FALSE(status) << cut;
        EXPECT_EQ(status.error().kind(), StateError::Kind::Truncated) << cut;
    }
}

TEST(CartState, RejectsBlobsOfAnotherSize)
{
    auto small = test::make_cart({ .chr_8k = 0 });
    auto big = test::make_cart({ .chr_8k = 0, .prg_ram = 2 });
    auto state = test::saved(big);
    // The record's PRG-RAM length is 16384, but small has 8192, so the load fails before any data
    // is copied.
    auto status = load(small, state);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), "save state has an invalid blob length");

    auto no_ram = test::make_cart({ .nes2 = true, .chr_8k = 1 });
    auto empty_blob = test::saved(no_ram);
    // A NES 2.0 header with no PRG-RAM size gives a zero-length blob, and such a record still
    // loads.
    EXPECT_EQ(empty_blob[4096], 0); // PRG-RAM blob of length 0
    EXPECT_TRUE(load(no_ram, empty_blob));
}

TEST(CartState, BankMapEdges)
{
    auto cart = test::make_cart({ .prg_16k = 2, .chr_8k = 1 }); // 32 KiB PRG, 8 KiB CHR
    auto good = test::saved(cart);
    size_t tables = tables_at(cart);
    // Offsets follow the table layout: PRG window 1 at +4, CHR window 7 at +16+28, nametable slot
    // 3 at +48+6 and the page at +56. The checks are bounds only: an unaligned 100 passes, but a
    // PRG offset above 32768 - 8192 fails, and so does a nametable offset above 0xC00 in 4 KiB of
    // RAM. 0xFFFFFFFF would wrap if offset + 8192 were computed in 32 bits, and it is rejected.
    struct {
        char const* name;
        size_t at;
        uint32_t value;
        bool wide;
        bool accepted;
    } cases[] = {
        { "last PRG offset", tables + 4, 32768 - 8192, true, true },
        { "PRG offset one past", tables + 4, 32768 - 8192 + 1, true, false },
        { "unaligned PRG offset", tables + 4, 100, true, true },
        { "PRG offset wraps in 32 bits", tables + 4, 0xFFFFFFFF, true, false },
        { "last CHR offset", tables + 16 + 28, 8192 - 1024, true, true },
        { "CHR offset one past", tables + 16 + 28, 8192 - 1024 + 1, true, false },
        { "nametable 0xC00", tables + 48 + 6, 0xC00, false, true },
        { "nametable 0xC01", tables + 48 + 6, 0xC01, false, false },
        { "any PRG-RAM page", tables + 56, 0xFFFFFFFF, true, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = good;
        if (c.wide)
            put_u32(state, c.at, c.value);
        else
            put_u16(state, c.at, uint16_t(c.value));
        // The target gets non-default banks first, so a rejected load that left the tables alone
        // can be told apart from one that reset them.
        auto target = test::make_cart({ .prg_16k = 2, .chr_8k = 1 });
        target.set_prg_32k(0);
        target.set_chr_1k(0, 3);
        auto before_prg = target.prg_banks;
        auto before_chr = target.chr_banks;
        auto status = load(target, state);
        EXPECT_EQ(status.ok(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(status.error().text(), "save state has an invalid bank map");
            // The rejected tables never replace the live ones.
            EXPECT_EQ(target.prg_banks, before_prg);
            EXPECT_EQ(target.chr_banks, before_chr);
        }
    }
}
