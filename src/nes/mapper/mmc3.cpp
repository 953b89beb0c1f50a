/*
 * Maps the MMC3 and Namco 108 boards. CPU writes select a register and load it, and each bank or
 * mode change rebuilds all PRG, CHR, nametable and PRG-RAM settings through apply. The MMC3 also
 * receives every PPU pattern address in ppu_address. A rise of A12 after a long enough low phase
 * clocks the scanline counter, and clock_counter raises cart.irq when the counter reaches zero.
 * irq_hint tells the core how soon that can happen. The Namco 108 reuses the same start values but
 * has only the two registers at $8000-$9FFF and fixed mirroring.
 */
#include "nes/mapper/mmc3.h"

#include "nes/cart.h"

namespace vorla::nes {

namespace {

// Power-on values of R0-R7.
constexpr std::array<uint8_t, 8> start_regs { 0, 2, 4, 5, 6, 7, 0, 1 };
// A12 must stay low this many dots for a rise to clock the counter.
constexpr uint64_t a12_filter_dots = 10;
// The shortest spacing of two counter clocks: the filter, then the rise.
constexpr uint64_t dots_per_clock = 11;

}

void Mmc3::power_on(CartBoard& cart)
{
    m_regs = start_regs;
    m_a12_low_since = 0;
    m_select = 0;
    m_protect = 0x80;
    m_latch = 0;
    m_counter = 0;
    // Starts from the mirroring in the cartridge header.
    m_mirroring = cart.mirroring == Mirroring::Horizontal ? 1 : 0;
    m_reload = false;
    m_irq_enabled = false;
    m_a12_high = false;
    cart.irq = false;
    apply(cart);
}

void Mmc3::cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t)
{
    if (address < 0x8000)
        return;
    bool odd = address & 1;
    // Bits 13-14 pick the pair and bit 0 picks even or odd. For example, $C001 gives case 2 with
    // odd set, which is the reload.
    switch ((address >> 13) & 3) {
    case 0:
        if (odd)
            m_regs[m_select & 7] = value;
        else
            m_select = value;
        apply(cart);
        break;
    case 1:
        if (odd)
            m_protect = value;
        else
            m_mirroring = value & 1;
        apply(cart);
        break;
    case 2:
        if (odd) {
            // Clearing the counter together with the flag makes the next clock load the latch.
            m_counter = 0;
            m_reload = true;
        } else {
            m_latch = value;
        }
        // The latch and the reload change no banks, so there is no apply.
        break;
    case 3:
        // Disabling also acknowledges; enabling leaves a pending IRQ raised.
        m_irq_enabled = odd;
        if (!odd)
            cart.irq = false;
        break;
    }
}

void Mmc3::apply(CartBoard& cart) const
{
    uint64_t count = cart.prg_count();
    // n - 2 wraps in 64 bits for a single bank and lands on bank 0.
    uint64_t second_last = count - 2;
    // Select bit 6 swaps slots 0 and 2: when it is set, R6 moves to $C000 and the second-last bank
    // moves to $8000.
    bool swapped = m_select & 0x40;
    cart.set_prg_8k(0, swapped ? second_last : m_regs[6]);
    cart.set_prg_8k(1, m_regs[7]);
    cart.set_prg_8k(2, swapped ? m_regs[6] : second_last);
    cart.set_prg_8k(3, count - 1);

    // Select bit 7 moves the two 2 KiB pairs to the $1000 half. R0 = 5 maps 1 KiB banks 4 and 5.
    unsigned h = (m_select & 0x80) ? 4 : 0;
    cart.set_chr_1k(h + 0, m_regs[0] & 0xFE);
    cart.set_chr_1k(h + 1, m_regs[0] | 1);
    cart.set_chr_1k(h + 2, m_regs[1] & 0xFE);
    cart.set_chr_1k(h + 3, m_regs[1] | 1);
    for (unsigned i = 0; i < 4; ++i)
        cart.set_chr_1k((h ^ 4) + i, m_regs[2 + i]);

    // Four-screen boards ignore the mirroring register.
    if (cart.mirroring == Mirroring::FourScreen)
        cart.set_nametables(Mirroring::FourScreen);
    else
        cart.set_nametables(m_mirroring ? Mirroring::Horizontal : Mirroring::Vertical);

    cart.prg_ram_enabled = (m_protect & 0x80) != 0;
    cart.prg_ram_writable = (m_protect & 0x40) == 0;
}

void Mmc3::ppu_address(CartBoard& cart, uint16_t address, uint64_t dot)
{
    if (!(address & 0x1000)) {
        // Only the falling edge records a time, so m_a12_low_since holds the start of the current
        // low phase.
        if (m_a12_high) {
            m_a12_high = false;
            m_a12_low_since = dot;
        }
        return;
    }
    if (m_a12_high)
        return;
    m_a12_high = true;
    // Short low pulses (the sprite fetches' mixed tables) are filtered out.
    if (dot - m_a12_low_since >= a12_filter_dots)
        clock_counter(cart);
}

void Mmc3::clock_counter(CartBoard& cart)
{
    uint8_t old = m_counter;
    // The counter loads the latch when it is at zero or a reload is pending, and otherwise counts
    // down. With a latch of 3 it runs 3, 2, 1, 0 and fires, then loads 3 again.
    m_counter = (old == 0 || m_reload) ? m_latch : uint8_t(old - 1);
    // In the alt mode a 0 that comes from reloading a 0 latch does not fire, because old is 0 and
    // no reload is pending.
    bool fire = m_counter == 0 && (!m_alt_irq || old != 0 || m_reload);
    m_reload = false;
    // The counter advances even while the IRQ is disabled.
    if (fire && m_irq_enabled)
        cart.irq = true;
}

uint64_t Mmc3::irq_hint() const
{
    if (!m_irq_enabled)
        return irq_never;
    // Any clock may fire once the counter is at 1. At 0 it reloads from a latch that can be 0, so
    // the hint is also 0 there.
    if (m_reload || m_counter <= 1)
        return 0;
    // Each of the n - 1 clocks down to 1 takes at least 11 dots. A counter of 5 gives 44.
    return dots_per_clock * (m_counter - 1u);
}

void Mmc3::save_state(core::StateWriter& writer) const
{
    writer.write_u8(m_select);
    writer.write_bytes(m_regs);
    writer.write_u8(m_mirroring);
    writer.write_u8(m_protect);
    writer.write_u8(m_latch);
    writer.write_u8(m_counter);
    writer.write_bool(m_reload);
    writer.write_bool(m_irq_enabled);
    writer.write_bool(m_a12_high);
    writer.write_u64(m_a12_low_since);
}

core::StateStatus Mmc3::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_u8(m_select));
    VORLA_TRY(reader.read_bytes(m_regs));
    bool horizontal = false;
    VORLA_TRY(reader.read_bool(horizontal));
    m_mirroring = horizontal ? 1 : 0;
    VORLA_TRY(reader.read_u8(m_protect));
    VORLA_TRY(reader.read_u8(m_latch));
    VORLA_TRY(reader.read_u8(m_counter));
    VORLA_TRY(reader.read_bool(m_reload));
    VORLA_TRY(reader.read_bool(m_irq_enabled));
    VORLA_TRY(reader.read_bool(m_a12_high));
    return reader.read_u64(m_a12_low_since);
}

void Namco108::power_on(CartBoard& cart)
{
    m_regs = start_regs;
    m_select = 0;
    // Mirroring comes from the header once; no register changes it.
    cart.set_nametables(cart.mirroring);
    apply(cart);
}

void Namco108::cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t)
{
    // Even addresses select a register and odd addresses load it.
    if (address < 0x8000 || address > 0x9FFF)
        return;
    if (!(address & 1)) {
        // The select holds no mode bits, so choosing a register changes no banks.
        m_select = value & 7;
        return;
    }
    m_regs[m_select] = value;
    apply(cart);
}

void Namco108::apply(CartBoard& cart) const
{
    uint64_t count = cart.prg_count();
    cart.set_prg_8k(0, m_regs[6] & 0x0F);
    cart.set_prg_8k(1, m_regs[7] & 0x0F);
    cart.set_prg_8k(2, count - 2);
    cart.set_prg_8k(3, count - 1);
    // The mask 0x3E clears bit 0 to make a 2 KiB pair. R0 = 7 maps banks 6 and 7.
    cart.set_chr_1k(0, m_regs[0] & 0x3E);
    cart.set_chr_1k(1, (m_regs[0] & 0x3E) + 1u);
    cart.set_chr_1k(2, m_regs[1] & 0x3E);
    cart.set_chr_1k(3, (m_regs[1] & 0x3E) + 1u);
    for (unsigned i = 0; i < 4; ++i)
        cart.set_chr_1k(4 + i, m_regs[2 + i] & 0x3F);
}

void Namco108::save_state(core::StateWriter& writer) const
{
    writer.write_u8(m_select);
    writer.write_bytes(m_regs);
}

core::StateStatus Namco108::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_u8(m_select));
    // The mask keeps a loaded select inside m_regs.
    m_select &= 7;
    return reader.read_bytes(m_regs);
}

}
