/*
 * Runs short programs placed at the reset address through make_machine, steps the CPU one
 * instruction per call and then checks registers, RAM, PPU state or cartridge state. The cases
 * cover the power-on and soft-reset sequence, results of unofficial and quirky opcodes, the
 * page-crossing dummy read, IRQ latency after I-flag changes, and JAM halting.
 */
#include "machine_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vorla;
using namespace vorla::test;

namespace {

// Each cpu.step call runs one whole instruction, so instructions counts instructions, not cycles.
void step(nes::NesCore& core, unsigned instructions)
{
    for (unsigned i = 0; i < instructions; ++i)
        core.cpu.step(core);
}

struct ResultCase {
    char const* name;
    std::vector<uint8_t> code;
    unsigned steps;
    std::function<void(nes::NesCore&)> check;
};

}

TEST(Cpu, PowerOnResetSequence)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    EXPECT_EQ(core->cpu.s, 0xFD);
    EXPECT_TRUE(core->cpu.irq_disable);
    EXPECT_EQ(core->cpu.pc, reset_address);
    EXPECT_EQ(core->cpu_cycles, 7u);

    // A soft reset reads the stack three times and writes nothing there.
    core->ram[0x1FD] = 0x11;
    core->ram[0x1FC] = 0x22;
    core->ram[0x1FB] = 0x33;
    core->cpu.s = 0xFD;
    core->reset(core::ResetKind::Soft);
    // A soft reset lowers S by 3, from 0xFD to 0xFA, and leaves the three stack bytes unchanged.
    EXPECT_EQ(core->cpu.s, 0xFA);
    EXPECT_EQ(core->ram[0x1FD], 0x11);
    EXPECT_EQ(core->ram[0x1FC], 0x22);
    EXPECT_EQ(core->ram[0x1FB], 0x33);
}

TEST(Cpu, InstructionResults)
{
    // Traces: ANE with A=0, X=FF, #FF gives (0 | EE) & FF & FF = EE. SBX gives (F0 & 3C) - 10 = 20
    // with no borrow, so carry is set. ARR with C=1 rotates FF back to FF, with C = bit 6 and V =
    // bit 6 XOR bit 5 = 0. JMP ($02FF) takes its high byte from $0200, giving $1234. SHX $12F0,Y
    // stores X & $13; when Y=$20 crosses the page, the high byte becomes $13, and $1310 mirrors to
    // RAM $310. LAS ANDs $5C with S=$FD.
    ResultCase cases[] = {
        { "ANE uses $EE", { 0xA9, 0x00, 0xA2, 0xFF, 0x8B, 0xFF }, 3, [](auto& m) { EXPECT_EQ(m.cpu.a, 0xEE); } },
        { "LXA ignores A", { 0xA9, 0x12, 0xAB, 0x34 }, 2,
            [](auto& m) {
                EXPECT_EQ(m.cpu.a, 0x34);
                EXPECT_EQ(m.cpu.x, 0x34);
            } },
        { "ADC is binary in decimal mode", { 0xF8, 0xA9, 0x09, 0x18, 0x69, 0x01 }, 4, [](auto& m) { EXPECT_EQ(m.cpu.a, 0x0A); } },
        { "SBX ignores the carry", { 0x18, 0xA9, 0xF0, 0xA2, 0x3C, 0xCB, 0x10 }, 4,
            [](auto& m) {
                EXPECT_EQ(m.cpu.x, 0x20);
                EXPECT_TRUE(m.cpu.carry);
            } },
        { "ARR flags from bits 6 and 5", { 0x38, 0xA9, 0xFF, 0x6B, 0xFF }, 3,
            [](auto& m) {
                EXPECT_EQ(m.cpu.a, 0xFF);
                EXPECT_TRUE(m.cpu.carry);
                EXPECT_FALSE(m.cpu.overflow);
                EXPECT_TRUE(m.cpu.negative);
            } },
        { "JMP indirect wraps in its page",
            { 0xA9, 0x34, 0x8D, 0xFF, 0x02, 0xA9, 0x12, 0x8D, 0x00, 0x02, 0xA9, 0x56, 0x8D, 0x00, 0x03, 0x6C, 0xFF, 0x02 }, 7,
            [](auto& m) { EXPECT_EQ(m.cpu.pc, 0x1234); } },
        { "SHX crossing a page writes to value << 8", { 0xA2, 0xFF, 0xA0, 0x20, 0x9E, 0xF0, 0x12 }, 3,
            [](auto& m) { EXPECT_EQ(m.ram[0x310], 0x13); } },
        { "SHX within a page", { 0xA2, 0xFF, 0xA0, 0x05, 0x9E, 0xF0, 0x12 }, 3, [](auto& m) { EXPECT_EQ(m.ram[0x2F5], 0x13); } },
        { "LAS", { 0xA9, 0x5C, 0x8D, 0x10, 0x03, 0xA0, 0x10, 0xBB, 0x00, 0x03 }, 4,
            [](auto& m) {
                EXPECT_EQ(m.cpu.a, 0x5C & 0xFD);
                EXPECT_EQ(m.cpu.s, 0x5C & 0xFD);
            } },
        { "INC $2007 writes twice",
            { 0xA9, 0x20, 0x8D, 0x06, 0x20, 0xA9, 0x00, 0x8D, 0x06, 0x20, 0xEE, 0x07, 0x20 }, 5,
            [](auto& m) {
                // INC $2007 reads at v=$2000, which moves v to $2001, then writes the old value 0
                // there and the incremented 1 at $2002, leaving v at $2003.
                EXPECT_EQ(m.cart.read_nametable(0x2001), 0x00);
                EXPECT_EQ(m.cart.read_nametable(0x2002), 0x01);
                EXPECT_EQ(m.ppu.v, 0x2003);
            } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto code = c.code;
        // JMP $C000 is appended to each program so that stepping past the end loops back to the
        // start.
        code.insert(code.end(), { 0x4C, 0x00, 0xC0 });
        auto core = make_machine({ .reset = code });
        ASSERT_TRUE(core);
        step(*core, c.steps);
        c.check(*core);
    }
}

TEST(Cpu, IndexedReadsMakeTheDummyReadOnlyOnACarry)
{
    // LDA $20F2,X: with X = $10 the unfixed address is $2002, whose dummy read clears the
    // vertical-blank flag before the real read; with X = $0D nothing crosses.
    for (auto [x, flag_kept] : { std::pair { 0x10, false }, std::pair { 0x0D, true } }) {
        // With X=$10, $20F2 + $10 = $2102, and the high byte is not yet fixed, so the dummy read
        // hits $2002. With X=$0D the address is $20FF, with no crossing and no dummy read of
        // $2002.
        auto core = make_machine({ .reset = { 0xA2, uint8_t(x), 0xBD, 0xF2, 0x20 } });
        ASSERT_TRUE(core);
        core->ppu.status |= 0x80;
        step(*core, 2);
        if (flag_kept) {
            EXPECT_TRUE(core->ppu.status & 0x80);
        } else {
            EXPECT_FALSE(core->cpu.a & 0x80) << "the real read saw the flag";
        }
    }
}

TEST(Cpu, IrqLatencyOfFlagInstructions)
{
    // The IRQ input is held high through the cartridge's IRQ output.
    struct Case {
        char const* name;
        std::vector<uint8_t> code;
        // Steps before the one after which the handler must be entered.
        unsigned quiet_steps;
        bool pushed_i;
    };
    Case cases[] = {
        { "CLI runs one more instruction", { 0x78, 0x58, 0xEA, 0xEA }, 2, false },
        { "SEI is still interrupted, with I pushed set", { 0x58, 0x78, 0xEA }, 0, true },
        { "PLP clearing I waits an instruction", { 0x78, 0xA9, 0x00, 0x48, 0x28, 0xEA, 0xEA }, 4, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = make_machine({ .reset = c.code });
        ASSERT_TRUE(core);
        if (c.quiet_steps == 0)
            step(*core, 1); // CLI with the input still low
        core->cart.irq = true;
        for (unsigned i = 0; i < c.quiet_steps; ++i) {
            core->cpu.step(*core);
            ASSERT_NE(core->cpu.pc, irq_address) << "entered after step " << i;
        }
        core->cpu.step(*core);
        ASSERT_EQ(core->cpu.pc, irq_address);
        // After the IRQ pushes PC and then P, the byte at S + 1 on page 1 is the pushed P.
        uint8_t pushed = core->ram[0x100 + uint8_t(core->cpu.s + 1)];
        EXPECT_EQ((pushed & 0x04) != 0, c.pushed_i);
        EXPECT_EQ(pushed & 0x30, 0x20) << "IRQ pushes B clear";
    }
}

TEST(Cpu, JamHaltsUntilReset)
{
    auto core = make_machine({ .reset = { 0xEA, 0x02 } });
    ASSERT_TRUE(core);
    step(*core, 2);
    EXPECT_TRUE(core->cpu.halted);
    EXPECT_EQ(core->cpu.pc, 0xC001);
    uint64_t before = core->cpu_cycles;
    core->cpu.step(*core);
    // A halted CPU costs one cycle per step, yet frames still run and PC stays on the byte after
    // the JAM.
    EXPECT_EQ(core->cpu_cycles, before + 1) << "a halted step is one read of $FFFF";
    run_frames(*core, 3); // frames still end
    EXPECT_EQ(core->cpu.pc, 0xC001);
    core->reset(core::ResetKind::Soft);
    EXPECT_FALSE(core->cpu.halted);
    EXPECT_EQ(core->cpu.pc, reset_address);
}
