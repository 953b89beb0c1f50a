/*
 * Executes the Z80's CB-prefixed shift and bit instructions, the DD/FD CB indexed forms, the
 * ED-prefixed group and the block move, compare and I/O instructions as members of Execution<Bus>.
 * Each dispatcher splits the opcode into fields, adds the instruction's T-states to c.cycles and
 * works on registers and memory through shared helpers. execute_ed passes block opcodes to
 * block_transfer, block_compare or block_io. Each of these calls repeat_block while a repeating
 * form has work left, and repeat_block rewinds PC so the same instruction is fetched again.
 */
#pragma once

// The CB, indexed-CB and ED dispatchers and the block instructions. Included from execute.h.

namespace vorla::z80::detail {

template<class Bus>
void Execution<Bus>::execute_cb()
{
    uint8_t op = fetch_opcode();
    // Bits 3-5 give the bit number for BIT/RES/SET and the shift kind below 0x40; the low bits
    // pick the operand. For example, 0x7E gives n = 7, r = 6: BIT 7,(HL).
    int n = (op >> 3) & 7;
    int r = op & 7;
    if (r == 6) {
        uint16_t address = c.hl();
        uint8_t value = read(address);
        if (op >= 0x40 && op < 0x80) {
            // BIT n,(HL) shows MEMPTR's high byte in bits 3 and 5.
            bit(n, value, uint8_t(c.wz >> 8));
            c.cycles += 12;
            return;
        }
        // The (HL) shifts, RES and SET read and write back, so they cost more than BIT, which only
        // reads.
        c.cycles += 15;
        if (op < 0x40)
            write(address, shift(n, value));
        else if (op < 0xC0)
            write(address, uint8_t(value & ~(1 << n)));
        else
            write(address, uint8_t(value | (1 << n)));
        return;
    }
    c.cycles += 8;
    uint8_t value = get_reg<Index::HL>(r);
    if (op < 0x40)
        set_reg<Index::HL>(r, shift(n, value));
    else if (op < 0x80)
        bit(n, value, value);
    else if (op < 0xC0)
        set_reg<Index::HL>(r, uint8_t(value & ~(1 << n)));
    else
        set_reg<Index::HL>(r, uint8_t(value | (1 << n)));
}

// DD CB d op: the displacement comes before the opcode, and neither is an M1 cycle. Every
// form but BIT also copies its result into the register of the opcode's low bits.
template<class Bus>
template<Index X>
void Execution<Bus>::execute_index_cb()
{
    auto displacement = int8_t(fetch());
    uint8_t op = fetch();
    // The displacement is signed and the sum wraps to 16 bits: IX = 0x1000 with d = 0xFE addresses
    // 0x0FFE.
    uint16_t address = uint16_t(index_reg<X>() + displacement);
    c.wz = address;
    uint8_t value = read(address);
    int n = (op >> 3) & 7;
    if (op >= 0x40 && op < 0x80) {
        bit(n, value, uint8_t(address >> 8));
        c.cycles += 16;
        return;
    }
    uint8_t result;
    if (op < 0x40)
        result = shift(n, value);
    else if (op < 0xC0)
        result = uint8_t(value & ~(1 << n));
    else
        result = uint8_t(value | (1 << n));
    write(address, result);
    // Low bits of 6 name (HL), which takes no register copy.
    if ((op & 7) != 6)
        set_reg<Index::HL>(op & 7, result);
    c.cycles += 19;
}

template<class Bus>
void Execution<Bus>::execute_ed()
{
    uint8_t op = fetch_opcode();
    // Opcodes 0xA0-0xBF with low bits 0-3 are the block group, and op & 3 picks the kind: 0xB1
    // gives 1, which is CPIR.
    if (op >= 0xA0 && op < 0xC0 && (op & 7) < 4) {
        c.cycles += 16;
        switch (op & 3) {
        case 0: block_transfer(op); break;
        case 1: block_compare(op); break;
        default: block_io(op); break;
        }
        return;
    }
    // Any other opcode outside 0x40-0x7F only takes 8 T-states and changes nothing else.
    if (op < 0x40 || op >= 0x80) {
        c.cycles += 8;
        return;
    }
    int y = (op >> 3) & 7;
    switch (op & 7) {
    case 0: {
        // IN r,(C); y = 6 only sets the flags.
        uint8_t value = port_in(c.bc());
        c.wz = uint16_t(c.bc() + 1);
        set_f((c.f & flag::C) | sz53p[value]);
        if (y != 6)
            set_reg<Index::HL>(y, value);
        c.cycles += 12;
        return;
    }
    case 1:
        // OUT (C),r; y = 6 outputs 0.
        port_out(c.bc(), y == 6 ? 0 : get_reg<Index::HL>(y));
        c.wz = uint16_t(c.bc() + 1);
        c.cycles += 12;
        return;
    case 2:
        // An odd y is ADC HL and an even y is SBC HL, and y >> 1 picks the pair: 0x4A has y = 1,
        // so it is ADC HL,BC.
        if (y & 1)
            c.set_hl(adc16(c.hl(), get_rp<Index::HL>(y >> 1)));
        else
            c.set_hl(sbc16(c.hl(), get_rp<Index::HL>(y >> 1)));
        c.cycles += 15;
        return;
    case 3: {
        uint16_t address = fetch16();
        if (y & 1)
            set_rp<Index::HL>(y >> 1, read16(address));
        else
            write16(address, get_rp<Index::HL>(y >> 1));
        c.wz = uint16_t(address + 1);
        c.cycles += 20;
        return;
    }
    case 4: {
        uint8_t value = c.a;
        c.a = 0;
        c.a = sub8(value, 0, false);
        c.cycles += 8;
        return;
    }
    case 5:
        // RETN and RETI alike.
        c.pc = c.wz = pop();
        c.iff1 = c.iff2;
        c.cycles += 14;
        return;
    case 6:
        // Maps y & 3 to a mode: 0 and 1 give 0, 2 gives 1 and 3 gives 2. 0x5E has y = 3, so it
        // selects IM 2.
        c.im = uint8_t((y & 3) <= 1 ? 0 : (y & 3) - 1);
        c.cycles += 8;
        return;
    default:
        break;
    }
    switch (y) {
    case 0:
        c.i = c.a;
        c.cycles += 9;
        return;
    case 1:
        c.r = c.a;
        c.cycles += 9;
        return;
    case 2:
    case 3:
        c.a = y == 2 ? c.i : c.r;
        // P/V copies IFF2, so a program can read the interrupt enable state.
        set_f((c.f & flag::C) | sz53[c.a] | (c.iff2 ? flag::PV : 0));
        c.ld_a_ir = true;
        c.cycles += 9;
        return;
    case 4:
    case 5: {
        uint16_t address = c.hl();
        uint8_t value = read(address);
        c.wz = uint16_t(address + 1);
        // y = 4 rotates nibbles rightward through A and (HL): A = 0x12 with (HL) = 0x34 leaves
        // (HL) = 0x23 and A = 0x14.
        if (y == 4) {
            write(address, uint8_t(c.a << 4 | value >> 4));
            c.a = uint8_t((c.a & 0xF0) | (value & 0x0F));
        } else {
            write(address, uint8_t(value << 4 | (c.a & 0x0F)));
            c.a = uint8_t((c.a & 0xF0) | (value >> 4));
        }
        set_f((c.f & flag::C) | sz53p[c.a]);
        c.cycles += 18;
        return;
    }
    default:
        c.cycles += 8;
        return;
    }
}

// A repeating block instruction that goes round again: PC back onto itself, and the high
// byte of PC shows in bits 3 and 5.
template<class Bus>
void Execution<Bus>::repeat_block()
{
    c.cycles += 5;
    // Subtracting 2 points PC back at the ED prefix, so the next fetch runs the instruction again.
    c.pc -= 2;
    c.wz = uint16_t(c.pc + 1);
    set_f((c.f & ~flag::XY) | ((c.pc >> 8) & flag::XY));
}

template<class Bus>
void Execution<Bus>::block_transfer(uint8_t op)
{
    // Bit 3 of the opcode picks decrement, as in 0xA8, or increment, as in 0xA0.
    int step = (op & 8) ? -1 : 1;
    uint8_t value = read(c.hl());
    write(c.de(), value);
    c.set_hl(uint16_t(c.hl() + step));
    c.set_de(uint16_t(c.de() + step));
    c.set_bc(uint16_t(c.bc() - 1));
    // X comes from bit 3 of A + value, and Y from bit 1 shifted up to bit 5. With A = 0x10 and
    // value = 0x02, n = 0x12, so only Y is set.
    unsigned n = c.a + value;
    set_f((c.f & (flag::S | flag::Z | flag::C)) | (c.bc() ? flag::PV : 0) | (n & flag::X) | ((n << 4) & flag::Y));
    // BC is decremented before the test, so a starting BC of 0 wraps to 0xFFFF and repeats 65536
    // times.
    if (op >= 0xB0 && c.bc() != 0)
        repeat_block();
}

template<class Bus>
void Execution<Bus>::block_compare(uint8_t op)
{
    int step = (op & 8) ? -1 : 1;
    uint8_t value = read(c.hl());
    unsigned difference = (c.a - value) & 0xFF;
    // The XOR of both operands and the difference leaves the borrow out of bit 3 in H.
    unsigned half = (c.a ^ value ^ difference) & flag::H;
    unsigned n = difference - (half ? 1 : 0);
    c.set_hl(uint16_t(c.hl() + step));
    c.wz = uint16_t(c.wz + step);
    c.set_bc(uint16_t(c.bc() - 1));
    set_f((c.f & flag::C) | flag::N | half | (sz53[difference] & (flag::S | flag::Z)) | (n & flag::X) | ((n << 4) & flag::Y)
        | (c.bc() ? flag::PV : 0));
    // The repeating compare also stops on a match, when the difference is 0.
    if (op >= 0xB0 && c.bc() != 0 && difference != 0)
        repeat_block();
}

template<class Bus>
void Execution<Bus>::block_io(uint8_t op)
{
    int step = (op & 8) ? -1 : 1;
    uint8_t value;
    unsigned k;
    // op & 3 = 2 is input into memory; 3 is output from memory.
    if ((op & 3) == 2) {
        value = port_in(c.bc());
        c.wz = uint16_t(c.bc() + step);
        write(c.hl(), value);
        --c.b;
        c.set_hl(uint16_t(c.hl() + step));
        k = ((c.c + step) & 0xFF) + value;
    } else {
        value = read(c.hl());
        --c.b;
        // Output decrements B before the port address is formed, so the port sees the new B. Input
        // uses B before its decrement.
        c.wz = uint16_t(c.bc() + step);
        port_out(c.bc(), value);
        c.set_hl(uint16_t(c.hl() + step));
        k = c.l + value;
    }
    // k over 255 sets both H and C; P/V is the parity of (k & 7) XOR B.
    unsigned f = ((value & 0x80) ? flag::N : 0) | (k > 255 ? (flag::H | flag::C) : 0) | sz53[c.b]
        | (odd_parity((k & 7) ^ c.b) ? 0 : flag::PV);
    set_f(f);
    if (op < 0xB0 || c.b == 0)
        return;
    repeat_block();
    // The repeating forms run the decrement of B once more internally, which shows in H and P/V.
    bool flip;
    // With carry, H depends on B's low nibble and on whether bit 7 of the moved value was set.
    if (c.f & flag::C) {
        unsigned half;
        if (value & 0x80) {
            half = (c.b & 0x0F) == 0x00 ? flag::H : 0;
            flip = odd_parity((c.b - 1) & 7);
        } else {
            half = (c.b & 0x0F) == 0x0F ? flag::H : 0;
            flip = odd_parity((c.b + 1) & 7);
        }
        set_f((c.f & ~flag::H) | half);
    } else {
        flip = odd_parity(c.b & 7);
    }
    if (flip)
        set_f(c.f ^ flag::PV);
}

}
