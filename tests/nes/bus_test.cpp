/*
 * Tests the NES core's CPU bus on machines from the fixture that run an idle program: controller
 * reads at $4016 and $4017, open bus, OAM DMA through $4014, PRG-RAM, and the mirrored PRG window.
 * read_port strobes both controllers by writing 1 and then 0 to $4016 and gathers eight serial
 * bits into a byte. It advances cpu_cycles between reads, because reads on consecutive cycles do
 * not shift.
 */
#include "machine_fixture.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::test;
using core::Button;
using core::button_bit;

namespace {

// Strobes the ports and shifts out eight bits of one port, a few cycles apart.
uint8_t read_port(nes::NesCore& core, unsigned port)
{
    core.bus_write(0x4016, 1);
    core.bus_write(0x4016, 0);
    uint8_t byte = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        core.cpu_cycles += 2;
        // The first bit lands in bit 0; the expected bytes give the order A, B, Select, Start, Up,
        // Down, Left, Right.
        byte |= uint8_t((core.bus_read(uint16_t(0x4016 + port)) & 1) << bit);
    }
    return byte;
}

}

TEST(Bus, ControllerBytes)
{
    struct Case {
        char const* name;
        uint16_t buttons;
        uint8_t expected;
    };
    // An opposing pair delivers only up or left, and buttons the pad lacks read as 0.
    Case cases[] = {
        { "face buttons", uint16_t(button_bit(Button::A) | button_bit(Button::B) | button_bit(Button::Select) | button_bit(Button::Start)), 0x0F },
        { "up and down deliver up", uint16_t(button_bit(Button::Up) | button_bit(Button::Down)), 0x10 },
        { "left and right deliver left", uint16_t(button_bit(Button::Left) | button_bit(Button::Right)), 0x40 },
        { "both pairs", uint16_t(button_bit(Button::Up) | button_bit(Button::Down) | button_bit(Button::Left) | button_bit(Button::Right)), 0x50 },
        { "down and right", uint16_t(button_bit(Button::Down) | button_bit(Button::Right)), 0xA0 },
        { "other buttons are ignored", uint16_t(button_bit(Button::C) | button_bit(Button::X) | button_bit(Button::Mode)), 0x00 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto core = make_machine(idle_program());
        ASSERT_TRUE(core);
        core::CoreInput input;
        input.pads[1].button_bits = c.buttons;
        input.pads[0].button_bits = button_bit(Button::A);
        // A frame is run so the buttons are taken from input before the ports are read.
        run_frames(*core, 1, input);
        EXPECT_EQ(read_port(*core, 1), c.expected);
        // Pad 0 with only A reads 0x01 at $4016, independent of pad 1 at $4017.
        EXPECT_EQ(read_port(*core, 0), 0x01);
    }
}

TEST(Bus, ControllerShiftRules)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    core::CoreInput input;
    input.pads[0].button_bits = button_bit(Button::B);
    run_frames(*core, 1, input);

    read_port(*core, 0);
    core->cpu_cycles += 2;
    // Once all eight bits have shifted out, the port keeps answering 1.
    EXPECT_EQ(core->bus_read(0x4016) & 1, 1) << "after eight reads the port answers 1";

    // Reads on consecutive cycles shift once and see the same bit.
    core->bus_write(0x4016, 1);
    core->bus_write(0x4016, 0);
    core->cpu_cycles += 5;
    EXPECT_EQ(core->bus_read(0x4016) & 1, 0); // A
    // One cycle after the last read counts as consecutive, so the same bit is seen again.
    core->cpu_cycles += 1;
    EXPECT_EQ(core->bus_read(0x4016) & 1, 0); // A again, nothing shifted
    core->cpu_cycles += 2;
    EXPECT_EQ(core->bus_read(0x4016) & 1, 1); // B

    // With the strobe high every read is the live A button.
    input.pads[0].button_bits = button_bit(Button::A);
    run_frames(*core, 1, input);
    // The strobe is left high, so no shifting happens.
    core->bus_write(0x4016, 1);
    for (int i = 0; i < 3; ++i) {
        core->cpu_cycles += 3;
        EXPECT_EQ(core->bus_read(0x4016) & 1, 1);
    }
}

TEST(Bus, OpenBus)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    core->open_bus = 0x40;
    // Controller reads take bits 5 to 7 from the open bus.
    EXPECT_EQ(core->bus_read(0x4016) & 0xE0, 0x40) << "controller bits 5-7 come from the bus";
    core->open_bus = 0xA5;
    EXPECT_EQ(core->bus_read(0x5000), 0xA5);
    // Unmapped addresses such as $5000 and $4018 return the bus byte.
    EXPECT_EQ(core->bus_read(0x4018), 0xA5);
    core->open_bus = 0xFF;
    uint8_t status = core->bus_read(0x4015);
    EXPECT_EQ(status & 0x20, 0x20) << "$4015 bit 5 is the bus";
    EXPECT_EQ(core->open_bus, 0xFF) << "$4015 leaves the bus alone";
    core->bus_write(0x0123, 0x3C);
    EXPECT_EQ(core->open_bus, 0x3C);
    // A write sets the bus byte, and 0x1923 & 0x7FF = 0x0123.
    EXPECT_EQ(core->bus_read(0x1923), 0x3C) << "RAM mirrors every 2 KiB";
}

TEST(Bus, OamDmaCostAndPlacement)
{
    // LDA #$02; STA $4014; NOP; then the NOP's fetch is halted for the copy.
    for (bool extra_cycle : { false, true }) {
        std::vector<uint8_t> code { 0xA9, 0x02, 0x8D, 0x14, 0x40, 0xEA, 0x4C, 0x06, 0xC0 };
        if (extra_cycle) // INC zp is five cycles: shifts the parity of the halt cycle
            code.insert(code.begin(), { 0xE6, 0x10 });
        auto core = make_machine({ .reset = code });
        ASSERT_TRUE(core);
        for (unsigned i = 0; i < 256; ++i)
            core->ram[0x200 + i] = uint8_t(i ^ 0x5A);
        core->ppu.oam_addr = 4;
        // Two or three instructions bring the CPU to the end of STA $4014; the next step runs the
        // halted copy and then the 2-cycle NOP.
        for (unsigned i = 0; i < (extra_cycle ? 3u : 2u); ++i)
            core->cpu.step(*core);
        uint64_t halt_cycle = core->cpu_cycles;
        core->cpu.step(*core);
        uint64_t dma = core->cpu_cycles - halt_cycle - 2;
        // The copy costs 513 cycles when the halt cycle is even and 514 when it is odd.
        EXPECT_EQ(dma, halt_cycle % 2 == 0 ? 513u : 514u);
        for (unsigned i = 0; i < 256; ++i) {
            uint8_t address = uint8_t(4 + i);
            uint8_t value = uint8_t(i ^ 0x5A);
            // The copy starts at OAM address 4 and wraps around 256; the third byte of each sprite
            // keeps only its 0xE3 bits.
            ASSERT_EQ(core->ppu.oam[address], (address & 3) == 2 ? (value & 0xE3) : value) << "byte " << i;
        }
    }
}

TEST(Bus, PrgRamAndMapperWindow)
{
    auto core = make_machine(idle_program());
    ASSERT_TRUE(core);
    core->bus_write(0x6005, 0x77);
    EXPECT_EQ(core->bus_read(0x6005), 0x77);
    // $6000 to $7FFF maps onto cart.prg_ram.
    EXPECT_EQ(core->cart.prg_ram[5], 0x77);
    core->cart.prg_ram_enabled = false;
    core->open_bus = 0x12;
    EXPECT_EQ(core->bus_read(0x6005), 0x12) << "disabled PRG-RAM reads the bus";
    EXPECT_EQ(core->bus_read(0xFFFC), 0x00);
    EXPECT_EQ(core->bus_read(0xFFFD), 0xC0);
    // The reset vector reads $C000, and $BFFD mirrors $FFFD because 16 KiB appears at both $8000
    // and $C000.
    EXPECT_EQ(core->bus_read(0xBFFD), 0xC0) << "16 KiB of PRG shows twice";
}
