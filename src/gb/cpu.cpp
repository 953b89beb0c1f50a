/*
 * Runs the Game Boy CPU one instruction at a time against GbHardware. next handles halt, stop and
 * lock, ticks the fetch cycle, reads the opcode and either dispatches an interrupt or calls
 * execute, which decodes the opcode and runs it with one hw.tick, read_cycle or write_cycle per
 * machine cycle. Flags, the delayed EI and the halt bug live in the CPU fields and carry from one
 * call of next to the next. step and run_frame both drive next, and save_state and load_state keep
 * one field order.
 */
#include "gb/cpu.h"

#include "gb/hw.h"

#include <bit>

// The per-cycle helpers of execute() belong in each opcode's case; left as calls they cost
// about a tenth of the frame.
#if defined(__GNUC__)
#define VORLA_CYCLE_INLINE __attribute__((always_inline))
#else
#define VORLA_CYCLE_INLINE
#endif

namespace vorla::gb {

namespace {

constexpr uint8_t Z = GbCpu::flag_z;
constexpr uint8_t N = GbCpu::flag_n;
constexpr uint8_t Hf = GbCpu::flag_h;
constexpr uint8_t Cf = GbCpu::flag_c;

// Z is set when the low byte of the result is zero, so a carry out, as in 0xFF + 1 = 0x100, still
// sets Z.
constexpr uint8_t zero_flag(unsigned value) { return (value & 0xFF) ? 0 : Z; }

bool is_undefined(uint8_t opcode)
{
    // The eleven opcodes that lock the CPU in execute's default case.
    switch (opcode) {
    case 0xD3: case 0xDB: case 0xDD: case 0xE3: case 0xE4: case 0xEB:
    case 0xEC: case 0xED: case 0xF4: case 0xFC: case 0xFD:
        return true;
    default:
        return false;
    }
}

// The eight accumulator operations of opcodes 80-BF and C6-FE: ADD ADC SUB SBC AND XOR OR CP.
void alu(std::array<uint8_t, 8>& r, unsigned operation, uint8_t value)
{
    unsigned a = r[GbCpu::A];
    // The incoming carry counts only for ADC and SBC.
    unsigned carry = (r[GbCpu::F] & Cf) ? 1 : 0;
    unsigned result = 0;
    uint8_t flags = 0;
    switch (operation) {
    case 0:
    case 1: {
        unsigned c = operation == 1 ? carry : 0;
        result = a + value + c;
        // N is cleared; H is a carry out of bit 3, as in 0x0F + 0x01, and C a carry out of bit 7.
        flags = uint8_t(zero_flag(result) | ((a & 0xF) + (value & 0xF) + c > 0xF ? Hf : 0) | (result > 0xFF ? Cf : 0));
        break;
    }
    case 2:
    case 3:
    case 7: {
        unsigned c = operation == 3 ? carry : 0;
        result = a - value - c;
        // H and C mean a borrow: for 0x10 - 0x01, 0 < 1 sets H, while 0x10 >= 1 leaves C clear.
        flags = uint8_t(N | zero_flag(result) | ((a & 0xF) < (value & 0xFu) + c ? Hf : 0) | (a < value + c ? Cf : 0));
        break;
    }
    case 4:
        result = a & value;
        flags = uint8_t(zero_flag(result) | Hf);
        break;
    case 5:
        result = a ^ value;
        flags = zero_flag(result);
        break;
    default:
        result = a | value;
        flags = zero_flag(result);
        break;
    }
    r[GbCpu::F] = flags;
    // CP (operation 7) sets the flags of a subtraction but keeps A.
    if (operation != 7)
        r[GbCpu::A] = uint8_t(result);
}

// Rotates and shifts of the CB group 00-3F: RLC RRC RL RR SLA SRA SWAP SRL.
uint8_t shift(uint8_t& f, unsigned operation, uint8_t value)
{
    // Only RL and RR shift the old carry in.
    unsigned carry_in = (f & Cf) ? 1 : 0;
    unsigned result = 0;
    unsigned carry_out = 0;
    switch (operation) {
    case 0: carry_out = value >> 7; result = unsigned(value << 1) | carry_out; break;
    case 1: carry_out = value & 1; result = unsigned(value >> 1) | carry_out << 7; break;
    case 2: carry_out = value >> 7; result = unsigned(value << 1) | carry_in; break;
    case 3: carry_out = value & 1; result = unsigned(value >> 1) | carry_in << 7; break;
    case 4: carry_out = value >> 7; result = unsigned(value << 1); break;
    case 5: carry_out = value & 1; result = unsigned(value >> 1) | (value & 0x80u); break;
    // SWAP has no carry out, so C is cleared.
    case 6: result = unsigned(value >> 4 | value << 4); break;
    default: carry_out = value & 1; result = value >> 1u; break;
    }
    // N and H are always cleared.
    f = uint8_t(zero_flag(result) | (carry_out ? Cf : 0));
    return uint8_t(result);
}

// SP plus a signed byte: the flags come from the unsigned low-byte addition.
uint16_t add_sp_offset(uint8_t& f, uint16_t sp, uint8_t offset)
{
    // Z and N are cleared; for SP 0x00FF and offset 0x01 both H and C are set and the result is
    // 0x0100.
    f = uint8_t(((sp & 0xF) + (offset & 0xF) > 0xF ? Hf : 0) | ((sp & 0xFF) + offset > 0xFF ? Cf : 0));
    return uint16_t(sp + int8_t(offset));
}

}

void GbCpu::post_boot(bool cgb, uint8_t header_checksum)
{
    // r is indexed by the register field of the opcodes, so slots 0 to 5 hold B, C, D, E, H and L.
    if (cgb)
        r = { 0x00, 0x00, 0xFF, 0x56, 0x00, 0x0D, 0x80, 0x11 };
    else
        r = { 0x00, 0x13, 0x00, 0xD8, 0x01, 0x4D, uint8_t(header_checksum == 0 ? 0x80 : 0xB0), 0x01 };
    sp = 0xFFFE;
    pc = 0x0100;
    ime = false;
    ei_delay = 0;
    halted = stopped = halt_bug = locked = false;
}

// Inline in both callers, the opcode switch with it: the frame loop pays no call per
// instruction.
VORLA_CYCLE_INLINE inline void GbCpu::next(GbHardware& hw)
{
    // A locked CPU only spends idle cycles and never fetches again.
    if (halted || stopped || locked) {
        hw.idle();
        if (locked)
            return;
        if (halted) {
            // Any enabled request wakes the CPU, whatever ime says.
            if (!hw.pending_interrupts())
                return;
            halted = false;
        } else {
            // STOP ends only when hw.pressed is nonzero.
            if (hw.pressed == 0)
                return;
            stopped = false;
        }
        // The idle cycle serves as the fetch cycle.
    } else {
        hw.tick();
    }
    // Without an interrupt, pc is not advanced, so the byte is fetched again after the handler
    // returns.
    uint8_t opcode = hw.read(pc);
    if (ime && hw.pending_interrupts()) {
        dispatch_interrupt(hw);
        return;
    }
    // The halt bug leaves pc in place, so this byte runs twice.
    if (halt_bug)
        halt_bug = false;
    else
        ++pc;
    execute(hw, opcode);
    // EI sets ei_delay to 2 and this same check brings it to 1, so ime turns on only after the
    // next instruction and an interrupt can be taken from the fetch after that.
    if (ei_delay && --ei_delay == 0)
        ime = true;
}

void GbCpu::dispatch_interrupt(GbHardware& hw)
{
    // An EI run while interrupts were already on must not re-enable them inside the handler.
    ime = false;
    ei_delay = 0;
    // The handler returns to the HALT that failed to halt, which then runs again.
    if (halt_bug) {
        halt_bug = false;
        --pc;
    }
    // Five ticks in all with the one in next: two internal, one for each pushed byte and one to
    // jump.
    hw.tick();
    hw.tick();
    hw.write(--sp, uint8_t(pc >> 8));
    // Sampled after the high byte is pushed: a push onto IE changes the outcome.
    uint8_t requested = hw.pending_interrupts();
    hw.tick();
    hw.write(--sp, uint8_t(pc));
    uint16_t vector = 0x0000;
    // The lowest requested bit wins: requested 0x06 gives n 1, clears bit 1 of int_flag and jumps
    // to 0x48. With nothing left the jump goes to 0x0000.
    if (requested) {
        unsigned n = unsigned(std::countr_zero(requested));
        hw.int_flag &= uint8_t(~(1u << n));
        vector = uint16_t(0x40 + 8 * n);
    }
    hw.tick();
    pc = vector;
}

void GbCpu::daa()
{
    unsigned a = r[A];
    uint8_t f = r[F];
    bool carry = f & Cf;
    // After an addition: add 0x60 for a carry or a value above 0x99, then 6 for a half carry or a
    // low digit above 9; 0x45 + 0x38 = 0x7D becomes 0x83.
    if (!(f & N)) {
        if (carry || a > 0x99) {
            a += 0x60;
            carry = true;
        }
        if ((f & Hf) || (a & 0x0F) > 9)
            a += 0x06;
    } else {
        if (carry)
            a -= 0x60;
        if (f & Hf)
            a -= 0x06;
    }
    r[A] = uint8_t(a);
    // H is always cleared, N is kept and C stays set once it was set.
    r[F] = uint8_t(zero_flag(a) | (f & N) | (carry ? Cf : 0));
}

VORLA_CYCLE_INLINE inline void GbCpu::execute(GbHardware& hw, uint8_t opcode)
{
    // Each call of these helpers costs one machine cycle of hw, so the order of calls inside a
    // case sets the timing.
    auto read = [&](uint16_t address) VORLA_CYCLE_INLINE { return hw.read_cycle(address); };
    auto write = [&](uint16_t address, uint8_t value) VORLA_CYCLE_INLINE { hw.write_cycle(address, value); };
    auto internal = [&]() VORLA_CYCLE_INLINE { hw.tick(); };
    auto immediate = [&]() VORLA_CYCLE_INLINE { return read(pc++); };
    auto immediate16 = [&]() VORLA_CYCLE_INLINE {
        uint8_t low = immediate();
        return uint16_t(immediate() << 8 | low);
    };
    auto push = [&](uint16_t value) VORLA_CYCLE_INLINE {
        internal();
        write(--sp, uint8_t(value >> 8));
        write(--sp, uint8_t(value));
    };
    auto pop = [&]() VORLA_CYCLE_INLINE {
        uint8_t low = read(sp++);
        return uint16_t(read(sp++) << 8 | low);
    };
    // Register field 6 is (HL), which costs a memory cycle.
    auto get = [&](unsigned index) VORLA_CYCLE_INLINE { return index == 6 ? read(hl()) : r[index]; };
    auto set = [&](unsigned index, uint8_t value) VORLA_CYCLE_INLINE {
        if (index == 6)
            write(hl(), value);
        else
            r[index] = value;
    };
    // Condition field 0 to 3 means NZ, Z, NC and C.
    auto condition = [&](unsigned code) {
        switch (code & 3) {
        case 0: return !(r[F] & Z);
        case 1: return bool(r[F] & Z);
        case 2: return !(r[F] & Cf);
        default: return bool(r[F] & Cf);
        }
    };
    // Pair field: BC, DE, HL, SP.
    auto pair = [&](unsigned index) -> uint16_t {
        switch (index) {
        case 0: return bc();
        case 1: return de();
        case 2: return hl();
        default: return sp;
        }
    };
    auto set_pair = [&](unsigned index, uint16_t value) {
        if (index == 3) {
            sp = value;
            return;
        }
        // Pairs sit in r as high then low byte, so pair 0 is r[0] and r[1].
        r[index * 2] = uint8_t(value >> 8);
        r[index * 2 + 1] = uint8_t(value);
    };
    auto set_hl = [&](uint16_t value) { set_pair(2, value); };

    // 0x76 would be LD (HL),(HL) and is HALT instead, handled below.
    if (opcode >= 0x40 && opcode < 0x80 && opcode != 0x76) {
        set((opcode >> 3) & 7, get(opcode & 7));
        return;
    }
    if (opcode >= 0x80 && opcode < 0xC0) {
        alu(r, (opcode >> 3) & 7, get(opcode & 7));
        return;
    }

    switch (opcode) {
    case 0x00:
        return;
    case 0x01: case 0x11: case 0x21: case 0x31:
        set_pair(opcode >> 4, immediate16());
        return;
    case 0x02: write(bc(), r[A]); return;
    case 0x12: write(de(), r[A]); return;
    case 0x22: write(hl(), r[A]); set_hl(uint16_t(hl() + 1)); return;
    case 0x32: write(hl(), r[A]); set_hl(uint16_t(hl() - 1)); return;
    case 0x0A: r[A] = read(bc()); return;
    case 0x1A: r[A] = read(de()); return;
    case 0x2A: r[A] = read(hl()); set_hl(uint16_t(hl() + 1)); return;
    case 0x3A: r[A] = read(hl()); set_hl(uint16_t(hl() - 1)); return;
    case 0x03: case 0x13: case 0x23: case 0x33:
        internal();
        // 16-bit increments and decrements wrap and leave the flags as they were.
        set_pair(opcode >> 4, uint16_t(pair(opcode >> 4) + 1));
        return;
    case 0x0B: case 0x1B: case 0x2B: case 0x3B:
        internal();
        set_pair(opcode >> 4, uint16_t(pair(opcode >> 4) - 1));
        return;
    case 0x04: case 0x0C: case 0x14: case 0x1C: case 0x24: case 0x2C: case 0x34: case 0x3C: {
        unsigned index = (opcode >> 3) & 7;
        uint8_t value = get(index);
        // C is kept; H marks a carry out of bit 3, as when 0x0F becomes 0x10.
        r[F] = uint8_t((r[F] & Cf) | zero_flag(value + 1u) | ((value & 0xF) == 0xF ? Hf : 0));
        set(index, uint8_t(value + 1));
        return;
    }
    case 0x05: case 0x0D: case 0x15: case 0x1D: case 0x25: case 0x2D: case 0x35: case 0x3D: {
        unsigned index = (opcode >> 3) & 7;
        uint8_t value = get(index);
        // H marks a borrow into bit 3, as when 0x10 becomes 0x0F.
        r[F] = uint8_t((r[F] & Cf) | N | zero_flag(value - 1u) | ((value & 0xF) == 0 ? Hf : 0));
        set(index, uint8_t(value - 1));
        return;
    }
    case 0x06: case 0x0E: case 0x16: case 0x1E: case 0x26: case 0x2E: case 0x36: case 0x3E:
        set((opcode >> 3) & 7, immediate());
        return;
    case 0x07: case 0x0F: case 0x17: case 0x1F: {
        uint8_t flags = r[F];
        // opcode >> 3 is 0 to 3 here, selecting RLC, RRC, RL or RR.
        r[A] = shift(flags, opcode >> 3, r[A]);
        // Unlike the CB forms, Z is always cleared and only C remains.
        r[F] = flags & Cf;
        return;
    }
    case 0x08: {
        uint16_t address = immediate16();
        // SP is stored low byte first.
        write(address, uint8_t(sp));
        write(uint16_t(address + 1), uint8_t(sp >> 8));
        return;
    }
    case 0x09: case 0x19: case 0x29: case 0x39: {
        unsigned value = pair(opcode >> 4);
        unsigned sum = hl() + value;
        internal();
        // Z is kept and N cleared; H is a carry out of bit 11, as with 0x0FFF + 1.
        r[F] = uint8_t((r[F] & Z) | ((hl() & 0xFFF) + (value & 0xFFF) > 0xFFF ? Hf : 0) | (sum > 0xFFFF ? Cf : 0));
        set_hl(uint16_t(sum));
        return;
    }
    case 0x10:
        // One byte long here: the byte after it is fetched as the next opcode.
        stopped = hw.stop();
        return;
    case 0x18: {
        int8_t offset = int8_t(immediate());
        internal();
        pc = uint16_t(pc + offset);
        return;
    }
    case 0x20: case 0x28: case 0x30: case 0x38: {
        int8_t offset = int8_t(immediate());
        // A taken branch costs one extra internal cycle.
        if (condition((opcode >> 3) & 3)) {
            internal();
            pc = uint16_t(pc + offset);
        }
        return;
    }
    case 0x27: daa(); return;
    case 0x2F:
        r[A] = uint8_t(~r[A]);
        r[F] = uint8_t(r[F] | N | Hf);
        return;
    case 0x37: r[F] = uint8_t((r[F] & Z) | Cf); return;
    // CCF inverts C and clears N and H.
    case 0x3F: r[F] = uint8_t((r[F] & Z) | ((r[F] & Cf) ^ Cf)); return;
    case 0x76:
        // With interrupts off and one already pending, HALT does not halt and the next
        // byte is read twice.
        if (!ime && hw.pending_interrupts())
            halt_bug = true;
        else
            halted = true;
        return;
    case 0xC0: case 0xC8: case 0xD0: case 0xD8:
        // The internal cycle comes before the test, and a taken return costs one more after the
        // pop.
        internal();
        if (condition((opcode >> 3) & 3)) {
            pc = pop();
            internal();
        }
        return;
    case 0xC9:
        pc = pop();
        internal();
        return;
    case 0xD9:
        pc = pop();
        internal();
        // RETI turns ime on at once, without the delay of EI.
        ime = true;
        return;
    case 0xC1: case 0xD1: case 0xE1:
        // opcode >> 4 minus 0xC gives 0, 1 or 2 for BC, DE or HL; 0xF1 is separate because pair 3
        // would mean SP.
        set_pair((opcode >> 4) - 0xC, pop());
        return;
    case 0xF1: {
        uint16_t value = pop();
        r[A] = uint8_t(value >> 8);
        // The low four bits of F always read zero.
        r[F] = uint8_t(value & 0xF0);
        return;
    }
    case 0xC5: case 0xD5: case 0xE5:
        push(pair((opcode >> 4) - 0xC));
        return;
    case 0xF5:
        push(af());
        return;
    case 0xC2: case 0xCA: case 0xD2: case 0xDA: {
        uint16_t target = immediate16();
        if (condition((opcode >> 3) & 3)) {
            internal();
            pc = target;
        }
        return;
    }
    case 0xC3: {
        uint16_t target = immediate16();
        internal();
        pc = target;
        return;
    }
    case 0xC4: case 0xCC: case 0xD4: case 0xDC: {
        uint16_t target = immediate16();
        if (condition((opcode >> 3) & 3)) {
            push(pc);
            pc = target;
        }
        return;
    }
    case 0xCD: {
        uint16_t target = immediate16();
        push(pc);
        pc = target;
        return;
    }
    case 0xC6: case 0xCE: case 0xD6: case 0xDE: case 0xE6: case 0xEE: case 0xF6: case 0xFE:
        alu(r, (opcode >> 3) & 7, immediate());
        return;
    case 0xC7: case 0xCF: case 0xD7: case 0xDF: case 0xE7: case 0xEF: case 0xF7: case 0xFF:
        push(pc);
        // The target is opcode & 0x38, so 0xEF jumps to 0x28.
        pc = uint16_t(opcode & 0x38);
        return;
    case 0xCB:
        execute_cb(hw);
        return;
    case 0xE0: {
        uint8_t offset = immediate();
        write(uint16_t(0xFF00 | offset), r[A]);
        return;
    }
    case 0xF0: {
        uint8_t offset = immediate();
        r[A] = read(uint16_t(0xFF00 | offset));
        return;
    }
    case 0xE2: write(uint16_t(0xFF00 | r[C]), r[A]); return;
    case 0xF2: r[A] = read(uint16_t(0xFF00 | r[C])); return;
    case 0xEA: write(immediate16(), r[A]); return;
    case 0xFA: r[A] = read(immediate16()); return;
    case 0xE8: {
        uint8_t offset = immediate();
        internal();
        // ADD SP takes two internal cycles, LD HL,SP+e only one.
        internal();
        sp = add_sp_offset(r[F], sp, offset);
        return;
    }
    case 0xF8: {
        uint8_t offset = immediate();
        internal();
        set_hl(add_sp_offset(r[F], sp, offset));
        return;
    }
    // JP HL adds no cycle beyond the fetch.
    case 0xE9: pc = hl(); return;
    case 0xF9:
        internal();
        sp = hl();
        return;
    case 0xF3:
        ime = false;
        // Clearing ei_delay makes EI followed by DI leave interrupts off.
        ei_delay = 0;
        return;
    case 0xFB:
        // A second EI while one is pending does not push the delay back.
        if (ei_delay == 0)
            ei_delay = 2;
        return;
    default:
        if (is_undefined(opcode)) {
            // The CPU hangs; time keeps running around it.
            --pc;
            ime = false;
            ei_delay = 0;
            locked = true;
        }
        return;
    }
}

void GbCpu::execute_cb(GbHardware& hw)
{
    uint8_t opcode = hw.read_cycle(pc++);
    unsigned index = opcode & 7;
    // For the shift group this field chooses the operation, for the rest the bit number.
    unsigned bit = (opcode >> 3) & 7;
    uint8_t value;
    if (index == 6) {
        value = hw.read_cycle(hl());
    } else {
        value = r[index];
    }
    uint8_t result;
    switch (opcode >> 6) {
    case 0:
        result = shift(r[F], bit, value);
        break;
    case 1:
        // BIT keeps C, sets H, clears N and sets Z when the bit is clear; it returns before the
        // write-back, so (HL) is only read.
        r[F] = uint8_t((r[F] & Cf) | Hf | ((value >> bit) & 1 ? 0 : Z));
        return;
    case 2:
        result = uint8_t(value & ~(1u << bit));
        break;
    default:
        result = uint8_t(value | (1u << bit));
        break;
    }
    if (index == 6) {
        hw.write_cycle(hl(), result);
    } else {
        r[index] = result;
    }
}

void GbCpu::step(GbHardware& hw) { next(hw); }

// Stops at the first instruction boundary after hw reports the frame done.
void GbCpu::run_frame(GbHardware& hw)
{
    while (!hw.frame_done())
        next(hw);
}

void GbCpu::save_state(core::StateWriter& writer) const
{
    // Written in this order; load_state must read the same one.
    for (Reg reg : { A, F, B, C, D, E, H, L })
        writer.write_u8(r[reg]);
    writer.write_u16(sp);
    writer.write_u16(pc);
    writer.write_bool(ime);
    writer.write_u8(ei_delay);
    writer.write_bool(halted);
    writer.write_bool(stopped);
    writer.write_bool(halt_bug);
    writer.write_bool(locked);
}

core::StateStatus GbCpu::load_state(core::StateReader& reader)
{
    for (Reg reg : { A, F, B, C, D, E, H, L })
        VORLA_TRY(reader.read_u8(r[reg]));
    VORLA_TRY(reader.read_u16(sp));
    VORLA_TRY(reader.read_u16(pc));
    VORLA_TRY(reader.read_bool(ime));
    VORLA_TRY(reader.read_u8(ei_delay));
    VORLA_TRY(reader.read_bool(halted));
    VORLA_TRY(reader.read_bool(stopped));
    VORLA_TRY(reader.read_bool(halt_bug));
    // The status of the last read is returned directly.
    return reader.read_bool(locked);
}

}
