/*
 * Control-flow instructions, each a handler that takes the CPU and a bus and returns true when the
 * instruction ended early in a recorded fault or exception. M68K_TRY hands such a true straight
 * back. cpu.pc holds the opcode's address and irc holds the word after it, so displacements and
 * extension words are read from irc. Each handler leaves the queue loaded for the next
 * instruction, with refill at a new address or with one or more prefetch calls past its extension
 * words.
 */
#pragma once

// Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTE, RTR, TRAP and TRAPV.

#include "m68k/exceptions.h"

namespace vorla::m68k::ops {

using namespace access;

// The target of a branch: the address after the opcode plus the 8-bit displacement, or the
// word in irc when that byte is 0.
inline uint32_t branch_target(M68kCpu const& cpu)
{
    uint32_t displacement = cpu.opcode & 0xFF;
    displacement = displacement ? sign_extend_byte(displacement) : sign_extend_word(cpu.irc);
    // Example: the low byte 0xFE at pc 0x1000 gives 0x1000 + 2 - 2 = 0x1000, a branch to itself; a
    // zero byte with irc 0x0010 gives 0x1012.
    return cpu.pc + 2 + displacement;
}

template<class Bus>
inline bool branch(M68kCpu& cpu, Bus& bus, bool taken)
{
    if (taken) {
        cpu.cycles += 2;
        return refill(cpu, bus, branch_target(cpu));
    }
    cpu.cycles += 4;
    // In the word form the displacement sits in irc, so a branch that is not taken must step over
    // it with a second prefetch.
    if ((cpu.opcode & 0xFF) == 0)
        M68K_TRY(prefetch(cpu, bus));
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool bsr(M68kCpu& cpu, Bus& bus)
{
    uint32_t target = branch_target(cpu);
    // The return address is the next instruction: pc + 2 for the byte form, pc + 4 when a
    // displacement word follows the opcode.
    uint32_t return_address = cpu.pc + ((cpu.opcode & 0xFF) ? 2 : 4);
    cpu.cycles += 2;
    M68K_TRY(push_long(cpu, bus, return_address));
    return refill(cpu, bus, target);
}

template<class Bus>
inline bool dbcc(M68kCpu& cpu, Bus& bus)
{
    // A true condition ends the loop without counting, and both prefetches skip the displacement
    // word.
    if (condition(cpu, cpu.opcode >> 8)) {
        cpu.cycles += 4;
        M68K_TRY(prefetch(cpu, bus));
        return prefetch(cpu, bus);
    }
    uint32_t& dn = cpu.d(cpu.opcode & 7);
    // Only the low word counts; the high half of Dn is kept. Example: 0x12340000 becomes
    // 0x1234FFFF, and -1 ends the loop.
    uint32_t counter = (dn - 1) & 0xFFFF;
    dn = (dn & 0xFFFF0000) | counter;
    cpu.cycles += 2;
    uint32_t target = cpu.pc + 2 + sign_extend_word(cpu.irc);
    if (counter != 0xFFFF)
        return refill(cpu, bus, target);
    // The loop has ended, but the word at the target is fetched all the same.
    uint32_t opcode_address = cpu.pc;
    // The odd-target check runs even when the loop ends, so an odd displacement faults either way.
    cpu.pc = target - 4;
    if (target & 1) {
        cpu.record_address_error(target, true, true);
        return true;
    }
    // The word fetched here is discarded; only its bus access and 4 cycles remain.
    bus.fetch_word(target & ADDRESS_MASK);
    cpu.cycles += 4;
    // With pc back at the DBcc opcode, the two prefetches move past the opcode and its
    // displacement.
    cpu.pc = opcode_address;
    M68K_TRY(prefetch(cpu, bus));
    return prefetch(cpu, bus);
}

template<class Bus>
inline bool scc(M68kCpu& cpu, Bus& bus)
{
    bool set = condition(cpu, cpu.opcode >> 8);
    // The byte written is all ones when the condition holds and zero otherwise.
    return store_read_first<Byte>(cpu, bus, set ? 0xFF : 0x00, set ? 2 : 0);
}

// The target of JMP and JSR. The last extension word is used from irc without advancing
// the queue; `in_queue` tells whether one was.
template<class Bus>
inline bool jump_target(M68kCpu& cpu, Bus& bus, uint32_t& target, bool& in_queue)
{
    int mode = ea_mode(cpu.opcode);
    int reg = ea_reg(cpu.opcode);
    in_queue = true;
    auto indexed = [&cpu](uint32_t base) {
        uint32_t extension = cpu.irc;
        // Bits 15-12 pick one of the 16 entries of regs; with bit 11 clear only the sign-extended
        // low word is used. Example: extension 0x3004 takes the low word of regs[3] and adds 4.
        uint32_t index = cpu.regs[extension >> 12];
        if (!(extension & 0x0800))
            index = sign_extend_word(index);
        cpu.cycles += 6;
        return base + index + sign_extend_byte(extension);
    };
    switch (mode) {
    case 2:
        target = cpu.a(reg);
        // (An) has no extension word, so nothing waits in irc.
        in_queue = false;
        return false;
    case 5:
        target = cpu.a(reg) + sign_extend_word(cpu.irc);
        cpu.cycles += 2;
        return false;
    case 6:
        target = indexed(cpu.a(reg));
        return false;
    default:
        switch (reg) {
        case 0:
            target = sign_extend_word(cpu.irc);
            cpu.cycles += 2;
            return false;
        case 1: {
            uint32_t high = 0;
            // fetch_extension supplies the high word, and irc is left holding the low word.
            M68K_TRY(fetch_extension(cpu, bus, high));
            target = high << 16 | cpu.irc;
            return false;
        }
        case 2:
            target = cpu.pc + 2 + sign_extend_word(cpu.irc);
            cpu.cycles += 2;
            return false;
        default:
            // Register values other than 0, 1 and 2 take the address of the extension word plus
            // the index.
            target = indexed(cpu.pc + 2);
            return false;
        }
    }
}

template<class Bus>
inline bool jmp(M68kCpu& cpu, Bus& bus)
{
    uint32_t target = 0;
    bool in_queue = false;
    M68K_TRY(jump_target(cpu, bus, target, in_queue));
    return refill(cpu, bus, target);
}

template<class Bus>
inline bool jsr(M68kCpu& cpu, Bus& bus)
{
    uint32_t target = 0;
    bool in_queue = false;
    M68K_TRY(jump_target(cpu, bus, target, in_queue));
    // When an extension word still sits in irc, the return address lies past it.
    uint32_t return_address = cpu.pc + (in_queue ? 4 : 2);
    // The first word at the target is fetched before the push, the second after it.
    cpu.pc = target - 4;
    if (target & 1) {
        cpu.record_address_error(target, true, true);
        return true;
    }
    cpu.irc = bus.fetch_word(target & ADDRESS_MASK);
    cpu.cycles += 4;
    M68K_TRY(push_long(cpu, bus, return_address));
    // The queue now holds the target's first two words, and pc points at the target.
    cpu.ir = cpu.irc;
    cpu.irc = bus.fetch_word((target + 2) & ADDRESS_MASK);
    cpu.pc = target;
    cpu.cycles += 4;
    return false;
}

template<class Bus>
inline bool rts(M68kCpu& cpu, Bus& bus)
{
    uint32_t sp = cpu.a(7);
    uint32_t target = 0;
    M68K_TRY(read<Long>(cpu, bus, sp, target));
    // A7 is only updated after the read succeeds, so a faulting read leaves the stack untouched.
    cpu.a(7) = sp + 4;
    return refill(cpu, bus, target);
}

// RTE and RTR: PC high, status word, PC low, in that order.
template<bool WholeStatus, class Bus>
inline bool return_from(M68kCpu& cpu, Bus& bus)
{
    if (WholeStatus && !cpu.supervisor)
        return privilege_violation(cpu, bus);
    uint32_t sp = cpu.a(7);
    if (sp & 1) {
        // An odd stack pointer faults before any read, giving sp + 2 as the first address read.
        cpu.record_address_error(sp + 2, true, false);
        return true;
    }
    uint32_t high = 0, status = 0, low = 0;
    M68K_TRY(read<Word>(cpu, bus, sp + 2, high));
    M68K_TRY(read<Word>(cpu, bus, sp, status));
    M68K_TRY(read<Word>(cpu, bus, sp + 4, low));
    // A7 is written before the status loads, so the popped stack is adjusted even if the new
    // status changes which stack A7 names.
    cpu.a(7) = sp + 6;
    if (WholeStatus)
        cpu.load_sr(uint16_t(status));
    else
        cpu.load_ccr(uint8_t(status));
    return refill(cpu, bus, high << 16 | low);
}

template<class Bus>
inline bool trap(M68kCpu& cpu, Bus& bus)
{
    // The vector is 32 plus the low four opcode bits (TRAP #5 uses 37), and the stacked address
    // follows the one-word instruction.
    return cpu.exception(bus, uint8_t(32 + (cpu.opcode & 15)), cpu.pc + 2, 4);
}

template<class Bus>
inline bool trapv(M68kCpu& cpu, Bus& bus)
{
    // The queue advances first, so a taken exception gets the pc left after the prefetch.
    M68K_TRY(prefetch(cpu, bus));
    if (cpu.flag_v)
        return cpu.exception(bus, 7, cpu.pc, 0);
    return false;
}

}
