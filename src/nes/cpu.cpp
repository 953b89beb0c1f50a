/*
 * Runs the 6502 instruction set one bus cycle at a time. Every access goes through Exec::read or
 * Exec::write, which performs one machine cycle and then advances the interrupt pipeline in
 * sample(). Cpu::step fetches an opcode and dispatches it through the switch in Exec::execute. If
 * the poll flags captured one cycle before the instruction's last access are set, it then adds two
 * dummy reads and the shared interrupt sequence. Flags live as separate booleans and are packed
 * only by status(), for pushes and save states. save_state and load_state must keep the same field
 * order.
 */
#include "nes/cpu.h"

#include "nes/bus.h"

namespace vorla::nes {

namespace {

// Immediate is handled only by load(); address() covers every other mode and ends on the cycle
// just before the final access.
enum class Mode : uint8_t { Immediate, Zp, ZpX, ZpY, Abs, AbsX, AbsY, IndX, IndY };
// Reads add the page-fix dummy read only on a carry; writes and read-modify-writes always.
enum class Access : uint8_t { Read, Write };

// The instruction implementations: a thin layer over the machine's cycles that runs the
// interrupt pipeline after each one.
struct Exec {
    // Exec is built fresh for each step or reset and holds nothing but these two references, so
    // all pipeline state lives in Cpu.
    Cpu& cpu;
    NesCore& m;

    // Runs after every bus cycle. NMI is edge-triggered: nmi_pending latches on a low-to-high
    // change of the line and stays set until interrupt_sequence clears it. IRQ is a level, masked
    // by irq_disable as it stands on this cycle. Both poll flags take the value from before this
    // cycle's update, so they lag by one cycle. An edge seen on an instruction's last cycle is
    // therefore only acted on after the next instruction.
    VORLA_NES_INLINE void sample()
    {
        bool const nmi_line = m.nmi_line;
        cpu.nmi_poll = cpu.nmi_pending;
        cpu.nmi_pending = cpu.nmi_pending | (nmi_line & !cpu.nmi_prev);
        cpu.nmi_prev = nmi_line;
        cpu.irq_poll = cpu.irq_now;
        cpu.irq_now = m.irq_line & !cpu.irq_disable;
    }
    VORLA_NES_INLINE uint8_t read(uint16_t address)
    {
        uint8_t value = m.read_cycle(address);
        sample();
        return value;
    }
    VORLA_NES_INLINE void write(uint16_t address, uint8_t value)
    {
        m.write_cycle(address, value);
        sample();
    }
    VORLA_NES_INLINE uint8_t fetch() { return read(cpu.pc++); }
    // The low byte is fetched in its own statement because two fetch() calls in one expression
    // would have no guaranteed order.
    VORLA_NES_INLINE uint16_t fetch_word()
    {
        uint8_t low = fetch();
        return uint16_t(low | fetch() << 8);
    }
    // The stack is page 1. s is decremented after the write and wraps from $00 to $FF as a
    // uint8_t.
    VORLA_NES_INLINE void push(uint8_t value)
    {
        write(uint16_t(0x100 | cpu.s), value);
        --cpu.s;
    }
    // Pre-increments s, the mirror of push, so a push followed by a pull returns the same byte and
    // the same s.
    VORLA_NES_INLINE uint8_t pull()
    {
        ++cpu.s;
        return read(uint16_t(0x100 | cpu.s));
    }
    // Reads at pc without advancing it, which spends a cycle and triggers any side effect of
    // reading that address.
    VORLA_NES_INLINE void dummy_pc() { read(cpu.pc); }
    VORLA_NES_INLINE void dummy_stack() { read(uint16_t(0x100 | cpu.s)); }

    VORLA_NES_INLINE void set_nz(uint8_t value)
    {
        cpu.zero = value == 0;
        cpu.negative = value & 0x80;
    }

    // base + index with the dummy read at the unfixed address when the rule asks for it.
    template<Access A>
    VORLA_NES_INLINE uint16_t indexed(uint16_t base, uint8_t index)
    {
        // Example: base $12F0 plus index $20 gives $1310. The high bytes differ, so $1210 is read
        // first. A write to $1200 plus $05 always reads $1205 before the write.
        uint16_t address = uint16_t(base + index);
        if (A == Access::Write || (address ^ base) & 0xFF00)
            read(uint16_t((base & 0xFF00) | (address & 0xFF)));
        return address;
    }

    // The cycles up to the final access; returns its address.
    template<Mode M, Access A>
    VORLA_NES_INLINE uint16_t address()
    {
        if constexpr (M == Mode::Zp) {
            return fetch();
        } else if constexpr (M == Mode::ZpX || M == Mode::ZpY) {
            // The base is read once as a dummy cycle, then the index is added within page zero:
            // $F0 plus X=$20 gives $10, not $110.
            uint8_t base = fetch();
            read(base);
            return uint8_t(base + (M == Mode::ZpX ? cpu.x : cpu.y));
        } else if constexpr (M == Mode::Abs) {
            return fetch_word();
        } else if constexpr (M == Mode::AbsX || M == Mode::AbsY) {
            uint16_t base = fetch_word();
            return indexed<A>(base, M == Mode::AbsX ? cpu.x : cpu.y);
        } else if constexpr (M == Mode::IndX) {
            // The pointer and its high byte both wrap inside page zero. A pointer of $FF reads its
            // low byte at $FF and its high byte at $00.
            uint8_t operand = fetch();
            read(operand);
            uint8_t pointer = uint8_t(operand + cpu.x);
            uint8_t low = read(pointer);
            return uint16_t(low | read(uint8_t(pointer + 1)) << 8);
        } else {
            static_assert(M == Mode::IndY);
            // The pointer bytes wrap in page zero just as for IndX. Y is added after the 16-bit
            // base is formed, under the page-crossing rule.
            uint8_t pointer = fetch();
            uint8_t low = read(pointer);
            uint16_t base = uint16_t(low | read(uint8_t(pointer + 1)) << 8);
            return indexed<A>(base, cpu.y);
        }
    }

    template<Mode M>
    VORLA_NES_INLINE uint8_t load()
    {
        if constexpr (M == Mode::Immediate)
            return fetch();
        else
            return read(address<M, Access::Read>());
    }

    // Access::Write makes the indexed modes always take the dummy read, giving stores a fixed
    // cycle count.
    template<Mode M>
    VORLA_NES_INLINE void store(uint8_t value)
    {
        write(address<M, Access::Write>(), value);
    }

    // Read, write back the unchanged value, write the result.
    template<Mode M, class Op>
    VORLA_NES_INLINE uint8_t modify(Op op)
    {
        // The target is written twice, first with the unchanged value and then with the result.
        // Anything that reacts to writes at that address sees both.
        uint16_t target = address<M, Access::Write>();
        uint8_t value = read(target);
        write(target, value);
        value = op(value);
        write(target, value);
        return value;
    }

    // ALU
    void adc(uint8_t value)
    {
        // Binary only; the decimal flag is never consulted. V is set when both inputs share a sign
        // and the result's sign differs. For example, $50 plus $50 with C=0 gives $A0, V=1, C=0.
        unsigned sum = cpu.a + value + cpu.carry;
        cpu.overflow = (~(cpu.a ^ value) & (cpu.a ^ sum) & 0x80) != 0;
        cpu.carry = sum > 0xFF;
        cpu.a = uint8_t(sum);
        set_nz(cpu.a);
    }
    // A plus the complement of value plus C equals A minus value minus the borrow. Example: A=5,
    // value=3, C=1 gives 5+$FC+1=$102, so A=2 and C=1 (no borrow).
    void sbc(uint8_t value) { adc(uint8_t(~value)); }
    void compare(uint8_t reg, uint8_t value)
    {
        // Carry means no borrow. N and Z come from the 8-bit difference, and the register is left
        // unchanged.
        cpu.carry = reg >= value;
        set_nz(uint8_t(reg - value));
    }
    void ora(uint8_t value) { set_nz(cpu.a |= value); }
    void and_(uint8_t value) { set_nz(cpu.a &= value); }
    void eor(uint8_t value) { set_nz(cpu.a ^= value); }
    // N and V are copied straight from bits 7 and 6 of the operand, not from the AND result, which
    // only decides Z.
    void bit(uint8_t value)
    {
        cpu.zero = (cpu.a & value) == 0;
        cpu.negative = value & 0x80;
        cpu.overflow = value & 0x40;
    }
    uint8_t asl(uint8_t value)
    {
        cpu.carry = value & 0x80;
        value = uint8_t(value << 1);
        set_nz(value);
        return value;
    }
    uint8_t lsr(uint8_t value)
    {
        cpu.carry = value & 1;
        value >>= 1;
        set_nz(value);
        return value;
    }
    uint8_t rol(uint8_t value)
    {
        // The old carry enters bit 0 and bit 7 leaves into carry, so $80 with C=1 becomes $01 with
        // C=1.
        bool carry_in = cpu.carry;
        cpu.carry = value & 0x80;
        value = uint8_t(value << 1 | carry_in);
        set_nz(value);
        return value;
    }
    uint8_t ror(uint8_t value)
    {
        // The old carry enters bit 7 and bit 0 leaves into carry, so $01 with C=0 becomes $00 with
        // C=1 and Z=1.
        bool carry_in = cpu.carry;
        cpu.carry = value & 1;
        value = uint8_t(value >> 1 | carry_in << 7);
        set_nz(value);
        return value;
    }
    uint8_t inc(uint8_t value)
    {
        set_nz(++value);
        return value;
    }
    uint8_t dec(uint8_t value)
    {
        set_nz(--value);
        return value;
    }

    // Instruction shapes
    template<Mode M>
    void lda() { set_nz(cpu.a = load<M>()); }
    template<Mode M>
    void ldx() { set_nz(cpu.x = load<M>()); }
    template<Mode M>
    void ldy() { set_nz(cpu.y = load<M>()); }
    template<Mode M>
    void lax() { set_nz(cpu.a = cpu.x = load<M>()); }

    // Two-cycle instructions: the opcode fetch plus one dummy read at pc.
    void implied() { dummy_pc(); }

    // Not taken costs 2 cycles, taken within the page 3, and taken across a page 4. Only in the
    // 3-cycle case are the poll flags put back to their values from after the operand fetch. The
    // pending and edge state keep their updates.
    void branch(bool taken)
    {
        // The offset is signed and relative to the byte after the operand, so $FE jumps back to
        // the branch's own opcode.
        int8_t offset = int8_t(fetch());
        if (!taken)
            return;
        bool nmi_before = cpu.nmi_poll;
        bool irq_before = cpu.irq_poll;
        dummy_pc();
        uint16_t target = uint16_t(cpu.pc + offset);
        // Example: pc $10F0 with offset +$20 gives $1110. The page differs, so $1010 is read as
        // the extra cycle.
        if ((target ^ cpu.pc) & 0xFF00) {
            read(uint16_t((cpu.pc & 0xFF00) | (target & 0xFF)));
            cpu.pc = target;
            return;
        }
        cpu.pc = target;
        // A taken branch that stays in its page does not poll on its third cycle.
        cpu.nmi_poll = nmi_before;
        cpu.irq_poll = irq_before;
    }

    // The push, vector and jump shared by BRK, IRQ and NMI.
    void interrupt_sequence(bool brk)
    {
        bool i0 = cpu.irq_disable;
        write(uint16_t(0x100 | cpu.s), uint8_t(cpu.pc >> 8));
        write(uint16_t(0x100 | uint8_t(cpu.s - 1)), uint8_t(cpu.pc));
        // An NMI edge seen up to here takes over the vector.
        uint16_t vector = 0xFFFE;
        // Checked after the two pc pushes. An NMI edge that arrives during a BRK or IRQ sends it
        // through $FFFA while the pushed B bit still reflects BRK.
        if (cpu.nmi_pending) {
            vector = 0xFFFA;
            cpu.nmi_pending = false;
        }
        // B is set in the pushed byte only for BRK. An IRQ or NMI pushes it clear.
        uint8_t p = cpu.status(brk);
        p = uint8_t(i0 ? (p | 0x04) : (p & ~0x04));
        write(uint16_t(0x100 | uint8_t(cpu.s - 2)), p);
        cpu.s = uint8_t(cpu.s - 3);
        cpu.irq_disable = true;
        uint8_t low = read(vector);
        cpu.pc = uint16_t(low | read(uint16_t(vector + 1)) << 8);
        // The pipeline is cleared so polling starts again from false during the handler's first
        // instruction. nmi_pending keeps any edge seen while the vector was read.
        cpu.nmi_poll = false;
        cpu.irq_now = false;
        cpu.irq_poll = false;
    }

    // SHA, SHX, SHY, TAS: the value is ANDed with the base's high byte + 1, and a page
    // crossing puts that value on the high address lines too.
    void store_high(uint16_t base, uint8_t index, uint8_t source)
    {
        // A dummy read at the unfixed address, taken whether or not the page is crossed.
        read(uint16_t((base & 0xFF00) | ((base + index) & 0xFF)));
        uint8_t high = uint8_t(base >> 8);
        // Example: base $12F0, index $20 gives value = source AND $13. The target $1310 crosses a
        // page, so its high byte becomes that value and the write goes to (value<<8)|$10.
        uint8_t value = source & uint8_t(high + 1);
        uint16_t target = uint16_t(base + index);
        if ((target >> 8) != high)
            target = uint16_t(value << 8 | (target & 0xFF));
        write(target, value);
    }
    // The same pointer reads as IndY, stopping before the index so store_high can apply its own
    // page rule.
    uint16_t indirect_y_base()
    {
        uint8_t pointer = fetch();
        uint8_t low = read(pointer);
        return uint16_t(low | read(uint8_t(pointer + 1)) << 8);
    }

    void cmp_a(uint8_t value) { compare(cpu.a, value); }

    template<Mode M, uint8_t (Exec::*Op)(uint8_t)>
    VORLA_NES_INLINE void rmw()
    {
        modify<M>([this](uint8_t v) { return (this->*Op)(v); });
    }
    // The undocumented combinations: a read-modify-write, then an ALU step on the new value.
    template<Mode M, uint8_t (Exec::*Op)(uint8_t), void (Exec::*Then)(uint8_t)>
    VORLA_NES_INLINE void combined()
    {
        (this->*Then)(modify<M>([this](uint8_t v) { return (this->*Op)(v); }));
    }
    // A dummy read at pc, then the shift or rotate applied to A with flags set by the operation.
    template<uint8_t (Exec::*Op)(uint8_t)>
    VORLA_NES_INLINE void accumulator()
    {
        dummy_pc();
        cpu.a = (this->*Op)(cpu.a);
    }
    // The undocumented NOPs: the bus cycles of a read, the value ignored.
    template<Mode M>
    VORLA_NES_INLINE void nop() { (void)load<M>(); }

    void execute(uint8_t opcode);
};

}

// Example: N and C set, others clear, b_flag false gives $A1. Bit 5 is always 1.
uint8_t Cpu::status(bool b_flag) const
{
    return uint8_t(negative << 7 | overflow << 6 | 0x20 | b_flag << 4 | decimal << 3 | irq_disable << 2 | zero << 1
        | uint8_t(carry));
}

// Bits 5 and 4 have no field and are discarded, so a pushed B never comes back as state.
void Cpu::set_status(uint8_t p)
{
    negative = p & 0x80;
    overflow = p & 0x40;
    decimal = p & 0x08;
    irq_disable = p & 0x04;
    zero = p & 0x02;
    carry = p & 0x01;
}

// While halted each call spends exactly one read at $FFFF and never checks interrupts. Only reset
// clears halted.
void Cpu::step(NesCore& machine)
{
    Exec e { *this, machine };
    if (halted) {
        e.read(0xFFFF);
        return;
    }
    uint8_t opcode = e.fetch();
    e.execute(opcode);
    // BRK has already run the interrupt sequence. Returning here defers any pending poll until
    // after the handler's first instruction.
    if (opcode == 0x00)
        return;
    // Two dummy reads plus the five cycles of interrupt_sequence make the 7-cycle interrupt entry.
    if (nmi_poll || irq_poll) {
        e.dummy_pc();
        e.dummy_pc();
        e.interrupt_sequence(false);
    }
}

// a, x and y are left untouched, and nmi_prev is kept so a line already high is not seen as a
// fresh edge. The three stack cycles read instead of writing, and s still drops by 3: $00 becomes
// $FD.
void Cpu::reset(NesCore& machine)
{
    Exec e { *this, machine };
    halted = false;
    nmi_pending = false;
    nmi_poll = false;
    e.read(pc);
    e.read(pc);
    e.read(uint16_t(0x100 | s));
    e.read(uint16_t(0x100 | uint8_t(s - 1)));
    e.read(uint16_t(0x100 | uint8_t(s - 2)));
    s = uint8_t(s - 3);
    irq_disable = true;
    uint8_t low = e.read(0xFFFC);
    pc = uint16_t(low | e.read(0xFFFD) << 8);
    irq_now = false;
    irq_poll = false;
}

namespace {

// The ALU read opcodes share one column layout. For ADC with base $60, immediate is $69, zero page
// $65, and (ind),Y $71.
#define VORLA_NES_READS(base, op)                 \
    case base + 0x09: op(load<Immediate>()); break; \
    case base + 0x05: op(load<Zp>()); break;        \
    case base + 0x15: op(load<ZpX>()); break;       \
    case base + 0x0D: op(load<Abs>()); break;       \
    case base + 0x1D: op(load<AbsX>()); break;      \
    case base + 0x19: op(load<AbsY>()); break;      \
    case base + 0x01: op(load<IndX>()); break;      \
    case base + 0x11: op(load<IndY>()); break;

// The documented read-modify-write layout: four modes, with AbsX using the write rule, so it
// always takes the dummy read.
#define VORLA_NES_MODIFIES(base, op)                  \
    case base + 0x06: rmw<Zp, &Exec::op>(); break;    \
    case base + 0x16: rmw<ZpX, &Exec::op>(); break;   \
    case base + 0x0E: rmw<Abs, &Exec::op>(); break;   \
    case base + 0x1E: rmw<AbsX, &Exec::op>(); break;

// The undocumented combinations reuse the column of the documented operation and add AbsY, IndX
// and IndY. For example, $07 is a zero-page ASL followed by ORA with the shifted value.
#define VORLA_NES_COMBINED(base, op, then)                           \
    case base + 0x07: combined<Zp, &Exec::op, &Exec::then>(); break;   \
    case base + 0x17: combined<ZpX, &Exec::op, &Exec::then>(); break;  \
    case base + 0x0F: combined<Abs, &Exec::op, &Exec::then>(); break;  \
    case base + 0x1F: combined<AbsX, &Exec::op, &Exec::then>(); break; \
    case base + 0x1B: combined<AbsY, &Exec::op, &Exec::then>(); break; \
    case base + 0x03: combined<IndX, &Exec::op, &Exec::then>(); break; \
    case base + 0x13: combined<IndY, &Exec::op, &Exec::then>(); break;

#define VORLA_NES_BRANCH(opcode, condition) \
    case opcode: branch(condition); break;

void Exec::execute(uint8_t opcode)
{
    using enum Mode;
    Cpu& c = cpu;
    switch (opcode) {
    case 0xA9: lda<Immediate>(); break;
    case 0xA5: lda<Zp>(); break;
    case 0xB5: lda<ZpX>(); break;
    case 0xAD: lda<Abs>(); break;
    case 0xBD: lda<AbsX>(); break;
    case 0xB9: lda<AbsY>(); break;
    case 0xA1: lda<IndX>(); break;
    case 0xB1: lda<IndY>(); break;
    case 0xA2: ldx<Immediate>(); break;
    case 0xA6: ldx<Zp>(); break;
    // LDX indexes with Y in both its zero-page and absolute forms.
    case 0xB6: ldx<ZpY>(); break;
    case 0xAE: ldx<Abs>(); break;
    case 0xBE: ldx<AbsY>(); break;
    case 0xA0: ldy<Immediate>(); break;
    case 0xA4: ldy<Zp>(); break;
    case 0xB4: ldy<ZpX>(); break;
    case 0xAC: ldy<Abs>(); break;
    case 0xBC: ldy<AbsX>(); break;
    case 0xA7: lax<Zp>(); break;
    case 0xB7: lax<ZpY>(); break;
    case 0xAF: lax<Abs>(); break;
    case 0xBF: lax<AbsY>(); break;
    case 0xA3: lax<IndX>(); break;
    case 0xB3: lax<IndY>(); break;

    case 0x85: store<Zp>(c.a); break;
    case 0x95: store<ZpX>(c.a); break;
    case 0x8D: store<Abs>(c.a); break;
    case 0x9D: store<AbsX>(c.a); break;
    case 0x99: store<AbsY>(c.a); break;
    case 0x81: store<IndX>(c.a); break;
    case 0x91: store<IndY>(c.a); break;
    case 0x86: store<Zp>(c.x); break;
    case 0x96: store<ZpY>(c.x); break;
    case 0x8E: store<Abs>(c.x); break;
    case 0x84: store<Zp>(c.y); break;
    case 0x94: store<ZpX>(c.y); break;
    case 0x8C: store<Abs>(c.y); break;
    // Stores A AND X and touches no flags.
    case 0x87: store<Zp>(c.a & c.x); break;
    case 0x97: store<ZpY>(c.a & c.x); break;
    case 0x8F: store<Abs>(c.a & c.x); break;
    case 0x83: store<IndX>(c.a & c.x); break;

    VORLA_NES_READS(0x00, ora)
    VORLA_NES_READS(0x20, and_)
    VORLA_NES_READS(0x40, eor)
    VORLA_NES_READS(0x60, adc)
    VORLA_NES_READS(0xC0, cmp_a)
    VORLA_NES_READS(0xE0, sbc)
    case 0xE0: compare(c.x, load<Immediate>()); break;
    case 0xE4: compare(c.x, load<Zp>()); break;
    case 0xEC: compare(c.x, load<Abs>()); break;
    case 0xC0: compare(c.y, load<Immediate>()); break;
    case 0xC4: compare(c.y, load<Zp>()); break;
    case 0xCC: compare(c.y, load<Abs>()); break;
    case 0x24: bit(load<Zp>()); break;
    case 0x2C: bit(load<Abs>()); break;

    VORLA_NES_MODIFIES(0x00, asl)
    VORLA_NES_MODIFIES(0x20, rol)
    VORLA_NES_MODIFIES(0x40, lsr)
    VORLA_NES_MODIFIES(0x60, ror)
    VORLA_NES_MODIFIES(0xC0, dec)
    VORLA_NES_MODIFIES(0xE0, inc)
    VORLA_NES_COMBINED(0x00, asl, ora)
    VORLA_NES_COMBINED(0x20, rol, and_)
    VORLA_NES_COMBINED(0x40, lsr, eor)
    VORLA_NES_COMBINED(0x60, ror, adc)
    VORLA_NES_COMBINED(0xC0, dec, cmp_a)
    VORLA_NES_COMBINED(0xE0, inc, sbc)
    case 0x0A: accumulator<&Exec::asl>(); break;
    case 0x2A: accumulator<&Exec::rol>(); break;
    case 0x4A: accumulator<&Exec::lsr>(); break;
    case 0x6A: accumulator<&Exec::ror>(); break;

    VORLA_NES_BRANCH(0x10, !c.negative)
    VORLA_NES_BRANCH(0x30, c.negative)
    VORLA_NES_BRANCH(0x50, !c.overflow)
    VORLA_NES_BRANCH(0x70, c.overflow)
    VORLA_NES_BRANCH(0x90, !c.carry)
    VORLA_NES_BRANCH(0xB0, c.carry)
    VORLA_NES_BRANCH(0xD0, !c.zero)
    VORLA_NES_BRANCH(0xF0, c.zero)

    // Implied
    case 0x18: implied(); c.carry = false; break;
    case 0x38: implied(); c.carry = true; break;
    case 0x58: implied(); c.irq_disable = false; break;
    case 0x78: implied(); c.irq_disable = true; break;
    case 0xB8: implied(); c.overflow = false; break;
    case 0xD8: implied(); c.decimal = false; break;
    case 0xF8: implied(); c.decimal = true; break;
    case 0xAA: implied(); set_nz(c.x = c.a); break;
    case 0xA8: implied(); set_nz(c.y = c.a); break;
    case 0x8A: implied(); set_nz(c.a = c.x); break;
    case 0x98: implied(); set_nz(c.a = c.y); break;
    case 0xBA: implied(); set_nz(c.x = c.s); break;
    // The only transfer that leaves N and Z alone.
    case 0x9A: implied(); c.s = c.x; break;
    case 0xE8: implied(); set_nz(++c.x); break;
    case 0xC8: implied(); set_nz(++c.y); break;
    case 0xCA: implied(); set_nz(--c.x); break;
    case 0x88: implied(); set_nz(--c.y); break;
    case 0xEA:
    case 0x1A:
    case 0x3A:
    case 0x5A:
    case 0x7A:
    case 0xDA:
    case 0xFA: implied(); break;

    // Stack and flow
    case 0x48: dummy_pc(); push(c.a); break;
    // PHP pushes B set, unlike IRQ and NMI, which push it clear.
    case 0x08: dummy_pc(); push(c.status(true)); break;
    // Four cycles: opcode, dummy pc, dummy stack read at the old s, then the pull.
    case 0x68: dummy_pc(); dummy_stack(); set_nz(c.a = pull()); break;
    case 0x28: dummy_pc(); dummy_stack(); c.set_status(pull()); break;
    case 0x4C: c.pc = fetch_word(); break;
    // Example: a pointer of $12FF reads the low byte at $12FF and the high byte at $1200.
    case 0x6C: {
        uint16_t pointer = fetch_word();
        uint8_t low = read(pointer);
        // The high byte comes from the same page: the pointer's low byte wraps.
        c.pc = uint16_t(low | read(uint16_t((pointer & 0xFF00) | ((pointer + 1) & 0xFF))) << 8);
        break;
    }
    // The return address pushed is pc after the low operand, which points at the high operand
    // byte. Example: JSR at $8000 reads low at $8001, pushes $8002, then reads high at $8002.
    case 0x20: {
        uint8_t low = fetch();
        dummy_stack();
        push(uint8_t(c.pc >> 8));
        push(uint8_t(c.pc));
        c.pc = uint16_t(low | read(c.pc) << 8);
        break;
    }
    // The pulled address is the last byte of the JSR. It is read once as a dummy cycle and then
    // advanced by one.
    case 0x60: {
        dummy_pc();
        dummy_stack();
        uint8_t low = pull();
        uint16_t target = uint16_t(low | pull() << 8);
        read(target);
        c.pc = uint16_t(target + 1);
        break;
    }
    // P is restored before pc, and pc is used as pulled, with no +1 as in RTS.
    case 0x40: {
        dummy_pc();
        dummy_stack();
        c.set_status(pull());
        uint8_t low = pull();
        c.pc = uint16_t(low | pull() << 8);
        break;
    }
    // The padding byte is fetched and ignored, so the pushed return address is the BRK address
    // plus 2.
    case 0x00:
        fetch();
        interrupt_sequence(true);
        break;

    // Undocumented immediates
    case 0x0B:
    case 0x2B:
        and_(load<Immediate>());
        c.carry = c.negative;
        break;
    // AND with the operand, then a logical shift right of A that sets C, N and Z from the shift.
    case 0x4B:
        and_(load<Immediate>());
        c.a = lsr(c.a);
        break;
    // A AND operand, rotated right through carry. C then comes from bit 6 of the result and V from
    // bit 6 XOR bit 5.
    case 0x6B: {
        uint8_t t = c.a & load<Immediate>();
        c.a = uint8_t(t >> 1 | c.carry << 7);
        set_nz(c.a);
        c.carry = c.a & 0x40;
        c.overflow = ((c.a >> 6) ^ (c.a >> 5)) & 1;
        break;
    }
    case 0x8B: set_nz(c.a = uint8_t((c.a | 0xEE) & c.x & load<Immediate>())); break;
    case 0xAB: set_nz(c.a = c.x = load<Immediate>()); break;
    // X becomes (A AND X) minus the operand, with no borrow in. C is set as for a compare, and V
    // is untouched.
    case 0xCB: {
        uint8_t t = c.a & c.x;
        uint8_t operand = load<Immediate>();
        c.carry = t >= operand;
        set_nz(c.x = uint8_t(t - operand));
        break;
    }
    // Identical to the documented immediate SBC.
    case 0xEB: sbc(load<Immediate>()); break;
    // The absolute,Y operand AND s is loaded into A, X and s together.
    case 0xBB: {
        uint8_t value = load<AbsY>() & c.s;
        c.a = c.x = c.s = value;
        set_nz(value);
        break;
    }

    // The store-high family
    case 0x9F: {
        uint16_t base = fetch_word();
        store_high(base, c.y, c.a & c.x);
        break;
    }
    case 0x93: {
        uint16_t base = indirect_y_base();
        store_high(base, c.y, c.a & c.x);
        break;
    }
    case 0x9E: {
        uint16_t base = fetch_word();
        store_high(base, c.y, c.x);
        break;
    }
    case 0x9C: {
        uint16_t base = fetch_word();
        store_high(base, c.x, c.y);
        break;
    }
    // s takes A AND X before the store, and store_high then uses the new s as its source.
    case 0x9B: {
        uint16_t base = fetch_word();
        c.s = c.a & c.x;
        store_high(base, c.y, c.s);
        break;
    }

    // Undocumented NOPs with operands
    case 0x80:
    case 0x82:
    case 0x89:
    case 0xC2:
    case 0xE2: nop<Immediate>(); break;
    case 0x04:
    case 0x44:
    case 0x64: nop<Zp>(); break;
    case 0x14:
    case 0x34:
    case 0x54:
    case 0x74:
    case 0xD4:
    case 0xF4: nop<ZpX>(); break;
    case 0x0C: nop<Abs>(); break;
    case 0x1C:
    case 0x3C:
    case 0x5C:
    case 0x7C:
    case 0xDC:
    case 0xFC: nop<AbsX>(); break;

    // JAM: the CPU stops with pc on the opcode; only a reset restarts it.
    case 0x02:
    case 0x12:
    case 0x22:
    case 0x32:
    case 0x42:
    case 0x52:
    case 0x62:
    case 0x72:
    case 0x92:
    case 0xB2:
    case 0xD2:
    case 0xF2:
        c.pc = uint16_t(c.pc - 1);
        c.halted = true;
        break;
    }
}

#undef VORLA_NES_READS
#undef VORLA_NES_MODIFIES
#undef VORLA_NES_COMBINED
#undef VORLA_NES_BRANCH

}

// The field order must match load_state. P is written with B clear, and the pipeline byte packs
// its six flags into bits 0 to 5.
void Cpu::save_state(core::StateWriter& out) const
{
    out.write_u8(a);
    out.write_u8(x);
    out.write_u8(y);
    out.write_u8(s);
    out.write_u16(pc);
    out.write_u8(status(false));
    out.write_u8(uint8_t(nmi_prev | nmi_pending << 1 | nmi_poll << 2 | irq_now << 3 | irq_poll << 4 | halted << 5));
}

// Reads back in the order save_state wrote. The pipeline bits map to the same positions, and any
// higher bits are ignored.
core::StateStatus Cpu::load_state(core::StateReader& in)
{
    VORLA_TRY(in.read_u8(a));
    VORLA_TRY(in.read_u8(x));
    VORLA_TRY(in.read_u8(y));
    VORLA_TRY(in.read_u8(s));
    VORLA_TRY(in.read_u16(pc));
    uint8_t p = 0;
    VORLA_TRY(in.read_u8(p));
    set_status(p);
    uint8_t pipeline = 0;
    VORLA_TRY(in.read_u8(pipeline));
    nmi_prev = pipeline & 1;
    nmi_pending = pipeline & 2;
    nmi_poll = pipeline & 4;
    irq_now = pipeline & 8;
    irq_poll = pipeline & 16;
    halted = pipeline & 32;
    return {};
}

}
