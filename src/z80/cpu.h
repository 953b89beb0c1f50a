#pragma once

// The Z80 sound CPU: the whole published instruction set with the undocumented opcodes and
// flag behaviour (bits 3 and 5, MEMPTR, the SCF/CCF rule, the block-instruction rules).
//
// The CPU has no bus object: `step` is a template over the machine that owns it, so every
// memory access is a direct, inlinable call. A bus type B provides
//
//   uint8_t B::z80_read(uint16_t address);               every read the CPU makes
//   void    B::z80_write(uint16_t address, uint8_t value);
//
// and, optionally,
//
//   uint8_t* B::z80_ram();      8 KiB of RAM seen at 0x0000-0x3FFF (mirrored every 8 KiB);
//                               when present the CPU reads and writes those addresses itself
//                               and calls z80_read / z80_write only from 0x4000 up
//   uint8_t B::z80_port_in(uint16_t port);
//   void    B::z80_port_out(uint16_t port, uint8_t value);
//                               I/O space; without them every input reads 0xFF and outputs
//                               go nowhere (the Mega Drive wires no I/O devices)
//
// The machine drives it like this:
//   cpu.int_line = ...;                  the maskable interrupt input, before each step
//   int t_states = cpu.step(machine);    one instruction, interrupt entry or halted cycle
//   cpu.reset();                         the machine's reset (both kinds); power_on() once

#include "core/state.h"

#include <concepts>
#include <cstdint>

namespace vorla::z80 {

template<class B>
concept Z80Bus = requires(B& bus, uint16_t address, uint8_t value) {
    { bus.z80_read(address) } -> std::convertible_to<uint8_t>;
    bus.z80_write(address, value);
};

template<class B>
concept Z80BusWithRam = Z80Bus<B> && requires(B& bus) {
    { bus.z80_ram() } -> std::convertible_to<uint8_t*>;
};

template<class B>
concept Z80BusWithPorts = Z80Bus<B> && requires(B& bus, uint16_t port, uint8_t value) {
    { bus.z80_port_in(port) } -> std::convertible_to<uint8_t>;
    bus.z80_port_out(port, value);
};

struct Z80Cpu {
    // T-states of the step in progress.
    int32_t cycles { 0 };
    uint16_t af_alt { 0xFFFF };
    uint16_t bc_alt { 0xFFFF };
    uint16_t de_alt { 0xFFFF };
    uint16_t hl_alt { 0xFFFF };
    uint16_t ix { 0xFFFF };
    uint16_t iy { 0xFFFF };
    uint16_t sp { 0xFFFF };
    uint16_t pc { 0 };
    // MEMPTR: an internal address latch that leaks into flag bits 3 and 5 of BIT n,(HL).
    uint16_t wz { 0 };
    uint8_t a { 0xFF };
    uint8_t f { 0xFF };
    uint8_t b { 0xFF };
    uint8_t c { 0xFF };
    uint8_t d { 0xFF };
    uint8_t e { 0xFF };
    uint8_t h { 0xFF };
    uint8_t l { 0xFF };
    uint8_t i { 0 };
    uint8_t r { 0 };
    // F as written by the current instruction when it changed the flags, else 0; SCF and CCF
    // take bits 3 and 5 differently depending on the previous instruction's value.
    uint8_t q { 0 };
    uint8_t im { 0 };
    // 0, 0xDD or 0xFD: an index prefix was fetched and its instruction runs in the next step.
    uint8_t prefix { 0 };
    uint8_t last_q { 0 };
    bool iff1 { false };
    bool iff2 { false };
    bool halted { false };
    // The previous instruction was EI: no interrupt is taken before the next one.
    bool ei_delay { false };
    // The previous instruction was LD A,I or LD A,R: an interrupt taken now clears P/V.
    bool ld_a_ir { false };
    bool int_line { false };
    bool nmi_pending { false };

    // Power-on: the alternate set, IX, IY and B to L hold 0xFF, then reset.
    void power_on();
    // Both kinds of machine reset; the alternate set, IX, IY and B to L keep their values.
    void reset();

    template<Z80Bus Bus>
    int step(Bus& bus);

    // T-states per step while the CPU spins in place, as a sound driver's idle loop does:
    // halted, or on a JP or JR to itself, in RAM, with no prefix or NMI pending; else 0.
    // Such steps only count R and time, so a run of them can be taken at once; the caller
    // makes sure no maskable interrupt is taken meanwhile.
    template<Z80BusWithRam Bus>
    int spin_period(Bus& bus) const
    {
        if (prefix != 0 || nmi_pending || pc >= 0x4000 - 2)
            return 0;
        uint8_t const* ram = bus.z80_ram();
        if (halted)
            return 4;
        uint8_t const op = ram[pc & 0x1FFF];
        if (op == 0xC3 && (ram[(pc + 1) & 0x1FFF] | ram[(pc + 2) & 0x1FFF] << 8) == pc)
            return 10;
        if (op == 0x18 && ram[(pc + 1) & 0x1FFF] == 0xFE)
            return 12;
        return 0;
    }
    // What `count` (at least 1) steps of a spin leave.
    void spin(uint64_t count, int period)
    {
        r = uint8_t((r & 0x80) | ((r + count) & 0x7F));
        last_q = count == 1 ? q : 0;
        q = 0;
        ei_delay = ld_a_ir = false;
        if (!halted)
            wz = pc;
        cycles = period;
    }

    uint16_t af() const { return uint16_t(a << 8 | f); }
    uint16_t bc() const { return uint16_t(b << 8 | c); }
    uint16_t de() const { return uint16_t(d << 8 | e); }
    uint16_t hl() const { return uint16_t(h << 8 | l); }
    void set_af(uint16_t value) { a = uint8_t(value >> 8), f = uint8_t(value); }
    void set_bc(uint16_t value) { b = uint8_t(value >> 8), c = uint8_t(value); }
    void set_de(uint16_t value) { d = uint8_t(value >> 8), e = uint8_t(value); }
    void set_hl(uint16_t value) { h = uint8_t(value >> 8), l = uint8_t(value); }

    // The "Z80 " section. Loading is all or nothing: the registers change only when the whole
    // section has been read and is valid.
    void save_state(core::StateWriter& writer) const;
    core::StateStatus load_state(core::StateReader& reader);
};

}

#include "z80/execute.h"
