#pragma once

// A 68000 on the flat bus with a small program: vector n points at handler(n), the program
// starts at CODE in supervisor mode with the stack at STACK.

#include "m68k/m68k.h"
#include "support/m68k_flat_bus.h"

#include <initializer_list>
#include <memory>

namespace vorla::test {

struct M68kMachine {
    static constexpr uint32_t CODE = 0x1000;
    static constexpr uint32_t STACK = 0x8000;
    static constexpr uint32_t USER_STACK = 0x7000;

    static constexpr uint32_t handler(int vector) { return 0x4000 + uint32_t(vector) * 16; }

    std::unique_ptr<M68kFlatBus> bus = std::make_unique<M68kFlatBus>();
    m68k::M68kCpu cpu;

    M68kMachine()
    {
        bus->poke_long(0, STACK);
        bus->poke_long(4, CODE);
        for (int vector = 2; vector < 64; ++vector) {
            bus->poke_long(uint32_t(vector) * 4, handler(vector));
            for (uint32_t i = 0; i < 16; i += 2)
                bus->poke_word(handler(vector) + i, 0x4E71);
        }
    }

    // Writes the program and resets into it.
    void start(std::initializer_list<uint16_t> words, uint32_t at = CODE)
    {
        load(at, words);
        bus->poke_long(4, at);
        cpu.reset(*bus);
    }
    void load(uint32_t at, std::initializer_list<uint16_t> words)
    {
        for (uint16_t word : words) {
            bus->poke_word(at, word);
            at += 2;
        }
    }
    // The same program in user mode, with the user stack at USER_STACK.
    void start_user(std::initializer_list<uint16_t> words)
    {
        start(words);
        cpu.other_sp = USER_STACK;
        cpu.load_sr(0x0000);
    }

    // One step; returns its cycles.
    int step()
    {
        cpu.cycles = 0;
        cpu.step(*bus);
        return cpu.cycles;
    }

    // The three-word frame of a group-1 or group-2 exception on the supervisor stack.
    uint16_t pushed_sr() const { return bus->peek_word(cpu.a(7)); }
    uint32_t pushed_pc() const { return bus->peek_long(cpu.a(7) + 2); }
};

}
