#pragma once

// MULU, MULS, DIVU and DIVS, with the operand-dependent times of the shift-and-add and
// restoring-division microcode loops.

#include "m68k/exceptions.h"

#include <bit>

namespace vorla::m68k::ops {

using namespace access;

template<bool Signed, class Bus>
inline bool multiply(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    uint32_t s = 0;
    M68K_TRY(fetch_source<Word>(cpu, bus, operand, s));
    uint32_t& dn = cpu.d((cpu.opcode >> 9) & 7);
    uint32_t v = dn & 0xFFFF;
    uint32_t result = 0;
    int steps = 0;
    if constexpr (Signed) {
        result = uint32_t(int32_t(int16_t(s)) * int32_t(int16_t(v)));
        // One step per change between neighbouring bits of s with a 0 below bit 0.
        steps = std::popcount(((s << 1) ^ s) & 0xFFFF);
    } else {
        result = s * v;
        steps = std::popcount(s);
    }
    dn = result;
    set_flags_logic<Long>(cpu, result);
    M68K_TRY(prefetch(cpu, bus));
    cpu.cycles += 34 + 2 * steps;
    return false;
}

// Divide by zero: the exception replaces the prefetch step, and the pushed PC is the next
// instruction (the word after the one in ir).
template<class Bus>
inline bool divide_by_zero(M68kCpu& cpu, Bus& bus)
{
    cpu.cycles += 8;
    return cpu.exception(bus, 5, cpu.pc + 2, 0);
}

// Cycles of DIVU: the divider's fifteen steps each take 2 more cycles when the partial
// remainder stays below the divisor, 1 more when it is subtracted without a carry.
inline int divu_cycles(uint32_t dividend, uint32_t divisor)
{
    int steps = 38;
    uint32_t high = divisor << 16;
    uint32_t t = dividend;
    for (int i = 0; i < 15; ++i) {
        bool carry = t >> 31;
        t <<= 1;
        if (carry) {
            t -= high;
        } else if (t < high) {
            steps += 2;
        } else {
            t -= high;
            steps += 1;
        }
    }
    return 2 * steps;
}

inline int divs_cycles(int32_t dividend, int16_t divisor)
{
    uint32_t a = dividend < 0 ? 0u - uint32_t(dividend) : uint32_t(dividend);
    uint32_t b = divisor < 0 ? uint32_t(-int32_t(divisor)) : uint32_t(divisor);
    int base = 6 + (dividend < 0 ? 1 : 0);
    if ((a >> 16) >= b)
        return 2 * (base + 2);
    uint32_t quotient = a / b;
    int steps = dividend >= 0 ? (divisor >= 0 ? 60 : 61) : (divisor >= 0 ? 63 : 62);
    steps += 15 - std::popcount(quotient & 0xFFFE);
    return 2 * steps;
}

template<class Bus>
inline bool divu(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    uint32_t divisor = 0;
    M68K_TRY(fetch_source<Word>(cpu, bus, operand, divisor));
    uint32_t& dn = cpu.d((cpu.opcode >> 9) & 7);
    uint32_t dividend = dn;
    cpu.flag_v = false;
    cpu.flag_c = false;
    if (divisor == 0) {
        cpu.flag_n = dividend >> 31;
        cpu.flag_z = dividend < 0x10000;
        return divide_by_zero(cpu, bus);
    }
    uint32_t quotient = dividend / divisor;
    if (quotient > 0xFFFF) {
        cpu.flag_n = true;
        cpu.flag_z = false;
        cpu.flag_v = true;
        cpu.cycles += 6;
        return prefetch(cpu, bus);
    }
    dn = (dividend % divisor) << 16 | quotient;
    cpu.flag_n = quotient & 0x8000;
    cpu.flag_z = quotient == 0;
    cpu.cycles += divu_cycles(dividend, divisor) - 4;
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool divs(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    uint32_t divisor_word = 0;
    M68K_TRY(fetch_source<Word>(cpu, bus, operand, divisor_word));
    uint32_t& dn = cpu.d((cpu.opcode >> 9) & 7);
    auto dividend = int32_t(dn);
    auto divisor = int16_t(divisor_word);
    cpu.flag_v = false;
    cpu.flag_c = false;
    if (divisor == 0) {
        cpu.flag_n = false;
        cpu.flag_z = true;
        return divide_by_zero(cpu, bus);
    }
    int64_t quotient = int64_t(dividend) / divisor;
    int64_t remainder = int64_t(dividend) % divisor;
    if (quotient < -32768 || quotient > 32767) {
        cpu.flag_n = true;
        cpu.flag_z = false;
        cpu.flag_v = true;
    } else {
        dn = uint32_t(remainder) << 16 | (uint32_t(quotient) & 0xFFFF);
        cpu.flag_n = quotient & 0x8000;
        cpu.flag_z = quotient == 0;
    }
    cpu.cycles += divs_cycles(dividend, divisor) - 4;
    return prefetch(cpu, bus);
}

}
