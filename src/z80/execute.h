/*
 * Runs one Z80Cpu step through a short-lived Execution object that holds the CPU and its bus. step
 * either finishes a pending index prefix, takes an NMI or a maskable interrupt, idles while
 * halted, or fetches and dispatches an opcode. Memory access goes through read and write, which
 * send low addresses to the bus's RAM when it has one. Register helpers templated on Index let one
 * dispatcher serve HL, IX and IY. Every flag write passes through set_f so q follows F, and
 * T-states start from main_cycles, with extra paths adding to c.cycles.
 */
#pragma once

// The body of Z80Cpu::step: memory access, arithmetic and the unprefixed and DD/FD opcode
// dispatchers. Included from cpu.h only.

#include "z80/alu.h"

#include <array>

namespace vorla::z80::detail {

// Which register pair stands in for HL: the DD and FD forms are the same dispatcher
// instantiated for IX and IY.
enum class Index { HL, IX, IY };

// T-states of the unprefixed opcodes, conditional ones not taken; the prefix bytes add their
// own in the code.
inline constexpr std::array<uint8_t, 256> main_cycles = [] {
    // The entries for 0x00-0x3F are written out. For example 0x10 (DJNZ) holds 8 and 0x20 (JR NZ)
    // holds 7, the cost when the branch is not taken; a taken branch adds 5.
    std::array<uint8_t, 256> t = {
        4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,
        8, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,
        7, 10, 16, 6, 4, 4, 7, 4, 7, 11, 16, 6, 4, 4, 7, 4,
        7, 10, 13, 6, 11, 11, 10, 4, 7, 11, 13, 6, 4, 4, 7, 4,
    };
    // Opcodes 0x40-0xBF cost 7 when one operand is (HL), which is source 6 or target 6
    // (0x70-0x77). The exception is 0x76, HALT, at 4; so 0x46 costs 7 and 0x41 costs 4.
    for (int op = 0x40; op < 0xC0; ++op)
        t[op] = op != 0x76 && ((op & 7) == 6 || (op >= 0x70 && op < 0x78)) ? 7 : 4;
    // This covers 0xC0-0xFF. The zeros sit at 0xCB, 0xDD, 0xED and 0xFD, whose cost comes from the
    // code that handles the following byte; for DD and FD, execute adds 4.
    std::array<uint8_t, 64> const high = {
        5, 10, 10, 10, 10, 11, 7, 11, 5, 10, 10, 0, 10, 17, 7, 11,
        5, 10, 10, 11, 10, 11, 7, 11, 5, 4, 10, 11, 10, 0, 7, 11,
        5, 10, 10, 19, 10, 11, 7, 11, 5, 4, 10, 4, 10, 0, 7, 11,
        5, 10, 10, 4, 10, 11, 7, 11, 5, 6, 10, 4, 10, 0, 7, 11,
    };
    for (int op = 0; op < 64; ++op)
        t[0xC0 + op] = high[op];
    return t;
}();

// Z80Cpu::step builds a new one for each step. It holds references to the CPU and the bus, so it
// must not outlive either.
template<class Bus>
class Execution {
public:
    Execution(Z80Cpu& cpu, Bus& bus)
        : c(cpu)
        , m_bus(bus)
    {
    }

    void step();

private:
    // Memory and I/O.
    uint8_t read(uint16_t address)
    {
        // This is chosen at compile time. With RAM, addresses below 0x4000 never reach z80_read,
        // and the 0x1FFF mask mirrors the 8 KiB, so 0x2005 and 0x0005 read the same byte.
        if constexpr (Z80BusWithRam<Bus>) {
            if (address < 0x4000)
                return m_bus.z80_ram()[address & 0x1FFF];
        }
        return m_bus.z80_read(address);
    }
    void write(uint16_t address, uint8_t value)
    {
        if constexpr (Z80BusWithRam<Bus>) {
            if (address < 0x4000) {
                m_bus.z80_ram()[address & 0x1FFF] = value;
                return;
            }
        }
        m_bus.z80_write(address, value);
    }
    uint8_t port_in(uint16_t port)
    {
        if constexpr (Z80BusWithPorts<Bus>)
            return m_bus.z80_port_in(port);
        else
            return 0xFF;
    }
    void port_out([[maybe_unused]] uint16_t port, [[maybe_unused]] uint8_t value)
    {
        if constexpr (Z80BusWithPorts<Bus>)
            m_bus.z80_port_out(port, value);
    }
    // Words are little-endian, low byte first. The uint16_t cast makes the second address wrap, so
    // a word at 0xFFFF takes its high byte from 0x0000.
    uint16_t read16(uint16_t address) { return uint16_t(read(address) | read(uint16_t(address + 1)) << 8); }
    void write16(uint16_t address, uint16_t value)
    {
        write(address, uint8_t(value));
        write(uint16_t(address + 1), uint8_t(value >> 8));
    }
    uint8_t fetch() { return read(c.pc++); }
    uint16_t fetch16()
    {
        uint16_t value = read16(c.pc);
        c.pc += 2;
        return value;
    }
    // An M1 cycle: bits 0-6 of R count them, bit 7 is left alone.
    uint8_t fetch_opcode()
    {
        // For example, R = 0xFF becomes 0x80, and R = 0x7F becomes 0x00.
        c.r = uint8_t((c.r & 0x80) | ((c.r + 1) & 0x7F));
        return fetch();
    }
    void push(uint16_t value)
    {
        // A push stores the high byte at SP-1 and the low byte at SP-2, so pop's little-endian
        // read16 at SP gets the value back.
        write(--c.sp, uint8_t(value >> 8));
        write(--c.sp, uint8_t(value));
    }
    uint16_t pop()
    {
        uint16_t value = read16(c.sp);
        c.sp += 2;
        return value;
    }

    // Registers, with H and L standing for the index halves in the DD and FD forms.
    template<Index X>
    uint16_t& index_reg()
    {
        static_assert(X != Index::HL);
        if constexpr (X == Index::IX)
            return c.ix;
        else
            return c.iy;
    }
    template<Index X>
    uint16_t get_hl()
    {
        if constexpr (X == Index::HL)
            return c.hl();
        else
            return index_reg<X>();
    }
    template<Index X>
    void set_hl(uint16_t value)
    {
        if constexpr (X == Index::HL)
            c.set_hl(value);
        else
            index_reg<X>() = value;
    }
    // r = 0..7 without 6: B, C, D, E, H, L, -, A.
    template<Index X>
    uint8_t get_reg(int r)
    {
        switch (r) {
        case 0: return c.b;
        case 1: return c.c;
        case 2: return c.d;
        case 3: return c.e;
        // Cases 4 and 5 take the halves of HL, IX or IY according to X, so DD 44 (LD B,H) reads
        // IXH. Callers pass Index::HL where the real H and L are meant.
        case 4: return uint8_t(get_hl<X>() >> 8);
        case 5: return uint8_t(get_hl<X>());
        default: return c.a;
        }
    }
    template<Index X>
    void set_reg(int r, uint8_t value)
    {
        switch (r) {
        case 0: c.b = value; break;
        case 1: c.c = value; break;
        case 2: c.d = value; break;
        case 3: c.e = value; break;
        case 4: set_hl<X>(uint16_t((get_hl<X>() & 0x00FF) | value << 8)); break;
        case 5: set_hl<X>(uint16_t((get_hl<X>() & 0xFF00) | value)); break;
        default: c.a = value; break;
        }
    }
    // rp = 0..3: BC, DE, HL (or the index), SP.
    template<Index X>
    uint16_t get_rp(int rp)
    {
        switch (rp) {
        case 0: return c.bc();
        case 1: return c.de();
        case 2: return get_hl<X>();
        default: return c.sp;
        }
    }
    template<Index X>
    void set_rp(int rp, uint16_t value)
    {
        switch (rp) {
        case 0: c.set_bc(value); break;
        case 1: c.set_de(value); break;
        case 2: set_hl<X>(value); break;
        default: c.sp = value; break;
        }
    }
    // The address of the (HL) operand; in the index forms the displacement byte follows and
    // the access costs 8 more T-states (`extra`).
    template<Index X>
    uint16_t operand_address(int extra = 8)
    {
        if constexpr (X == Index::HL) {
            return c.hl();
        } else {
            // The displacement is signed: IX = 0x1000 with d = 0xFE gives 0x0FFE. extra is 8 for
            // most uses, so LD A,(IX+d) costs 7 + 4 + 8 = 19. LD (IX+d),n passes 5 because its
            // table entry already holds 10, which also makes 19. Only the index forms set WZ here.
            auto displacement = int8_t(fetch());
            c.cycles += extra;
            c.wz = uint16_t(index_reg<X>() + displacement);
            return c.wz;
        }
    }
    bool condition(int cc) const
    {
        // cc is bits 3-5 of the opcode: 0-7 stand for NZ, Z, NC, C, PO, PE, P and M.
        switch (cc) {
        case 0: return !(c.f & flag::Z);
        case 1: return c.f & flag::Z;
        case 2: return !(c.f & flag::C);
        case 3: return c.f & flag::C;
        case 4: return !(c.f & flag::PV);
        case 5: return c.f & flag::PV;
        case 6: return !(c.f & flag::S);
        default: return c.f & flag::S;
        }
    }

    // Arithmetic.
    void set_f(unsigned value)
    {
        // Every flag write goes through here so q matches F. step and the interrupt paths move q
        // to last_q and clear it before the next instruction.
        c.f = uint8_t(value);
        c.q = c.f;
    }
    void add8(uint8_t value, unsigned carry)
    {
        // Worked case: A = 0x7F plus 0x01 gives 0x80. S comes from sz53, and H from bit 4 of 0x7F
        // ^ 0x01 ^ 0x80 = 0xFE. P/V is set because both inputs have bit 7 clear and the result has
        // it set. C stays clear because bit 8 is 0.
        unsigned result = c.a + value + carry;
        set_f(sz53[result & 0xFF] | ((result >> 8) & flag::C) | ((c.a ^ value ^ result) & flag::H)
            | (((c.a ^ ~value) & (c.a ^ result) & 0x80) >> 5));
        c.a = uint8_t(result);
    }
    // Subtraction; CP keeps A and takes bits 3 and 5 from the operand.
    uint8_t sub8(uint8_t value, unsigned carry, bool compare)
    {
        // On a borrow the unsigned result wraps and fills its high bits with ones, so bit 8 gives
        // C. For example, 0x10 minus 0x20 is 0xFFFFFFF0, which sets C.
        unsigned result = c.a - value - carry;
        unsigned xy = compare ? value : result;
        set_f((sz53[result & 0xFF] & ~flag::XY) | (xy & flag::XY) | ((result >> 8) & flag::C) | flag::N
            | ((c.a ^ value ^ result) & flag::H) | (((c.a ^ value) & (c.a ^ result) & 0x80) >> 5));
        return uint8_t(result);
    }
    void alu(int operation, uint8_t value)
    {
        // operation is bits 3-5: ADD, ADC, SUB, SBC, AND, XOR, OR, CP. Only CP leaves A unchanged,
        // and only AND sets H.
        switch (operation) {
        case 0: add8(value, 0); break;
        case 1: add8(value, c.f & flag::C); break;
        case 2: c.a = sub8(value, 0, false); break;
        case 3: c.a = sub8(value, c.f & flag::C, false); break;
        case 4: c.a &= value, set_f(sz53p[c.a] | flag::H); break;
        case 5: c.a ^= value, set_f(sz53p[c.a]); break;
        case 6: c.a |= value, set_f(sz53p[c.a]); break;
        default: sub8(value, 0, true); break;
        }
    }
    uint8_t inc8(uint8_t value)
    {
        uint8_t result = uint8_t(value + 1);
        // P/V marks the signed overflow from 0x7F to 0x80. H marks a carry out of bit 3, seen as a
        // low nibble of 0. C is kept.
        set_f((c.f & flag::C) | sz53[result] | (result == 0x80 ? flag::PV : 0) | ((result & 0x0F) == 0 ? flag::H : 0));
        return result;
    }
    uint8_t dec8(uint8_t value)
    {
        uint8_t result = uint8_t(value - 1);
        // This mirrors inc8: P/V marks 0x80 going to 0x7F, and H marks a borrow into bit 3, seen
        // as a low nibble of 0x0F.
        set_f((c.f & flag::C) | flag::N | sz53[result] | (result == 0x7F ? flag::PV : 0)
            | ((result & 0x0F) == 0x0F ? flag::H : 0));
        return result;
    }
    uint16_t add16(uint16_t left, uint16_t right)
    {
        unsigned result = left + right;
        // S, Z and P/V are kept. H is the carry out of bit 11, found at bit 12 of left ^ right ^
        // result and shifted down to bit 4. Bits 3 and 5 come from the result's high byte, and WZ
        // becomes left + 1.
        set_f((c.f & (flag::S | flag::Z | flag::PV)) | ((result >> 16) & flag::C) | ((result >> 8) & flag::XY)
            | (((left ^ right ^ result) >> 8) & flag::H));
        c.wz = uint16_t(left + 1);
        return uint16_t(result);
    }
    uint16_t adc16(uint16_t left, uint16_t right)
    {
        unsigned result = left + right + (c.f & flag::C);
        // Unlike add16, this sets every flag from the 16-bit result. S comes from bit 15, Z is set
        // when the low 16 bits are 0, and the shift by 13 moves the overflow from bit 15 to P/V.
        set_f(((result >> 16) & flag::C) | ((result >> 8) & (flag::S | flag::XY)) | (((left ^ right ^ result) >> 8) & flag::H)
            | (((left ^ ~right) & (left ^ result) & 0x8000) >> 13) | ((result & 0xFFFF) == 0 ? flag::Z : 0));
        c.wz = uint16_t(left + 1);
        return uint16_t(result);
    }
    uint16_t sbc16(uint16_t left, uint16_t right)
    {
        unsigned result = left - right - (c.f & flag::C);
        set_f(((result >> 16) & flag::C) | flag::N | ((result >> 8) & (flag::S | flag::XY))
            | (((left ^ right ^ result) >> 8) & flag::H) | (((left ^ right) & (left ^ result) & 0x8000) >> 13)
            | ((result & 0xFFFF) == 0 ? flag::Z : 0));
        c.wz = uint16_t(left + 1);
        return uint16_t(result);
    }
    void daa()
    {
        uint8_t correction = 0;
        bool carry = c.f & flag::C;
        // Worked case: 0x15 + 0x27 leaves A = 0x3C with H, C and N clear. The low nibble 0xC is
        // above 9, so the correction is 0x06 and A becomes 0x42. H is set from bit 4 of 0x3C ^
        // 0x42.
        if ((c.f & flag::H) || (c.a & 0x0F) > 9)
            correction = 0x06;
        // Above 0x99, or with a carry in, 0x60 is added to the correction and C stays set
        // afterwards. N decides whether the correction is added or subtracted.
        if (carry || c.a > 0x99) {
            correction |= 0x60;
            carry = true;
        }
        uint8_t result = (c.f & flag::N) ? uint8_t(c.a - correction) : uint8_t(c.a + correction);
        set_f(sz53p[result] | (carry ? flag::C : 0) | (c.f & flag::N) | ((c.a ^ result) & flag::H));
        c.a = result;
    }
    // The CB rotates and shifts, selected by bits 3-5 of the opcode (6 is the undocumented SLL).
    uint8_t shift(int operation, uint8_t value)
    {
        // operation is RLC, RRC, RL, RR, SLA, SRA, SLL, SRL. Left shifts can leave bit 8 set in
        // result, and the 0xFF mask and the cast drop it. carry is always 0 or 1, which equals
        // flag::C.
        unsigned result = 0;
        unsigned carry = 0;
        switch (operation) {
        case 0: result = value << 1 | value >> 7, carry = value >> 7; break;
        case 1: result = value >> 1 | value << 7, carry = value & 1; break;
        case 2: result = value << 1 | (c.f & flag::C), carry = value >> 7; break;
        case 3: result = value >> 1 | (c.f & flag::C) << 7, carry = value & 1; break;
        case 4: result = value << 1, carry = value >> 7; break;
        case 5: result = value >> 1 | (value & 0x80), carry = value & 1; break;
        case 6: result = value << 1 | 1, carry = value >> 7; break;
        default: result = value >> 1, carry = value & 1; break;
        }
        set_f(sz53p[result & 0xFF] | carry);
        return uint8_t(result);
    }
    // BIT n: bits 3 and 5 come from `xy` (the register, or an internal address byte).
    void bit(int n, uint8_t value, uint8_t xy)
    {
        // S can be set only when bit 7 is tested and set. A clear bit sets both Z and P/V. C is
        // kept, and H is always set.
        unsigned tested = value & (1u << n);
        set_f((c.f & flag::C) | flag::H | (xy & flag::XY) | (tested ? (tested & flag::S) : (flag::Z | flag::PV)));
    }

    void interrupt_push(uint16_t target)
    {
        // RST, the NMI and interrupt modes 0 and 1 share this path: the return address goes on the
        // stack, and WZ follows PC.
        push(c.pc);
        c.pc = target;
        c.wz = target;
    }
    void take_nmi();
    void take_interrupt();

    template<Index X>
    void execute(uint8_t op);
    template<Index X>
    void execute_ld_alu(uint8_t op);
    template<Index X>
    void after_index_prefix();
    void execute_cb();
    template<Index X>
    void execute_index_cb();
    void execute_ed();
    void block_transfer(uint8_t op);
    void block_compare(uint8_t op);
    void block_io(uint8_t op);
    void repeat_block();

    Z80Cpu& c;
    Bus& m_bus;
};

template<class Bus>
void Execution<Bus>::step()
{
    // The order matters. A pending prefix finishes first, then an NMI wins over the maskable
    // interrupt. The maskable interrupt also waits while iff1 is clear, and for one instruction
    // after EI.
    c.cycles = 0;
    if (c.prefix != 0) {
        // No interrupt comes between a prefix and its instruction.
        uint8_t prefix = c.prefix;
        c.prefix = 0;
        if (prefix == 0xDD)
            after_index_prefix<Index::IX>();
        else
            after_index_prefix<Index::IY>();
        return;
    }
    if (c.nmi_pending) {
        take_nmi();
        return;
    }
    if (c.int_line && c.iff1 && !c.ei_delay) {
        take_interrupt();
        return;
    }
    // Only a normal instruction or a halted cycle moves q to last_q here, so SCF and CCF see the
    // flags of the instruction before them.
    c.last_q = c.q;
    c.q = 0;
    c.ei_delay = false;
    c.ld_a_ir = false;
    if (c.halted) {
        // The halted CPU keeps refetching at PC; only the read's side effects remain.
        (void)read(c.pc);
        // Each halted step counts as an M1 cycle: R advances and 4 T-states pass. PC does not
        // move, so these steps repeat until an NMI or interrupt clears halted.
        c.r = uint8_t((c.r & 0x80) | ((c.r + 1) & 0x7F));
        c.cycles = 4;
        return;
    }
    execute<Index::HL>(fetch_opcode());
}

template<class Bus>
void Execution<Bus>::take_nmi()
{
    c.nmi_pending = false;
    c.last_q = c.q;
    c.q = 0;
    // Only iff1 is cleared; iff2 keeps its value.
    c.ld_a_ir = c.halted = c.ei_delay = c.iff1 = false;
    c.r = uint8_t((c.r & 0x80) | ((c.r + 1) & 0x7F));
    interrupt_push(0x0066);
    c.cycles = 11;
}

template<class Bus>
void Execution<Bus>::take_interrupt()
{
    if (c.ld_a_ir)
        c.f &= uint8_t(~flag::PV);
    c.last_q = c.q;
    c.q = 0;
    c.ld_a_ir = c.iff1 = c.iff2 = c.halted = c.ei_delay = false;
    c.r = uint8_t((c.r & 0x80) | ((c.r + 1) & 0x7F));
    if (c.im == 2) {
        // The data bus floats at 0xFF: the vector's low byte.
        push(c.pc);
        // Worked case: I = 0x20 reads the handler address, little-endian, from 0x20FF and 0x2100.
        c.pc = read16(uint16_t(c.i << 8 | 0xFF));
        c.wz = c.pc;
        c.cycles = 19;
    } else {
        // Mode 0 executes the 0xFF on the bus: RST 38h.
        interrupt_push(0x0038);
        c.cycles = 13;
    }
}

template<class Bus>
template<Index X>
void Execution<Bus>::after_index_prefix()
{
    // The opcode after a prefix is another M1 cycle, so R advances again. ED after a prefix runs
    // its instruction without the index, because execute_ed takes no Index.
    uint8_t op = fetch_opcode();
    switch (op) {
    case 0xDD:
    case 0xFD:
        // A second prefix replaces the first; the step ends here.
        c.prefix = op;
        c.cycles += 4;
        return;
    case 0xED:
        execute_ed();
        return;
    case 0xCB:
        execute_index_cb<X>();
        return;
    default:
        execute<X>(op);
    }
}

// 0x40-0xBF: loads between registers and memory, and the eight-bit arithmetic.
template<class Bus>
template<Index X>
void Execution<Bus>::execute_ld_alu(uint8_t op)
{
    // source is bits 0-2 and target is bits 3-5; the value 6 means the (HL) or (IX+d) operand.
    int source = op & 7;
    int target = (op >> 3) & 7;
    if (op < 0x80) {
        if (op == 0x76) {
            // PC has already moved past the HALT opcode, so a later NMI or interrupt pushes the
            // address of the instruction after it.
            c.halted = true;
        } else if (source == 6) {
            // LD H,(IX+d) loads the real H: the index only replaces the memory operand.
            set_reg<Index::HL>(target, read(operand_address<X>()));
        } else if (target == 6) {
            write(operand_address<X>(), get_reg<Index::HL>(source));
        } else {
            // Without a memory operand the index applies to both sides, so DD 65 is LD IXH,IXL.
            set_reg<X>(target, get_reg<X>(source));
        }
        return;
    }
    alu(target, source == 6 ? read(operand_address<X>()) : get_reg<X>(source));
}

template<class Bus>
template<Index X>
void Execution<Bus>::execute(uint8_t op)
{
    // The table cost is added first. Taken branches and index operands add their extras later in
    // the same step.
    c.cycles += main_cycles[op];
    if (op >= 0x40 && op < 0xC0) {
        execute_ld_alu<X>(op);
        return;
    }
    if (op < 0x40) {
        // For 0x00-0x3F, op & 7 of 4, 5 or 6 means INC r, DEC r or LD r,n, with r in bits 3-5 and
        // 6 meaning memory. The other opcodes are matched by their low nibble, with rp in bits
        // 4-5.
        int r = (op >> 3) & 7;
        switch (op & 7) {
        case 4:
            if (r == 6) {
                uint16_t address = operand_address<X>();
                write(address, inc8(read(address)));
            } else {
                set_reg<X>(r, inc8(get_reg<X>(r)));
            }
            return;
        case 5:
            if (r == 6) {
                uint16_t address = operand_address<X>();
                write(address, dec8(read(address)));
            } else {
                set_reg<X>(r, dec8(get_reg<X>(r)));
            }
            return;
        case 6:
            if (r == 6) {
                uint16_t address = operand_address<X>(5);
                write(address, fetch());
            } else {
                set_reg<X>(r, fetch());
            }
            return;
        default:
            break;
        }
        int rp = op >> 4;
        switch (op & 0x0F) {
        case 0x01: set_rp<X>(rp, fetch16()); return;
        // The 16-bit INC and DEC change no flags and do not call set_f, so q stays 0.
        case 0x03: set_rp<X>(rp, uint16_t(get_rp<X>(rp) + 1)); return;
        case 0x0B: set_rp<X>(rp, uint16_t(get_rp<X>(rp) - 1)); return;
        case 0x09: set_hl<X>(add16(get_hl<X>(), get_rp<X>(rp))); return;
        default: break;
        }
    }

    switch (op) {
    case 0x00:
        return;
    case 0x02:
    case 0x12: {
        uint16_t address = op == 0x02 ? c.bc() : c.de();
        write(address, c.a);
        // WZ holds A in the high byte and the address plus 1 in the low byte, with no carry
        // between them. A = 0x12 and BC = 0x30FF give 0x1200.
        c.wz = uint16_t(c.a << 8 | ((address + 1) & 0xFF));
        return;
    }
    case 0x0A:
    case 0x1A: {
        uint16_t address = op == 0x0A ? c.bc() : c.de();
        c.a = read(address);
        c.wz = uint16_t(address + 1);
        return;
    }
    case 0x07:
        c.a = uint8_t(c.a << 1 | c.a >> 7);
        // After the rotate, bit 0 of A is the old bit 7, so A & C gives the new carry.
        set_f((c.f & (flag::S | flag::Z | flag::PV)) | (c.a & (flag::XY | flag::C)));
        return;
    case 0x0F: {
        unsigned carry = c.a & 1;
        c.a = uint8_t(c.a >> 1 | c.a << 7);
        set_f((c.f & (flag::S | flag::Z | flag::PV)) | (c.a & flag::XY) | carry);
        return;
    }
    case 0x17: {
        unsigned carry = c.a >> 7;
        c.a = uint8_t(c.a << 1 | (c.f & flag::C));
        set_f((c.f & (flag::S | flag::Z | flag::PV)) | (c.a & flag::XY) | carry);
        return;
    }
    case 0x1F: {
        unsigned carry = c.a & 1;
        c.a = uint8_t(c.a >> 1 | (c.f & flag::C) << 7);
        set_f((c.f & (flag::S | flag::Z | flag::PV)) | (c.a & flag::XY) | carry);
        return;
    }
    case 0x08: {
        uint16_t af = c.af();
        c.set_af(c.af_alt);
        c.af_alt = af;
        return;
    }
    case 0x10: {
        auto displacement = int8_t(fetch());
        // DJNZ decrements B without touching flags. B = 1 falls through at 8 T-states; B = 0 wraps
        // to 0xFF and jumps, which takes 13.
        if (--c.b != 0) {
            c.pc = uint16_t(c.pc + displacement);
            c.wz = c.pc;
            c.cycles += 5;
        }
        return;
    }
    case 0x18: {
        auto displacement = int8_t(fetch());
        c.pc = uint16_t(c.pc + displacement);
        c.wz = c.pc;
        return;
    }
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38: {
        auto displacement = int8_t(fetch());
        if (condition((op >> 3) & 3)) {
            c.pc = uint16_t(c.pc + displacement);
            c.wz = c.pc;
            c.cycles += 5;
        }
        return;
    }
    case 0x22: {
        uint16_t address = fetch16();
        write16(address, get_hl<X>());
        c.wz = uint16_t(address + 1);
        return;
    }
    case 0x2A: {
        uint16_t address = fetch16();
        set_hl<X>(read16(address));
        c.wz = uint16_t(address + 1);
        return;
    }
    case 0x27:
        daa();
        return;
    case 0x2F:
        c.a = uint8_t(~c.a);
        set_f((c.f & (flag::S | flag::Z | flag::PV | flag::C)) | flag::H | flag::N | (c.a & flag::XY));
        return;
    case 0x32: {
        uint16_t address = fetch16();
        write(address, c.a);
        c.wz = uint16_t(c.a << 8 | ((address + 1) & 0xFF));
        return;
    }
    case 0x3A: {
        uint16_t address = fetch16();
        c.a = read(address);
        c.wz = uint16_t(address + 1);
        return;
    }
    // When the previous instruction set F, last_q equals F and f ^ last_q is 0, so only A's bits
    // remain. When it did not, last_q is 0, so F's bits are ORed in.
    case 0x37:
        // Bits 3 and 5 come from A, or from (F OR A) when the previous instruction left F alone.
        set_f((c.f & (flag::S | flag::Z | flag::PV)) | (((c.f ^ c.last_q) | c.a) & flag::XY) | flag::C);
        return;
    // Multiplying the old carry by 0x11 copies it into both H (0x10) and C (0x01), and the final
    // XOR flips C. So a carry of 1 gives H = 1 and C = 0.
    case 0x3F:
        // H takes the old carry, C is inverted; bits 3 and 5 as for SCF.
        set_f(((c.f & (flag::S | flag::Z | flag::PV)) | (((c.f ^ c.last_q) | c.a) & flag::XY) | ((c.f & flag::C) * 0x11))
            ^ flag::C);
        return;

    case 0xC0:
    case 0xC8:
    case 0xD0:
    case 0xD8:
    case 0xE0:
    case 0xE8:
    case 0xF0:
    case 0xF8:
        // RET cc costs 5 when not taken and 11 when taken. The JP cc below costs 10 either way and
        // sets WZ even when not taken.
        if (condition((op >> 3) & 7)) {
            c.pc = pop();
            c.wz = c.pc;
            c.cycles += 6;
        }
        return;
    case 0xC1: c.set_bc(pop()); return;
    case 0xD1: c.set_de(pop()); return;
    case 0xE1: set_hl<X>(pop()); return;
    case 0xF1: c.set_af(pop()); return;
    case 0xC5: push(c.bc()); return;
    case 0xD5: push(c.de()); return;
    case 0xE5: push(get_hl<X>()); return;
    case 0xF5: push(c.af()); return;
    case 0xC2:
    case 0xCA:
    case 0xD2:
    case 0xDA:
    case 0xE2:
    case 0xEA:
    case 0xF2:
    case 0xFA:
        c.wz = fetch16();
        if (condition((op >> 3) & 7))
            c.pc = c.wz;
        return;
    case 0xC3:
        c.pc = c.wz = fetch16();
        return;
    case 0xC4:
    case 0xCC:
    case 0xD4:
    case 0xDC:
    case 0xE4:
    case 0xEC:
    case 0xF4:
    case 0xFC:
        c.wz = fetch16();
        // WZ gets the target whether or not the call is taken. The call costs 10 T-states when not
        // taken and 17 when taken.
        if (condition((op >> 3) & 7)) {
            push(c.pc);
            c.pc = c.wz;
            c.cycles += 7;
        }
        return;
    case 0xCD:
        c.wz = fetch16();
        push(c.pc);
        c.pc = c.wz;
        return;
    case 0xC9:
        c.pc = c.wz = pop();
        return;
    case 0xC6:
    case 0xCE:
    case 0xD6:
    case 0xDE:
    case 0xE6:
    case 0xEE:
    case 0xF6:
    case 0xFE:
        alu((op >> 3) & 7, fetch());
        return;
    case 0xC7:
    case 0xCF:
    case 0xD7:
    case 0xDF:
    case 0xE7:
    case 0xEF:
    case 0xF7:
    case 0xFF:
        // The target is bits 3-5 times 8, so 0xEF (RST 28h) jumps to 0x0028.
        interrupt_push(op & 0x38);
        return;
    case 0xCB:
        // After an index prefix, the CB group goes to the indexed handler.
        if constexpr (X == Index::HL)
            execute_cb();
        else
            execute_index_cb<X>();
        return;
    case 0xDD:
        // The prefix byte costs 4 on top of its table entry of 0.
        c.cycles += 4;
        after_index_prefix<Index::IX>();
        return;
    case 0xFD:
        c.cycles += 4;
        after_index_prefix<Index::IY>();
        return;
    case 0xED:
        execute_ed();
        return;
    case 0xD3: {
        uint8_t port = fetch();
        // A supplies the port's high byte, and WZ follows the same rule as LD (nn),A.
        port_out(uint16_t(c.a << 8 | port), c.a);
        c.wz = uint16_t(c.a << 8 | ((port + 1) & 0xFF));
        return;
    }
    case 0xDB: {
        uint16_t port = uint16_t(c.a << 8 | fetch());
        // WZ is taken from the port before IN overwrites A.
        c.wz = uint16_t(port + 1);
        c.a = port_in(port);
        return;
    }
    case 0xD9: {
        uint16_t bc = c.bc(), de = c.de(), hl = c.hl();
        c.set_bc(c.bc_alt), c.set_de(c.de_alt), c.set_hl(c.hl_alt);
        c.bc_alt = bc, c.de_alt = de, c.hl_alt = hl;
        return;
    }
    case 0xE3: {
        uint16_t value = read16(c.sp);
        // The high byte is stored at SP+1 before the low byte at SP. With a prefix this swaps IX
        // or IY, and WZ becomes the value read.
        write(uint16_t(c.sp + 1), uint8_t(get_hl<X>() >> 8));
        write(c.sp, uint8_t(get_hl<X>()));
        set_hl<X>(value);
        c.wz = value;
        return;
    }
    case 0xE9:
        // This jumps to HL, or to IX or IY after a prefix, and leaves WZ unchanged.
        c.pc = get_hl<X>();
        return;
    case 0xEB: {
        // EX DE,HL uses the real HL even after a prefix.
        uint16_t de = c.de();
        c.set_de(c.hl());
        c.set_hl(de);
        return;
    }
    case 0xF3:
        c.iff1 = c.iff2 = false;
        return;
    case 0xFB:
        // ei_delay makes step skip the interrupt check once, and the next instruction's step
        // clears it.
        c.iff1 = c.iff2 = c.ei_delay = true;
        return;
    case 0xF9:
        c.sp = get_hl<X>();
        return;
    default:
        // Any opcode not matched above only spends its table T-states.
        return;
    }
}

}

#include "z80/execute_prefixed.h"

namespace vorla::z80 {

// Each call builds a new Execution over this CPU and the bus, then returns the T-states the step
// left in cycles.
template<Z80Bus Bus>
int Z80Cpu::step(Bus& bus)
{
    detail::Execution<Bus>(*this, bus).step();
    return cycles;
}

}
