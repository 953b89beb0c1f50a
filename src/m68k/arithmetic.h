/*
 * Implements the 68000 integer ALU instructions as templates over an operand size S (Byte, Word or
 * Long) and the bus type. Each opcode entry point gives the opcode's size field to by_size, which
 * calls one sized instantiation. That instantiation gets its operands and computes the result and
 * flags on the cpu through alu, extended or single. It writes registers at once and memory after
 * the prefetch, and adds internal cycles to cpu.cycles. A true result from any step is passed
 * straight up through M68K_TRY, and an instruction that completes returns false.
 */
#pragma once

// The integer ALU family: ADD, SUB, CMP, AND, OR, EOR in their register, memory, immediate,
// address and quick forms; ADDX, SUBX, CMPM; NEGX, CLR, NEG, NOT, TST, EXT, TAS and CHK.

#include "m68k/exceptions.h"

namespace vorla::m68k::ops {

using namespace access;

enum AluOperation : int { AluOr = 0, AluAnd = 1, AluEor = 2, AluAdd = 3, AluSub = 4, AluCmp = 5 };

// Adds with a carry in and sets V, C, X and N but not Z, which callers decide. Byte 0x70 + 0x70
// gives 0xE0, and (s ^ r) & (d ^ r) = 0x90 keeps bit 7, so V is set. Byte 0x80 + 0x80 gives 0x00,
// and d & s supplies bit 7, so C and X are set.
template<int S>
inline uint32_t add_with_flags(M68kCpu& cpu, uint32_t d, uint32_t s, uint32_t carry)
{
    constexpr uint32_t msb = size_msb<S>();
    uint32_t r = (d + s + carry) & size_mask<S>();
    cpu.flag_v = (s ^ r) & (d ^ r) & msb;
    cpu.flag_c = cpu.flag_x = ((d & s) | (~r & (d | s))) & msb;
    cpu.flag_n = r & msb;
    return r;
}

// Sets V, C and N like add_with_flags but leaves X and Z to callers. Byte 0x00 - 0x01 gives 0xFF:
// ~d & (s | r) keeps bit 7, so C is set, while (d ^ r) & (d ^ s) = 0x01 leaves V clear.
template<int S>
inline uint32_t sub_with_flags(M68kCpu& cpu, uint32_t d, uint32_t s, uint32_t borrow)
{
    constexpr uint32_t msb = size_msb<S>();
    uint32_t r = (d - s - borrow) & size_mask<S>();
    cpu.flag_v = (d ^ r) & (d ^ s) & msb;
    cpu.flag_c = ((s & r) | (~d & (s | r))) & msb;
    cpu.flag_n = r & msb;
    return r;
}

// Both inputs are masked to size S, so bits above the operand never reach the flags. The logic
// operations take all their flags from set_flags_logic and return early, while add, sub and cmp
// set Z at the end.
template<int Op, int S>
inline uint32_t alu(M68kCpu& cpu, uint32_t d, uint32_t s)
{
    d &= size_mask<S>();
    s &= size_mask<S>();
    uint32_t r = 0;
    if constexpr (Op == AluOr || Op == AluAnd || Op == AluEor) {
        r = Op == AluOr ? d | s : Op == AluAnd ? d & s : d ^ s;
        set_flags_logic<S>(cpu, r);
        return r;
    } else if constexpr (Op == AluAdd) {
        r = add_with_flags<S>(cpu, d, s, 0);
    } else {
        // sub_with_flags never writes X, so SUB copies the new C into it and CMP puts back the
        // value saved here.
        bool x = cpu.flag_x;
        r = sub_with_flags<S>(cpu, d, s, 0);
        // CMP leaves X alone.
        cpu.flag_x = Op == AluSub ? cpu.flag_c : x;
    }
    cpu.flag_z = r == 0;
    return r;
}

// <ea>,Dn.
template<int Op, int S, class Bus>
inline bool alu_to_register_sized(M68kCpu& cpu, Bus& bus)
{
    Operand source;
    uint32_t s = 0;
    M68K_TRY(fetch_source<S>(cpu, bus, source, s));
    int dn = (cpu.opcode >> 9) & 7;
    uint32_t r = alu<Op, S>(cpu, cpu.d(dn), s);
    if constexpr (Op != AluCmp)
        set_register(cpu, dn, r, size_mask<S>());
    // Long forms cost 4 extra cycles when Dn is written from a register or immediate source, and 2
    // for CMP or a memory source.
    if constexpr (S == Long)
        cpu.cycles += (Op != AluCmp && source.kind != Operand::Memory) ? 4 : 2;
    return prefetch(cpu, bus);
}

template<int Op, class Bus>
inline bool alu_to_register(M68kCpu& cpu, Bus& bus)
{
    // by_size turns the opcode's size field into a type whose value is the size constant, so each
    // size gets its own instantiation.
    return by_size(cpu.opcode, [&](auto size) { return alu_to_register_sized<Op, decltype(size)::value>(cpu, bus); });
}

// Read-modify-write of a memory destination (or Dn for EOR): the result is written after
// the prefetch step, a long low word first.
template<int Op, int S, class Bus>
inline bool alu_modify(M68kCpu& cpu, Bus& bus, uint32_t s, int long_register_cycles)
{
    Operand destination;
    M68K_TRY(calculate<S>(cpu, bus, ea_mode(cpu.opcode), ea_reg(cpu.opcode), destination));
    // For a register destination, destination.value indexes regs, and long_register_cycles is the
    // extra cost of the long form.
    if (destination.kind == Operand::Register) {
        uint32_t r = alu<Op, S>(cpu, cpu.regs[destination.value], s);
        if constexpr (Op != AluCmp)
            set_register(cpu, int(destination.value), r, size_mask<S>());
        if constexpr (S == Long)
            cpu.cycles += long_register_cycles;
        return prefetch(cpu, bus);
    }
    uint32_t d = 0;
    M68K_TRY(read<S>(cpu, bus, destination.value, d));
    uint32_t r = alu<Op, S>(cpu, d, s);
    // The prefetch comes between computing and writing; CMP ends here with no write.
    M68K_TRY(prefetch(cpu, bus));
    if constexpr (Op == AluCmp)
        return false;
    else
        return write<S, LongOrder::LowFirst>(cpu, bus, destination.value, r);
}

// Dn,<ea>.
template<int Op, int S, class Bus>
inline bool alu_to_memory_sized(M68kCpu& cpu, Bus& bus)
{
    return alu_modify<Op, S>(cpu, bus, cpu.d((cpu.opcode >> 9) & 7), 4);
}

template<int Op, class Bus>
inline bool alu_to_memory(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return alu_to_memory_sized<Op, decltype(size)::value>(cpu, bus); });
}

// #imm,<ea>: the immediate comes before the destination's extension words.
template<int Op, int S, class Bus>
inline bool alu_immediate_sized(M68kCpu& cpu, Bus& bus)
{
    uint32_t s = 0;
    // The immediate is fetched before alu_modify calculates the destination, so the destination's
    // extension words follow it. Long CMPI to a register costs 2 extra cycles; the other
    // operations cost 4.
    if constexpr (S == Long) {
        M68K_TRY(fetch_extension_long(cpu, bus, s));
    } else {
        M68K_TRY(fetch_extension(cpu, bus, s));
    }
    return alu_modify<Op, S>(cpu, bus, s, Op == AluCmp ? 2 : 4);
}

template<int Op, class Bus>
inline bool alu_immediate(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return alu_immediate_sized<Op, decltype(size)::value>(cpu, bus); });
}

// ADDA, SUBA, CMPA: the whole address register against the sign-extended source.
template<int Op, int S, class Bus>
inline bool alu_address_sized(M68kCpu& cpu, Bus& bus)
{
    Operand source;
    uint32_t value = 0;
    M68K_TRY(fetch_source<S>(cpu, bus, source, value));
    // A word source is sign-extended so the whole register changes: ADDA.W with 0xFFFF adds
    // 0xFFFFFFFF and lowers An by 1.
    uint32_t s = sign_extend<S>(value);
    uint32_t& an = cpu.a((cpu.opcode >> 9) & 7);
    if constexpr (Op == AluCmp) {
        // CMPA compares at long size, leaving An and X unchanged; ADDA and SUBA below change no
        // flags.
        alu<AluCmp, Long>(cpu, an, s);
        cpu.cycles += 2;
    } else {
        an = Op == AluAdd ? an + s : an - s;
        // The cost is 4 cycles for a word, or for a long from a register or immediate, and 2 for a
        // long from memory.
        cpu.cycles += (S == Word || source.kind != Operand::Memory) ? 4 : 2;
    }
    return prefetch(cpu, bus);
}

template<int Op, class Bus>
inline bool alu_address(M68kCpu& cpu, Bus& bus)
{
    if (cpu.opcode & 0x0100)
        return alu_address_sized<Op, Long>(cpu, bus);
    return alu_address_sized<Op, Word>(cpu, bus);
}

// ADDQ, SUBQ: data 1-8 in bits 11-9.
template<int Op, int S, class Bus>
inline bool alu_quick_sized(M68kCpu& cpu, Bus& bus)
{
    uint32_t data = (cpu.opcode >> 9) & 7;
    if (data == 0)
        data = 8;
    // In mode 1 the size field plays no part and the cost is always 4 cycles.
    if (ea_mode(cpu.opcode) == 1) {
        // An address register changes whole, without flags.
        uint32_t& an = cpu.a(ea_reg(cpu.opcode));
        an = Op == AluAdd ? an + data : an - data;
        cpu.cycles += 4;
        return prefetch(cpu, bus);
    }
    return alu_modify<Op, S>(cpu, bus, data, 4);
}

template<int Op, class Bus>
inline bool alu_quick(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return alu_quick_sized<Op, decltype(size)::value>(cpu, bus); });
}

// ADDX, SUBX: with X in; Z only ever cleared, so a multi-precision zero test spans words.
template<bool Subtract, int S>
inline uint32_t extended(M68kCpu& cpu, uint32_t d, uint32_t s)
{
    d &= size_mask<S>();
    s &= size_mask<S>();
    uint32_t x = cpu.flag_x;
    uint32_t r = Subtract ? sub_with_flags<S>(cpu, d, s, x) : add_with_flags<S>(cpu, d, s, x);
    cpu.flag_x = cpu.flag_c;
    // Z is cleared but never set, so a chain whose results are 0x0000 then 0x0001 ends with Z
    // clear.
    if (r != 0)
        cpu.flag_z = false;
    return r;
}

template<bool Subtract, int S, class Bus>
inline bool extended_register_sized(M68kCpu& cpu, Bus& bus)
{
    // Dx is taken from bits 11-9 and Dy from bits 2-0.
    int x = (cpu.opcode >> 9) & 7;
    uint32_t r = extended<Subtract, S>(cpu, cpu.d(x), cpu.d(cpu.opcode & 7));
    set_register(cpu, x, r, size_mask<S>());
    if constexpr (S == Long)
        cpu.cycles += 4;
    return prefetch(cpu, bus);
}

template<bool Subtract, class Bus>
inline bool extended_register(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return extended_register_sized<Subtract, decltype(size)::value>(cpu, bus); });
}

// Reads -(An) at size S; a long is read low word first, the register stepped by halves.
template<int S, class Bus>
inline bool read_predecrement(M68kCpu& cpu, Bus& bus, int reg, uint32_t& value)
{
    // Each word read follows a decrement of 2. From An = 0x1004, the low word comes from 0x1002
    // and the high word from 0x1000, which leaves An at 0x1000.
    if constexpr (S == Long) {
        uint32_t low = 0, high = 0;
        cpu.a(reg) -= 2;
        M68K_TRY(read<Word>(cpu, bus, cpu.a(reg), low));
        cpu.a(reg) -= 2;
        M68K_TRY(read<Word>(cpu, bus, cpu.a(reg), high));
        value = high << 16 | low;
        return false;
    } else {
        cpu.a(reg) -= step_size<S>(reg);
        return read<S>(cpu, bus, cpu.a(reg), value);
    }
}

template<bool Subtract, int S, class Bus>
inline bool extended_memory_sized(M68kCpu& cpu, Bus& bus)
{
    int x = (cpu.opcode >> 9) & 7;
    int y = cpu.opcode & 7;
    uint32_t s = 0, d = 0;
    cpu.cycles += 2;
    M68K_TRY(read_predecrement<S>(cpu, bus, y, s));
    M68K_TRY(read_predecrement<S>(cpu, bus, x, d));
    uint32_t r = extended<Subtract, S>(cpu, d, s);
    uint32_t address = cpu.a(x);
    // The low word goes to address + 2 before the prefetch and the high word to address after it;
    // smaller sizes write only after the prefetch.
    if constexpr (S == Long) {
        M68K_TRY(write<Word>(cpu, bus, address + 2, r));
        M68K_TRY(prefetch(cpu, bus));
        return write<Word>(cpu, bus, address, r >> 16);
    } else {
        M68K_TRY(prefetch(cpu, bus));
        return write<S>(cpu, bus, address, r);
    }
}

template<bool Subtract, class Bus>
inline bool extended_memory(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return extended_memory_sized<Subtract, decltype(size)::value>(cpu, bus); });
}

template<int S, class Bus>
inline bool read_postincrement(M68kCpu& cpu, Bus& bus, int reg, uint32_t& value)
{
    uint32_t address = cpu.a(reg);
    cpu.a(reg) += step_size<S>(reg);
    return read<S>(cpu, bus, address, value);
}

template<int S, class Bus>
inline bool cmpm_sized(M68kCpu& cpu, Bus& bus)
{
    uint32_t s = 0, d = 0;
    // Ay (bits 2-0) is read before Ax (bits 11-9); only flags change.
    M68K_TRY(read_postincrement<S>(cpu, bus, cpu.opcode & 7, s));
    M68K_TRY(read_postincrement<S>(cpu, bus, (cpu.opcode >> 9) & 7, d));
    alu<AluCmp, S>(cpu, d, s);
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool cmpm(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return cmpm_sized<decltype(size)::value>(cpu, bus); });
}

enum SingleOperation : int { SingleNegx = 0, SingleClr = 1, SingleNeg = 2, SingleNot = 3 };

template<int Op, int S>
inline uint32_t single(M68kCpu& cpu, uint32_t s)
{
    constexpr uint32_t msb = size_msb<S>();
    s &= size_mask<S>();
    if constexpr (Op == SingleClr) {
        set_flags_logic<S>(cpu, 0);
        return 0;
    } else if constexpr (Op == SingleNot) {
        uint32_t r = ~s & size_mask<S>();
        set_flags_logic<S>(cpu, r);
        return r;
    } else {
        uint32_t x = Op == SingleNegx ? uint32_t(cpu.flag_x) : 0;
        uint32_t r = (0 - s - x) & size_mask<S>();
        // C and X are set when s or r has the top bit: NEG.B 0x01 gives 0xFF with C set, and NEG.B
        // 0x00 gives 0x00 with C clear.
        cpu.flag_c = cpu.flag_x = (s | r) & msb;
        // V needs the top bit in both s and r, as when NEG.B 0x80 gives 0x80.
        cpu.flag_v = s & r & msb;
        cpu.flag_n = r & msb;
        // NEG sets Z from the result; NEGX only clears it, like ADDX and SUBX.
        if (Op == SingleNeg)
            cpu.flag_z = r == 0;
        else if (r != 0)
            cpu.flag_z = false;
        return r;
    }
}

template<int Op, int S, class Bus>
inline bool single_sized(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    M68K_TRY(calculate<S>(cpu, bus, ea_mode(cpu.opcode), ea_reg(cpu.opcode), operand));
    if (operand.kind == Operand::Register) {
        int dn = int(operand.value);
        set_register(cpu, dn, single<Op, S>(cpu, cpu.regs[dn]), size_mask<S>());
        if constexpr (S == Long)
            cpu.cycles += 2;
        return prefetch(cpu, bus);
    }
    // CLR reads its operand too.
    uint32_t s = 0;
    M68K_TRY(read<S>(cpu, bus, operand.value, s));
    uint32_t r = single<Op, S>(cpu, s);
    M68K_TRY(prefetch(cpu, bus));
    return write<S, LongOrder::LowFirst>(cpu, bus, operand.value, r);
}

template<int Op, class Bus>
inline bool single_operand(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return single_sized<Op, decltype(size)::value>(cpu, bus); });
}

template<int S, class Bus>
inline bool tst_sized(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    uint32_t value = 0;
    M68K_TRY(fetch_source<S>(cpu, bus, operand, value));
    set_flags_logic<S>(cpu, value);
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool tst(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return tst_sized<decltype(size)::value>(cpu, bus); });
}

template<int S, class Bus>
inline bool ext(M68kCpu& cpu, Bus& bus)
{
    int dn = cpu.opcode & 7;
    if constexpr (S == Word) {
        // Only bits 15-0 are replaced, so EXT.W turns D0 = 0x12345680 into 0x1234FF80.
        uint32_t value = sign_extend_byte(cpu.d(dn)) & 0xFFFF;
        set_register(cpu, dn, value, 0xFFFF);
        set_flags_logic<Word>(cpu, value);
    } else {
        cpu.d(dn) = sign_extend_word(cpu.d(dn));
        set_flags_logic<Long>(cpu, cpu.d(dn));
    }
    return prefetch(cpu, bus);
}

// TAS writes bit 7 back through the bus wherever the byte lives.
template<class Bus>
inline bool tas(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    M68K_TRY(calculate<Byte>(cpu, bus, ea_mode(cpu.opcode), ea_reg(cpu.opcode), operand));
    if (operand.kind == Operand::Register) {
        uint32_t& reg = cpu.regs[operand.value];
        // Flags come from the byte before bit 7 is set.
        set_flags_logic<Byte>(cpu, reg);
        reg |= 0x80;
        return prefetch(cpu, bus);
    }
    uint32_t value = 0;
    M68K_TRY(read<Byte>(cpu, bus, operand.value, value));
    set_flags_logic<Byte>(cpu, value);
    // The memory form writes before the prefetch.
    cpu.cycles += 2;
    M68K_TRY(write<Byte>(cpu, bus, operand.value, value | 0x80));
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool chk(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    uint32_t bound_word = 0;
    M68K_TRY(fetch_source<Word>(cpu, bus, operand, bound_word));
    M68K_TRY(prefetch(cpu, bus));
    auto value = int16_t(cpu.d((cpu.opcode >> 9) & 7));
    auto bound = int16_t(bound_word);
    cpu.flag_n = value < 0;
    cpu.flag_z = value == 0;
    cpu.flag_v = false;
    cpu.flag_c = false;
    // A value above the bound traps through vector 6 after 4 cycles; otherwise 6 cycles pass and a
    // negative value traps. With bound 10, value 11 traps early, value -1 traps late, and value 5
    // returns false.
    if (value > bound) {
        cpu.cycles += 4;
        return cpu.exception(bus, 6, cpu.pc, 0);
    }
    cpu.cycles += 6;
    if (value < 0)
        return cpu.exception(bus, 6, cpu.pc, 0);
    return false;
}

}
