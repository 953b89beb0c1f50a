// The MBC3 clock and the battery bytes: RAM followed, for a cartridge with a clock, by a
// footer of the ten clock registers (32-bit fields) and a 64-bit wall-clock stamp.
#include "gb/cart.h"

#include <algorithm>

namespace vorla::gb {

namespace {

// Used by advance_clock to add long gaps to the day counter as whole days at once and step only
// the remainder second by second.
constexpr uint64_t seconds_per_day = 86400;
// The ten 4-byte register fields come first (live at 0 to 16, latched at 20 to 36), so the stamp
// starts at byte 40 and ends at 47.
constexpr uint64_t stamp_offset = 40;

// Little-endian; the caller keeps at + 3 inside the span.
uint32_t read_u32(std::span<uint8_t const> bytes, uint64_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

// Stores the low `size` bytes of value, least significant first, so a 4-byte field for a register
// holds its byte followed by three zero bytes.
void write_le(std::span<uint8_t> bytes, uint64_t at, uint64_t value, unsigned size)
{
    for (unsigned i = 0; i < size; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// A 44-byte footer carries a 32-bit stamp; one of 40 to 43 bytes has none, so its registers
// are taken as they are and no time is caught up.
uint64_t footer_stamp(std::span<uint8_t const> footer)
{
    if (footer.size() >= rtc_footer_size)
        return uint64_t(read_u32(footer, stamp_offset)) | uint64_t(read_u32(footer, stamp_offset + 4)) << 32;
    if (footer.size() >= stamp_offset + 4)
        return read_u32(footer, stamp_offset);
    // Zero means no stamp: catch_up_from advances nothing for it.
    return 0;
}

// Bit 6 of day_high stops both tick_clock and advance_clock; clock_second itself does not check
// it.
bool halted(RtcRegisters const& registers) { return registers.day_high & 0x40; }

uint32_t day_counter(RtcRegisters const& registers) { return registers.day_low | (registers.day_high & 1u) << 8; }

// Only bit 8 of the days reaches day_high, and its halt and carry bits are kept, so 513 (0x201)
// leaves day_low 1 and bit 8 clear.
void set_day_counter(RtcRegisters& registers, uint64_t days)
{
    registers.day_low = uint8_t(days & 0xFF);
    registers.day_high = uint8_t((registers.day_high & ~1u) | ((days >> 8) & 1));
}

}

// Values a game wrote out of range count on within their bit width and wrap without a carry.
void GbCart::clock_second()
{
    auto& r = rtc_live;
    if ((r.seconds & 0x3F) != 59) {
        r.seconds = (r.seconds + 1) & 0x3F;
        return;
    }
    r.seconds = 0;
    if ((r.minutes & 0x3F) != 59) {
        r.minutes = (r.minutes + 1) & 0x3F;
        return;
    }
    r.minutes = 0;
    if ((r.hours & 0x1F) != 23) {
        r.hours = (r.hours + 1) & 0x1F;
        return;
    }
    r.hours = 0;
    uint32_t days = day_counter(r);
    // The carry set on the roll from day 511 to 0 is only cleared by a game write to day_high or a
    // state load, never by counting.
    if (days == 511)
        r.day_high |= 0x80;
    set_day_counter(r, (days + 1) % 512);
}

void GbCart::write_clock_register(unsigned index, uint8_t value)
{
    // Per register index: seconds and minutes keep 6 bits, hours 5, day_low all 8, day_high only
    // bits 0, 6 and 7.
    static constexpr std::array<uint8_t, 5> masks { 0x3F, 0x3F, 0x1F, 0xFF, 0xC1 };
    value &= masks[index];
    // Both copies are written so the value reads back at once, without a new latch.
    rtc_live[index] = value;
    rtc_latched[index] = value;
    // Writing the seconds register restarts the current second from zero clocks.
    if (index == 0)
        rtc_clocks = 0;
}

void GbCart::tick_clock(uint32_t clocks)
{
    if (halted(rtc_live))
        return;
    // The sum is 64-bit so a large clocks count cannot wrap; what is left below one second stays
    // in rtc_clocks for the next call.
    uint64_t total = uint64_t(rtc_clocks) + clocks;
    while (total >= rtc_clocks_per_second) {
        clock_second();
        total -= rtc_clocks_per_second;
    }
    rtc_clocks = uint32_t(total);
}

void GbCart::advance_clock(uint64_t seconds)
{
    if (halted(rtc_live))
        return;
    // For 200000 seconds: 2 whole days go to the counter here, then the loop below steps the other
    // 27200 seconds, which can roll one more day.
    if (seconds >= seconds_per_day) {
        uint64_t total = seconds / seconds_per_day + day_counter(rtc_live);
        set_day_counter(rtc_live, total);
        // Like the per-second path, passing day 511 sets the carry while the counter keeps only
        // the low nine bits of the sum.
        if (total >= 512)
            rtc_live.day_high |= 0x80;
    }
    for (uint64_t i = seconds % seconds_per_day; i > 0; --i)
        clock_second();
}

void GbCart::store_clock_footer(std::optional<uint64_t> now)
{
    if (!has_clock())
        return;
    // The footer lies right after the ram_size bytes of RAM; create sized the buffer to hold it
    // whenever has_clock is true.
    std::span<uint8_t> footer(ram.data() + ram_size, rtc_footer_size);
    for (unsigned i = 0; i < 5; ++i) {
        write_le(footer, 4 * i, rtc_live[i], 4);
        write_le(footer, 20 + 4 * i, rtc_latched[i], 4);
    }
    // Without a time the previous stamp stays in the footer.
    if (now)
        write_le(footer, stamp_offset, *now, 8);
}

uint64_t GbCart::clock_stamp() const { return footer_stamp(std::span(ram).subspan(ram_size)); }

void GbCart::load_battery(std::span<uint8_t const> bytes, std::optional<uint64_t> now)
{
    // A short file leaves the rest of RAM as it was; bytes past RAM are used only as the footer
    // below.
    std::copy_n(bytes.begin(), std::min<uint64_t>(bytes.size(), ram_size), ram.begin());
    // At least the 40 register bytes must follow RAM, else the clock registers keep their values.
    if (!has_clock() || bytes.size() < uint64_t(ram_size) + stamp_offset)
        return;

    auto footer = bytes.subspan(ram_size);
    for (unsigned i = 0; i < 5; ++i) {
        // Only the low byte of each 32-bit field is used.
        rtc_live[i] = footer[4 * i];
        rtc_latched[i] = footer[20 + 4 * i];
    }
    catch_up_from(footer_stamp(footer), now);
}

void GbCart::catch_up_clock(std::optional<uint64_t> now)
{
    if (has_clock())
        catch_up_from(footer_stamp(std::span(ram).subspan(ram_size)), now);
}

void GbCart::catch_up_from(uint64_t stamp, std::optional<uint64_t> now)
{
    // A zero stamp, the all-ones stamp of a blank footer or a wall clock behind the stamp catches
    // up nothing; the footer is rewritten in every case.
    if (now && stamp != 0 && stamp < *now)
        advance_clock(*now - stamp);
    store_clock_footer(now);
}

}
