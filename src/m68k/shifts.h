/*
 * Shift and rotate instructions for any operand size. shift_value computes the result together
 * with C, X and V. The register form takes its count and register from the opcode, and the memory
 * form shifts one word by exactly one place. Both forms set N and Z from the result before writing
 * it back.
 */
#pragma once

// ASL, ASR, LSL, LSR, ROXL, ROXR, ROL and ROR on data registers and on memory words.

#include "m68k/exceptions.h"

namespace vorla::m68k::ops {

using namespace access;

// The values match the two-bit type field that shift_memory reads from opcode bits 10-9.
enum ShiftType : int { ShiftArithmetic = 0, ShiftLogical = 1, RotateExtended = 2, Rotate = 3 };

// Shifts s (already masked) by n places; sets C, X and V, leaves N and Z to the caller.
template<int Type, int S>
inline uint32_t shift_value(M68kCpu& cpu, uint32_t s, uint32_t n, bool left)
{
    constexpr uint32_t width = size_bytes<S>() * 8;
    constexpr uint32_t mask = size_mask<S>();
    // The index can reach 32, so the value is widened to 64 bits.
    auto bit = [](uint64_t value, uint32_t index) { return bool((value >> index) & 1); };
    cpu.flag_v = false;
    uint64_t wide = s;
    if constexpr (Type == ShiftArithmetic || Type == ShiftLogical) {
        // A zero count clears C, leaves X alone and returns the value unchanged.
        if (n == 0) {
            cpu.flag_c = false;
            return s;
        }
        bool sign = bit(s, width - 1);
        uint32_t r = 0;
        bool out = false;
        if (left) {
            r = n < 64 ? uint32_t((wide << n) & mask) : 0;
            // Example: byte 0x81 shifted left once gives 0x02 with C = X = 1. A count beyond the
            // width leaves C = X = 0.
            out = n <= width ? bit(s, width - n) : false;
            if constexpr (Type == ShiftArithmetic) {
                // V: the sign changed at any point of the shift.
                if (n < width) {
                    // Example: byte, n = 2 keeps bits 7-5 (0xE0); s = 0x40 has some but not all of
                    // them set, so a differing bit reaches the sign and V is set.
                    uint64_t top = mask & ~((uint64_t(1) << (width - 1 - n)) - 1);
                    cpu.flag_v = (s & top) != 0 && (s & top) != top;
                } else {
                    // From the full width on, every bit passes through the sign, so any set bit
                    // changes it.
                    cpu.flag_v = s != 0;
                }
            }
        } else if constexpr (Type == ShiftArithmetic) {
            uint64_t extended = sign ? wide | ~uint64_t(mask) : wide;
            // Example: byte 0x80 shifted right 3 gives 0xF0 with C = bit 2 = 0; from the full
            // width on, the result is all sign bits.
            r = n < width ? uint32_t((extended >> n) & mask) : (sign ? mask : 0);
            out = n < width ? bit(s, n - 1) : sign;
        } else {
            r = n < 64 ? uint32_t(wide >> n) : 0;
            out = n <= width ? bit(s, n - 1) : false;
        }
        cpu.flag_c = cpu.flag_x = out;
        return r;
    } else if constexpr (Type == RotateExtended) {
        // Counts that are multiples of width + 1 (9 for a byte) leave both the value and X
        // unchanged.
        uint32_t k = n % (width + 1);
        if (k != 0) {
            // X sits above the top bit; the rotation runs over width + 1 bits.
            uint64_t all = (uint64_t(1) << (width + 1)) - 1;
            uint64_t value = uint64_t(cpu.flag_x) << width | s;
            if (left)
                value = ((value << k) | (value >> (width + 1 - k))) & all;
            else
                value = ((value >> k) | (value << (width + 1 - k))) & all;
            s = uint32_t(value & mask);
            cpu.flag_x = bit(value, width);
        }
        // C copies X in every case, including a zero count.
        cpu.flag_c = cpu.flag_x;
        return s;
    } else {
        if (n == 0) {
            cpu.flag_c = false;
            return s;
        }
        // A count that is a multiple of the width leaves the value as it was, but C is still taken
        // from it: ROL.B by 8 of 0x01 sets C.
        uint32_t k = n % width;
        uint32_t r = s;
        if (k != 0) {
            r = left ? uint32_t(((wide << k) | (wide >> (width - k))) & mask)
                     : uint32_t(((wide >> k) | (wide << (width - k))) & mask);
        }
        // C is the last bit that wrapped round: bit 0 after a left rotate, the top bit after a
        // right one.
        cpu.flag_c = left ? bit(r, 0) : bit(r, width - 1);
        return r;
    }
}

template<int Type, int S, class Bus>
inline bool shift_register_sized(M68kCpu& cpu, Bus& bus)
{
    uint16_t op = cpu.opcode;
    // Bit 5 set makes bits 11-9 a data register holding the count modulo 64; clear, they are the
    // count itself, with 0 meaning 8.
    uint32_t count = (op >> 9) & 7;
    if (op & 0x20)
        count = cpu.d(count) & 63;
    else if (count == 0)
        count = 8;
    int dn = op & 7;
    uint32_t r = shift_value<Type, S>(cpu, cpu.d(dn) & size_mask<S>(), count, op & 0x100);
    set_flags_nz<S>(cpu, r);
    // Only the bits within the operand size are written; the rest of Dn is kept.
    set_register(cpu, dn, r, size_mask<S>());
    M68K_TRY(prefetch(cpu, bus));
    // The cost uses the decoded count: LSL.W #8 costs 2 + 16 = 18 cycles.
    cpu.cycles += (S == Long ? 4 : 2) + 2 * int(count);
    return false;
}

template<int Type, class Bus>
inline bool shift_register(M68kCpu& cpu, Bus& bus)
{
    return by_size(cpu.opcode, [&](auto size) { return shift_register_sized<Type, decltype(size)::value>(cpu, bus); });
}

template<int Type, class Bus>
inline bool shift_memory_typed(M68kCpu& cpu, Bus& bus)
{
    Operand operand;
    uint32_t s = 0;
    M68K_TRY(fetch_source<Word>(cpu, bus, operand, s));
    // The memory form always works on a word and moves one place, with bit 8 giving the direction.
    uint32_t r = shift_value<Type, Word>(cpu, s, 1, cpu.opcode & 0x100);
    set_flags_nz<Word>(cpu, r);
    M68K_TRY(prefetch(cpu, bus));
    return write<Word>(cpu, bus, operand.value, r);
}

template<class Bus>
inline bool shift_memory(M68kCpu& cpu, Bus& bus)
{
    switch ((cpu.opcode >> 9) & 3) {
    case ShiftArithmetic: return shift_memory_typed<ShiftArithmetic>(cpu, bus);
    case ShiftLogical: return shift_memory_typed<ShiftLogical>(cpu, bus);
    case RotateExtended: return shift_memory_typed<RotateExtended>(cpu, bus);
    default: return shift_memory_typed<Rotate>(cpu, bus);
    }
}

}
