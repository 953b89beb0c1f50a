#pragma once

// ORI, ANDI, EORI to CCR and SR, MOVE to CCR, MOVE to and from SR, STOP and RESET.

#include "m68k/exceptions.h"

namespace vorla::m68k::ops {

using namespace access;

enum LogicOperation : int { LogicOr = 0, LogicAnd = 1, LogicEor = 2 };

template<int Op>
constexpr uint32_t logic(uint32_t a, uint32_t b)
{
    return Op == LogicOr ? a | b : Op == LogicAnd ? a & b : a ^ b;
}

// After a status change the stream is fetched again past the immediate, so the next
// instruction runs under the new status.
template<int Op, class Bus>
inline bool ccr_immediate(M68kCpu& cpu, Bus& bus)
{
    if (cpu.pc & 1) {
        cpu.record_address_error(cpu.pc + 4, true, true);
        return true;
    }
    uint32_t immediate = cpu.irc;
    bus.fetch_word((cpu.pc + 4) & ADDRESS_MASK);
    cpu.load_ccr(uint8_t(logic<Op>(cpu.ccr(), immediate & 0xFF)));
    cpu.ir = bus.fetch_word((cpu.pc + 4) & ADDRESS_MASK);
    cpu.irc = bus.fetch_word((cpu.pc + 6) & ADDRESS_MASK);
    cpu.pc += 4;
    cpu.cycles += 20;
    return false;
}

template<int Op, class Bus>
inline bool sr_immediate(M68kCpu& cpu, Bus& bus)
{
    if (!cpu.supervisor)
        return privilege_violation(cpu, bus);
    uint32_t immediate = 0;
    M68K_TRY(fetch_extension(cpu, bus, immediate));
    cpu.load_sr(uint16_t(logic<Op>(cpu.sr(), immediate)));
    cpu.ir = bus.fetch_word((cpu.pc + 2) & ADDRESS_MASK);
    cpu.irc = bus.fetch_word((cpu.pc + 4) & ADDRESS_MASK);
    cpu.pc += 2;
    cpu.cycles += 16;
    return false;
}

template<bool WholeStatus, class Bus>
inline bool move_to_status(M68kCpu& cpu, Bus& bus)
{
    if (WholeStatus && !cpu.supervisor)
        return privilege_violation(cpu, bus);
    Operand operand;
    uint32_t value = 0;
    M68K_TRY(fetch_source<Word>(cpu, bus, operand, value));
    if (WholeStatus)
        cpu.load_sr(uint16_t(value));
    else
        cpu.load_ccr(uint8_t(value));
    cpu.cycles += 4;
    return refill(cpu, bus, cpu.pc + 2);
}

// Not privileged on the 68000; the status is taken as the instruction starts.
template<class Bus>
inline bool move_from_sr(M68kCpu& cpu, Bus& bus)
{
    return store_read_first<Word>(cpu, bus, cpu.sr(), 2);
}

// The queue keeps STOP and its immediate; the entry that ends the stop fetches afresh.
template<class Bus>
inline bool stop(M68kCpu& cpu, Bus& bus)
{
    if (!cpu.supervisor)
        return privilege_violation(cpu, bus);
    uint16_t status = cpu.irc;
    cpu.pc += 4;
    cpu.cycles += 4;
    cpu.load_sr(status);
    cpu.run_state = M68kRunState::Stopped;
    return false;
}

// The external reset pulse: only time passes, nothing in the machine is reset by it.
template<class Bus>
inline bool reset_instruction(M68kCpu& cpu, Bus& bus)
{
    if (!cpu.supervisor)
        return privilege_violation(cpu, bus);
    cpu.cycles += 128;
    return prefetch(cpu, bus);
}

}
