// Exceptions, interrupts, trace, STOP and halt on a small program.

#include "cpu_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorla;
using namespace vorla::m68k;
using test::M68kMachine;

namespace {

// NOP is also the word the fixture fills every handler with, so a CPU that has entered a handler
// holds NOP in its queue.
constexpr uint16_t NOP = 0x4E71;
constexpr uint32_t CODE = M68kMachine::CODE;
constexpr uint32_t STACK = M68kMachine::STACK;

// Setup for cases whose instruction raises its exception with the registers as reset leaves them.
void no_setup(M68kCpu&) { }

// One instruction that raises a group-1 or group-2 exception, with the vector it must reach, where
// the pushed PC points and the cycles the whole step takes.
struct ExceptionCase {
    char const* name;
    std::initializer_list<uint16_t> program;
    void (*setup)(M68kCpu&);
    bool user;
    int vector;
    uint32_t pushed_pc; // relative to the opcode
    int cycles;
};

TEST(M68kException, EntersItsVectorWithTheFrameAndTime)
{
    // Illegal, line A/F and privilege cases push the opcode's own address, TRAP, TRAPV and CHK
    // push the next word, and DIVU #0 pushes past its extension word (4). In the last CHK case
    // D0.W is -1 and D1.W is -5, so -1 lies above the bound and the 38-cycle path is taken rather
    // than the below-zero 40.
    ExceptionCase const cases[] = {
        { "ILLEGAL", { 0x4AFC }, no_setup, false, 4, 0, 34 },
        { "line A", { 0xA123 }, no_setup, false, 10, 0, 34 },
        { "line F", { 0xF000 }, no_setup, false, 11, 0, 34 },
        { "TRAP #3", { 0x4E43 }, no_setup, false, 35, 2, 34 },
        { "TRAPV with V", { 0x4E76 }, [](M68kCpu& cpu) { cpu.flag_v = true; }, false, 7, 2, 34 },
        { "CHK above the bound", { 0x4181 }, [](M68kCpu& cpu) { cpu.d(0) = 11, cpu.d(1) = 10; }, false, 6, 2, 38 },
        { "CHK below zero", { 0x4181 }, [](M68kCpu& cpu) { cpu.d(0) = 0xFFFF, cpu.d(1) = 10; }, false, 6, 2, 40 },
        { "CHK tests the bound first", { 0x4181 }, [](M68kCpu& cpu) { cpu.d(0) = 0xFFFF, cpu.d(1) = 0xFFFB; },
            false, 6, 2, 38 },
        { "DIVU #0", { 0x80FC, 0x0000 }, [](M68kCpu& cpu) { cpu.d(0) = 0x12345; }, false, 5, 4, 42 },
        { "user MOVE to SR", { 0x46C0 }, no_setup, true, 8, 0, 34 },
        { "user RESET", { 0x4E70 }, no_setup, true, 8, 0, 34 },
        { "user STOP", { 0x4E72, 0x2000 }, no_setup, true, 8, 0, 34 },
        { "user RTE", { 0x4E73 }, no_setup, true, 8, 0, 34 },
        { "user MOVE A0,USP", { 0x4E60 }, no_setup, true, 8, 0, 34 },
        { "user ANDI to SR", { 0x027C, 0xFFFF }, no_setup, true, 8, 0, 34 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        M68kMachine m;
        if (c.user) {
            m.start_user(c.program);
        } else {
            m.start(c.program);
        }
        // Setup runs after start because start_user's load_sr would clear a flag set earlier;
        // status is read afterwards so the frame is compared with the status the instruction began
        // with.
        c.setup(m.cpu);
        uint16_t status = m.cpu.sr();
        EXPECT_EQ(m.step(), c.cycles);
        EXPECT_EQ(m.cpu.pc, M68kMachine::handler(c.vector));
        // The handler's first word is fetched as part of entering the exception.
        EXPECT_EQ(m.cpu.ir, NOP);
        EXPECT_EQ(m.pushed_pc(), CODE + c.pushed_pc);
        // Only the system byte is compared, since CHK and DIVU change the condition codes before
        // the frame is pushed.
        EXPECT_EQ(m.pushed_sr() & 0xFF00, status & 0xFF00);
        // User cases swap stacks on entry, so the frame still lands on the supervisor stack and
        // the user stack goes back to other_sp.
        EXPECT_EQ(m.cpu.a(7), STACK - 6);
        EXPECT_TRUE(m.cpu.supervisor);
        if (c.user) {
            EXPECT_EQ(m.cpu.other_sp, M68kMachine::USER_STACK);
        }
    }
}

// The machine is reused; the second start resets into DIVU without clearing D0, and the division
// by zero leaves D0 untouched.
TEST(M68kException, ChkAndDivideByZeroFlags)
{
    M68kMachine m;
    m.start({ 0x4181 });
    m.cpu.d(0) = 0xFFFF;
    m.cpu.d(1) = 10;
    m.step();
    EXPECT_TRUE(m.cpu.flag_n);

    m.start({ 0x80FC, 0x0000 });
    m.cpu.d(0) = 0x00012345;
    m.step();
    EXPECT_FALSE(m.cpu.flag_n);
    EXPECT_FALSE(m.cpu.flag_z);
    EXPECT_EQ(m.cpu.d(0), 0x00012345u);
}

TEST(M68kInterrupt, TakenAboveTheMaskOnly)
{
    struct Case {
        uint8_t mask;
        uint8_t level;
        bool taken;
    };
    // Each level above the mask is taken and any level at or below it is not, shown here with
    // level 7 over mask 6.
    Case const cases[] = { { 5, 6, true }, { 6, 6, false }, { 0, 1, true }, { 3, 2, false }, { 6, 7, true } };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " level " << int(c.level));
        M68kMachine m;
        m.start({ NOP });
        m.cpu.int_mask = c.mask;
        m.cpu.set_ipl(c.level);
        int cycles = m.step();
        if (!c.taken) {
            EXPECT_EQ(cycles, 4);
            EXPECT_EQ(m.cpu.pc, CODE + 2);
            EXPECT_TRUE(m.bus->acknowledged.empty());
            continue;
        }
        // The interrupt is taken before the NOP runs, so the frame holds CODE, the old mask under
        // the supervisor bit, and the new mask equals the level; handler 24 + level is the
        // autovector.
        EXPECT_EQ(cycles, 44);
        EXPECT_EQ(m.cpu.pc, M68kMachine::handler(24 + c.level));
        EXPECT_EQ(m.pushed_pc(), CODE);
        EXPECT_EQ(m.pushed_sr(), 0x2000 | c.mask << 8);
        EXPECT_EQ(m.cpu.int_mask, c.level);
        EXPECT_EQ(m.bus->acknowledged, std::vector<uint8_t> { c.level });
    }
}

// Reset leaves the mask at 7; only the rise from below 7 sets the latch, and repeating level 7
// leaves it set.
TEST(M68kInterrupt, LevelSevenIsLatchedOnItsRise)
{
    M68kMachine m;
    m.start({ NOP });
    m.cpu.set_ipl(7);
    m.cpu.set_ipl(7);
    EXPECT_TRUE(m.cpu.nmi_latch);
    EXPECT_EQ(m.step(), 44); // mask 7 does not hold the latched rise back
    EXPECT_EQ(m.cpu.pc, M68kMachine::handler(31));
    EXPECT_FALSE(m.cpu.nmi_latch);
    m.cpu.set_ipl(7);
    EXPECT_EQ(m.step(), 4); // the steady level is masked
    // The step ran the handler's NOP.
    EXPECT_EQ(m.cpu.pc, M68kMachine::handler(31) + 2);
    // Dropping to 0 and rising again latches a new rise.
    m.cpu.set_ipl(0);
    m.cpu.set_ipl(7);
    EXPECT_TRUE(m.cpu.nmi_latch);
}

// STOP #$2000 loads the mask 0; while stopped each step costs 4 cycles until an interrupt, whose
// frame points past STOP's immediate word.
TEST(M68kStop, WaitsForAnInterrupt)
{
    M68kMachine m;
    m.start({ 0x4E72, 0x2000, NOP });
    EXPECT_EQ(m.step(), 4);
    EXPECT_EQ(m.cpu.run_state, M68kRunState::Stopped);
    EXPECT_EQ(m.cpu.int_mask, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.step(), 4);
    m.cpu.set_ipl(4);
    EXPECT_EQ(m.step(), 44);
    EXPECT_EQ(m.cpu.run_state, M68kRunState::Running);
    EXPECT_EQ(m.pushed_pc(), CODE + 4);
    EXPECT_EQ(m.cpu.pc, M68kMachine::handler(28));
}

// STOP #$2700 keeps the mask at 7, yet the latched rise still ends the stop.
TEST(M68kStop, LatchedLevelSevenEndsAStopWithMaskSeven)
{
    M68kMachine m;
    m.start({ 0x4E72, 0x2700 });
    m.step();
    m.cpu.set_ipl(7);
    EXPECT_EQ(m.step(), 44);
    EXPECT_EQ(m.cpu.pc, M68kMachine::handler(31));
}

// STOP #0 clears the supervisor bit, so A7 and other_sp trade places.
TEST(M68kStop, ClearSupervisorBitSwitchesToTheUserStack)
{
    M68kMachine m;
    m.start({ 0x4E72, 0x0000 });
    m.cpu.other_sp = M68kMachine::USER_STACK;
    m.step();
    EXPECT_FALSE(m.cpu.supervisor);
    EXPECT_EQ(m.cpu.a(7), M68kMachine::USER_STACK);
    EXPECT_EQ(m.cpu.other_sp, STACK);
}

// 0xA700 sets trace and supervisor with mask 7; the NOP's 4 cycles and the trace entry's 34 fall
// in one step, the frame keeps the trace bit and entry clears it.
TEST(M68kTrace, FollowsTheInstructionInTheSameStep)
{
    M68kMachine m;
    m.start({ NOP, NOP });
    m.cpu.load_sr(0xA700);
    EXPECT_EQ(m.step(), 4 + 34);
    EXPECT_EQ(m.cpu.pc, M68kMachine::handler(9));
    EXPECT_EQ(m.pushed_pc(), CODE + 2);
    EXPECT_EQ(m.pushed_sr(), 0xA700);
    EXPECT_FALSE(m.cpu.trace);
}

// ILLEGAL, line A and a privileged RESET in user mode take only their own vector and 34 cycles,
// with no trace entry added.
TEST(M68kTrace, ExceptionsOfTheirOwnReplaceIt)
{
    struct Case {
        std::initializer_list<uint16_t> program;
        bool user;
        int vector;
    };
    Case const cases[] = { { { 0x4AFC }, false, 4 }, { { 0xA000 }, false, 10 }, { { 0x4E70 }, true, 8 } };
    for (auto const& c : cases) {
        M68kMachine m;
        if (c.user)
            m.start_user(c.program);
        else
            m.start(c.program);
        m.cpu.load_sr(m.cpu.sr() | 0x8000);
        EXPECT_EQ(m.step(), 34);
        EXPECT_EQ(m.cpu.pc, M68kMachine::handler(c.vector));
    }
}

// TRAP #0 enters vector 32, then the trace entry pushes a second frame whose PC is that handler.
TEST(M68kTrace, TrapIsFollowedByTraceIntoItsHandler)
{
    M68kMachine m;
    m.start({ 0x4E40 });
    m.cpu.load_sr(0xA700);
    EXPECT_EQ(m.step(), 34 + 34);
    EXPECT_EQ(m.cpu.pc, M68kMachine::handler(9));
    EXPECT_EQ(m.pushed_pc(), M68kMachine::handler(32));
    EXPECT_EQ(m.bus->peek_long(STACK - 4), CODE + 2); // the TRAP's own frame below
}

// EORI started with trace clear, so it is not traced itself; the following NOP is, and its frame
// points past it.
TEST(M68kTrace, SetByEoriTracesTheNextInstruction)
{
    M68kMachine m;
    m.start({ 0x0A7C, 0x8000, NOP, NOP });
    EXPECT_EQ(m.step(), 20);
    EXPECT_TRUE(m.cpu.trace);
    EXPECT_EQ(m.cpu.pc, CODE + 4);
    EXPECT_EQ(m.step(), 4 + 34);
    EXPECT_EQ(m.pushed_pc(), CODE + 6);
}

// One address error: where the fault is, the low bits of the first frame word, the PC pushed and
// A0 afterwards (0 skips that check).
struct AddressErrorCase {
    char const* name;
    std::initializer_list<uint16_t> program;
    void (*setup)(M68kCpu&);
    uint32_t fault_address;
    uint16_t status;      // R/W, I/N, function code
    uint32_t pushed_pc;   // absolute
    uint32_t a0_after;
    int cycles;
};

TEST(M68kAddressError, BuildsTheGroupZeroFrame)
{
    // 0x15 is a read (bit 4) with function code 5, 0x05 the same write, and 0x1E adds instruction
    // bit 3 with function code 6; (A0)+ still advances and -(A0) still decrements, and jumps to
    // odd targets push 4 below the target (0x3001 gives 0x2FFD).
    AddressErrorCase const cases[] = {
        { "MOVE.W (A0),D0", { 0x3010 }, [](M68kCpu& cpu) { cpu.a(0) = 0x2001; }, 0x2001, 0x15, CODE, 0x2001, 50 },
        { "MOVE.W (A0)+,D0", { 0x3018 }, [](M68kCpu& cpu) { cpu.a(0) = 0x2001; }, 0x2001, 0x15, CODE, 0x2003, 50 },
        { "MOVE.W -(A0),D0", { 0x3020 }, [](M68kCpu& cpu) { cpu.a(0) = 0x2001; }, 0x1FFF, 0x15, CODE, 0x1FFF, 52 },
        { "MOVE.L D0,-(A0)", { 0x2100 }, [](M68kCpu& cpu) { cpu.a(0) = 0x1001; }, 0x0FFF, 0x05, CODE + 2, 0x0FFF,
            54 },
        { "MOVE.W D0,d16(A0)", { 0x3140, 0x0010 }, [](M68kCpu& cpu) { cpu.a(0) = 0x2001; }, 0x2011, 0x05, CODE + 2,
            0x2001, 54 },
        { "JMP (A0)", { 0x4ED0 }, [](M68kCpu& cpu) { cpu.a(0) = 0x3001; }, 0x3001, 0x1E, 0x2FFD, 0x3001, 50 },
        { "BRA.S -1", { 0x60FF }, no_setup, CODE + 1, 0x1E, CODE - 3, 0, 52 },
        { "CLR.W (A0)", { 0x4250 }, [](M68kCpu& cpu) { cpu.a(0) = 0x2001; }, 0x2001, 0x15, CODE, 0x2001, 50 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        M68kMachine m;
        m.start(c.program);
        c.setup(m.cpu);
        uint16_t status = m.cpu.sr();
        EXPECT_EQ(m.step(), c.cycles);
        EXPECT_EQ(m.cpu.pc, M68kMachine::handler(3));
        // The group-0 frame is seven words: access word, fault address, opcode, SR and PC.
        EXPECT_EQ(m.cpu.a(7), STACK - 14);
        uint32_t frame = STACK - 14;
        // The access word keeps the opcode's upper eleven bits beside the status bits.
        EXPECT_EQ(m.bus->peek_word(frame), (*c.program.begin() & 0xFFE0) | c.status);
        EXPECT_EQ(m.bus->peek_long(frame + 2), c.fault_address);
        EXPECT_EQ(m.bus->peek_word(frame + 6), *c.program.begin());
        EXPECT_EQ(m.bus->peek_word(frame + 8) & 0xFF00, status & 0xFF00);
        EXPECT_EQ(m.bus->peek_long(frame + 10), c.pushed_pc);
        if (c.a0_after) {
            EXPECT_EQ(m.cpu.a(0), c.a0_after);
        }
    }
}

// In user mode the write carries function code 1 and the flags from the moved word are already set
// when the write faults.
TEST(M68kAddressError, UserModeStatusAndFlagsSetBeforeTheWrite)
{
    M68kMachine m;
    m.start_user({ 0x3080 }); // MOVE.W D0,(A0)
    m.cpu.a(0) = 0x2001;
    m.cpu.d(0) = 0x8000;
    m.step();
    EXPECT_EQ(m.bus->peek_word(STACK - 14), 0x3080 | 0x01);
    EXPECT_EQ(m.bus->peek_word(STACK - 6), 0x0008); // user mode, N from the moved word
    EXPECT_EQ(m.cpu.other_sp, M68kMachine::USER_STACK);
}

// An odd frame pointer faults on the read, leaving A7 unmoved so the frame lies just below STACK.
TEST(M68kAddressError, UnlinkFaultsBeforeMovingTheStack)
{
    M68kMachine m;
    m.start({ 0x4E58 }); // UNLK A0
    m.cpu.a(0) = 0x2001;
    m.step();
    EXPECT_EQ(m.cpu.run_state, M68kRunState::Running);
    EXPECT_EQ(m.cpu.a(7), STACK - 14);
    EXPECT_EQ(m.bus->peek_long(STACK - 12), 0x2001u);
}

// An odd stack during TRAP's own frame halts the CPU; even level 7 is then ignored at 4 cycles per
// step until reset, which reloads the SSP and PC in 40 cycles.
TEST(M68kHalt, OddStackAtAnExceptionHaltsUntilReset)
{
    M68kMachine m;
    m.start({ 0x4E40, NOP });
    m.cpu.a(7) = STACK + 1;
    m.step();
    EXPECT_EQ(m.cpu.run_state, M68kRunState::Halted);
    m.cpu.set_ipl(7);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m.step(), 4);
    EXPECT_EQ(m.cpu.reset(*m.bus), 40);
    EXPECT_EQ(m.cpu.run_state, M68kRunState::Running);
    EXPECT_EQ(m.cpu.pc, CODE);
    EXPECT_EQ(m.cpu.a(7), STACK);
}

// An odd address-error vector halts as well, and an odd reset PC halts reset itself after 30
// cycles, recording that address.
TEST(M68kHalt, OddVectorsAndResetAddress)
{
    M68kMachine m;
    m.bus->poke_long(3 * 4, 0x5001);
    m.start({ 0x3010 });
    m.cpu.a(0) = 0x2001;
    m.step();
    EXPECT_EQ(m.cpu.run_state, M68kRunState::Halted);

    M68kMachine odd;
    odd.bus->poke_long(4, CODE + 1);
    EXPECT_EQ(odd.cpu.reset(*odd.bus), 30);
    EXPECT_EQ(odd.cpu.run_state, M68kRunState::Halted);
    EXPECT_EQ(odd.cpu.fault_address, CODE + 1);
}

// Reset keeps data registers and flags, moves the user A7 into other_sp, sets mask 7, clears the
// latch despite level 7 being held, and prefetches the first word.
TEST(M68kReset, KeepsRegistersAndMovesTheUserStackAside)
{
    M68kMachine m;
    m.start_user({ NOP });
    m.cpu.d(3) = 0x12345678;
    m.cpu.flag_c = true;
    m.cpu.set_ipl(7);
    m.cpu.reset(*m.bus);
    EXPECT_EQ(m.cpu.d(3), 0x12345678u);
    EXPECT_TRUE(m.cpu.flag_c);
    EXPECT_TRUE(m.cpu.supervisor);
    EXPECT_EQ(m.cpu.int_mask, 7);
    EXPECT_FALSE(m.cpu.nmi_latch);
    EXPECT_EQ(m.cpu.other_sp, M68kMachine::USER_STACK);
    EXPECT_EQ(m.cpu.ir, NOP);
}

TEST(M68kSystem, StackAndStatusEdges)
{
    M68kMachine m;
    // LINK A7,#-8 pushes A7 after its decrement (STACK - 4) and then reserves 8 more bytes, giving
    // STACK - 12.
    m.start({ 0x4E57, 0xFFF8, 0x4E5F }); // LINK A7,#-8; UNLK A7
    m.step();
    EXPECT_EQ(m.bus->peek_long(STACK - 4), STACK - 4); // the decremented A7
    EXPECT_EQ(m.cpu.a(7), STACK - 12);
    m.bus->poke_long(STACK - 12, 0x6000);
    // UNLK A7 loads A7 from its frame pointer and then pops, so the popped long wins over the
    // pointer plus 4.
    m.step();
    EXPECT_EQ(m.cpu.a(7), 0x6000u); // the long read, not the frame pointer + 4

    // Clearing the supervisor bit through ANDI swaps the stacks and takes 20 cycles.
    m.start({ 0x027C, 0xDFFF, NOP }); // ANDI #$DFFF,SR
    m.cpu.other_sp = M68kMachine::USER_STACK;
    EXPECT_EQ(m.step(), 20);
    EXPECT_FALSE(m.cpu.supervisor);
    EXPECT_EQ(m.cpu.a(7), M68kMachine::USER_STACK);
    EXPECT_EQ(m.cpu.other_sp, STACK);

    // The RESET instruction takes 132 cycles and carries on with the next instruction.
    m.start({ 0x4E70, NOP }); // RESET
    EXPECT_EQ(m.step(), 132);
    EXPECT_EQ(m.cpu.pc, CODE + 2);
}

}
