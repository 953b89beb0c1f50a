/*
 * Drives the discrete-logic boards by keeping one latched byte per board and rewriting the
 * cartridge's bank tables from it. Each board's apply() does this rewrite. Power-on first resets
 * the latch and the identity banks, then applies. Camerica keeps a separate page choice beside its
 * bank, and both paths it writes rebuild PRG and nametables.
 */
#include "nes/mapper/discrete.h"

#include "nes/cart.h"

namespace vorla::nes {

void Nrom::power_on(CartBoard& cart) { cart.set_identity_banks(); }

void LatchMapper::power_on(CartBoard& cart)
{
    m_bank = 0;
    cart.set_identity_banks();
    apply(cart);
}

void LatchMapper::cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t)
{
    if (address < 0x8000)
        return;
    // Example: writing $0F at an address whose ROM byte is $05 latches $05 when conflicts apply,
    // and $0F when they do not.
    m_bank = m_bus_conflicts ? uint8_t(value & cart.prg_byte(address)) : value;
    apply(cart);
}

void LatchMapper::save_state(core::StateWriter& writer) const { writer.write_u8(m_bank); }

// The cartridge record already restored the tables.
core::StateStatus LatchMapper::load_state(core::StateReader& reader) { return reader.read_u8(m_bank); }

void Uxrom::apply(CartBoard& cart) const
{
    cart.set_prg_16k(0, bank());
    // The upper 16 KiB always maps the last bank, whatever the latch holds.
    cart.set_prg_16k(1, cart.last_prg_16k());
}

void Cnrom::apply(CartBoard& cart) const { cart.set_chr_8k(bank()); }

void Axrom::apply(CartBoard& cart) const
{
    cart.set_prg_32k(bank() & 0x0F);
    // Bit 4 chooses the page: $10 selects the upper single screen and $00 the lower.
    cart.set_nametables((bank() & 0x10) ? Mirroring::SingleUpper : Mirroring::SingleLower);
}

void ColorDreams::apply(CartBoard& cart) const
{
    cart.set_prg_32k(bank() & 3);
    cart.set_chr_8k(bank() >> 4);
}

void Gxrom::apply(CartBoard& cart) const
{
    cart.set_prg_32k((bank() >> 4) & 3);
    cart.set_chr_8k(bank() & 3);
}

void Camerica::power_on(CartBoard& cart)
{
    m_one_screen = page_not_chosen;
    m_bank = 0;
    cart.set_identity_banks();
    set_prg(cart);
    set_nametables(cart);
}

void Camerica::cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t)
{
    // Only $9000-$9FFF and $C000-$FFFF are acted on. Writes at $8000-$8FFF and $A000-$BFFF do
    // nothing.
    if ((address & 0xF000) == 0x9000) {
        m_one_screen = (value >> 4) & 1;
        set_prg(cart);
        set_nametables(cart);
    } else if (address >= 0xC000) {
        m_bank = value;
        set_prg(cart);
        set_nametables(cart);
    }
}

void Camerica::set_prg(CartBoard& cart) const
{
    cart.set_prg_16k(0, m_bank);
    cart.set_prg_16k(1, cart.last_prg_16k());
}

void Camerica::set_nametables(CartBoard& cart) const
{
    if (m_one_screen == page_not_chosen)
        cart.set_nametables(cart.mirroring);
    else
        cart.set_nametables(m_one_screen ? Mirroring::SingleUpper : Mirroring::SingleLower);
}

// The page is stored as 0 = not chosen, 1 = lower, 2 = upper.
void Camerica::save_state(core::StateWriter& writer) const
{
    writer.write_u8(m_bank);
    writer.write_u8(m_one_screen == page_not_chosen ? 0 : uint8_t(m_one_screen + 1));
}

core::StateStatus Camerica::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_u8(m_bank));
    uint8_t stored = 0;
    VORLA_TRY(reader.read_u8(stored));
    // 0 restores the not-chosen marker, 1 the lower page, and any other byte the upper page. The
    // tables themselves come from the cartridge record.
    m_one_screen = stored == 0 ? page_not_chosen : stored == 1 ? 0 : 1;
    return {};
}

}
