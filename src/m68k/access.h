#pragma once

// Operand access shared by every instruction handler: the prefetch queue, effective-address
// calculation, sized reads and writes, address errors and the cycles each of them costs.
// Every function that can fault returns true when it recorded an address error; the handler
// then stops at once and returns true itself (M68K_TRY).

#include "m68k/cpu.h"

#include <cstdint>
#include <type_traits>

namespace vorla::m68k {

enum Size : int { Byte = 0, Word = 1, Long = 2 };

constexpr uint32_t ADDRESS_MASK = 0xFFFFFF;

template<int S>
constexpr uint32_t size_mask() { return S == Byte ? 0xFFu : S == Word ? 0xFFFFu : 0xFFFFFFFFu; }
template<int S>
constexpr uint32_t size_msb() { return S == Byte ? 0x80u : S == Word ? 0x8000u : 0x80000000u; }
template<int S>
constexpr uint32_t size_bytes() { return S == Byte ? 1 : S == Word ? 2 : 4; }

constexpr uint32_t sign_extend_byte(uint32_t value) { return uint32_t(int32_t(int8_t(value))); }
constexpr uint32_t sign_extend_word(uint32_t value) { return uint32_t(int32_t(int16_t(value))); }

template<int S>
constexpr uint32_t sign_extend(uint32_t value)
{
    if constexpr (S == Byte)
        return sign_extend_byte(value);
    else if constexpr (S == Word)
        return sign_extend_word(value);
    else
        return value;
}

#define M68K_TRY(expression)     \
    do {                         \
        if (expression)          \
            return true;         \
    } while (0)

// Calls body(size) with the operand size of opcode bits 7-6 (00 byte, 01 word, 10 long) as
// a compile-time constant, so each size gets its own code.
template<class Body>
inline bool by_size(uint16_t opcode, Body&& body)
{
    switch ((opcode >> 6) & 3) {
    case 0: return body(std::integral_constant<int, Byte> {});
    case 1: return body(std::integral_constant<int, Word> {});
    default: return body(std::integral_constant<int, Long> {});
    }
}

// Where an operand lives once its address calculation is done.
struct Operand {
    enum Kind : uint8_t { Register, Immediate, Memory };
    Kind kind;
    uint32_t value; // register number 0-15, the immediate, or the (unmasked) address
};

// Mode and register fields of the effective address in the low six bits of the opcode.
constexpr int ea_mode(uint16_t opcode) { return (opcode >> 3) & 7; }
constexpr int ea_reg(uint16_t opcode) { return opcode & 7; }

namespace access {

[[noreturn]] void immediate_has_no_address();

inline void set_register(M68kCpu& cpu, int n, uint32_t value, uint32_t mask)
{
    cpu.regs[n] = (cpu.regs[n] & ~mask) | (value & mask);
}

template<int S>
inline void set_flags_nz(M68kCpu& cpu, uint32_t result)
{
    cpu.flag_n = result & size_msb<S>();
    cpu.flag_z = (result & size_mask<S>()) == 0;
}

// N and Z from the result, V and C cleared: the flags of moves and logic.
template<int S>
inline void set_flags_logic(M68kCpu& cpu, uint32_t result)
{
    set_flags_nz<S>(cpu, result);
    cpu.flag_v = false;
    cpu.flag_c = false;
}

// Advances the queue by one word: ir takes irc and irc the next word of the stream.
template<class Bus>
inline bool prefetch(M68kCpu& cpu, Bus& bus)
{
    if (cpu.pc & 1) [[unlikely]] {
        cpu.record_address_error(cpu.pc + 4, true, true);
        return true;
    }
    cpu.ir = cpu.irc;
    cpu.irc = bus.fetch_word((cpu.pc + 4) & ADDRESS_MASK);
    cpu.pc += 2;
    cpu.cycles += 4;
    return false;
}

// Consumes the extension word in irc.
template<class Bus>
inline bool fetch_extension(M68kCpu& cpu, Bus& bus, uint32_t& value)
{
    value = cpu.irc;
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool fetch_extension_long(M68kCpu& cpu, Bus& bus, uint32_t& value)
{
    uint32_t high = 0, low = 0;
    M68K_TRY(fetch_extension(cpu, bus, high));
    M68K_TRY(fetch_extension(cpu, bus, low));
    value = high << 16 | low;
    return false;
}

// Starts the stream afresh at a jump target.
template<class Bus>
inline bool refill(M68kCpu& cpu, Bus& bus, uint32_t target)
{
    cpu.pc = target - 4;
    if (target & 1) [[unlikely]] {
        cpu.record_address_error(target, true, true);
        return true;
    }
    cpu.ir = bus.fetch_word(target & ADDRESS_MASK);
    cpu.irc = bus.fetch_word((target + 2) & ADDRESS_MASK);
    cpu.pc = target;
    cpu.cycles += 8;
    return false;
}

template<int S, class Bus>
inline bool read(M68kCpu& cpu, Bus& bus, uint32_t address, uint32_t& value)
{
    if constexpr (S == Byte) {
        value = bus.read_byte(address & ADDRESS_MASK);
        cpu.cycles += 4;
    } else {
        if (address & 1) [[unlikely]] {
            cpu.record_address_error(address, true, false);
            return true;
        }
        if constexpr (S == Word) {
            value = bus.read_word(address & ADDRESS_MASK);
            cpu.cycles += 4;
        } else {
            uint32_t high = bus.read_word(address & ADDRESS_MASK);
            value = high << 16 | bus.read_word((address + 2) & ADDRESS_MASK);
            cpu.cycles += 8;
        }
    }
    return false;
}

// Long writes come in two word orders: moves store the high word first, read-modify-write
// instructions the low word first.
enum class LongOrder : uint8_t { HighFirst, LowFirst };

template<int S, LongOrder Order = LongOrder::HighFirst, class Bus>
inline bool write(M68kCpu& cpu, Bus& bus, uint32_t address, uint32_t value)
{
    if constexpr (S == Byte) {
        bus.write_byte(address & ADDRESS_MASK, uint8_t(value));
        cpu.cycles += 4;
    } else {
        if (address & 1) [[unlikely]] {
            cpu.record_address_error(address, false, false);
            return true;
        }
        if constexpr (S == Word) {
            bus.write_word(address & ADDRESS_MASK, uint16_t(value));
            cpu.cycles += 4;
        } else if constexpr (Order == LongOrder::HighFirst) {
            bus.write_word(address & ADDRESS_MASK, uint16_t(value >> 16));
            bus.write_word((address + 2) & ADDRESS_MASK, uint16_t(value));
            cpu.cycles += 8;
        } else {
            bus.write_word((address + 2) & ADDRESS_MASK, uint16_t(value));
            bus.write_word(address & ADDRESS_MASK, uint16_t(value >> 16));
            cpu.cycles += 8;
        }
    }
    return false;
}

// The base plus index plus 8-bit displacement of the two indexed modes, from their
// extension word; 2 internal cycles.
template<class Bus>
inline bool indexed_address(M68kCpu& cpu, Bus& bus, uint32_t base, uint32_t& address)
{
    uint32_t extension = 0;
    M68K_TRY(fetch_extension(cpu, bus, extension));
    uint32_t index = cpu.regs[extension >> 12];
    if (!(extension & 0x0800))
        index = sign_extend_word(index);
    address = base + index + sign_extend_byte(extension);
    cpu.cycles += 2;
    return false;
}

// The address calculation of a memory mode other than (An)+ and -(An), with its extension
// words and cycles.
template<class Bus>
inline bool control_address(M68kCpu& cpu, Bus& bus, int mode, int reg, uint32_t& address)
{
    uint32_t extension = 0;
    switch (mode) {
    case 2:
        address = cpu.a(reg);
        return false;
    case 5:
        M68K_TRY(fetch_extension(cpu, bus, extension));
        address = cpu.a(reg) + sign_extend_word(extension);
        return false;
    case 6:
        return indexed_address(cpu, bus, cpu.a(reg), address);
    case 7:
        switch (reg) {
        case 0:
            M68K_TRY(fetch_extension(cpu, bus, extension));
            address = sign_extend_word(extension);
            return false;
        case 1:
            return fetch_extension_long(cpu, bus, address);
        case 2: {
            uint32_t base = cpu.pc + 2;
            M68K_TRY(fetch_extension(cpu, bus, extension));
            address = base + sign_extend_word(extension);
            return false;
        }
        case 3:
            return indexed_address(cpu, bus, cpu.pc + 2, address);
        default:
            break;
        }
        break;
    default:
        break;
    }
    immediate_has_no_address();
}

// Byte steps through A7 move by 2 to keep the stack word-aligned.
template<int S>
constexpr uint32_t step_size(int reg)
{
    return S == Byte && reg == 7 ? 2 : size_bytes<S>();
}

// The address calculation of any mode at size S: applies the register change of (An)+ and
// -(An), consumes extension words, fetches an immediate.
template<int S, class Bus>
inline bool calculate(M68kCpu& cpu, Bus& bus, int mode, int reg, Operand& operand)
{
    switch (mode) {
    case 0:
        operand = { Operand::Register, uint32_t(reg) };
        return false;
    case 1:
        operand = { Operand::Register, uint32_t(8 + reg) };
        return false;
    case 3:
        operand = { Operand::Memory, cpu.a(reg) };
        cpu.a(reg) += step_size<S>(reg);
        return false;
    case 4:
        cpu.a(reg) -= step_size<S>(reg);
        operand = { Operand::Memory, cpu.a(reg) };
        cpu.cycles += 2;
        return false;
    case 7:
        if (reg == 4) {
            uint32_t value = 0;
            if constexpr (S == Long) {
                M68K_TRY(fetch_extension_long(cpu, bus, value));
            } else {
                M68K_TRY(fetch_extension(cpu, bus, value));
                value &= size_mask<S>();
            }
            operand = { Operand::Immediate, value };
            return false;
        }
        [[fallthrough]];
    default:
        operand.kind = Operand::Memory;
        return control_address(cpu, bus, mode, reg, operand.value);
    }
}

// The operand's value at size S (registers and immediates masked to the size).
template<int S, class Bus>
inline bool read_operand(M68kCpu& cpu, Bus& bus, Operand const& operand, uint32_t& value)
{
    switch (operand.kind) {
    case Operand::Register:
        value = cpu.regs[operand.value] & size_mask<S>();
        return false;
    case Operand::Immediate:
        value = operand.value;
        return false;
    default:
        return read<S>(cpu, bus, operand.value, value);
    }
}

// Stores a result: a data register takes only the size's bits; memory in the given order.
template<int S, LongOrder Order = LongOrder::HighFirst, class Bus>
inline bool write_operand(M68kCpu& cpu, Bus& bus, Operand const& operand, uint32_t value)
{
    if (operand.kind == Operand::Register) {
        set_register(cpu, int(operand.value), value, size_mask<S>());
        return false;
    }
    return write<S, Order>(cpu, bus, operand.value, value);
}

// Address calculation and read of the opcode's own effective address.
template<int S, class Bus>
inline bool fetch_source(M68kCpu& cpu, Bus& bus, Operand& operand, uint32_t& value)
{
    M68K_TRY(calculate<S>(cpu, bus, ea_mode(cpu.opcode), ea_reg(cpu.opcode), operand));
    return read_operand<S>(cpu, bus, operand, value);
}

// Scc and MOVE from SR store to a data-alterable operand: a data register takes the value
// at once and spends `register_cycles` after the prefetch step; a memory operand is read
// first (the value unused) and written after the prefetch step.
template<int S, class Bus>
inline bool store_read_first(M68kCpu& cpu, Bus& bus, uint32_t value, int register_cycles)
{
    Operand operand;
    M68K_TRY(calculate<S>(cpu, bus, ea_mode(cpu.opcode), ea_reg(cpu.opcode), operand));
    if (operand.kind == Operand::Register) {
        set_register(cpu, int(operand.value), value, size_mask<S>());
        M68K_TRY(prefetch(cpu, bus));
        cpu.cycles += register_cycles;
        return false;
    }
    uint32_t unused = 0;
    M68K_TRY(read<S>(cpu, bus, operand.value, unused));
    M68K_TRY(prefetch(cpu, bus));
    return write<S>(cpu, bus, operand.value, value);
}

// Pushes a long on the active stack, high word at the new SP, low word above it. An odd SP
// faults with the SP already moved.
template<class Bus>
inline bool push_long(M68kCpu& cpu, Bus& bus, uint32_t value)
{
    cpu.a(7) -= 4;
    return write<Long>(cpu, bus, cpu.a(7), value);
}

inline bool condition(M68kCpu const& cpu, int code)
{
    switch (code & 0xF) {
    case 0: return true;
    case 1: return false;
    case 2: return !cpu.flag_c && !cpu.flag_z;
    case 3: return cpu.flag_c || cpu.flag_z;
    case 4: return !cpu.flag_c;
    case 5: return cpu.flag_c;
    case 6: return !cpu.flag_z;
    case 7: return cpu.flag_z;
    case 8: return !cpu.flag_v;
    case 9: return cpu.flag_v;
    case 10: return !cpu.flag_n;
    case 11: return cpu.flag_n;
    case 12: return cpu.flag_n == cpu.flag_v;
    case 13: return cpu.flag_n != cpu.flag_v;
    case 14: return !cpu.flag_z && cpu.flag_n == cpu.flag_v;
    default: return cpu.flag_z || cpu.flag_n != cpu.flag_v;
    }
}

}

}
