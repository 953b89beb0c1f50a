/*
 * Drives an MMC1 cartridge (mapper 1) through its serial port: each register value goes in as five
 * one-bit writes at spaced CPU cycles. The tests then read the PRG and CHR windows, the nametable
 * layout, PRG-RAM paging and the mapper's slice of the save state. Each table case builds its own
 * cart with loaded(), so no case sees another's writes. The serial rules, resets and state record
 * get separate tests because they hinge on exact cycle numbers.
 */
#include "cart_fixture.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::nes;
using test::InesSpec;

namespace {

using Prg = std::array<uint32_t, 4>;
using Chr = std::array<uint32_t, 8>;
// Expected CHR windows, in 1 KiB banks, while CHR 0 still selects bank 0 in 8 KiB mode: slot n
// shows bank n.
constexpr Chr chr_identity { 0, 1, 2, 3, 4, 5, 6, 7 };

// Loads a register through five serial writes on separate instructions.
struct Load {
    uint16_t address;
    uint8_t value;
};

// Sends bit 0 first, one bit per write, and the fifth write commits. Example: 0x0D goes out as 1,
// 0, 1, 1, 0.
void load_register(Cart& cart, Load load, uint64_t& cycle)
{
    for (int bit = 0; bit < 5; ++bit) {
        cart.cpu_write(load.address, uint8_t((load.value >> bit) & 1), cycle);
        // Ten cycles apart, because a write on the cycle right after another is swallowed (see
        // SerialRules).
        cycle += 10;
    }
}

Cart loaded(InesSpec const& spec, std::vector<Load> const& loads)
{
    auto cart = test::make_cart(spec);
    uint64_t cycle = 100;
    for (auto load : loads)
        load_register(cart, load, cycle);
    return cart;
}

// The mapper's record: shift, count, control, chr0, chr1, prg, then the last write cycle.
std::vector<uint8_t> registers(Cart const& cart)
{
    auto state = test::saved(cart);
    // The mapper record is the state's last 14 bytes; this keeps its six registers and drops the
    // eight-byte cycle.
    return { state.end() - 14, state.end() - 8 };
}

// board256 has 256 KiB of PRG (32 banks of 8 KiB) and 128 KiB of CHR. board512 has 512 KiB of PRG,
// so bit 4 of the CHR register picks its 256 KiB half.
constexpr InesSpec board256 { .mapper = 1, .prg_16k = 16, .chr_8k = 16 };
constexpr InesSpec board512 { .mapper = 1, .prg_16k = 32, .chr_8k = 0 };

}

TEST(Mmc1, BankWindowsAfterRegisterLoads)
{
    // PRG windows are 8 KiB bank numbers, so on board256 the fixed last 16 KiB shows 30, 31.
    // Example, 32 KiB mode with PRG 3: bit 0 drops to give 2, so 16 KiB banks 2 and 3 show as
    // windows 4 to 7. On board512 with CHR bit 4 set, the same value lands 16 banks higher, at 36
    // to 39.
    struct {
        char const* name;
        InesSpec spec;
        std::vector<Load> loads;
        Prg prg;
        Chr chr;
        Mirroring layout;
    } cases[] = {
        { "power-on", board256, {}, { 0, 1, 30, 31 }, chr_identity, Mirroring::SingleLower },
        { "control 0x0D", board256, { { 0x8000, 0x0D } }, { 0, 1, 30, 31 }, chr_identity, Mirroring::SingleUpper },
        { "vertical, horizontal", board256, { { 0x9FFF, 0x0E } }, { 0, 1, 30, 31 }, chr_identity, Mirroring::Vertical },
        { "horizontal", board256, { { 0x8000, 0x0F } }, { 0, 1, 30, 31 }, chr_identity, Mirroring::Horizontal },
        { "mode 3 switches $8000", board256, { { 0xE000, 5 } }, { 10, 11, 30, 31 }, chr_identity, Mirroring::SingleLower },
        { "mode 2 switches $C000", board256, { { 0x8000, 0x08 }, { 0xE000, 5 } }, { 0, 1, 10, 11 }, chr_identity, Mirroring::SingleLower },
        { "32 KiB mode ignores bit 0", board256, { { 0x8000, 0x00 }, { 0xE000, 3 } }, { 4, 5, 6, 7 }, chr_identity, Mirroring::SingleLower },
        { "8 KiB CHR drops bit 0", board256, { { 0xA000, 5 } }, { 0, 1, 30, 31 }, { 16, 17, 18, 19, 20, 21, 22, 23 }, Mirroring::SingleLower },
        { "4 KiB CHR halves", board256, { { 0x8000, 0x1C }, { 0xA000, 3 }, { 0xC000, 5 } }, { 0, 1, 30, 31 }, { 12, 13, 14, 15, 20, 21, 22, 23 },
            Mirroring::SingleLower },
        { "256 KiB ignores outer bit", board256, { { 0xA000, 0x10 } }, { 0, 1, 30, 31 }, { 64, 65, 66, 67, 68, 69, 70, 71 },
            Mirroring::SingleLower },
        { "512 KiB power-on", board512, {}, { 0, 1, 30, 31 }, chr_identity, Mirroring::SingleLower },
        { "512 KiB upper half", board512, { { 0xA000, 0x10 }, { 0xE000, 2 } }, { 36, 37, 62, 63 }, chr_identity, Mirroring::SingleLower },
        { "512 KiB mode 2 upper half", board512, { { 0x8000, 0x08 }, { 0xA000, 0x10 }, { 0xE000, 2 } }, { 32, 33, 36, 37 }, chr_identity,
            Mirroring::SingleLower },
        { "512 KiB 32 KiB mode", board512, { { 0x8000, 0x00 }, { 0xA000, 0x10 }, { 0xE000, 3 } }, { 36, 37, 38, 39 }, chr_identity,
            Mirroring::SingleLower },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = loaded(c.spec, c.loads);
        EXPECT_EQ(test::prg_windows(cart), c.prg);
        EXPECT_EQ(test::chr_windows(cart), c.chr);
        EXPECT_EQ(cart.nametable_banks, nametable_row(c.layout));
    }
}

TEST(Mmc1, PrgRamPageAndEnable)
{
    struct {
        char const* name;
        uint8_t prg_ram_units;
        std::vector<Load> loads;
        uint32_t page;
        bool enabled;
    } cases[] = {
        { "32 KiB page 3", 4, { { 0xA000, 0x0C } }, 3 * 8192, true },
        { "16 KiB page 1", 2, { { 0xA000, 0x08 } }, 8192, true },
        { "16 KiB ignores bit 2", 2, { { 0xA000, 0x04 } }, 0, true },
        { "8 KiB has no pages", 1, { { 0xA000, 0x0C } }, 0, true },
        { "disabled by prg bit 4", 1, { { 0xE000, 0x10 } }, 0, false },
        { "enabled again", 1, { { 0xE000, 0x10 }, { 0xE000, 0x00 } }, 0, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // PRG-RAM comes in 8 KiB units, so 4 means 32 KiB. Bits 2-3 of the $A000 value pick the
        // page; for example, 0x0C gives page 3, offset 3 * 8192.
        auto cart = loaded({ .mapper = 1, .prg_16k = 16, .chr_8k = 0, .prg_ram = c.prg_ram_units }, c.loads);
        EXPECT_EQ(cart.prg_ram_bank, c.page);
        EXPECT_EQ(cart.prg_ram_enabled, c.enabled);
        // A disabled PRG-RAM returns the second argument, so the read equals 0xA5 exactly when it
        // is disabled.
        EXPECT_EQ(cart.read_prg_ram(0x6000, 0xA5) == 0xA5, !c.enabled);
    }
}

TEST(Mmc1, SerialRules)
{
    // Only the fifth write's address picks the register.
    auto mixed = test::make_cart(board256);
    // Four ones go to $8000 and the fifth bit, 0, goes to $E000. The PRG register gets 0x0F while
    // control keeps 0x0C.
    for (int i = 0; i < 4; ++i)
        mixed.cpu_write(0x8000, 1, 100 + 10 * i);
    mixed.cpu_write(0xE000, 0, 200);
    EXPECT_EQ(registers(mixed), (std::vector<uint8_t> { 0, 0, 0x0C, 0, 0, 0x0F }));

    // Writes on consecutive cycles: only the first of a run counts.
    auto rmw = test::make_cart(board256);
    rmw.cpu_write(0x8000, 1, 100);
    // Both 101 and 102 are dropped. A swallowed write still moves the last write cycle; otherwise
    // the write at 102 would count.
    rmw.cpu_write(0x8000, 0, 101);
    rmw.cpu_write(0x8000, 0, 102);
    EXPECT_EQ(registers(rmw), (std::vector<uint8_t> { 1, 1, 0x0C, 0, 0, 0 }));
    // A reset write right after another is ignored entirely.
    rmw.cpu_write(0x8000, 0x80, 103);
    EXPECT_EQ(registers(rmw)[1], 1);
    // Writes below $8000 neither count nor move the cycle.
    rmw.cpu_write(0x6000, 1, 110);
    rmw.cpu_write(0x8000, 1, 111);
    EXPECT_EQ(registers(rmw), (std::vector<uint8_t> { 3, 2, 0x0C, 0, 0, 0 }));

    // The reset write keeps the layout and CHR mode bits and forces PRG mode 3.
    auto cart = loaded(board256, { { 0x8000, 0x11 }, { 0xE000, 3 } });
    EXPECT_EQ(test::prg_windows(cart), (Prg { 4, 5, 6, 7 }));
    cart.cpu_write(0x8000, 1, 1000);
    cart.cpu_write(0x8000, 0x80, 1010);
    // Control 0x11 with 0x0C ORed in gives 0x1D, and the pending bit is dropped. PRG 3 now maps
    // $8000 to 16 KiB bank 3 (windows 6, 7), with the last bank fixed.
    EXPECT_EQ(registers(cart), (std::vector<uint8_t> { 0, 0, 0x1D, 0, 0, 3 }));
    EXPECT_EQ(test::prg_windows(cart), (Prg { 6, 7, 30, 31 }));
    EXPECT_EQ(cart.nametable_banks, nametable_row(Mirroring::SingleUpper));

    // The soft reset does the same; power-on clears everything.
    auto soft = loaded(board256, { { 0x8000, 0x12 }, { 0xA000, 4 } });
    soft.cpu_write(0x8000, 1, 5000);
    soft.reset();
    // The soft reset clears the pending bit and turns control 0x12 into 0x1E; CHR 0 keeps 4.
    EXPECT_EQ(registers(soft), (std::vector<uint8_t> { 0, 0, 0x1E, 4, 0, 0 }));
    soft.power_on();
    EXPECT_EQ(registers(soft), (std::vector<uint8_t> { 0, 0, 0x0C, 0, 0, 0 }));
}

TEST(Mmc1, StateRecord)
{
    auto cart = loaded(board256, { { 0xA000, 0x13 } });
    cart.cpu_write(0x8000, 1, 777);
    auto state = test::saved(cart);
    auto record = std::vector<uint8_t>(state.end() - 14, state.end());
    // The six registers, then the last write cycle 777 = 0x0309 as eight little-endian bytes.
    EXPECT_EQ(record, (std::vector<uint8_t> { 1, 1, 0x0C, 0x13, 0, 0, 0x09, 0x03, 0, 0, 0, 0, 0, 0 }));

    auto fresh = test::make_cart(board256);
    core::StateReader reader(state);
    ASSERT_TRUE(fresh.load_state(reader));
    EXPECT_EQ(test::saved(fresh), state);
    // The restored last write cycle still swallows a write on the next cycle.
    fresh.cpu_write(0x8000, 1, 778);
    EXPECT_EQ(registers(fresh)[1], 1);

    // Every cut ending inside the 14-byte record must fail as truncated.
    for (size_t cut = state.size() - 14; cut < state.size(); ++cut) {
        core::StateReader short_reader { std::span<uint8_t const>(state).first(cut) };
        auto status = fresh.load_state(short_reader);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().kind(), core::StateError::Kind::Truncated);
    }

    // A shift count the chip cannot hold would shift out of range later.
    state[state.size() - 13] = 5;
    core::StateReader bad(state);
    auto status = fresh.load_state(bad);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), "save state has an invalid MMC1 shift count");
}
