/*
 * Maps the MMC2 and MMC4 boards. CPU writes at $A000-$FFFF load a PRG bank, four CHR bank numbers
 * and a mirroring bit, and each write rebuilds the whole mapping through apply. The PPU passes
 * pattern fetch addresses to ppu_address; a fetch from tile $FD or $FE flips that half's latch and
 * remaps only the CHR through apply_chr. The latches are saved with the registers.
 */
#include "nes/mapper/mmc2.h"

#include "nes/cart.h"

namespace vorla::nes {

void Mmc2::power_on(CartBoard& cart)
{
    m_mirroring = 0;
    m_prg = 0;
    m_chr_regs = {};
    // Both latches start on the $FE registers.
    m_latches = { 1, 1 };
    apply(cart);
}

void Mmc2::cpu_write(CartBoard& cart, uint16_t address, uint8_t value, uint64_t)
{
    // The top nibble picks a 4 KiB region; anything below $A000 hits the default case and returns
    // without remapping.
    switch (address >> 12) {
    case 0xA:
        m_prg = value & 0x0F;
        break;
    case 0xB:
    case 0xC:
    case 0xD:
    case 0xE:
        // For example, $C000 gives index 1, the $FE bank of the $0000 half.
        m_chr_regs[(address >> 12) - 0xB] = value & 0x1F;
        break;
    case 0xF:
        m_mirroring = value & 1;
        break;
    default:
        return;
    }
    apply(cart);
}

void Mmc2::apply(CartBoard& cart) const
{
    uint64_t count = cart.prg_count();
    if (m_mmc4) {
        cart.set_prg_16k(0, m_prg);
        cart.set_prg_16k(1, cart.last_prg_16k());
    } else {
        // In MMC2 mode only $8000 switches; the other three 8 KiB slots hold the last three banks.
        cart.set_prg_8k(0, m_prg);
        cart.set_prg_8k(1, count - 3);
        cart.set_prg_8k(2, count - 2);
        cart.set_prg_8k(3, count - 1);
    }
    apply_chr(cart);
    if (cart.mirroring == Mirroring::FourScreen)
        cart.set_nametables(Mirroring::FourScreen);
    else
        cart.set_nametables(m_mirroring ? Mirroring::Horizontal : Mirroring::Vertical);
}

void Mmc2::apply_chr(CartBoard& cart) const
{
    // Each latch is 0 or 1, so the low half uses register 0 or 1 and the high half uses register 2
    // or 3.
    cart.set_chr_4k(0, m_chr_regs[m_latches[0]]);
    cart.set_chr_4k(1, m_chr_regs[2 + m_latches[1]]);
}

// Called after the fetched byte was read, so the switch applies from the next fetch on.
void Mmc2::ppu_address(CartBoard& cart, uint16_t address, uint64_t)
{
    if (address > 0x1FFF)
        return;
    unsigned half = address >> 12;
    int latch = -1;
    if (half == 1 || m_mmc4) {
        // The high plane of tile $FD or $FE, any row.
        uint16_t row = address & 0x0FF8;
        if (row == 0x0FD8)
            latch = 0;
        else if (row == 0x0FE8)
            latch = 1;
    } else if (address == 0x0FD8) {
        // The MMC2 decodes the low table's addresses exactly.
        latch = 0;
    } else if (address == 0x0FE8) {
        latch = 1;
    }
    // An unchanged latch needs no remap.
    if (latch < 0 || m_latches[half] == latch)
        return;
    m_latches[half] = uint8_t(latch);
    apply_chr(cart);
}

void Mmc2::save_state(core::StateWriter& writer) const
{
    writer.write_u8(m_prg);
    writer.write_bytes(m_chr_regs);
    writer.write_u8(m_latches[0]);
    writer.write_u8(m_latches[1]);
    writer.write_u8(m_mirroring);
}

core::StateStatus Mmc2::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.read_u8(m_prg));
    VORLA_TRY(reader.read_bytes(m_chr_regs));
    // The latches index the CHR registers: only bit 0 counts.
    for (auto& latch : m_latches) {
        VORLA_TRY(reader.read_u8(latch));
        latch &= 1;
    }
    bool horizontal = false;
    VORLA_TRY(reader.read_bool(horizontal));
    m_mirroring = horizontal ? 1 : 0;
    return {};
}

}
