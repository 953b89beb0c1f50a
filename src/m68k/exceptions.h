/*
 * Pushes exception frames: exception() writes status and return address as three words,
 * address_error_frame() writes seven words including the opcode, fault address and a status word,
 * and both end in jump_vector(), which loads the handler address and refills ir and irc from it.
 */
#pragma once

// Exception entry: the three-word frame of groups 1 and 2, the seven-word address-error
// frame, and the vector jump both end with.

#include "m68k/access.h"

namespace vorla::m68k {

template<M68kBus Bus>
bool M68kCpu::jump_vector(Bus& bus, uint8_t vector)
{
    // Vector 3, for example, reads its handler from bytes 12-15; pc is set to target-4 before the
    // odd check, so pc holds that value when a faulting target is recorded.
    uint32_t address = (uint32_t(vector) * 4) & 0xFFFFFC;
    uint32_t high = bus.read_word(address);
    uint32_t target = high << 16 | bus.read_word(address + 2);
    cycles += 8;
    pc = target - 4;
    if (target & 1) {
        record_address_error(target, true, true);
        return true;
    }
    ir = bus.fetch_word(target & ADDRESS_MASK);
    irc = bus.fetch_word((target + 2) & ADDRESS_MASK);
    pc = target;
    cycles += 10;
    return false;
}

template<M68kBus Bus>
bool M68kCpu::exception(Bus& bus, uint8_t vector, uint32_t return_pc, int32_t lead)
{
    uint16_t status = sr();
    enter_supervisor();
    trace = false;
    cycles += lead;
    uint32_t ssp = regs[15];
    // The pointer drops by the whole frame before the odd check, so a fault leaves it lowered; the
    // low PC word is written first, then status at the bottom, then the high PC word.
    regs[15] = ssp - 6;
    if (ssp & 1) {
        record_address_error(ssp - 2, false, false);
        return true;
    }
    cycles += 4;
    bus.write_word((ssp - 2) & ADDRESS_MASK, uint16_t(return_pc));
    cycles += 4;
    bus.write_word((ssp - 6) & ADDRESS_MASK, status);
    cycles += 4;
    bus.write_word((ssp - 4) & ADDRESS_MASK, uint16_t(return_pc >> 16));
    return jump_vector(bus, vector);
}

template<M68kBus Bus>
void M68kCpu::address_error_frame(Bus& bus)
{
    uint16_t status = sr();
    enter_supervisor();
    trace = false;
    trace_pending = false;
    int32_t start = cycles;
    cycles += 4;
    uint32_t ssp = regs[15];
    regs[15] = ssp - 14;
    if (ssp & 1) {
        // A second fault while the first is being processed stops the processor.
        run_state = M68kRunState::Halted;
        return;
    }
    bus.write_word((ssp - 2) & ADDRESS_MASK, uint16_t(fault_pc));
    bus.write_word((ssp - 6) & ADDRESS_MASK, status);
    // Cycles are set from start rather than added, giving 16 after the first two writes and 32
    // before the last.
    cycles = start + 16;
    bus.write_word((ssp - 4) & ADDRESS_MASK, uint16_t(fault_pc >> 16));
    bus.write_word((ssp - 8) & ADDRESS_MASK, opcode);
    bus.write_word((ssp - 10) & ADDRESS_MASK, uint16_t(fault_address));
    bus.write_word((ssp - 14) & ADDRESS_MASK, uint16_t((opcode & 0xFFE0) | fault_status));
    cycles = start + 32;
    bus.write_word((ssp - 12) & ADDRESS_MASK, uint16_t(fault_address >> 16));
    if (jump_vector(bus, 3))
        run_state = M68kRunState::Halted;
}

namespace ops {

// A privileged instruction in user mode does nothing but this.
template<class Bus>
inline bool privilege_violation(M68kCpu& cpu, Bus& bus)
{
    cpu.trace_pending = false;
    return cpu.exception(bus, 8, cpu.pc, 4);
}

}

}
