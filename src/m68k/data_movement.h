#pragma once

// MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, SWAP, LINK, UNLK and MOVE USP.

#include "m68k/exceptions.h"

#include <utility>

namespace vorla::m68k::ops {

using namespace access;

template<int S, class Bus>
inline bool move(M68kCpu& cpu, Bus& bus)
{
    uint16_t op = cpu.opcode;
    Operand source;
    uint32_t value = 0;
    M68K_TRY(fetch_source<S>(cpu, bus, source, value));
    // The flags are set before the write, so a faulting write leaves them.
    set_flags_logic<S>(cpu, value);
    int mode = (op >> 6) & 7;
    int reg = (op >> 9) & 7;
    switch (mode) {
    case 0:
        set_register(cpu, reg, value, size_mask<S>());
        return prefetch(cpu, bus);
    case 4:
        M68K_TRY(prefetch(cpu, bus));
        if constexpr (S == Long) {
            // Low word first, with the register stepped by halves.
            uint32_t old = cpu.a(reg);
            cpu.a(reg) = old - 2;
            M68K_TRY(write<Word>(cpu, bus, old - 2, value));
            M68K_TRY(write<Word>(cpu, bus, old - 4, value >> 16));
            cpu.a(reg) = old - 4;
            return false;
        } else {
            cpu.a(reg) -= step_size<S>(reg);
            return write<S>(cpu, bus, cpu.a(reg), value);
        }
    case 7:
        if (reg == 1) {
            uint32_t high = 0;
            M68K_TRY(fetch_extension(cpu, bus, high));
            int source_mode = ea_mode(op);
            if (source_mode < 2 || (source_mode == 7 && ea_reg(op) == 4)) {
                uint32_t low = 0;
                M68K_TRY(fetch_extension(cpu, bus, low));
                M68K_TRY(write<S>(cpu, bus, high << 16 | low, value));
                return prefetch(cpu, bus);
            }
            // After a memory source the second address word is used from the queue and
            // fetched past only after the write.
            M68K_TRY(write<S>(cpu, bus, high << 16 | cpu.irc, value));
            M68K_TRY(prefetch(cpu, bus));
            return prefetch(cpu, bus);
        }
        [[fallthrough]];
    default: {
        Operand destination;
        M68K_TRY(calculate<S>(cpu, bus, mode, reg, destination));
        M68K_TRY(write<S>(cpu, bus, destination.value, value));
        return prefetch(cpu, bus);
    }
    }
}

template<int S, class Bus>
inline bool movea(M68kCpu& cpu, Bus& bus)
{
    Operand source;
    uint32_t value = 0;
    M68K_TRY(fetch_source<S>(cpu, bus, source, value));
    cpu.a((cpu.opcode >> 9) & 7) = sign_extend<S>(value);
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool moveq(M68kCpu& cpu, Bus& bus)
{
    uint32_t value = sign_extend_byte(cpu.opcode);
    cpu.d((cpu.opcode >> 9) & 7) = value;
    set_flags_logic<Long>(cpu, value);
    return prefetch(cpu, bus);
}

template<int S, class Bus>
inline bool movem_to_memory_sized(M68kCpu& cpu, Bus& bus, uint32_t mask)
{
    int mode = ea_mode(cpu.opcode);
    int reg = ea_reg(cpu.opcode);
    if (mode == 4) {
        // Reversed mask, descending addresses; the register is written once, at the end,
        // and a stored An is its value before the instruction.
        uint32_t address = cpu.a(reg);
        for (int bit = 0; bit < 16; ++bit) {
            if (!(mask & (1u << bit)))
                continue;
            uint32_t value = cpu.regs[15 - bit];
            address -= size_bytes<S>();
            if constexpr (S == Long) {
                if (address & 1) {
                    cpu.record_address_error(address + 2, false, false);
                    return true;
                }
                M68K_TRY((write<Long, LongOrder::LowFirst>(cpu, bus, address, value)));
            } else {
                M68K_TRY(write<Word>(cpu, bus, address, value));
            }
        }
        cpu.a(reg) = address;
        return prefetch(cpu, bus);
    }
    uint32_t address = 0;
    M68K_TRY(control_address(cpu, bus, mode, reg, address));
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        M68K_TRY(write<S>(cpu, bus, address, cpu.regs[bit]));
        address += size_bytes<S>();
    }
    return prefetch(cpu, bus);
}

template<int S, class Bus>
inline bool movem_to_registers_sized(M68kCpu& cpu, Bus& bus, uint32_t mask)
{
    int mode = ea_mode(cpu.opcode);
    int reg = ea_reg(cpu.opcode);
    uint32_t address = 0;
    if (mode == 3)
        address = cpu.a(reg);
    else
        M68K_TRY(control_address(cpu, bus, mode, reg, address));
    for (int bit = 0; bit < 16; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        uint32_t value = 0;
        M68K_TRY(read<S>(cpu, bus, address, value));
        cpu.regs[bit] = sign_extend<S>(value);
        address += size_bytes<S>();
    }
    // The bus cycle after the last register is made even though its word is not used.
    uint32_t unused = 0;
    M68K_TRY(read<Word>(cpu, bus, address, unused));
    if (mode == 3)
        cpu.a(reg) = address;
    return prefetch(cpu, bus);
}

// The register mask comes first, then the effective address's own extension words.
template<bool ToRegisters, class Bus>
inline bool movem(M68kCpu& cpu, Bus& bus)
{
    uint32_t mask = 0;
    M68K_TRY(fetch_extension(cpu, bus, mask));
    bool is_long = cpu.opcode & 0x40;
    if constexpr (ToRegisters)
        return is_long ? movem_to_registers_sized<Long>(cpu, bus, mask) : movem_to_registers_sized<Word>(cpu, bus, mask);
    else
        return is_long ? movem_to_memory_sized<Long>(cpu, bus, mask) : movem_to_memory_sized<Word>(cpu, bus, mask);
}

// Bytes at every other address, most significant first; byte accesses never fault.
template<class Bus>
inline bool movep(M68kCpu& cpu, Bus& bus)
{
    uint16_t op = cpu.opcode;
    uint32_t displacement = 0;
    M68K_TRY(fetch_extension(cpu, bus, displacement));
    uint32_t address = cpu.a(op & 7) + sign_extend_word(displacement);
    int dx = (op >> 9) & 7;
    int opmode = (op >> 6) & 7;
    int count = (opmode & 1) ? 4 : 2;
    if (opmode < 6) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t byte = 0;
            M68K_TRY(read<Byte>(cpu, bus, address + 2 * i, byte));
            value = value << 8 | byte;
        }
        set_register(cpu, dx, value, count == 4 ? 0xFFFFFFFFu : 0xFFFFu);
    } else {
        uint32_t value = cpu.d(dx);
        for (int i = 0; i < count; ++i)
            M68K_TRY(write<Byte>(cpu, bus, address + 2 * i, value >> (8 * (count - 1 - i))));
    }
    return prefetch(cpu, bus);
}

// The address LEA and PEA take; the indexed modes spend 2 more cycles here than an
// operand access would.
template<class Bus>
inline bool load_address(M68kCpu& cpu, Bus& bus, uint32_t& address)
{
    int mode = ea_mode(cpu.opcode);
    int reg = ea_reg(cpu.opcode);
    M68K_TRY(control_address(cpu, bus, mode, reg, address));
    if (mode == 6 || (mode == 7 && reg == 3))
        cpu.cycles += 2;
    return false;
}

template<class Bus>
inline bool lea(M68kCpu& cpu, Bus& bus)
{
    uint32_t address = 0;
    M68K_TRY(load_address(cpu, bus, address));
    cpu.a((cpu.opcode >> 9) & 7) = address;
    return prefetch(cpu, bus);
}

// The absolute forms push before the prefetch step, the others after it.
template<class Bus>
inline bool pea(M68kCpu& cpu, Bus& bus)
{
    uint32_t address = 0;
    M68K_TRY(load_address(cpu, bus, address));
    if ((cpu.opcode & 0x3E) == 0x38) {
        M68K_TRY(push_long(cpu, bus, address));
        return prefetch(cpu, bus);
    }
    M68K_TRY(prefetch(cpu, bus));
    return push_long(cpu, bus, address);
}

template<class Bus>
inline bool exg(M68kCpu& cpu, Bus& bus)
{
    uint16_t op = cpu.opcode;
    int x = (op >> 9) & 7;
    int y = op & 7;
    switch ((op >> 3) & 0x1F) {
    case 0x08: std::swap(cpu.d(x), cpu.d(y)); break;
    case 0x09: std::swap(cpu.a(x), cpu.a(y)); break;
    default: std::swap(cpu.d(x), cpu.a(y)); break;
    }
    cpu.cycles += 2;
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool swap(M68kCpu& cpu, Bus& bus)
{
    uint32_t& reg = cpu.d(cpu.opcode & 7);
    reg = reg << 16 | reg >> 16;
    set_flags_logic<Long>(cpu, reg);
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool link(M68kCpu& cpu, Bus& bus)
{
    int reg = cpu.opcode & 7;
    uint32_t displacement = 0;
    M68K_TRY(fetch_extension(cpu, bus, displacement));
    // LINK A7 pushes the stack pointer already decremented.
    M68K_TRY(push_long(cpu, bus, cpu.a(reg) - (reg == 7 ? 4 : 0)));
    cpu.a(reg) = cpu.a(7);
    cpu.a(7) += sign_extend_word(displacement);
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool unlk(M68kCpu& cpu, Bus& bus)
{
    int reg = cpu.opcode & 7;
    uint32_t frame = cpu.a(reg);
    // An odd frame pointer faults before it becomes the stack pointer, so the error frame
    // goes on the stack that was in use and a supervisor UNLK does not halt the CPU.
    uint32_t value = 0;
    M68K_TRY(read<Long>(cpu, bus, frame, value));
    cpu.a(7) = frame + 4;
    cpu.a(reg) = value;
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool move_usp(M68kCpu& cpu, Bus& bus)
{
    if (!cpu.supervisor)
        return privilege_violation(cpu, bus);
    int reg = cpu.opcode & 7;
    if (cpu.opcode & 8)
        cpu.a(reg) = cpu.other_sp;
    else
        cpu.other_sp = cpu.a(reg);
    return prefetch(cpu, bus);
}

}
