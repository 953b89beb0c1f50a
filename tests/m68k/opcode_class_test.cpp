#include "m68k/opcode_class.h"

#include <gtest/gtest.h>

#include <array>

using namespace vorla::m68k;

// How many opcodes each family takes under the 68000's encoding; they add up to 65,536.
TEST(OpcodeClass, EveryFamilyHasItsNumberOfOpcodes)
{
    std::array<int, OPCODE_CLASS_COUNT> want {};
    want[Illegal] = 11529;
    want[LineA] = want[LineF] = 4096;
    for (int c : { OriToCcr, OriToSr, AndiToCcr, AndiToSr, EoriToCcr, EoriToSr, Reset, Nop, Stop, Rte, Rts, Trapv, Rtr })
        want[c] = 1;
    for (int c : { Ori, Andi, Subi, Addi, Eori, Cmpi, Negx, Clr, Neg, Not, Tst })
        want[c] = 150;
    want[BtstImmediate] = 52;
    for (int c : { BchgImmediate, BclrImmediate, BsetImmediate, MoveFromSr, Nbcd, Tas })
        want[c] = 50;
    for (int c : { BtstRegister, Chk, Divu, Divs, Mulu, Muls })
        want[c] = 424;
    for (int c : { BchgRegister, BclrRegister, BsetRegister })
        want[c] = 400;
    want[Movep] = 256;
    want[MoveByte] = 2650;
    want[MoveWord] = want[MoveLong] = 3050;
    want[MoveaWord] = want[MoveaLong] = 488;
    want[MoveToCcr] = want[MoveToSr] = 53;
    for (int c : { Swap, ExtWord, ExtLong, Link, Unlk, MoveToUsp, MoveFromUsp })
        want[c] = 8;
    want[Pea] = want[Jsr] = want[Jmp] = 28;
    want[MovemToMemory] = 68;
    want[MovemToRegisters] = 72;
    want[Trap] = 16;
    want[Lea] = 224;
    want[Addq] = want[Subq] = 1328;
    want[Scc] = 800;
    want[Dbcc] = 128;
    want[Bra] = want[Bsr] = 256;
    want[Bcc] = 3584;
    want[Moveq] = 2048;
    want[OrToRegister] = want[AndToRegister] = 1272;
    for (int c : { OrToMemory, SubToMemory, AndToMemory, AddToMemory })
        want[c] = 1008;
    for (int c : { SbcdRegister, SbcdMemory, AbcdRegister, AbcdMemory })
        want[c] = 64;
    want[SubToRegister] = want[Cmp] = want[AddToRegister] = 1400;
    want[Suba] = want[Cmpa] = want[Adda] = 976;
    for (int c : { SubxRegister, SubxMemory, Cmpm, Exg, AddxRegister, AddxMemory })
        want[c] = 192;
    want[Eor] = 1200;
    want[ShiftMemory] = 336;
    want[ShiftAs] = want[ShiftLs] = want[ShiftRox] = want[ShiftRo] = 768;

    std::array<int, OPCODE_CLASS_COUNT> got {};
    for (uint8_t c : OPCODE_CLASS) {
        ASSERT_LT(c, OPCODE_CLASS_COUNT);
        ++got[c];
    }
    for (int c = 0; c < OPCODE_CLASS_COUNT; ++c)
        EXPECT_EQ(got[c], want[c]) << "class " << c;
}

TEST(OpcodeClass, BordersBetweenFamilies)
{
    struct Case {
        uint16_t opcode;
        uint8_t cls;
    };
    Case const cases[] = {
        { 0x4AFC, Illegal },         // ILLEGAL
        { 0x00C0, Illegal },         // ORI with size 11
        { 0x0C3A, Illegal },         // CMPI d16(PC)
        { 0x4A48, Illegal },         // TST An
        { 0x5008, Illegal },         // ADDQ.B to An
        { 0x1008, Illegal },         // MOVE.B from An
        { 0x1040, Illegal },         // MOVEA.B
        { 0x083C, Illegal },         // BTST #n,#imm
        { 0x4CA0, Illegal },         // MOVEM -(An) to registers
        { 0x4E74, Illegal },         // RTD
        { 0x013C, BtstRegister },    // BTST D0,#imm
        { 0x4E60, MoveToUsp },       // MOVE A0,USP
        { 0x4E68, MoveFromUsp },     // MOVE USP,A0
        { 0x4840, Swap },            // SWAP D0 beside PEA
        { 0x4850, Pea },             // PEA (A0)
        { 0x4880, ExtWord },         // EXT.W beside MOVEM
        { 0x48A0, MovemToMemory },   // MOVEM.W -(A0)
        { 0x0108, Movep },           // MOVEP.W d(A0),D0
        { 0xB108, Cmpm },            // CMPM.B beside EOR
        { 0xC140, Exg },             // EXG D0,D0
        { 0xC188, Exg },             // EXG D0,A0
        { 0xC180, Illegal },         // EXG with opmode 10000
        { 0xE0C0, Illegal },         // memory shift of Dn
        { 0xE0D0, ShiftMemory },     // ASR (A0)
        { 0xE8D0, Illegal },         // bit 11 set in a memory shift
        { 0x51C8, Dbcc },            // DBF D0
        { 0x6000, Bra },
        { 0x6100, Bsr },
        { 0x6700, Bcc },
        { 0x7100, Illegal },         // MOVEQ with bit 8 set
    };
    for (auto const& c : cases)
        EXPECT_EQ(OPCODE_CLASS[c.opcode], c.cls) << std::hex << c.opcode;
}
