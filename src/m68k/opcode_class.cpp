/*
 * Builds at compile time a 65536-entry table giving each 16-bit opcode the instruction class
 * dispatch switches on. classify() picks a decoder by the top four bits; each decoder reads the
 * size, mode and opmode fields and, through accept(), turns any opcode whose effective address
 * lies outside the category allowed for that instruction into Illegal. Categories are bit masks
 * over the addressing-mode kinds.
 */
#include "m68k/opcode_class.h"

namespace vorla::m68k {

namespace {

// Addressing-mode kinds, one bit each in a category mask.
enum ModeKind : int {
    // Kinds 0-6 equal the mode field itself; the mode 7 kinds follow in register-field order, so
    // AbsoluteShort is 7 and Immediate 11.
    DataRegister,
    AddressRegister,
    Indirect,
    PostIncrement,
    PreDecrement,
    Displacement,
    Indexed,
    AbsoluteShort,
    AbsoluteLong,
    PcDisplacement,
    PcIndexed,
    Immediate,
};

constexpr uint16_t bit(int kind) { return uint16_t(1u << kind); }

// ALL covers the twelve kinds, bits 0-11; ALTERABLE, bits 0-8, stops at AbsoluteLong, leaving out
// the PC-relative modes and immediate.
constexpr uint16_t ALL = 0x0FFF;
constexpr uint16_t DATA = ALL & ~bit(AddressRegister);
constexpr uint16_t MEMORY = ALL & ~bit(DataRegister) & ~bit(AddressRegister);
// CONTROL leaves out both register direct modes, postincrement, predecrement and immediate.
constexpr uint16_t CONTROL = bit(Indirect) | bit(Displacement) | bit(Indexed) | bit(AbsoluteShort)
    | bit(AbsoluteLong) | bit(PcDisplacement) | bit(PcIndexed);
constexpr uint16_t ALTERABLE = 0x01FF;
constexpr uint16_t DATA_ALTERABLE = ALTERABLE & ~bit(AddressRegister);
constexpr uint16_t MEMORY_ALTERABLE = ALTERABLE & MEMORY;
constexpr uint16_t CONTROL_ALTERABLE = CONTROL & ALTERABLE;

// The kind of a mode and register field pair; -1 for mode 7 with register 5-7.
constexpr int mode_kind(int mode, int reg)
{
    if (mode < 7)
        return mode;
    // Example: mode 7 register 2 gives PcDisplacement, 9; register 5 gives -1, which ea_in rejects
    // for every category.
    return reg <= 4 ? AbsoluteShort + reg : -1;
}

// Whether the effective address in the low six bits of an opcode is in a category.
constexpr bool ea_in(uint32_t opcode, uint16_t category)
{
    int kind = mode_kind((opcode >> 3) & 7, opcode & 7);
    return kind >= 0 && (category >> kind) & 1;
}

constexpr uint8_t accept(bool valid, uint8_t cls) { return valid ? cls : uint8_t(Illegal); }

constexpr uint8_t classify_line0(uint32_t op)
{
    switch (op) {
    // Exact matches come first because these encodings use immediate mode, which the data
    // alterable check below would reject for Ori, Andi and Eori.
    case 0x003C: return OriToCcr;
    case 0x007C: return OriToSr;
    case 0x023C: return AndiToCcr;
    case 0x027C: return AndiToSr;
    case 0x0A3C: return EoriToCcr;
    case 0x0A7C: return EoriToSr;
    }
    int mode = (op >> 3) & 7;
    int kind = (op >> 6) & 3; // bit operation kind, or size
    // Bit 8 marks the register-numbered bit operations; mode 1 there is MOVEP, and kinds 1-3 are
    // added to BtstRegister, relying on the classes following in Btst, Bchg, Bclr, Bset order.
    if (op & 0x0100) {
        if (mode == 1)
            return Movep;
        if (kind == 0)
            return accept(ea_in(op, DATA), BtstRegister);
        return accept(ea_in(op, DATA_ALTERABLE), uint8_t(BtstRegister + kind));
    }
    uint8_t immediate_class = Illegal;
    switch ((op >> 9) & 7) {
    case 0: immediate_class = Ori; break;
    case 1: immediate_class = Andi; break;
    case 2: immediate_class = Subi; break;
    case 3: immediate_class = Addi; break;
    case 4:
        // Static BTST may read any data operand except an immediate one; the other three must be
        // able to write.
        if (kind == 0)
            return accept(ea_in(op, DATA & ~bit(Immediate)), BtstImmediate);
        return accept(ea_in(op, DATA_ALTERABLE), uint8_t(BtstImmediate + kind));
    case 5: immediate_class = Eori; break;
    case 6: immediate_class = Cmpi; break;
    default: return Illegal;
    }
    // Size field 3 is not a size here, so it is illegal.
    return accept(kind != 3 && ea_in(op, DATA_ALTERABLE), immediate_class);
}

constexpr uint8_t classify_move(uint32_t op)
{
    int size_code = (op >> 12) & 3; // 1 byte, 3 word, 2 long
    bool byte = size_code == 1;
    int destination_mode = (op >> 6) & 7;
    int destination_kind = mode_kind(destination_mode, (op >> 9) & 7);
    bool source_valid = ea_in(op, byte ? DATA : ALL);
    if (destination_mode == 1)
        return accept(source_valid && !byte, size_code == 3 ? MoveaWord : MoveaLong);
    bool destination_valid = destination_kind >= 0 && (DATA_ALTERABLE >> destination_kind) & 1;
    uint8_t cls = byte ? MoveByte : size_code == 3 ? MoveWord : MoveLong;
    return accept(source_valid && destination_valid, cls);
}

constexpr uint8_t classify_line4(uint32_t op)
{
    int size = (op >> 6) & 3;
    int mode = (op >> 3) & 7;
    if (op & 0x0100) {
        if (size == 3)
            return accept(ea_in(op, CONTROL), Lea);
        if (size == 2)
            return accept(ea_in(op, DATA), Chk);
        return Illegal;
    }
    switch ((op >> 8) & 0xF) {
    case 0x0:
        return accept(ea_in(op, DATA_ALTERABLE), size == 3 ? MoveFromSr : Negx);
    case 0x2:
        return accept(size != 3 && ea_in(op, DATA_ALTERABLE), Clr);
    case 0x4:
        return size == 3 ? accept(ea_in(op, DATA), MoveToCcr) : accept(ea_in(op, DATA_ALTERABLE), Neg);
    case 0x6:
        return size == 3 ? accept(ea_in(op, DATA), MoveToSr) : accept(ea_in(op, DATA_ALTERABLE), Not);
    case 0x8:
        switch (size) {
        case 0: return accept(ea_in(op, DATA_ALTERABLE), Nbcd);
        // Register direct mode turns PEA into SWAP and MOVEM to memory into EXT, where size 2 is
        // word and 3 is long.
        case 1: return mode == 0 ? uint8_t(Swap) : accept(ea_in(op, CONTROL), Pea);
        default:
            if (mode == 0)
                return size == 2 ? ExtWord : ExtLong;
            // Predecrement is added because MOVEM to memory accepts it though it is not a control
            // mode.
            return accept(ea_in(op, CONTROL_ALTERABLE | bit(PreDecrement)), MovemToMemory);
        }
    case 0xA:
        // 0x4AFC has size 3 with immediate mode, which is not data alterable, so it stays Illegal.
        return accept(ea_in(op, DATA_ALTERABLE), size == 3 ? Tas : Tst);
    case 0xC:
        // Sizes 2 and 3 are the word and long MOVEM; postincrement is added to the control modes.
        return accept(size >= 2 && ea_in(op, CONTROL | bit(PostIncrement)), MovemToRegisters);
    case 0xE:
        switch (size) {
        case 1:
            // Exact low-six-bit matches come first; 0x4E74 has none and, with bits 3-5 equal to 6,
            // falls to Illegal.
            switch (op & 0x3F) {
            case 0x30: return Reset;
            case 0x31: return Nop;
            case 0x32: return Stop;
            case 0x33: return Rte;
            case 0x35: return Rts;
            case 0x36: return Trapv;
            case 0x37: return Rtr;
            }
            switch ((op >> 3) & 7) {
            case 0:
            // Bits 3-5 of 0 or 1 give TRAP, leaving the low four bits as its operand.
            case 1: return Trap;
            case 2: return Link;
            case 3: return Unlk;
            case 4: return MoveToUsp;
            case 5: return MoveFromUsp;
            default: return Illegal;
            }
        case 2: return accept(ea_in(op, CONTROL), Jsr);
        case 3: return accept(ea_in(op, CONTROL), Jmp);
        default: return Illegal;
        }
    default:
        return Illegal;
    }
}

constexpr uint8_t classify_line5(uint32_t op)
{
    int size = (op >> 6) & 3;
    if (size == 3) {
        // Size 3 is Scc or DBcc rather than ADDQ or SUBQ; mode 1 selects DBcc.
        if (((op >> 3) & 7) == 1)
            return Dbcc;
        return accept(ea_in(op, DATA_ALTERABLE), Scc);
    }
    uint16_t category = size == 0 ? DATA_ALTERABLE : ALTERABLE;
    return accept(ea_in(op, category), (op & 0x0100) ? Subq : Addq);
}

// Lines 8, 9, B, C and D share one layout: register, opmode, effective address.
struct AluLine {
    uint8_t to_register;  // opmodes 0-2
    uint8_t to_memory;    // opmodes 4-6, memory alterable
    uint8_t word_opmode3; // opmode 3 (MULU, DIVU, SUBA.W ...)
    uint8_t long_opmode7; // opmode 7
    uint16_t source_category;
    bool byte_not_address; // byte-sized sources exclude An
};

constexpr uint8_t classify_alu(uint32_t op, AluLine line)
{
    int opmode = (op >> 6) & 7;
    int size = opmode & 3;
    // Opmodes 3 and 7 are the word and long forms with the register field as destination, such as
    // DIVU/DIVS, MULU/MULS or ADDA; byte_not_address applies only to opmode 0.
    if (opmode == 3)
        return accept(ea_in(op, line.source_category), line.word_opmode3);
    if (opmode == 7)
        return accept(ea_in(op, line.source_category), line.long_opmode7);
    if (opmode < 3) {
        uint16_t category = line.source_category;
        if (size == 0 && line.byte_not_address)
            category &= ~bit(AddressRegister);
        return accept(ea_in(op, category), line.to_register);
    }
    // Opmodes 4-6 write memory, so only memory alterable destinations pass; line B never reaches
    // here, so its to_memory is Illegal.
    return accept(ea_in(op, MEMORY_ALTERABLE), line.to_memory);
}

constexpr uint8_t classify_line8(uint32_t op)
{
    int opmode = (op >> 6) & 7;
    int mode = (op >> 3) & 7;
    // Opmode 4 with mode 0 or 1 is SBCD, register or memory form, not OR to memory.
    if (opmode == 4 && mode < 2)
        return mode == 0 ? SbcdRegister : SbcdMemory;
    return classify_alu(op, { OrToRegister, OrToMemory, Divu, Divs, DATA, false });
}

constexpr uint8_t classify_add_sub(uint32_t op, bool add)
{
    int opmode = (op >> 6) & 7;
    int mode = (op >> 3) & 7;
    if (opmode >= 4 && opmode <= 6 && mode < 2) {
        if (add)
            return mode == 0 ? AddxRegister : AddxMemory;
        return mode == 0 ? SubxRegister : SubxMemory;
    }
    if (add)
        return classify_alu(op, { AddToRegister, AddToMemory, Adda, Adda, ALL, true });
    return classify_alu(op, { SubToRegister, SubToMemory, Suba, Suba, ALL, true });
}

constexpr uint8_t classify_lineB(uint32_t op)
{
    int opmode = (op >> 6) & 7;
    int mode = (op >> 3) & 7;
    if (opmode >= 4 && opmode <= 6) {
        // Opmodes 4-6 with mode 1 are CMPM; otherwise EOR, the only line B form that writes its
        // effective address.
        if (mode == 1)
            return Cmpm;
        return accept(ea_in(op, DATA_ALTERABLE), Eor);
    }
    return classify_alu(op, { Cmp, Illegal, Cmpa, Cmpa, ALL, true });
}

constexpr uint8_t classify_lineC(uint32_t op)
{
    int opmode = (op >> 6) & 7;
    int mode = (op >> 3) & 7;
    // Opmode 5 is EXG between two data or two address registers and opmode 6 with mode 1 is EXG
    // between a data and an address register; opmode 6 with mode 0 is Illegal.
    if (mode < 2) {
        if (opmode == 4)
            return mode == 0 ? AbcdRegister : AbcdMemory;
        if (opmode == 5 || (opmode == 6 && mode == 1))
            return Exg;
        if (opmode == 6)
            return Illegal;
    }
    return classify_alu(op, { AndToRegister, AndToMemory, Mulu, Muls, DATA, false });
}

constexpr uint8_t classify_lineE(uint32_t op)
{
    // Memory shifts are word-only, marked by size field 3, and need bit 11 clear; register shifts
    // map bits 3-4 onto ShiftAs and the three classes after it.
    if (((op >> 6) & 3) == 3)
        return accept((op & 0x0800) == 0 && ea_in(op, MEMORY_ALTERABLE), ShiftMemory);
    return uint8_t(ShiftAs + ((op >> 3) & 3));
}

constexpr uint8_t classify(uint32_t op)
{
    switch (op >> 12) {
    case 0x0: return classify_line0(op);
    case 0x1:
    case 0x2:
    case 0x3: return classify_move(op);
    case 0x4: return classify_line4(op);
    case 0x5: return classify_line5(op);
    case 0x6: {
        int condition = (op >> 8) & 0xF;
        return condition == 0 ? Bra : condition == 1 ? Bsr : Bcc;
    }
    case 0x7: return (op & 0x0100) ? Illegal : Moveq;
    case 0x8: return classify_line8(op);
    case 0x9: return classify_add_sub(op, false);
    case 0xA: return LineA;
    case 0xB: return classify_lineB(op);
    case 0xC: return classify_lineC(op);
    case 0xD: return classify_add_sub(op, true);
    case 0xE: return classify_lineE(op);
    default: return LineF;
    }
}

constexpr std::array<uint8_t, 65536> build_table()
{
    std::array<uint8_t, 65536> table {};
    // All 65536 opcodes are classified during constant evaluation, so dispatch does only a table
    // read at run time.
    for (uint32_t op = 0; op < table.size(); ++op)
        table[op] = classify(op);
    return table;
}

}

constexpr std::array<uint8_t, 65536> OPCODE_CLASS = build_table();

static_assert(OPCODE_CLASS[0x4AFC] == Illegal);
static_assert(OPCODE_CLASS[0x4E71] == Nop);
static_assert(OPCODE_CLASS[0xA123] == LineA && OPCODE_CLASS[0xF000] == LineF);

uint8_t classify_opcode(uint16_t opcode) { return classify(opcode); }

}
