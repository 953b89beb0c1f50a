/*
 * Tests that the 68000 CPU's save-state section round-trips byte for byte and that loading rejects
 * bad bytes with the right error. sample_cpu sets every saved field to a non-default value, saved
 * serializes it through a StateWriter into a vector, and load feeds a vector back through a
 * StateReader and returns the status. Each test then flips, overwrites or cuts bytes of a saved
 * section and checks the status kind and text, and which CPU fields a failed load has already
 * changed.
 */
#include "m68k/cpu.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vorla;
using namespace vorla::m68k;

namespace {

// Offsets in the 87-byte section.
constexpr size_t RUN_STATE = 84;
constexpr size_t LEVEL = 85;
constexpr size_t LATCH = 86;
constexpr size_t SECTION_SIZE = 87;

M68kCpu sample_cpu()
{
    M68kCpu cpu;
    // The mask keeps the supervisor bit clear, so the CPU is saved in user mode.
    cpu.load_sr(0x8715 & ~0x2000); // trace, mask 7, X, Z, C, user mode
    for (int i = 0; i < 16; ++i)
        cpu.regs[i] = 0x01010101u * uint32_t(i + 1);
    cpu.other_sp = 0x00FF8000;
    cpu.pc = 0x000203;
    cpu.ir = 0x4E71;
    cpu.irc = 0x1234;
    cpu.run_state = M68kRunState::Stopped;
    cpu.ipl = 5;
    cpu.nmi_latch = true;
    return cpu;
}

std::vector<uint8_t> saved(M68kCpu const& cpu)
{
    std::vector<uint8_t> out;
    core::StateWriter writer(out);
    cpu.save_state(writer);
    return out;
}

core::StateStatus load(M68kCpu& cpu, std::vector<uint8_t> const& bytes)
{
    core::StateReader reader(bytes);
    return cpu.load_state(reader);
}

TEST(M68kState, RoundTripReproducesTheSection)
{
    M68kCpu original = sample_cpu();
    auto bytes = saved(original);
    ASSERT_EQ(bytes.size(), SECTION_SIZE);
    // The section opens with the four-byte tag followed by version bytes 1 and 0.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t> { 'M', '6', '8', 'K', 1, 0 }));

    M68kCpu loaded;
    ASSERT_TRUE(load(loaded, bytes).ok());
    EXPECT_EQ(saved(loaded), bytes);
    // Saved in user mode: A7 is the user stack, the supervisor's waits in other_sp.
    EXPECT_FALSE(loaded.supervisor);
    EXPECT_EQ(loaded.a(7), original.a(7));
    EXPECT_EQ(loaded.other_sp, 0x00FF8000u);
    EXPECT_TRUE(loaded.trace);
    EXPECT_EQ(loaded.int_mask, 7);
    EXPECT_EQ(loaded.run_state, M68kRunState::Stopped);
    EXPECT_EQ(loaded.ipl, 5);
    EXPECT_TRUE(loaded.nmi_latch);
}

TEST(M68kState, RejectsOutOfRangeValues)
{
    struct Case {
        size_t offset;
        uint8_t value;
        char const* message; // null: loads
    };
    // Each limit is probed from both sides: run state 2 loads and 3 fails, level 7 loads and 8
    // fails.
    Case const cases[] = {
        { RUN_STATE, 2, nullptr },
        { RUN_STATE, 3, "save state has an invalid CPU run state" },
        { LEVEL, 7, nullptr },
        { LEVEL, 8, "save state has an invalid interrupt level" },
        { LATCH, 5, nullptr },
    };
    for (auto const& c : cases) {
        auto bytes = saved(sample_cpu());
        bytes[c.offset] = c.value;
        M68kCpu cpu;
        auto status = load(cpu, bytes);
        if (!c.message) {
            EXPECT_TRUE(status.ok()) << c.offset;
            continue;
        }
        ASSERT_FALSE(status.ok()) << c.offset;
        EXPECT_EQ(status.error().kind(), core::StateError::Kind::Invalid);
        EXPECT_EQ(status.error().text(), c.message);
    }
    // A latch byte of 5, not just 1, loads as true.
    auto bytes = saved(sample_cpu());
    bytes[LATCH] = 5;
    M68kCpu cpu;
    ASSERT_TRUE(load(cpu, bytes).ok());
    EXPECT_TRUE(cpu.nmi_latch);
}

TEST(M68kState, TruncationNamesTheShortField)
{
    struct Case {
        size_t length;
        uint64_t needed;
    };
    // needed is the width of the field the cut lands in: cuts at 0 and 3 fall in the four-byte
    // tag, 5 in the two-byte field after it, 84 on the one-byte run state and 86 on the latch.
    Case const cases[] = { { 0, 4 }, { 3, 4 }, { 5, 2 }, { 6, 4 }, { 73, 4 }, { 80, 2 }, { 84, 1 }, { 86, 1 } };
    auto bytes = saved(sample_cpu());
    for (auto const& c : cases) {
        M68kCpu cpu;
        auto status = load(cpu, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(c.length)));
        ASSERT_FALSE(status.ok()) << c.length;
        EXPECT_EQ(status.error(), core::StateError::truncated(c.needed)) << c.length;
        EXPECT_EQ(status.error().text(), "save state is truncated");
    }
}

TEST(M68kState, FieldsBeforeACutStayLoaded)
{
    auto bytes = saved(sample_cpu());
    // The cut at 80 falls after the registers, pc and ir are read; those are applied, but other_sp
    // keeps its 0xCAFE, so a failed load leaves it untouched.
    bytes.resize(80);
    M68kCpu cpu;
    cpu.other_sp = 0xCAFE;
    ASSERT_FALSE(load(cpu, bytes).ok());
    EXPECT_EQ(cpu.regs[15], 0x10101010u);
    EXPECT_EQ(cpu.pc, 0x000203u);
    EXPECT_EQ(cpu.ir, 0x4E71);
    EXPECT_EQ(cpu.other_sp, 0xCAFEu);
}

TEST(M68kState, OtherTagOrVersionIsAMismatch)
{
    for (size_t offset : { size_t(0), size_t(4) }) {
        auto bytes = saved(sample_cpu());
        // Flipping 0x20 turns 'M' into 'm' at offset 0, or version byte 1 into 0x21 at offset 4.
        bytes[offset] ^= 0x20;
        M68kCpu cpu;
        auto status = load(cpu, bytes);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().text(), "save state is from a different core or version");
    }
}

}
