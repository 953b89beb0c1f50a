/*
 * Tests the clock cartridge's battery format: RAM bytes, then a footer of five live and five
 * latched registers, each a 4-byte little-endian field, then an optional 4- or 8-byte stamp in
 * wall-clock seconds. battery_bytes builds such files. load_battery catches the live registers up
 * by now minus the stamp, and store_clock_footer writes the footer back. Further tests cover game
 * access through the bank register values 8-12 and the latch, halting, and the core rewriting the
 * footer as frames end.
 */
#include "gb/cart.h"

#include "rom_builder.h"

#include <gtest/gtest.h>

namespace vorla::test {

using gb::GbCart;
using gb::RtcRegisters;

namespace {

// Type 0x10 is the clock cartridge with RAM and 0x0F the one without, as the cart type table
// shows.
GbCart clock_cart(uint8_t ram_code = 0)
{
    return std::move(*GbCart::create(build_image({ .type = ram_code ? uint8_t(0x10) : uint8_t(0x0F), .ram_code = ram_code })));
}

// RAM bytes, then the live and latched registers as 32-bit fields and a stamp of
// `stamp_size` bytes (0, 4 or 8).
std::vector<uint8_t> battery_bytes(size_t ram, RtcRegisters live, RtcRegisters latched, uint64_t stamp, unsigned stamp_size)
{
    // Fills RAM with 0x5A so RAM bytes can be told apart from footer bytes.
    std::vector<uint8_t> bytes(ram, 0x5A);
    auto put = [&](uint64_t value, unsigned size) {
        for (unsigned i = 0; i < size; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    };
    // OR-ing in 0xAB00 puts junk in byte 1 of each field. The round-trip test expects that byte as
    // 0 once stored, so only the low byte of each register is kept.
    for (auto const* registers : { &live, &latched })
        for (unsigned i = 0; i < 5; ++i)
            put((*registers)[i] | 0xAB00u, 4);
    // Stamp size 0 gives a 40-byte footer, 4 gives 44 bytes and 8 gives 48.
    put(stamp, stamp_size);
    return bytes;
}

void select_clock_register(GbCart& cart, unsigned index)
{
    // 0x0A enables RAM and clock access. 8 + index then maps clock register index at 0xA000: 0 is
    // seconds and 4 is day high.
    cart.write_control(0x0000, 0x0A);
    cart.write_control(0x4000, uint8_t(8 + index));
}

}

// Register order is seconds, minutes, hours, day low and day high. In day high, bit 0 is day bit
// 8, 0x40 halts the clock and 0x80 is the day carry. The latched registers are never caught up.
TEST(GbClock, CatchUpAfterTheGameWasAway)
{
    struct Case {
        char const* name;
        RtcRegisters before;
        uint64_t seconds_away;
        unsigned stamp_size;
        RtcRegisters after;
    };
    // Trace of the second case: days go from 5 to 5 + 3 = 8, and the remaining 3605 s are 1 h 0
    // min 5 s, giving {15, 0, 1, 8, 0}. In the sixth case, 63 + 1 wraps to 0 within six bits and
    // the minutes do not advance.
    Case const cases[] = {
        { "one second rolls every register over", { 59, 59, 23, 0xFF, 0x01 }, 1, 8, { 0, 0, 0, 0, 0x80 } },
        { "days first, then single seconds", { 10, 0, 0, 5, 0 }, 3 * 86400 + 3605, 8, { 15, 0, 1, 8, 0 } },
        { "a 32-bit stamp in a 44-byte footer", { 0, 0, 0, 0, 0 }, 61, 4, { 1, 1, 0, 0, 0 } },
        { "halted clocks stand still", { 1, 2, 3, 4, 0x40 }, 100000, 8, { 1, 2, 3, 4, 0x40 } },
        { "day overflow sets the carry", { 0, 0, 0, 0xFE, 0x01 }, 2 * 86400, 8, { 0, 0, 0, 0, 0x80 } },
        { "out-of-range seconds wrap without a carry", { 63, 5, 0, 0, 0 }, 1, 8, { 0, 5, 0, 0, 0 } },
        { "no stamp, no catch-up", { 7, 0, 0, 0, 0 }, 500, 0, { 7, 0, 0, 0, 0 } },
    };
    uint64_t now = 1'700'000'000;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto cart = clock_cart();
        cart.load_battery(battery_bytes(0, c.before, { 9, 9, 9, 9, 9 }, now - c.seconds_away, c.stamp_size), now);
        EXPECT_EQ(cart.rtc_live, c.after);
        EXPECT_EQ(cart.rtc_latched, (RtcRegisters { 9, 9, 9, 9, 9 }));
    }
}

// Catch-up is skipped for each of these: a stamp of 0, a stamp later than now, and no wall clock.
TEST(GbClock, StampsDecideWhetherToCatchUp)
{
    RtcRegisters start { 30, 0, 0, 0, 0 };
    for (auto [stamp, now] : { std::pair<uint64_t, std::optional<uint64_t>> { 0, 1000 }, { 2000, 1000 }, { 500, std::nullopt } }) {
        auto cart = clock_cart();
        cart.load_battery(battery_bytes(0, start, start, stamp, 8), now);
        EXPECT_EQ(cart.rtc_live, start);
    }
}

// A 0 stamp with now = 1234 catches nothing up but stores 1234 as the new stamp. The footer makes
// the RAM vector 8192 + 48 bytes long.
TEST(GbClock, BatteryBytesRoundTripWithAFreshStamp)
{
    auto cart = clock_cart(2);
    cart.load_battery(battery_bytes(8192, { 1, 2, 3, 4, 1 }, { 5, 6, 7, 8, 0 }, 0, 8), 1234);
    ASSERT_EQ(cart.ram.size(), 8192u + 48);
    EXPECT_EQ(cart.ram[100], 0x5A);
    std::vector<uint8_t> expected = battery_bytes(8192, { 1, 2, 3, 4, 1 }, { 5, 6, 7, 8, 0 }, 1234, 8);
    // Clears the junk byte 1 in each of the ten 4-byte register fields.
    for (size_t i = 8192; i < 8192 + 40; i += 4)
        expected[i + 1] = 0;
    EXPECT_EQ(cart.ram, expected) << "registers stored as 32-bit values, then the stamp of now";

    // Without a wall clock the registers are written and the old stamp stays.
    cart.rtc_live.seconds = 44;
    // Without a time, only the registers are rewritten. Byte 8192 is live seconds; byte 8232, the
    // low byte of the stamp, still comes from 1234.
    cart.store_clock_footer(std::nullopt);
    EXPECT_EQ(cart.ram[8192], 44);
    EXPECT_EQ(cart.ram[8192 + 40], 1234 & 0xFF);
}

// Short files fill RAM from the front; files longer than the RAM are cut to its size.
TEST(GbClock, ShortAndLongBatteryBytes)
{
    auto cart = std::move(*GbCart::create(build_image({ .type = 0x03, .ram_code = 2 })));
    cart.load_battery(std::vector<uint8_t>(100, 0x11), std::nullopt);
    EXPECT_EQ(cart.ram[99], 0x11);
    EXPECT_EQ(cart.ram[100], 0xFF) << "RAM beyond short bytes keeps its contents";
    cart.load_battery(std::vector<uint8_t>(9000, 0x22), std::nullopt);
    EXPECT_EQ(cart.ram.size(), 8192u);
    EXPECT_EQ(cart.ram[8191], 0x22);

    // A footer of fewer than 40 bytes leaves the clock alone.
    auto clock = clock_cart(1);
    // Stamp size 0 gives a 40-byte footer, and resizing to 2048 + 39 cuts it one byte short.
    auto bytes = battery_bytes(2048, { 9, 9, 9, 9, 0 }, {}, 0, 0);
    bytes.resize(2048 + 39);
    clock.load_battery(bytes, 100);
    EXPECT_EQ(clock.rtc_live, RtcRegisters {});
    EXPECT_EQ(clock.ram[2047], 0x5A);

    // A footer of 40 to 43 bytes has no whole stamp: its registers load and nothing is caught
    // up, even where the bytes after the footer would read as one.
    auto stamped = battery_bytes(0, { 5, 0, 0, 0, 0 }, {}, 100, 4);
    for (size_t footer : { 40, 41, 42, 43 }) {
        auto cart = clock_cart();
        cart.load_battery(std::span(stamped).first(footer), 200);
        EXPECT_EQ(cart.rtc_live.seconds, 5) << footer << " bytes";
    }
}

// Writing 0xFF to day high keeps bits 0, 6 and 7, giving 0xC1. Writing seconds keeps six bits, so
// 0x7B becomes 0x3B.
TEST(GbClock, GameAccessLatchAndRegisterWrites)
{
    auto cart = clock_cart();
    select_clock_register(cart, 4);
    cart.write_ram(0xA000, 0xFF);
    EXPECT_EQ(cart.rtc_live.day_high, 0xC1);
    EXPECT_EQ(cart.read_ram(0xA000), 0xC1);
    cart.write_ram(0xA000, 0x00);

    cart.rtc_clocks = 1000;
    select_clock_register(cart, 0);
    cart.write_ram(0xA000, 0x7B);
    EXPECT_EQ(cart.rtc_live.seconds, 0x3B);
    EXPECT_EQ(cart.rtc_clocks, 0u) << "writing the seconds restarts the second";

    // From seconds 0x3B = 59, two seconds reach 1 minute 1 second. The game still sees 59 until
    // the next latch.
    cart.tick_clock(gb::rtc_clocks_per_second * 2);
    EXPECT_EQ(cart.rtc_live.minutes, 1);
    EXPECT_EQ(cart.read_ram(0xA000), 0x3B) << "the game reads the latched registers";

    // Latching needs 0 and then 1 written to 0x6000; the 0-then-1 pair that follows copies the
    // live registers.
    cart.write_control(0x6000, 1);
    cart.write_control(0x6000, 1);
    EXPECT_EQ(cart.read_ram(0xA000), 0x3B) << "1 twice latches nothing";
    cart.write_control(0x6000, 0);
    cart.write_control(0x6000, 1);
    EXPECT_EQ(cart.read_ram(0xA000), 1);

    // 0x0D is past the last clock register (8 + 4), so the read gives 0xFF.
    cart.write_control(0x4000, 0x0D);
    EXPECT_EQ(cart.read_ram(0xA000), 0xFF);
    cart.write_control(0x0000, 0x00);
    cart.write_control(0x4000, 0x08);
    EXPECT_EQ(cart.read_ram(0xA000), 0xFF) << "the clock needs the RAM enable";
}

// With day high bit 6 set, tick_clock neither advances the seconds nor uses up the pending clocks
// in rtc_clocks.
TEST(GbClock, HaltStopsTheRunningClock)
{
    auto cart = clock_cart();
    cart.rtc_live.day_high = 0x40;
    cart.rtc_clocks = 5;
    cart.tick_clock(gb::rtc_clocks_per_second * 3);
    EXPECT_EQ(cart.rtc_live.seconds, 0);
    EXPECT_EQ(cart.rtc_clocks, 5u);
}

TEST(GbClock, CoreRefreshesTheFooterEveryFrame)
{
    uint64_t now = 5000;
    // The third argument gives the core its wall clock, which is used when a frame ends to stamp
    // the footer.
    auto core = build_core({ .type = 0x0F }, true, [&] { return std::optional<uint64_t>(now); });
    ASSERT_TRUE(core);
    auto battery = core->battery();
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->size(), 48u);
    EXPECT_EQ((*battery)[0], 0xFF) << "the footer stays blank until the first frame ends";

    std::vector<float> audio;
    for (int frame = 0; frame < 60; ++frame)
        core->run_frame({}, audio);
    battery = core->battery();
    // Sixty frames of 70224 clocks are 4213440 clocks, past one second of 4194304, so seconds
    // reads 1.
    EXPECT_EQ((*battery)[0], 1) << "sixty frames are just over one emulated second";
    EXPECT_EQ((*battery)[40], 5000 & 0xFF);
    EXPECT_EQ((*battery)[41], 5000 >> 8);

    // Loading a file saved ten seconds ago catches the clock up to now.
    auto saved = std::vector<uint8_t>(battery->begin(), battery->end());
    // The saved footer holds stamp 5000 and seconds 1. Loading at 5010 adds 10, giving 11.
    now = 5010;
    core->load_battery(saved);
    EXPECT_EQ(core->hw.cart.rtc_live.seconds, 11);
}

}
