/*
 * Sets the register values for power-on and reset, and moves the CPU's whole state to and from a
 * "Z80 " section. power_on rebuilds the object from its member defaults, sets the alternate set,
 * IX, IY and B to L to 0xFF, then calls reset. save_state and load_state walk the fields in one
 * fixed order: eight bytes, nine words, six bytes, then seven flags.
 */
#include "z80/cpu.h"

#include <array>

namespace vorla::z80 {

void Z80Cpu::power_on()
{
    *this = Z80Cpu {};
    af_alt = bc_alt = de_alt = hl_alt = ix = iy = 0xFFFF;
    b = c = d = e = h = l = 0xFF;
    reset();
}

void Z80Cpu::reset()
{
    sp = 0xFFFF;
    pc = 0;
    wz = 0;
    a = f = 0xFF;
    i = r = q = im = prefix = last_q = 0;
    iff1 = iff2 = halted = ei_delay = ld_a_ir = nmi_pending = false;
}

void Z80Cpu::save_state(core::StateWriter& writer) const
{
    writer.write_header("Z80 ", 1);
    for (uint8_t value : { a, f, b, c, d, e, h, l })
        writer.write_u8(value);
    std::array<uint16_t, 9> const words { af_alt, bc_alt, de_alt, hl_alt, ix, iy, sp, pc, wz };
    writer.write_u16s(words);
    for (uint8_t value : { i, r, q, last_q, im, prefix })
        writer.write_u8(value);
    for (bool value : { iff1, iff2, halted, ei_delay, ld_a_ir, int_line, nmi_pending })
        writer.write_bool(value);
}

core::StateStatus Z80Cpu::load_state(core::StateReader& reader)
{
    VORLA_TRY(reader.expect_header("Z80 ", 1));
    // Reads go into a copy, so a failed read or check returns early and leaves *this untouched;
    // cycles, which the section lacks, keeps its current value.
    Z80Cpu loaded = *this;
    for (uint8_t* value : { &loaded.a, &loaded.f, &loaded.b, &loaded.c, &loaded.d, &loaded.e, &loaded.h, &loaded.l })
        VORLA_TRY(reader.read_u8(*value));
    std::array<uint16_t, 9> words {};
    VORLA_TRY(reader.read_u16s(words));
    loaded.af_alt = words[0], loaded.bc_alt = words[1], loaded.de_alt = words[2], loaded.hl_alt = words[3];
    loaded.ix = words[4], loaded.iy = words[5], loaded.sp = words[6], loaded.pc = words[7], loaded.wz = words[8];
    for (uint8_t* value : { &loaded.i, &loaded.r, &loaded.q, &loaded.last_q, &loaded.im, &loaded.prefix })
        VORLA_TRY(reader.read_u8(*value));
    for (bool* value : { &loaded.iff1, &loaded.iff2, &loaded.halted, &loaded.ei_delay, &loaded.ld_a_ir, &loaded.int_line,
             &loaded.nmi_pending })
        VORLA_TRY(reader.read_bool(*value));
    // Only modes 0-2 are accepted, and only the prefixes 0, 0xDD and 0xFD, the values step acts
    // on.
    if (loaded.im > 2)
        return core::StateError::invalid("Z80 interrupt mode");
    if (loaded.prefix != 0 && loaded.prefix != 0xDD && loaded.prefix != 0xFD)
        return core::StateError::invalid("Z80 prefix");
    *this = loaded;
    return {};
}

}
