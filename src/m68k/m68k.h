/*
 * Steps the 68000 one instruction at a time. step() takes a fast path that decodes ir through
 * OPCODE_CLASS and runs the handler only while the CPU is running untraced with no interrupt to
 * take; step_slow() handles halt, stop, interrupts and trace. Each handler returns true after
 * recording an address error, and its caller then builds the seven-word frame. reset() loads the
 * stack pointer and start address from the bottom of memory.
 */
#pragma once

// The 68000 instantiated over a machine: the step with its fast and slow paths, interrupt
// entry, reset and the dispatch from opcode class to handler. See cpu.h for what the
// machine must provide.

#include "m68k/arithmetic.h"
#include "m68k/bcd_bits.h"
#include "m68k/cpu.h"
#include "m68k/data_movement.h"
#include "m68k/multiply_divide.h"
#include "m68k/opcode_class.h"
#include "m68k/program_flow.h"
#include "m68k/shifts.h"
#include "m68k/system_control.h"

namespace vorla::m68k {

// Runs the handler of the opcode in `opcode`; true when it stopped on an address error.
template<M68kBus Bus>
inline bool M68kCpu::dispatch(Bus& bus)
{
    using namespace ops;
    M68kCpu& cpu = *this;
    switch (OPCODE_CLASS[opcode]) {
    case Illegal:
    case LineA:
    case LineF: {
        // The class values Illegal, LineA and LineF index this table directly, so they must be 0,
        // 1 and 2; they take vectors 4, 10 and 11.
        static constexpr uint8_t vectors[3] = { 4, 10, 11 };
        // Clearing trace_pending keeps step_slow from following this exception with a trace
        // exception.
        trace_pending = false;
        return exception(bus, vectors[OPCODE_CLASS[opcode]], pc, 4);
    }
    case OriToCcr: return ccr_immediate<LogicOr>(cpu, bus);
    case OriToSr: return sr_immediate<LogicOr>(cpu, bus);
    case AndiToCcr: return ccr_immediate<LogicAnd>(cpu, bus);
    case AndiToSr: return sr_immediate<LogicAnd>(cpu, bus);
    case EoriToCcr: return ccr_immediate<LogicEor>(cpu, bus);
    case EoriToSr: return sr_immediate<LogicEor>(cpu, bus);
    case Ori: return alu_immediate<AluOr>(cpu, bus);
    case Andi: return alu_immediate<AluAnd>(cpu, bus);
    case Subi: return alu_immediate<AluSub>(cpu, bus);
    case Addi: return alu_immediate<AluAdd>(cpu, bus);
    case Eori: return alu_immediate<AluEor>(cpu, bus);
    case Cmpi: return alu_immediate<AluCmp>(cpu, bus);
    case BtstImmediate: return bit_operation<BitTest, true>(cpu, bus);
    case BchgImmediate: return bit_operation<BitChange, true>(cpu, bus);
    case BclrImmediate: return bit_operation<BitClear, true>(cpu, bus);
    case BsetImmediate: return bit_operation<BitSet, true>(cpu, bus);
    case BtstRegister: return bit_operation<BitTest, false>(cpu, bus);
    case BchgRegister: return bit_operation<BitChange, false>(cpu, bus);
    case BclrRegister: return bit_operation<BitClear, false>(cpu, bus);
    case BsetRegister: return bit_operation<BitSet, false>(cpu, bus);
    case Movep: return movep(cpu, bus);
    case MoveByte: return move<Byte>(cpu, bus);
    case MoveWord: return move<Word>(cpu, bus);
    case MoveLong: return move<Long>(cpu, bus);
    case MoveaWord: return movea<Word>(cpu, bus);
    case MoveaLong: return movea<Long>(cpu, bus);
    case Negx: return single_operand<SingleNegx>(cpu, bus);
    case Clr: return single_operand<SingleClr>(cpu, bus);
    case Neg: return single_operand<SingleNeg>(cpu, bus);
    case Not: return single_operand<SingleNot>(cpu, bus);
    case MoveFromSr: return move_from_sr(cpu, bus);
    case MoveToCcr: return move_to_status<false>(cpu, bus);
    case MoveToSr: return move_to_status<true>(cpu, bus);
    case Nbcd: return nbcd(cpu, bus);
    case Swap: return swap(cpu, bus);
    case Pea: return pea(cpu, bus);
    case ExtWord: return ext<Word>(cpu, bus);
    case ExtLong: return ext<Long>(cpu, bus);
    case MovemToMemory: return movem<false>(cpu, bus);
    case MovemToRegisters: return movem<true>(cpu, bus);
    case Tst: return tst(cpu, bus);
    case Tas: return tas(cpu, bus);
    case Trap: return trap(cpu, bus);
    case Link: return link(cpu, bus);
    case Unlk: return unlk(cpu, bus);
    case MoveToUsp:
    case MoveFromUsp: return move_usp(cpu, bus);
    case Reset: return reset_instruction(cpu, bus);
    case Nop: return prefetch(cpu, bus);
    case Stop: return stop(cpu, bus);
    case Rte: return return_from<true>(cpu, bus);
    case Rts: return rts(cpu, bus);
    case Trapv: return trapv(cpu, bus);
    case Rtr: return return_from<false>(cpu, bus);
    case Jsr: return jsr(cpu, bus);
    case Jmp: return jmp(cpu, bus);
    case Chk: return chk(cpu, bus);
    case Lea: return lea(cpu, bus);
    case Addq: return alu_quick<AluAdd>(cpu, bus);
    case Subq: return alu_quick<AluSub>(cpu, bus);
    case Scc: return scc(cpu, bus);
    case Dbcc: return dbcc(cpu, bus);
    case Bra: return branch(cpu, bus, true);
    case Bsr: return bsr(cpu, bus);
    // opcode >> 8 puts the condition field in its low four bits; conditions 0 and 1 were split off
    // as Bra and Bsr when the table was built.
    case Bcc: return branch(cpu, bus, condition(cpu, opcode >> 8));
    case Moveq: return moveq(cpu, bus);
    case OrToRegister: return alu_to_register<AluOr>(cpu, bus);
    case OrToMemory: return alu_to_memory<AluOr>(cpu, bus);
    case Divu: return divu(cpu, bus);
    case Divs: return divs(cpu, bus);
    case SbcdRegister: return bcd_register<true>(cpu, bus);
    case SbcdMemory: return bcd_memory<true>(cpu, bus);
    case SubToRegister: return alu_to_register<AluSub>(cpu, bus);
    case SubToMemory: return alu_to_memory<AluSub>(cpu, bus);
    case Suba: return alu_address<AluSub>(cpu, bus);
    case SubxRegister: return extended_register<true>(cpu, bus);
    case SubxMemory: return extended_memory<true>(cpu, bus);
    case Cmp: return alu_to_register<AluCmp>(cpu, bus);
    case Cmpa: return alu_address<AluCmp>(cpu, bus);
    case Cmpm: return cmpm(cpu, bus);
    case Eor: return alu_to_memory<AluEor>(cpu, bus);
    case AndToRegister: return alu_to_register<AluAnd>(cpu, bus);
    case AndToMemory: return alu_to_memory<AluAnd>(cpu, bus);
    case Mulu: return multiply<false>(cpu, bus);
    case Muls: return multiply<true>(cpu, bus);
    case AbcdRegister: return bcd_register<false>(cpu, bus);
    case AbcdMemory: return bcd_memory<false>(cpu, bus);
    case Exg: return exg(cpu, bus);
    case AddToRegister: return alu_to_register<AluAdd>(cpu, bus);
    case AddToMemory: return alu_to_memory<AluAdd>(cpu, bus);
    case Adda: return alu_address<AluAdd>(cpu, bus);
    case AddxRegister: return extended_register<false>(cpu, bus);
    case AddxMemory: return extended_memory<false>(cpu, bus);
    case ShiftMemory: return shift_memory(cpu, bus);
    case ShiftAs: return shift_register<ShiftArithmetic>(cpu, bus);
    case ShiftLs: return shift_register<ShiftLogical>(cpu, bus);
    case ShiftRox: return shift_register<RotateExtended>(cpu, bus);
    default: return shift_register<Rotate>(cpu, bus);
    }
}

template<M68kBus Bus>
inline void M68kCpu::execute(Bus& bus)
{
    // Handlers decode from opcode, so it is copied from ir before dispatch.
    opcode = ir;
    if (dispatch(bus)) [[unlikely]]
        address_error_frame(bus);
}

template<M68kBus Bus>
inline void M68kCpu::step(Bus& bus)
{
    // Halted or stopped state, trace, a latched NMI or a level above the mask each send the step
    // to step_slow; with mask 2, level 3 goes slow and is taken, level 2 stays fast.
    if (run_state == M68kRunState::Running && !trace && !nmi_latch && ipl <= int_mask) [[likely]]
        execute(bus);
    else
        step_slow(bus);
}

template<M68kBus Bus>
void M68kCpu::step_slow(Bus& bus)
{
    // Halt is checked first, so no interrupt is taken while halted; each halted step only adds 4
    // cycles.
    if (run_state == M68kRunState::Halted) {
        cycles += 4;
        return;
    }
    // A steady level 7 is masked by mask 7; only its latched rise passes any mask.
    uint8_t level = nmi_latch ? 7 : ipl;
    // Interrupts are checked before the stopped state, so a pending interrupt ends it, since
    // interrupt() sets Running.
    if (nmi_latch || level > int_mask) {
        interrupt(bus, level);
        return;
    }
    if (run_state == M68kRunState::Stopped) {
        cycles += 4;
        return;
    }
    // Set before dispatch so a handler can clear it to cancel the trace exception, as the
    // illegal-opcode and privilege paths do; the fast path never needs it because it runs only
    // with trace off.
    trace_pending = true;
    opcode = ir;
    // An address error takes its frame instead of the trace exception.
    if (dispatch(bus)) {
        address_error_frame(bus);
        return;
    }
    if (trace_pending) {
        trace_pending = false;
        // A Stopped state set by the traced instruction is cleared so the trace handler runs; the
        // trace exception is vector 9 and pushes the current pc.
        run_state = M68kRunState::Running;
        if (exception(bus, 9, pc, 4))
            address_error_frame(bus);
    }
}

template<M68kBus Bus>
void M68kCpu::interrupt(Bus& bus, uint8_t level)
{
    // Clearing the latch makes an NMI act once; status is read before the supervisor switch so the
    // frame keeps the old mode and mask, and the mask is then raised to the level taken, so a
    // steady same level does not enter again.
    nmi_latch = false;
    run_state = M68kRunState::Running;
    uint16_t status = sr();
    enter_supervisor();
    trace = false;
    int_mask = level;
    cycles += 6;
    uint32_t ssp = regs[15];
    regs[15] = ssp - 6;
    // An odd stack pointer is handled here because interrupt() returns nothing; the pointer is
    // already lowered by 6.
    if (ssp & 1) {
        record_address_error(ssp - 2, false, false);
        address_error_frame(bus);
        return;
    }
    cycles += 4;
    bus.write_word((ssp - 2) & ADDRESS_MASK, uint16_t(pc));
    // The bus is acknowledged between the low PC word and the status write.
    bus.acknowledge_interrupt(level);
    bus.write_word((ssp - 6) & ADDRESS_MASK, status);
    cycles += 16;
    bus.write_word((ssp - 4) & ADDRESS_MASK, uint16_t(pc >> 16));
    // Vector 24 + level: level 3 uses vector 27, read from bytes 0x6C-0x6F; an odd handler address
    // takes an address-error frame.
    if (jump_vector(bus, uint8_t(24 + level)))
        address_error_frame(bus);
}

template<M68kBus Bus>
int M68kCpu::reset(Bus& bus)
{
    // Reset zeroes the cycle count and returns the cycles it spent: 40 on success, 30 when the
    // start address is odd.
    cycles = 0;
    run_state = M68kRunState::Running;
    trace = false;
    enter_supervisor();
    int_mask = 7;
    nmi_latch = false;
    trace_pending = false;
    uint32_t words[4];
    // The first eight bytes give the initial stack pointer and then the start address, each high
    // word first.
    for (uint32_t i = 0; i < 4; ++i)
        words[i] = bus.read_word(2 * i);
    regs[15] = words[0] << 16 | words[1];
    uint32_t start = words[2] << 16 | words[3];
    pc = start - 4;
    // An odd start address halts the CPU after recording the error rather than building a frame,
    // leaving pc at start-4.
    if (start & 1) {
        record_address_error(start, true, true);
        run_state = M68kRunState::Halted;
        cycles = 30;
        return cycles;
    }
    ir = bus.fetch_word(start & ADDRESS_MASK);
    irc = bus.fetch_word((start + 2) & ADDRESS_MASK);
    pc = start;
    cycles = 40;
    return cycles;
}

}
