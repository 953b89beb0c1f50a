/*
 * Tests the Mega Drive's address decoding from both CPUs by loading a machine from a small MdRom
 * cartridge, poking addresses with read and write calls, and checking the machine's fields
 * directly. The cases cover mirrored work RAM, the version register and unmapped reads, the pads'
 * TH protocol and latches, the Z80 bus request and reset registers, the Z80 area as the 68000 sees
 * it, the Z80 bank window and ports, one-lane SRAM, and the bank registers of cartridges above 4
 * MiB.
 */
#include "rom_builder.h"

#include <gtest/gtest.h>

using namespace vorla;
using core::Button;
using vorla::test::MdRom;

namespace {

// ORs each listed button's bit into one mask, the form pad buttons are stored in.
constexpr uint16_t bits(std::initializer_list<Button> buttons)
{
    uint16_t value = 0;
    for (auto button : buttons)
        value |= core::button_bit(button);
    return value;
}

}

TEST(MdBus, WorkRamIsMirroredAndBigEndian)
{
    auto machine = MdRom().load();
    machine->write_word(0xFF1234, 0xBEEF);
    // Work RAM repeats across 0xE00000 to 0xFFFFFF, so 0xE01234 and 0xE11234 reach the same byte
    // as 0xFF1234, with the high byte at the even address.
    EXPECT_EQ(machine->read_byte(0xE01234), 0xBE);
    EXPECT_EQ(machine->read_byte(0xFF1235), 0xEF);
    EXPECT_EQ(machine->read_word(0xE11234), 0xBEEF);
    // 0x1FF0001 masked to 24 bits is 0xFF0001, which is work_ram[1].
    machine->write_byte(0x1FF0001, 0x42); // bits above 24 ignored
    EXPECT_EQ(machine->work_ram[1], 0x42);
}

TEST(MdBus, UnmappedAreasAndTheVersionRegister)
{
    struct Case {
        char const* region;
        uint16_t version;
    } const cases[] = { { "U", 0xA0A0 }, { "J", 0x2020 }, { "E", 0xE0E0 } };
    for (auto const& c : cases) {
        auto machine = MdRom().region(c.region).load();
        EXPECT_EQ(machine->read_word(0xA10000), c.version) << c.region;
    }
    auto machine = MdRom().load();
    EXPECT_EQ(machine->read_byte(0x500000), 0xFF);
    EXPECT_EQ(machine->read_byte(0xA10007), 0x7F);
    EXPECT_EQ(machine->read_byte(0xA1000D), 0x00);
    EXPECT_EQ(machine->read_byte(0xA11200), 0xFF);
    EXPECT_EQ(machine->read_byte(0xA130F1), 0xFF);
}

TEST(MdBus, SixButtonPadProtocol)
{
    auto machine = MdRom().load();
    machine->pad1.buttons = bits({ Button::Up, Button::A, Button::C, Button::X, Button::Mode, Button::Start });
    // 0xA10009 is pad 1's control register; bit 6 set makes TH an output, which the data writes
    // below then drive.
    machine->write_byte(0xA10009, 0x40); // TH is an output
    auto write_th = [&](bool high) { machine->write_byte(0xA10003, high ? 0x40 : 0x00); };
    auto read = [&] { return machine->read_byte(0xA10003); };

    write_th(true);
    EXPECT_EQ(read(), 0x40 | 0x1E) << "TH high: Up pressed, C pressed; B, Down, Left, Right released";
    write_th(false);
    // Pressed buttons read as 0, so with TH low only bit 1 stays high.
    EXPECT_EQ(read(), 0x02) << "TH low: Up, A and Start pressed, Left and Right read as pressed";
    write_th(true);
    write_th(false);
    write_th(true);
    // After three falling edges of TH the count selects the extra-button reads that follow.
    write_th(false); // third falling edge
    EXPECT_EQ(read(), 0x00) << "all four low lines pressed, A and Start pressed";
    write_th(true);
    EXPECT_EQ(read(), 0x40 | 0x13) << "Z, Y, X, Mode: X and Mode pressed; C pressed";
    write_th(false); // fourth
    EXPECT_EQ(read(), 0x0F) << "the low lines read released";

    // A new frame starts the count again.
    std::vector<float> audio;
    // run_frame clears th_count, so the next frame's reads start from the first phase again.
    machine->run_frame({}, audio);
    EXPECT_EQ(machine->pad1.th_count, 0);
}

TEST(MdBus, PadPinsReadBackTheLatchWhenOutputs)
{
    auto machine = MdRom().load();
    machine->pad2.buttons = bits({ Button::B });
    // With control 0 every pin of pad 2 is an input: TH reads high and B pressed clears bit 4,
    // giving 0x7F minus 0x10, 0x6F.
    machine->write_byte(0xA10005, 0x00);
    EXPECT_EQ(machine->read_byte(0xA10005) & 0x40, 0x40) << "ctrl 0: TH reads high whatever was written";
    EXPECT_EQ(machine->read_byte(0xA10005), 0x6F);
    machine->write_byte(0xA1000B, 0x0F);
    // Control 0x0F makes the low four pins outputs, so 0x85 gives 0x80 and 0x05 from the latch, TH
    // high, C released at 0x20 and B pressed at bit 4.
    machine->write_byte(0xA10005, 0x85);
    EXPECT_EQ(machine->read_byte(0xA10005), 0x80 | 0x05 | 0x40 | 0x20) << "bit 7 and outputs from the latch";
}

TEST(MdBus, Z80BusRequestAndReset)
{
    auto machine = MdRom().load();
    EXPECT_TRUE(machine->z80_reset);
    machine->write_byte(0xA11100, 0x01);
    EXPECT_TRUE(machine->busreq);
    // Bit 0 reads 1 while the bus is not granted; reset being held keeps it that way even with
    // busreq set.
    EXPECT_EQ(machine->read_byte(0xA11100) & 1, 1) << "held in reset: not granted";
    machine->write_byte(0xA11101, 0x00);
    EXPECT_TRUE(machine->busreq) << "the odd byte is not the register";
    // A word write puts the register value in the high byte, so 0x0100 releases the reset and
    // 0x0000 at 0xA11100 clears busreq.
    machine->write_word(0xA11200, 0x0100);
    EXPECT_FALSE(machine->z80_reset);
    EXPECT_EQ(machine->read_byte(0xA11100) & 1, 0);
    machine->write_word(0xA11100, 0x0000);
    EXPECT_FALSE(machine->busreq);
    machine->write_byte(0xA11200, 0x00);
    EXPECT_TRUE(machine->z80_reset);
}

TEST(MdBus, TheZ80AreaWhileHeld)
{
    auto machine = MdRom().load();
    machine->write_word(0xA00100, 0x1234);
    EXPECT_EQ(machine->z80_memory[0x100], 0x12);
    EXPECT_EQ(machine->z80_memory[0x101], 0x00) << "only the high byte, at the even address";
    // 0xA02100 reaches Z80 RAM offset 0x100 again, and a word read returns that byte in both
    // halves.
    EXPECT_EQ(machine->read_word(0xA02100), 0x1212) << "RAM seen twice; the byte in both halves";
    machine->write_word(0xA11200, 0x0100); // release: the Z80 runs and owns its bus
    EXPECT_EQ(machine->read_byte(0xA00100), 0xFF);
    machine->write_byte(0xA00100, 0x55);
    EXPECT_EQ(machine->z80_memory[0x100], 0x12);
}

TEST(MdBus, Z80BankWindow)
{
    auto machine = MdRom().load();
    // Each write to 0x6000 shifts one bit in at bit 8, so nine 1s give 0x1FF and a bank value of
    // 0x1FF places the 0x8000 window at 68000 address 0xFF8000, the upper half of work RAM.
    for (int i = 0; i < 9; ++i)
        machine->z80_write(0x6000, 1);
    EXPECT_EQ(machine->z80_bank, 0x1FFu);
    machine->work_ram[0x8123] = 0x77;
    EXPECT_EQ(machine->z80_read(0x8123), 0x77) << "the upper half of work RAM";
    for (int bit : { 0, 0, 0, 0, 0, 0, 0, 1, 1 })
        machine->z80_write(0x6000, uint8_t(bit));
    EXPECT_EQ(machine->z80_bank, 0x180u);

    // A window onto the Z80 area itself, read from the 68000 side, ends instead of looping.
    for (int bit : { 1, 0, 0, 0, 0, 0, 1, 0, 1 })
        machine->z80_write(0x6000, uint8_t(bit));
    EXPECT_EQ(machine->z80_bank, 0x141u);
    EXPECT_EQ(machine->read_byte(0xA08000), 0xFF);
    auto ram = machine->z80_memory;
    machine->write_byte(0xA08000, 0x12);
    EXPECT_EQ(machine->z80_memory, ram) << "a write that would loop goes nowhere";
    // 0x140 places the window at 0xA00000, so 0xA08010 resolves to Z80 RAM offset 0x10.
    machine->z80_bank = 0x140; // the window at 0xA00000 reaches Z80 RAM
    machine->z80_memory[0x10] = 0x99;
    EXPECT_EQ(machine->read_byte(0xA08010), 0x99);
    machine->write_byte(0xA08011, 0x77);
    EXPECT_EQ(machine->z80_memory[0x11], 0x77) << "one step back into the Z80 area is taken";
}

TEST(MdBus, Z80Ports)
{
    auto machine = MdRom().load();
    machine->z80_write(0x0100, 0xAB);
    // Z80 RAM repeats at 0x2000, so 0x2100 reads what was written at 0x0100.
    EXPECT_EQ(machine->z80_read(0x2100), 0xAB);
    EXPECT_EQ(machine->z80_read(0x7F11), 0xFF);
    machine->z80_write(0x7F10, 0x90); // not a PSG port
    EXPECT_EQ(machine->psg.volume[0], 15);
    // 0x90 sets channel 0 to volume 0; 0xB3 written from the 68000 side sets channel 1 to volume
    // 3.
    machine->z80_write(0x7F11, 0x90);
    EXPECT_EQ(machine->psg.volume[0], 0);
    machine->write_byte(0xC00011, 0xB3); // through the VDP's PSG port
    EXPECT_EQ(machine->psg.volume[1], 3);
    EXPECT_EQ(machine->z80_read(0x4001), machine->z80_read(0x5FFE));
}

TEST(MdBus, SramWindowOnOneLane)
{
    MdRom rom(0x1000);
    // Type 0xF8 from an odd start places 8 KiB on odd addresses only: 0x200001 is bytes[0],
    // 0x200003 bytes[1], and even addresses are not stored.
    rom.sram(0xF8, 0x200001, 0x203FFF);
    auto machine = rom.load();
    ASSERT_TRUE(machine->sram);
    machine->write_byte(0x200001, 0x12);
    machine->write_byte(0x200003, 0x34);
    machine->write_byte(0x200002, 0x56); // the other lane
    EXPECT_EQ(machine->sram->bytes[0], 0x12);
    EXPECT_EQ(machine->sram->bytes[1], 0x34);
    EXPECT_EQ(machine->read_byte(0x200001), 0x12);
    EXPECT_EQ(machine->read_byte(0x200000), 0xFF);
    EXPECT_EQ(machine->read_word(0x200000), 0xFFFF) << "below the start: ROM (past its end)";
    // The even high byte reads 0xFF and the odd low byte comes from SRAM, giving 0xFF34.
    EXPECT_EQ(machine->read_word(0x200002), 0xFF34);

    machine->write_byte(0xA130F1, 0); // unmapped: ROM again
    EXPECT_EQ(machine->read_byte(0x200001), 0xFF);
    machine->write_byte(0x200001, 0x00);
    EXPECT_EQ(machine->sram->bytes[0], 0x12);
}

TEST(MdBus, BankRegistersPageTheUpperWindows)
{
    // A 6 MiB image gets bank registers; 0xA130F3 selects window 1 at 0x080000, and page 10 starts
    // at 10 times 0x80000, 0x500000, where 0xAA was placed.
    MdRom rom(0x400000 + 0x80000 * 4);
    rom.bytes[0x500000] = 0xAA;
    rom.bytes[0x080000] = 0xBB;
    auto machine = rom.load();
    ASSERT_TRUE(machine->mapper_present);
    EXPECT_EQ(machine->read_byte(0x080000), 0xBB);
    machine->write_byte(0xA130F3, 0x0A); // window 1 shows page 10
    EXPECT_EQ(machine->read_byte(0x080000), 0xAA);
    EXPECT_EQ(machine->read_word(0x080000), 0xAA00);
    // Page 0x3F starts at 0x1F80000, beyond the 6 MiB image, so window 7 reads 0xFF.
    machine->write_byte(0xA130FF, 0x3F); // window 7: a page past the end
    EXPECT_EQ(machine->read_byte(0x3FFFFF), 0xFF);
    machine->write_byte(0xA130F1, 0x05);
    EXPECT_EQ(machine->bank_regs[0], 0) << "register 0 has no address";

    auto small = MdRom(0x400000).load();
    small->write_byte(0xA130F3, 0x0A);
    // Window 1 starts on page 1, and the write to its register is ignored at 4 MiB.
    EXPECT_EQ(small->bank_regs[1], 1) << "4 MiB cartridges have no bank registers";
}
