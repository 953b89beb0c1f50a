#pragma once

// The Mega Drive's 68000: a table-decoded interpreter with a two-word prefetch queue that
// counts the cycles of every bus access and internal step.
//
// The CPU has no bus object of its own. Every operation that touches memory is a template
// over the machine that owns the CPU, so each access is a direct (and usually inlined) call
// into that machine. The machine type must provide:
//
//   uint8_t  read_byte(uint32_t address);             // 24-bit address
//   uint16_t read_word(uint32_t address);             // even 24-bit address
//   uint16_t fetch_word(uint32_t address);            // the same, for the instruction stream
//   void     write_byte(uint32_t address, uint8_t value);
//   void     write_word(uint32_t address, uint16_t value);   // even address
//   void     acknowledge_interrupt(uint8_t level);    // during an interrupt entry, levels 1-7
//
// The CPU makes word addresses even (after its own address-error test) and cuts every
// address to 24 bits before calling; none of the operations can fail. Reset reads the
// initial stack pointer and program counter as the words at 0, 2, 4 and 6 through
// read_word. Fast paths for work RAM and ROM belong inside the machine's operations: define
// them in a header so they inline here.
//
// Include "m68k/m68k.h" to instantiate the CPU over a machine; this header holds only the
// register record.

#include "core/state.h"

#include <concepts>
#include <cstdint>

namespace vorla::m68k {

template<class Bus>
concept M68kBus = requires(Bus& bus, uint32_t address, uint8_t byte, uint16_t word) {
    { bus.read_byte(address) } -> std::same_as<uint8_t>;
    { bus.read_word(address) } -> std::same_as<uint16_t>;
    { bus.fetch_word(address) } -> std::same_as<uint16_t>;
    bus.write_byte(address, byte);
    bus.write_word(address, word);
    bus.acknowledge_interrupt(byte);
};

enum class M68kRunState : uint8_t {
    Running = 0,
    Stopped = 1, // after STOP, until an interrupt or trace
    Halted = 2,  // after a double fault, until reset
};

struct M68kCpu {
    // D0-D7 then A0-A7: index registers and MOVEM masks number them 0-15. regs[15] is
    // always the active stack pointer.
    uint32_t regs[16] {};
    uint32_t other_sp { 0 }; // the inactive stack pointer
    uint32_t pc { 0 };       // address of the word in ir
    int32_t cycles { 0 };    // spent by the current step; the caller clears it
    uint32_t fault_address { 0 };
    uint32_t fault_pc { 0 };
    uint16_t fault_status { 0 }; // R/W, I/N and function code of the pending address error
    uint16_t ir { 0 };           // prefetch queue: the word at pc
    uint16_t irc { 0 };          // and the word at pc + 2
    uint16_t opcode { 0 };       // the instruction being executed
    uint8_t int_mask { 7 };
    uint8_t ipl { 0 };
    M68kRunState run_state { M68kRunState::Running };
    bool trace { false };
    bool supervisor { true };
    bool flag_x { false };
    bool flag_n { false };
    bool flag_z { false };
    bool flag_v { false };
    bool flag_c { false };
    bool nmi_latch { false };     // a rise of the input to level 7, taken whatever the mask
    bool trace_pending { false }; // the executing instruction ends in a trace exception

    bool operator==(M68kCpu const&) const = default;

    uint32_t& d(int n) { return regs[n]; }
    uint32_t& a(int n) { return regs[8 + n]; }
    uint32_t d(int n) const { return regs[n]; }
    uint32_t a(int n) const { return regs[8 + n]; }

    // The status register word; bits the CPU does not keep read as 0.
    uint16_t sr() const;
    // Loads T, S, the mask and the flags; a change of S swaps the stack pointers.
    void load_sr(uint16_t value);
    uint8_t ccr() const { return uint8_t(sr() & 0x1F); }
    void load_ccr(uint8_t value);

    void set_ipl(uint8_t level)
    {
        // Level 7 is edge-triggered: only the rise latches it.
        if (level > 6 && ipl != 7)
            nmi_latch = true;
        ipl = level < 7 ? level : 7;
    }

    // One instruction, interrupt entry or idle step; adds its cost to `cycles`.
    template<M68kBus Bus>
    void step(Bus& bus);
    // One instruction with its own exceptions, without interrupts or trace (the fast path of
    // step; exposed for instruction-level tests).
    template<M68kBus Bus>
    void execute(Bus& bus);
    // Supervisor state, mask 7, stack pointer and program counter from addresses 0-7.
    // Returns the cycles spent (40, or 30 when the initial program counter is odd).
    template<M68kBus Bus>
    int reset(Bus& bus);

    // Group-1 and group-2 exception entry; true when an address error was recorded on the
    // way and the group-0 frame must follow.
    template<M68kBus Bus>
    bool exception(Bus& bus, uint8_t vector, uint32_t return_pc, int32_t lead);
    // Reads the vector and refills the queue at its target; true on an odd target.
    template<M68kBus Bus>
    bool jump_vector(Bus& bus, uint8_t vector);
    void record_address_error(uint32_t address, bool is_read, bool is_program);
    template<M68kBus Bus>
    void address_error_frame(Bus& bus);

    // The "M68K" section of a save state.
    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);

    // Enters supervisor mode, moving the user stack pointer aside.
    void enter_supervisor();

private:
    template<M68kBus Bus>
    void step_slow(Bus& bus);
    template<M68kBus Bus>
    bool dispatch(Bus& bus);
    template<M68kBus Bus>
    void interrupt(Bus& bus, uint8_t level);
};

}
