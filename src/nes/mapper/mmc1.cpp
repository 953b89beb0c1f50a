#include "nes/mapper/mmc1.h"

#include "nes/cart.h"

#include <array>

namespace vorla::nes {

namespace {

constexpr std::array<Mirroring, 4> layouts { Mirroring::SingleLower, Mirroring::SingleUpper, Mirroring::Vertical, Mirroring::Horizontal };

}

void Mmc1::power_on(CartBoard& cart)
{
    m_shift = 0;
    m_count = 0;
    m_control = 0x0C;
    m_chr0 = 0;
    m_chr1 = 0;
    m_prg = 0;
    apply(cart);
}

void Mmc1::reset(CartBoard& cart)
{
    m_shift = 0;
    m_count = 0;
    m_control |= 0x0C;
    apply(cart);
}

void Mmc1::cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t cycle)
{
    if (address < 0x8000)
        return;
    // The chip ignores a write on the cycle right after another: of the dummy and the real
    // write of a read-modify-write instruction only the first counts.
    uint64_t previous = m_last_write;
    m_last_write = cycle;
    if (cycle == previous + 1)
        return;

    if (value & 0x80) {
        m_shift = 0;
        m_count = 0;
        m_control |= 0x0C;
        apply(cart);
        return;
    }
    m_shift = uint8_t(m_shift | ((value & 1) << m_count));
    if (++m_count < 5)
        return;
    // Only the fifth write's address picks the register.
    switch ((address >> 13) & 3) {
    case 0:
        m_control = m_shift;
        break;
    case 1:
        m_chr0 = m_shift;
        break;
    case 2:
        m_chr1 = m_shift;
        break;
    case 3:
        m_prg = m_shift;
        break;
    }
    m_shift = 0;
    m_count = 0;
    apply(cart);
}

void Mmc1::apply(CartBoard& cart) const
{
    cart.set_nametables(layouts[m_control & 3]);

    // A 512 KiB board selects its 256 KiB half with CHR bank 0's bit 4.
    uint64_t outer = (cart.prg_rom.size() > 0x40000 && (m_chr0 & 0x10)) ? 16 : 0;
    uint64_t bank = outer | (m_prg & 0x0F);
    switch ((m_control >> 2) & 3) {
    case 0:
    case 1:
        cart.set_prg_32k(bank >> 1);
        break;
    case 2:
        cart.set_prg_16k(0, outer);
        cart.set_prg_16k(1, bank);
        break;
    case 3:
        cart.set_prg_16k(0, bank);
        cart.set_prg_16k(1, outer | 15);
        break;
    }

    if (m_control & 0x10) {
        cart.set_chr_4k(0, m_chr0);
        cart.set_chr_4k(1, m_chr1);
    } else {
        cart.set_chr_8k(m_chr0 >> 1);
    }

    if (cart.prg_ram.size() == 16384)
        cart.prg_ram_bank = ((m_chr0 >> 3) & 1) * 8192u;
    else if (cart.prg_ram.size() == 32768)
        cart.prg_ram_bank = ((m_chr0 >> 2) & 3) * 8192u;
    else
        cart.prg_ram_bank = 0;
    cart.prg_ram_enabled = (m_prg & 0x10) == 0;
}

void Mmc1::save_state(core::StateWriter& writer) const
{
    writer.write_u8(m_shift);
    writer.write_u8(m_count);
    writer.write_u8(m_control);
    writer.write_u8(m_chr0);
    writer.write_u8(m_chr1);
    writer.write_u8(m_prg);
    writer.write_u64(m_last_write);
}

core::StateStatus Mmc1::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_u8(m_shift));
    // The count is a shift amount; a stored one above 4 never comes from a real chip.
    uint8_t count = 0;
    VORLA_TRY(reader.read_u8(count));
    if (count > 4)
        return core::StateError::invalid("MMC1 shift count");
    m_count = count;
    VORLA_TRY(reader.read_u8(m_control));
    VORLA_TRY(reader.read_u8(m_chr0));
    VORLA_TRY(reader.read_u8(m_chr1));
    VORLA_TRY(reader.read_u8(m_prg));
    return reader.read_u64(m_last_write);
}

}
