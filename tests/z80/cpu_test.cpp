/*
 * Tests the Z80Cpu against a bus shaped like a sound subsystem: 8 KiB of RAM that the CPU reaches
 * directly through a pointer, with every other access recorded as a bus read or write. Each test
 * loads opcodes into RAM and calls step, which runs one instruction, prefix or interrupt response
 * and returns its T-states; the test then checks registers, memory, timing and which addresses
 * reached the bus. Other tests cover interrupts, HALT, prefixes, the hidden WZ and Q registers,
 * state serialization and the spin shortcut. That shortcut must leave exactly what stepping a
 * self-loop the same number of times leaves.
 */
#include "z80/cpu.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace vorla;
using vorla::core::StateError;
using vorla::z80::Z80Cpu;

namespace {

// The Mega Drive's shape: 8 KiB of RAM the CPU reaches itself, everything from 0x4000 up
// through the machine, no I/O ports.
struct SoundBus {
    // RAM is given to the CPU through z80_ram; addresses below 0x4000 are served from it.
    std::array<uint8_t, 0x2000> ram {};
    // Indexed by the full 16-bit address, so any access that reaches the bus lands at its own
    // address and is logged.
    std::array<uint8_t, 0x10000> high {};
    std::vector<uint16_t> bus_reads;
    std::vector<uint16_t> bus_writes;

    uint8_t* z80_ram() { return ram.data(); }
    uint8_t z80_read(uint16_t address)
    {
        bus_reads.push_back(address);
        return high[address];
    }
    void z80_write(uint16_t address, uint8_t value)
    {
        bus_writes.push_back(address);
        high[address] = value;
    }

    // Addresses wrap at 0x1FFF, so loading at a mirrored address such as 0x3FFE writes RAM offset
    // 0x1FFE.
    void load(uint16_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t byte : bytes)
            ram[address++ & 0x1FFF] = byte;
    }
};
// The bus exposes RAM and has no port handlers, which makes the CPU take its path for a bus
// without ports.
static_assert(z80::Z80BusWithRam<SoundBus> && !z80::Z80BusWithPorts<SoundBus>);

struct Fixture {
    SoundBus bus;
    Z80Cpu cpu;
    Fixture() { cpu.power_on(); }
    int step() { return cpu.step(bus); }
};

std::vector<uint8_t> saved(Z80Cpu const& cpu)
{
    std::vector<uint8_t> out;
    core::StateWriter writer(out);
    cpu.save_state(writer);
    return out;
}

}

TEST(Z80Cpu, PowerOnAndResetValues)
{
    Z80Cpu cpu;
    cpu.power_on();
    // After power_on the registers read 0xFFFF, while SP is 0xFFFF and PC is 0.
    EXPECT_EQ(cpu.sp, 0xFFFF);
    EXPECT_EQ(cpu.pc, 0);
    EXPECT_EQ(cpu.af(), 0xFFFF);
    EXPECT_EQ(cpu.bc(), 0xFFFF);
    EXPECT_EQ(cpu.ix, 0xFFFF);
    EXPECT_EQ(cpu.hl_alt, 0xFFFF);
    cpu.pc = 0x1234, cpu.b = 0x12, cpu.ix = 0x4321, cpu.im = 2, cpu.iff1 = cpu.halted = true, cpu.prefix = 0xDD;
    cpu.reset();
    EXPECT_EQ(cpu.pc, 0);
    EXPECT_EQ(cpu.im, 0);
    EXPECT_EQ(cpu.prefix, 0);
    EXPECT_FALSE(cpu.iff1 || cpu.halted);
    // Reset leaves the general registers alone.
    EXPECT_EQ(cpu.b, 0x12);
    EXPECT_EQ(cpu.ix, 0x4321);
}

TEST(Z80Cpu, RamBelow0x4000IsMirroredAndNeverReachesTheBus)
{
    Fixture z;
    // LD A,0x5A; LD (0x0100),A; LD A,(0x2100); LD (0x4000),A; LD A,(0x8000)
    z.bus.load(0, { 0x3E, 0x5A, 0x32, 0x00, 0x01, 0x3E, 0, 0x3A, 0x00, 0x21, 0x32, 0x00, 0x40, 0x3A, 0x00, 0x80 });
    // LD A,(0x2100) reads RAM offset 0x100 through the mirror, and only the reads at 0x8000 and
    // 0x4000 go to the bus.
    z.bus.high[0x8000] = 0x77;
    for (int i = 0; i < 6; ++i)
        z.step();
    EXPECT_EQ(z.bus.ram[0x100], 0x5A);
    EXPECT_EQ(z.bus.high[0x4000], 0x5A);
    EXPECT_EQ(z.cpu.a, 0x77);
    // Opcode fetches and both RAM accesses stay off the bus, so the log holds one read and one
    // write.
    EXPECT_EQ(z.bus.bus_reads, std::vector<uint16_t> { 0x8000 });
    EXPECT_EQ(z.bus.bus_writes, std::vector<uint16_t> { 0x4000 });
}

TEST(Z80Cpu, InputsReadFFWithoutPorts)
{
    struct Case {
        std::initializer_list<uint8_t> code;
        uint8_t a, f;
        uint16_t wz;
    };
    // IN A,(0x7F) with A = 0x12: WZ from A before the load. IN B,(C): flags of 0xFF, carry kept.
    Case const cases[] = {
        { { 0x3E, 0x12, 0xDB, 0x7F }, 0xFF, 0x01, 0x1280 },
        { { 0x3E, 0x12, 0xED, 0x40 }, 0x12, 0xAD, 0x0000 },
    };
    // With no ports, IN A,(0x7F) loads 0xFF and sets WZ to (A << 8 | n) + 1 = 0x1280 using A's old
    // value 0x12. IN B,(C) gives F = 0xAD: sign, bits 5 and 3 of 0xFF, even parity, and the carry
    // kept.
    for (auto const& test : cases) {
        Fixture z;
        z.cpu.f = 0x01;
        z.cpu.set_bc(0xFFFF);
        z.bus.load(0, test.code);
        z.step();
        z.step();
        EXPECT_EQ(z.cpu.a, test.a);
        EXPECT_EQ(z.cpu.f, test.f);
        if (test.wz)
            EXPECT_EQ(z.cpu.wz, test.wz);
        else
            EXPECT_EQ(z.cpu.b, 0xFF);
    }
}

TEST(Z80Cpu, InterruptWaitsOneInstructionAfterEi)
{
    Fixture z;
    z.cpu.sp = 0x2000;
    z.cpu.im = 1;
    z.bus.load(0, { 0xFB, 0x00, 0x00 }); // EI; NOP; NOP
    z.cpu.int_line = true;
    // EI and the following NOP take 4 T-states each; the interrupt is accepted only after the NOP,
    // as a 13-state mode 1 response that pushes return address 2 below SP 0x2000.
    EXPECT_EQ(z.step(), 4);
    EXPECT_EQ(z.step(), 4);
    EXPECT_EQ(z.cpu.pc, 2);
    EXPECT_EQ(z.step(), 13);
    EXPECT_EQ(z.cpu.pc, 0x38);
    EXPECT_EQ(z.cpu.wz, 0x38);
    EXPECT_FALSE(z.cpu.iff1 || z.cpu.iff2);
    EXPECT_EQ(z.bus.ram[0x1FFE], 2); // return address low byte
    EXPECT_EQ(z.bus.ram[0x1FFF], 0);
}

TEST(Z80Cpu, HaltBurnsFourTStatesUntilAnInterruptResumesAfterIt)
{
    Fixture z;
    z.cpu.sp = 0x2000;
    z.cpu.im = 1;
    z.bus.load(0, { 0x76 });
    z.step();
    // While halted, each step is 4 T-states, PC stays after the HALT, and R goes up by one per
    // step.
    uint8_t r = z.cpu.r;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(z.step(), 4);
        EXPECT_EQ(z.cpu.pc, 1);
    }
    EXPECT_EQ(z.cpu.r, uint8_t(r + 5));
    // Interrupts disabled: the line does nothing.
    z.cpu.int_line = true;
    EXPECT_EQ(z.step(), 4);
    EXPECT_TRUE(z.cpu.halted);
    z.cpu.iff1 = true;
    // Accepting the interrupt clears the halt and pushes 1, the address after the HALT.
    EXPECT_EQ(z.step(), 13);
    EXPECT_FALSE(z.cpu.halted);
    EXPECT_EQ(z.bus.ram[0x1FFE], 1);
}

TEST(Z80Cpu, HaltedDummyReadReachesTheBusOnlyFromHighAddresses)
{
    Fixture z;
    z.bus.high[0x8000] = 0x76;
    z.cpu.pc = 0x8000;
    z.step();
    // The halted step reads the byte after the HALT from the bus, once.
    z.bus.bus_reads.clear();
    z.step();
    EXPECT_EQ(z.bus.bus_reads, std::vector<uint16_t> { 0x8001 });
}

TEST(Z80Cpu, RepeatedPrefixEndsTheStepAndHoldsOffInterrupts)
{
    Fixture z;
    z.cpu.iff1 = true;
    z.cpu.im = 1;
    z.bus.load(0, { 0xDD, 0xDD, 0x21, 0x34, 0x12 }); // DD DD LD IX,0x1234
    // Two DD prefixes take 4 T-states each and end the step with the prefix still pending, so an
    // interrupt raised now waits until LD IX,nn finishes in 10 more T-states.
    EXPECT_EQ(z.step(), 8);
    EXPECT_EQ(z.cpu.prefix, 0xDD);
    EXPECT_EQ(z.cpu.r, 2);
    z.cpu.int_line = true;
    EXPECT_EQ(z.step(), 10);
    EXPECT_EQ(z.cpu.ix, 0x1234);
    EXPECT_EQ(z.cpu.prefix, 0);
    EXPECT_EQ(z.cpu.pc, 5);
    EXPECT_EQ(z.step(), 13); // now the interrupt
}

TEST(Z80Cpu, Mode2VectorAndNmi)
{
    Fixture z;
    z.cpu.sp = 0x1000;
    z.cpu.im = 2;
    z.cpu.i = 0x12;
    z.cpu.iff1 = z.cpu.iff2 = true;
    z.cpu.int_line = true;
    // In mode 2 the vector is read from (I << 8) | 0xFF = 0x12FF, little-endian, giving 0x0ACD in
    // 19 T-states.
    z.bus.ram[0x12FF] = 0xCD;
    z.bus.ram[0x1300] = 0x0A;
    EXPECT_EQ(z.step(), 19);
    EXPECT_EQ(z.cpu.pc, 0x0ACD);
    EXPECT_EQ(z.cpu.wz, 0x0ACD);

    Fixture n;
    n.cpu.iff1 = n.cpu.iff2 = true;
    n.cpu.nmi_pending = true;
    n.cpu.sp = 0x1000;
    // An NMI takes 11 T-states, jumps to 0x66, and clears IFF1 while IFF2 keeps the old enable.
    EXPECT_EQ(n.step(), 11);
    EXPECT_EQ(n.cpu.pc, 0x66);
    EXPECT_FALSE(n.cpu.iff1);
    EXPECT_TRUE(n.cpu.iff2);
    EXPECT_FALSE(n.cpu.nmi_pending);
}

TEST(Z80Cpu, InterruptRightAfterLdAIClearsParity)
{
    for (bool interrupt : { false, true }) {
        Fixture z;
        z.cpu.sp = 0x1000;
        z.cpu.im = 1;
        z.cpu.iff1 = z.cpu.iff2 = true;
        z.bus.load(0, { 0xED, 0x57, 0x00 });
        z.step();
        EXPECT_TRUE(z.cpu.f & z80::flag::PV);
        z.cpu.int_line = interrupt;
        z.step();
        EXPECT_EQ(bool(z.cpu.f & z80::flag::PV), !interrupt);
    }
}

TEST(Z80Cpu, ScfTakesBitsFromFOrAWhenThePreviousInstructionLeftFlagsAlone)
{
    struct Case {
        uint8_t before; // the instruction ahead of SCF
        uint8_t f;
    };
    // A = 0, F = 0x28 (bits 3 and 5). After NOP bits 3 and 5 survive from F; after OR A (which
    // writes F = 0x44) they come from A alone.
    Case const cases[] = { { 0x00, 0x29 }, { 0xB7, 0x45 } };
    for (auto const& test : cases) {
        Fixture z;
        z.cpu.a = 0;
        z.cpu.f = 0x28;
        // The first instruction decides whether Q is zero when SCF runs: NOP leaves Q at zero,
        // while OR A makes Q equal to the new F.
        z.bus.load(0, { test.before, 0x37 });
        z.step();
        z.step();
        EXPECT_EQ(z.cpu.f, test.f) << int(test.before);
    }
}

TEST(Z80Cpu, StateRoundTripAndInvalidFields)
{
    Fixture z;
    z.cpu.set_af(0x1234), z.cpu.set_hl(0xBEEF), z.cpu.iy = 0x5555, z.cpu.wz = 0x7777, z.cpu.r = 0x85;
    z.cpu.im = 2, z.cpu.prefix = 0xFD, z.cpu.int_line = true, z.cpu.ei_delay = true, z.cpu.q = 0x28;
    auto bytes = saved(z.cpu);
    // A 45-byte state; the patched bytes are offset 36, the interrupt mode, and offset 37, the
    // prefix.
    ASSERT_EQ(bytes.size(), 45u);

    Z80Cpu loaded;
    core::StateReader reader(bytes);
    ASSERT_TRUE(loaded.load_state(reader).ok());
    EXPECT_EQ(saved(loaded), bytes);

    struct Case {
        size_t offset;
        uint8_t value;
        char const* label;
    };
    Case const cases[] = { { 36, 3, "Z80 interrupt mode" }, { 37, 0xCB, "Z80 prefix" } };
    for (auto const& test : cases) {
        auto broken = bytes;
        broken[test.offset] = test.value;
        Z80Cpu target;
        target.power_on();
        core::StateReader bad(broken);
        auto status = target.load_state(bad);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), StateError::invalid(test.label));
        // A rejected load leaves every register at its power_on value, so nothing is partly
        // applied.
        EXPECT_EQ(target.pc, 0); // untouched
        EXPECT_EQ(target.im, 0);
    }
    for (size_t length : { size_t(0), size_t(5), size_t(20), size_t(44) }) {
        Z80Cpu target;
        target.power_on();
        core::StateReader short_reader(std::span<uint8_t const>(bytes).first(length));
        auto status = target.load_state(short_reader);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().kind(), StateError::Kind::Truncated) << length;
        // A short read also writes nothing: A keeps its power_on value 0xFF.
        EXPECT_EQ(target.a, 0xFF);
    }
    // Changing the fourth byte is reported as a mismatch even into an already loaded CPU.
    bytes[3] = 'X';
    core::StateReader wrong(bytes);
    EXPECT_EQ(loaded.load_state(wrong).error(), StateError::mismatch());
}

TEST(Z80Cpu, SpinsTakenAtOnceLeaveWhatSteppingLeaves)
{
    struct Case {
        char const* name;
        uint16_t at;
        std::initializer_list<uint8_t> code; // what precedes the loop, then the loop
        int steps_before;
        int period;
    };
    // period is the T-states of one pass of a loop that jumps to itself, or 0 where spin_period
    // refuses the loop: it jumps elsewhere, a prefix is still pending, or it sits at 0x3FFE. After
    // DD DD, the second step runs JP 0x0302 and lands on that same JP.
    Case const cases[] = {
        { "jp to itself", 0x0100, { 0x37, 0xC3, 0x01, 0x01 }, 1, 10 },            // SCF sets Q first
        { "jr to itself", 0x1FF0, { 0xAF, 0x18, 0xFE }, 1, 12 },                   // XOR A
        { "halt", 0x0200, { 0xFB, 0x76 }, 2, 4 },                                  // EI, HALT
        { "jp elsewhere", 0x0300, { 0xC3, 0x00, 0x04 }, 0, 0 },
        { "jr elsewhere", 0x0300, { 0x18, 0x00 }, 0, 0 },
        { "prefix pending", 0x0300, { 0xDD, 0xDD, 0xC3, 0x02, 0x03 }, 1, 0 },
        { "after a prefix", 0x0300, { 0xDD, 0xDD, 0xC3, 0x02, 0x03 }, 2, 10 },
        { "past the RAM", 0x3FFE, { 0x18, 0xFE }, 0, 0 },
    };
    for (auto const& test : cases) {
        for (uint64_t count : { 1u, 2u, 3u, 200u }) {
            Fixture stepped;
            stepped.cpu.pc = test.at;
            // R starts at 0xFE, so counting passes makes R's low seven bits wrap to 0x80, and spin
            // must match that too.
            stepped.cpu.r = 0xFE;
            stepped.bus.load(test.at, test.code);
            for (int i = 0; i < test.steps_before; ++i)
                stepped.step();
            // The copy includes the bus, so both fixtures start from identical memory and logs.
            Fixture spun = stepped;
            ASSERT_EQ(spun.cpu.spin_period(spun.bus), test.period) << test.name;
            if (test.period == 0)
                continue;
            for (uint64_t i = 0; i < count; ++i)
                ASSERT_EQ(stepped.step(), test.period) << test.name;
            // One spin call for count passes must give the same serialized state and cycle total
            // as count separate steps.
            spun.cpu.spin(count, test.period);
            EXPECT_EQ(saved(spun.cpu), saved(stepped.cpu)) << test.name << " " << count;
            EXPECT_EQ(spun.cpu.cycles, stepped.cpu.cycles) << test.name;
            // Every loop that spins runs from RAM, so stepping it never touches the bus.
            EXPECT_TRUE(stepped.bus.bus_reads.empty()) << test.name;
        }
    }
}
