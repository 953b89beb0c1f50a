/*
 * Implements packed-decimal byte arithmetic and single-bit test and modify. abcd_value and
 * sbcd_value first compute a binary result with X, then correct each decimal digit. They set C, X,
 * V and N, and they only ever clear Z. The register, memory and NBCD paths feed operands to them
 * and write back after the prefetch. The bit operations share bit_change, which sets Z from the
 * bit before it is changed.
 */
#pragma once

// ABCD, SBCD, NBCD on packed-decimal bytes, and BTST, BCHG, BCLR, BSET.

#include "m68k/exceptions.h"

namespace vorla::m68k::ops {

using namespace access;

// Decimal add with X in. The binary sum is corrected by 6 in each digit that carried or
// went past 9; V reports bit 7 turning on through the correction.
inline uint32_t abcd_value(M68kCpu& cpu, uint32_t s, uint32_t d)
{
    s &= 0xFF;
    d &= 0xFF;
    uint32_t e = (s + d + cpu.flag_x) & 0xFF;
    uint32_t carries = (~e & (s | d)) | (s & d);
    // Digits that carried out, or whose sum passes 9, get 0x08 or 0x80 in correct, and correct -
    // (correct >> 2) adds 6 per digit. For 0x09 + 0x01, e = 0x0A and correct = 0x08, so r = 0x10.
    uint32_t correct = (carries & 0x88) | ((((e + 0x66) ^ e) >> 1) & 0x88);
    uint32_t r = (e + correct - (correct >> 2)) & 0xFF;
    cpu.flag_c = cpu.flag_x = ((e & ~r) | carries) & 0x80;
    cpu.flag_v = ~e & r & 0x80;
    cpu.flag_n = r & 0x80;
    if (r != 0)
        cpu.flag_z = false;
    return r;
}

// Decimal d - s - X: 6 comes off each digit that borrowed.
inline uint32_t sbcd_value(M68kCpu& cpu, uint32_t s, uint32_t d)
{
    s &= 0xFF;
    d &= 0xFF;
    uint32_t e = (d - s - cpu.flag_x) & 0xFF;
    uint32_t borrows = (s & e) | (~d & (s | e));
    uint32_t correct = borrows & 0x88;
    // For 0x10 - 0x01, e = 0x0F and borrows = 0x0F, so correct = 0x08 and r = 0x0F - 0x08 + 0x02 =
    // 0x09.
    uint32_t r = (e - correct + (correct >> 2)) & 0xFF;
    cpu.flag_c = cpu.flag_x = ((~e & r) | borrows) & 0x80;
    cpu.flag_v = e & ~r & 0x80;
    cpu.flag_n = r & 0x80;
    if (r != 0)
        cpu.flag_z = false;
    return r;
}

template<bool Subtract>
inline uint32_t bcd_value(M68kCpu& cpu, uint32_t s, uint32_t d)
{
    return Subtract ? sbcd_value(cpu, s, d) : abcd_value(cpu, s, d);
}

template<bool Subtract, class Bus>
inline bool bcd_register(M68kCpu& cpu, Bus& bus)
{
    int x = (cpu.opcode >> 9) & 7;
    uint32_t r = bcd_value<Subtract>(cpu, cpu.d(cpu.opcode & 7), cpu.d(x));
    set_register(cpu, x, r, 0xFF);
    M68K_TRY(prefetch(cpu, bus));
    cpu.cycles += 2;
    return false;
}

template<bool Subtract, class Bus>
inline bool bcd_memory(M68kCpu& cpu, Bus& bus)
{
    int x = (cpu.opcode >> 9) & 7;
    int y = cpu.opcode & 7;
    // Order of work: 2 internal cycles, -(Ay) read, -(Ax) read, the prefetch, then the write at
    // the lowered Ax.
    cpu.cycles += 2;
    uint32_t s = 0, d = 0;
    cpu.a(y) -= step_size<Byte>(y);
    M68K_TRY(read<Byte>(cpu, bus, cpu.a(y), s));
    cpu.a(x) -= step_size<Byte>(x);
    M68K_TRY(read<Byte>(cpu, bus, cpu.a(x), d));
    uint32_t r = bcd_value<Subtract>(cpu, s, d);
    M68K_TRY(prefetch(cpu, bus));
    return write<Byte>(cpu, bus, cpu.a(x), r);
}

template<class Bus>
inline bool nbcd(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    M68K_TRY(calculate<Byte>(cpu, bus, ea_mode(cpu.opcode), ea_reg(cpu.opcode), operand));
    if (operand.kind == Operand::Register) {
        int dn = int(operand.value);
        // NBCD computes 0 - s - X through sbcd_value with d = 0.
        set_register(cpu, dn, sbcd_value(cpu, cpu.regs[dn], 0), 0xFF);
        M68K_TRY(prefetch(cpu, bus));
        cpu.cycles += 2;
        return false;
    }
    uint32_t s = 0;
    M68K_TRY(read<Byte>(cpu, bus, operand.value, s));
    uint32_t r = sbcd_value(cpu, s, 0);
    M68K_TRY(prefetch(cpu, bus));
    return write<Byte>(cpu, bus, operand.value, r);
}

enum BitOperation : int { BitTest = 0, BitChange = 1, BitClear = 2, BitSet = 3 };

template<int Kind>
inline uint32_t bit_change(M68kCpu& cpu, uint32_t value, uint32_t mask)
{
    cpu.flag_z = !(value & mask);
    if constexpr (Kind == BitChange)
        return value ^ mask;
    else if constexpr (Kind == BitClear)
        return value & ~mask;
    else if constexpr (Kind == BitSet)
        return value | mask;
    else
        return value;
}

// Bit number from an extension word (#n) or a data register; modulo 32 on a register and
// modulo 8 on a memory byte.
template<int Kind, bool ImmediateNumber, class Bus>
inline bool bit_operation(M68kCpu& cpu, Bus& bus)
{
    uint32_t number = 0;
    if constexpr (ImmediateNumber)
        M68K_TRY(fetch_extension(cpu, bus, number));
    else
        number = cpu.d((cpu.opcode >> 9) & 7);
    Operand operand;
    M68K_TRY(calculate<Byte>(cpu, bus, ea_mode(cpu.opcode), ea_reg(cpu.opcode), operand));
    switch (operand.kind) {
    case Operand::Register: {
        uint32_t bit = number & 31;
        uint32_t& reg = cpu.regs[operand.value];
        reg = bit_change<Kind>(cpu, reg, 1u << bit);
        M68K_TRY(prefetch(cpu, bus));
        int extra = bit >= 16 ? 2 : 0;
        // Register costs: BTST takes 2 cycles, BCLR 4 and BCHG or BSET 2, with 2 more for bits
        // 16-31; BSET #20,D0 takes 4.
        cpu.cycles += Kind == BitTest ? 2 : Kind == BitClear ? 4 + extra : 2 + extra;
        return false;
    }
    // An immediate operand is only tested, whatever Kind is, and nothing is written.
    case Operand::Immediate:
        bit_change<BitTest>(cpu, operand.value, 1u << (number & 7));
        M68K_TRY(prefetch(cpu, bus));
        cpu.cycles += 2;
        return false;
    default: {
        uint32_t value = 0;
        M68K_TRY(read<Byte>(cpu, bus, operand.value, value));
        uint32_t result = bit_change<Kind>(cpu, value, 1u << (number & 7));
        M68K_TRY(prefetch(cpu, bus));
        if constexpr (Kind == BitTest)
            return false;
        else
            return write<Byte>(cpu, bus, operand.value, result);
    }
    }
}

}
