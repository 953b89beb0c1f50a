/*
 * Checks the CPU core's timing, interrupt and halt/stop behaviour by building a DMG core around a
 * short program placed at 0x150, running it to that address, then setting registers directly and
 * stepping one instruction at a time. at_program gives every test and case a fresh core, so no
 * register, flag or memory state carries between cases. Timing is read from the hardware's frame
 * clock, interrupt behaviour from pc, sp, ime and the IE/IF fields, and the halt, stop and lock
 * states from their CPU flags.
 */
#include "gb/cpu.h"

#include "rom_builder.h"

#include <gtest/gtest.h>

namespace vorla::test {

using gb::GbCpu;

namespace {

// A DMG core about to run `program` at 0x150.
std::unique_ptr<gb::GameBoyCore> at_program(std::span<uint8_t const> program)
{
    // build_core places the bytes at 0x150, and run_to executes the startup code until pc reaches
    // that address.
    auto core = build_core({ .program = program });
    // EXPECT rather than ASSERT, since a fatal assertion cannot leave a function that returns a
    // value; a core that never reaches 0x150 is still returned, and the caller's own checks then
    // fail.
    EXPECT_TRUE(run_to(*core, 0x150));
    return core;
}

// Machine cycles of the next step.
uint32_t cycles_of_step(gb::GameBoyCore& core)
{
    // frame_clock counts clocks, four to a machine cycle at normal speed, so PUSH BC moving it by
    // 16 gives 4 below.
    uint32_t before = core.hw.frame_clock;
    step(core);
    return (core.hw.frame_clock - before) / 4;
}

}

TEST(GbCpu, InstructionsTakeTheirMachineCycles)
{
    // flags is loaded into F before the step, so conditional jumps, calls and returns can be
    // forced taken or not taken; cycles is in machine cycles.
    struct Case {
        char const* name;
        std::vector<uint8_t> code;
        uint8_t flags;
        uint32_t cycles;
    };
    constexpr uint8_t z = GbCpu::flag_z;
    Case const cases[] = {
        { "NOP", { 0x00 }, 0, 1 },
        { "LD B,(HL)", { 0x46 }, 0, 2 },
        { "LD (HL),n", { 0x36, 0x12 }, 0, 3 },
        { "PUSH BC", { 0xC5 }, 0, 4 },
        { "POP BC", { 0xC1 }, 0, 3 },
        { "CALL nn", { 0xCD, 0x00, 0x02 }, 0, 6 },
        { "CALL NZ taken", { 0xC4, 0x00, 0x02 }, 0, 6 },
        { "CALL NZ not taken", { 0xC4, 0x00, 0x02 }, z, 3 },
        { "RET", { 0xC9 }, 0, 4 },
        { "RET Z taken", { 0xC8 }, z, 5 },
        { "RET Z not taken", { 0xC8 }, 0, 2 },
        { "RETI", { 0xD9 }, 0, 4 },
        { "JP nn", { 0xC3, 0x00, 0x02 }, 0, 4 },
        { "JP Z not taken", { 0xCA, 0x00, 0x02 }, 0, 3 },
        { "JP HL", { 0xE9 }, 0, 1 },
        { "JR e", { 0x18, 0x02 }, 0, 3 },
        { "JR NZ not taken", { 0x20, 0x02 }, z, 2 },
        { "RST 38", { 0xFF }, 0, 4 },
        { "ADD SP,e", { 0xE8, 0x01 }, 0, 4 },
        { "LD HL,SP+e", { 0xF8, 0x01 }, 0, 3 },
        { "LD SP,HL", { 0xF9 }, 0, 2 },
        { "INC BC", { 0x03 }, 0, 2 },
        { "INC (HL)", { 0x34 }, 0, 3 },
        { "LD (nn),SP", { 0x08, 0x00, 0xC1 }, 0, 5 },
        { "LD A,(nn)", { 0xFA, 0x00, 0xC1 }, 0, 4 },
        { "LDH A,(n)", { 0xF0, 0x80 }, 0, 3 },
        { "BIT 0,(HL)", { 0xCB, 0x46 }, 0, 3 },
        { "SET 0,(HL)", { 0xCB, 0xC6 }, 0, 4 },
        { "RLC B", { 0xCB, 0x00 }, 0, 2 },
        { "STOP is one cycle", { 0x10 }, 0, 1 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = at_program(c.code);
        // Z alone in F decides the NZ/Z cases: CALL NZ with Z set falls through in 3 cycles
        // instead of 6.
        core->cpu.r[GbCpu::F] = c.flags;
        // H of 0xC0 points HL into work RAM for the (HL) cases, whatever L holds; SP 0xD000 keeps
        // pushes and pops in work RAM too.
        core->cpu.r[GbCpu::H] = 0xC0;
        core->cpu.sp = 0xD000;
        // A is held so the STOP case runs with a button pressed.
        core->hw.pressed = gb::joypad::A;
        EXPECT_EQ(cycles_of_step(*core), c.cycles);
    }
}

TEST(GbCpu, HaltWithInterruptsOffAndOnePendingRunsTheNextByteTwice)
{
    // HALT; INC A; JR -2. With IME off and an enabled request pending, HALT does not halt and the
    // INC A byte is executed twice, so A is 2 when pc first reaches the JR at 0x152.
    static constexpr uint8_t program[] = { 0x76, 0x3C, 0x18, 0xFE };
    auto core = at_program(program);
    core->hw.int_enable = gb::interrupt::Timer;
    core->hw.int_flag = gb::interrupt::Timer;
    core->cpu.r[GbCpu::A] = 0;
    ASSERT_TRUE(run_to(*core, 0x152));
    EXPECT_EQ(core->cpu.r[GbCpu::A], 2);
    EXPECT_FALSE(core->cpu.halted);
}

TEST(GbCpu, EiThenHaltWithAPendingInterruptReturnsToTheHalt)
{
    // 0150: EI; HALT; ...  handler at 0x50 is RETI (0xD9 placed there by hand).
    static constexpr uint8_t program[] = { 0xFB, 0x76, 0x18, 0xFE };
    // The RETI at the timer vector 0x50 is patched into the image, so the header checksum is
    // recomputed before the core is built from it.
    auto image = build_image({ .program = program });
    image[0x50] = 0xD9;
    fix_header_checksum(image);
    auto core = std::move(gb::GameBoyCore::build(image, false).value());
    ASSERT_TRUE(run_to(*core, 0x150));
    core->hw.int_enable = gb::interrupt::Timer;
    core->hw.int_flag = gb::interrupt::Timer;
    // EI then HALT: IME is still off when HALT runs because EI acts one instruction late, so the
    // halt bug applies with the timer request pending.
    step(*core, 2);
    EXPECT_TRUE(core->cpu.halt_bug);
    // Now IME is on and the timer request is dispatched; the return address pushed is 0x151, the
    // HALT itself, not the byte after it.
    step(*core);
    EXPECT_EQ(core->cpu.pc, 0x50);
    EXPECT_EQ(core->hw.read(core->cpu.sp), 0x51) << "the pushed address is the HALT's";
    step(*core);
    EXPECT_EQ(core->cpu.pc, 0x151);
    EXPECT_TRUE(core->cpu.ime);
    // Dispatch cleared the timer bit in IF, so the re-executed HALT finds nothing pending and
    // really halts.
    step(*core);
    EXPECT_TRUE(core->cpu.halted) << "with the request served, HALT now halts";
}

TEST(GbCpu, InterruptDispatch)
{
    struct Case {
        char const* name;
        uint8_t enable;
        uint8_t flags;
        uint16_t sp;
        uint16_t vector;
        uint8_t flags_after;
    };
    // Vectors are 0x40 plus 8 per bit: flags 0x14 holds bits 2 and 4, bit 2 wins with vector 0x50
    // and 0x10 is left. With SP 0x0000 the high byte of pc 0x150, that is 0x01, is pushed to
    // 0xFFFF and becomes IE mid-dispatch: request 0x04 is then no longer enabled and dispatch ends
    // at 0x0000, while request 0x05 is redirected to bit 0 and 0x40.
    Case const cases[] = {
        { "lowest request wins", 0x1F, 0x14, 0xD000, 0x50, 0x10 },
        { "disabled requests wait", 0x10, 0x14, 0xD000, 0x60, 0x04 },
        { "push onto IE cancels", 0x04, 0x04, 0x0000, 0x0000, 0x04 },
        { "push onto IE redirects", 0x04, 0x05, 0x0000, 0x40, 0x04 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        static constexpr uint8_t program[] = { 0x18, 0xFE };
        auto core = at_program(program);
        core->cpu.ime = true;
        core->cpu.sp = c.sp;
        core->hw.int_enable = c.enable;
        core->hw.int_flag = c.flags;
        // Dispatch takes 5 machine cycles in every case, including the cancelled one.
        EXPECT_EQ(cycles_of_step(*core), 5u);
        EXPECT_EQ(core->cpu.pc, c.vector);
        EXPECT_EQ(core->hw.int_flag & 0x1F, c.flags_after);
        EXPECT_FALSE(core->cpu.ime);
    }
}

TEST(GbCpu, EiTakesEffectAfterTheNextInstruction)
{
    static constexpr uint8_t ei_nop[] = { 0xFB, 0x00, 0x00 };
    auto core = at_program(ei_nop);
    core->hw.int_enable = gb::interrupt::Timer;
    core->hw.int_flag = gb::interrupt::Timer;
    // Two steps run EI and the NOP after it; the pending timer request is not taken between them.
    step(*core, 2);
    EXPECT_EQ(core->cpu.pc, 0x152) << "the instruction after EI completes";
    step(*core);
    EXPECT_EQ(core->cpu.pc, 0x50);

    // DI right after EI cancels the pending enable, so four steps run straight to 0x154 with no
    // dispatch.
    static constexpr uint8_t ei_di[] = { 0xFB, 0xF3, 0x00, 0x00 };
    core = at_program(ei_di);
    core->hw.int_enable = gb::interrupt::Timer;
    core->hw.int_flag = gb::interrupt::Timer;
    step(*core, 4);
    EXPECT_EQ(core->cpu.pc, 0x154);
    EXPECT_FALSE(core->cpu.ime);
}

TEST(GbCpu, EiWithInterruptsOnLetsNoHandlerNest)
{
    static constexpr uint8_t ei_nop[] = { 0xFB, 0x00, 0x00 };
    auto core = at_program(ei_nop);
    // With IME already on, the EI step below re-enables nothing once the VBlank dispatch has
    // cleared IME.
    core->cpu.ime = true;
    core->hw.int_enable = gb::interrupt::VBlank | gb::interrupt::Timer;
    core->hw.int_flag = 0;
    step(*core);
    core->hw.int_flag = gb::interrupt::VBlank;
    step(*core);
    ASSERT_EQ(core->cpu.pc, 0x40);
    core->hw.int_flag |= gb::interrupt::Timer;
    // Two one-byte steps inside the VBlank handler; any nested dispatch would have moved pc to
    // 0x50.
    step(*core, 2);
    EXPECT_EQ(core->cpu.pc, 0x42) << "the VBlank handler runs on, the timer request waits";
    EXPECT_FALSE(core->cpu.ime);
    EXPECT_EQ(core->hw.int_flag & 0x1F, gb::interrupt::Timer);
}

TEST(GbCpu, UndefinedOpcodeHangsWhileTimeRuns)
{
    // 0xDD is an undefined opcode; the CPU locks on it with pc left at 0x150.
    static constexpr uint8_t program[] = { 0xDD };
    auto core = at_program(program);
    core->hw.int_enable = 0x1F;
    std::vector<float> audio;
    // Whole frames keep the picture unit running, so VBlank requests are raised while the CPU
    // stays locked.
    for (int frame = 0; frame < 3; ++frame)
        core->run_frame({}, audio);
    EXPECT_TRUE(core->cpu.locked);
    EXPECT_EQ(core->cpu.pc, 0x150);
    EXPECT_NE(core->hw.int_flag & gb::interrupt::VBlank, 0) << "requests pile up and are never taken";

    // A soft reset is enough to clear the lock.
    core->reset(core::ResetKind::Soft);
    EXPECT_FALSE(core->cpu.locked);
}

TEST(GbCpu, StopWaitsForAButton)
{
    // STOP; INC A; JR -2. The INC A after STOP tells whether execution resumed.
    static constexpr uint8_t program[] = { 0x10, 0x3C, 0x18, 0xFE };
    auto core = at_program(program);
    core->cpu.r[GbCpu::A] = 0;
    step(*core);
    EXPECT_TRUE(core->cpu.stopped);
    // Entering STOP leaves the divider reading 0.
    EXPECT_EQ(core->hw.read(0xFF04), 0);
    // No button is held, so 100 steps leave the CPU stopped and A unchanged.
    step(*core, 100);
    EXPECT_EQ(core->cpu.r[GbCpu::A], 0);

    std::vector<float> audio;
    core::CoreInput input;
    input.pads[0].button_bits = core::button_bit(core::Button::Select);
    // Holding Select for a frame wakes the CPU; INC A then runs once before the JR loops on
    // itself.
    core->run_frame(input, audio);
    EXPECT_FALSE(core->cpu.stopped);
    EXPECT_EQ(core->cpu.r[GbCpu::A], 1) << "execution resumes at the byte after STOP";
}

TEST(GbCpu, DecimalAdjust)
{
    struct Case {
        uint8_t a, f, result, flags;
    };
    // F bits are Z 0x80, N 0x40, H 0x20, C 0x10. Worked cases: 0x0A adds 6 to give 0x10; 0x9A adds
    // 0x66 and wraps to 0x00, setting Z and C (0x90); 0x0F after a subtraction with H subtracts 6
    // to give 0x09 and keeps N; 0x00 with N gives Z|N.
    Case const cases[] = {
        { 0x0A, 0x00, 0x10, 0x00 },
        { 0x9A, 0x00, 0x00, 0x90 },
        { 0x15, 0x20, 0x1B, 0x00 },
        { 0x45, 0x10, 0xA5, 0x10 },
        { 0x0F, 0x60, 0x09, 0x40 },
        { 0x90, 0x50, 0x30, 0x50 },
        { 0x00, 0x40, 0x00, 0xC0 },
    };
    for (auto const& c : cases) {
        static constexpr uint8_t program[] = { 0x27 };
        auto core = at_program(program);
        core->cpu.r[GbCpu::A] = c.a;
        core->cpu.r[GbCpu::F] = c.f;
        step(*core);
        EXPECT_EQ(core->cpu.r[GbCpu::A], c.result) << std::hex << int(c.a) << " " << int(c.f);
        EXPECT_EQ(core->cpu.r[GbCpu::F], c.flags) << std::hex << int(c.a) << " " << int(c.f);
    }
}

}
