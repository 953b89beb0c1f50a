/*
 * Tests the video display processor model through its control and data ports: VRAM, CRAM and VSRAM
 * writes and reads, register writes, status bits, the HV counter, and DMA fill, copy and 68000
 * transfer. Most tests build a Vdp directly and read its public fields. The last test goes through
 * a loaded machine, so the transfer can read ROM and charge a stall to the CPU. The command helper
 * sends the two control words of an address command back to back, because the first word leaves
 * the command pending and the next control word completes it.
 */
#include "md/vdp.h"
#include "rom_builder.h"

#include <gtest/gtest.h>

using namespace vorla;
using namespace vorla::md;
using vorla::test::MdRom;

namespace {

// Address commands: VRAM write, CRAM write, VSRAM write, VRAM read.
void command(Vdp& vdp, uint16_t first, uint16_t second)
{
    // While a command is pending, the next control word is taken as its second half even if it
    // looks like a register write, so the two words must not be split by other control writes.
    vdp.write_control(first);
    vdp.write_control(second);
}

}

TEST(MdVdp, DataPortWritesStepByTheIncrement)
{
    Vdp vdp(false);
    // Register 15 holds the auto-increment, so each data write here advances the address by 2: 0,
    // then 2, then 4.
    vdp.write_control(0x8F02);
    command(vdp, 0x4000, 0x0000);
    vdp.write_data_port(0x1122);
    vdp.write_data_port(0x3344);
    // Words land high byte first: 0x1122 fills bytes 0 to 1 and 0x3344 fills bytes 2 to 3.
    EXPECT_EQ(vdp.vram[0], 0x11);
    EXPECT_EQ(vdp.vram[3], 0x44);
    EXPECT_EQ(vdp.address, 4);

    command(vdp, 0x4001, 0x0000);
    vdp.write_data_port(0xABCD);
    // At odd address 1 the high byte goes to the odd byte and the low byte to the even byte below
    // it.
    EXPECT_EQ(vdp.vram[1], 0xAB) << "an odd address swaps the bytes";
    EXPECT_EQ(vdp.vram[0], 0xCD);

    command(vdp, 0x0000, 0x0000); // VRAM read
    // The read at address 0 joins vram[0] (0xCD) and vram[1] (0xAB), then steps by the increment
    // of 2.
    EXPECT_EQ(vdp.read_data(), 0xCDAB);
    EXPECT_EQ(vdp.address, 2);
}

TEST(MdVdp, RegisterWritesAndThePendingCommand)
{
    Vdp vdp(false);
    vdp.write_control(0x8C81);
    EXPECT_EQ(vdp.regs[12], 0x81);
    // A register index beyond the register file changes nothing, and it leaves no command pending,
    // so 0x4000 starts a fresh command.
    vdp.write_control(0x9F12); // register 31: ignored
    vdp.write_control(0x4000);
    vdp.write_control(0x8C00); // the second word of the command, not a register write
    EXPECT_EQ(vdp.regs[12], 0x81);
    EXPECT_FALSE(vdp.pending);
    EXPECT_EQ(vdp.address, 0x0000);
    // Code 0x01 comes from the top two bits of 0x4000 and selects a VRAM write.
    EXPECT_EQ(vdp.code, 0x01);
}

TEST(MdVdp, CramVsramAndColours)
{
    Vdp vdp(false);
    vdp.write_control(0x8F02);
    command(vdp, 0xC000, 0x0000);
    vdp.write_data_port(0xFFFF);
    // CRAM keeps only the 0x0EEE bits of each word, so 0xFFFF stores 0x0EEE.
    EXPECT_EQ(vdp.cram[0], 0x0EEE);
    // Three palette sets are kept per entry: full white is white in sets 0 and 2 and 0x82 grey in
    // set 1, and the still-zero entry 1 shows that grey in set 2.
    EXPECT_EQ(vdp.palettes[0][0], 0xFFFFFFFFu);
    EXPECT_EQ(vdp.palettes[1][0], 0xFF828282u);
    EXPECT_EQ(vdp.palettes[2][0], 0xFFFFFFFFu);
    EXPECT_EQ(vdp.palettes[2][1], 0xFF828282u) << "a zero word in highlight";
    vdp.write_data_port(0x000E); // red 7
    // The address advanced to entry 1; red sits in the lowest byte of the packed colour, so red 7
    // gives 0xFF0000FF.
    EXPECT_EQ(vdp.palettes[0][1], 0xFF0000FFu);

    // Bit 4 of the second word selects VSRAM, which keeps 11 bits per entry.
    command(vdp, 0x4000, 0x0010);
    vdp.write_data_port(0xFFFF);
    EXPECT_EQ(vdp.vsram[0], 0x07FF);
    command(vdp, 0x4050, 0x0010); // index 40: beyond VSRAM
    vdp.write_data_port(0x1234);
    command(vdp, 0x0050, 0x0010);
    vdp.read_latch = 0xFFFF;
    // The read keeps the latch's top five bits (0xF800) and fills the low 11 from VSRAM, which is
    // 0 past its end.
    EXPECT_EQ(vdp.read_data(), 0xF800) << "index 40 reads 0 under the latch bits";
}

TEST(MdVdp, StatusFlags)
{
    Vdp vdp(true);
    vdp.vint_pending = true;
    vdp.sprite_overflow = true;
    vdp.sprite_collision = true;
    uint16_t first = vdp.read_status(0);
    EXPECT_EQ(first, 0x3600 | 0x80 | 0x40 | 0x20 | 0x08 | 0x01) << "display off reads as blanking";
    // The first read cleared the 0x40 and 0x20 flags; the pending 0x80 flag stays, and at 2700
    // clocks 0x04 appears alongside 0x08.
    uint16_t second = vdp.read_status(2700);
    EXPECT_EQ(second, 0x3600 | 0x80 | 0x08 | 0x04 | 0x01);
}

TEST(MdVdp, HvCounter)
{
    struct Case {
        uint8_t reg12;
        uint64_t clocks;
        uint8_t h;
    } const cases[] = {
        { 0x81, 0, 0x00 }, { 0x81, 3400, 0xFD }, { 0x00, 3010, 0xEB }, { 0x81, 100000, 0xFE }, { 0x00, 100000, 0xFF },
    };
    for (auto const& c : cases) {
        Vdp vdp(false);
        vdp.regs[12] = c.reg12;
        EXPECT_EQ(vdp.hv_counter(c.clocks) & 0xFF, c.h) << c.clocks;
    }
    Vdp vdp(false);
    vdp.line = 240;
    EXPECT_EQ(vdp.hv_counter(0) >> 8, (240 + 250) & 0xFF);
    vdp.regs[12] = 0x06;
    vdp.line = 0x85;
    EXPECT_EQ(vdp.hv_counter(0) >> 8, 0x0B) << "interlace: bit 8 of the line in bit 0";
}

TEST(MdVdp, FillAndCopy)
{
    Vdp vdp(false);
    // The pairs below set register 1 (DMA on), the increment, length registers 19 and 20, and
    // register 23, whose 0x80 selects a fill.
    vdp.write_control(0x8114); // DMA on
    vdp.write_control(0x8F01);
    vdp.write_control(0x9300); // length 0: 65,536
    vdp.write_control(0x9400);
    vdp.write_control(0x9780); // fill
    // Bit 7 of the second word requests DMA; a fill then waits for the data port.
    command(vdp, 0x4000, 0x0080);
    EXPECT_TRUE(vdp.fill_pending);
    vdp.write_data_port(0x5A00);
    EXPECT_FALSE(vdp.fill_pending);
    // The fill byte is the data word's high byte, 0x5A, and length 0 at increment 1 covers all 64
    // KiB.
    for (size_t i : { size_t(2), size_t(0x8000), size_t(0xFFFF) })
        EXPECT_EQ(vdp.vram[i], 0x5A) << i;

    vdp.vram[0x101] = 0x11;
    vdp.vram[0x100] = 0x22;
    vdp.write_control(0x9302);
    vdp.write_control(0x9400);
    vdp.write_control(0x9500); // source 0x0100
    vdp.write_control(0x9601);
    vdp.write_control(0x97C0); // copy
    // The low two bits of the second word become address bits 14 to 15 (2 gives 0x8000); a copy
    // runs at once, with no data write.
    command(vdp, 0x0000, 0x00C2); // destination 0x8000
    EXPECT_EQ(vdp.vram[0x8001], 0x11);
    EXPECT_EQ(vdp.vram[0x8000], 0x22);
    // The source counter advanced by 2, its high byte stayed at 1, and the length counted down to
    // 0.
    EXPECT_EQ(vdp.regs[21], 0x02);
    EXPECT_EQ(vdp.regs[22], 0x01);
    EXPECT_EQ(vdp.regs[19], 0);
}

TEST(MdVdp, TransferFromThe68000WrapsInItsBlockAndStalls)
{
    MdRom rom(0x20000);
    rom.code(0x1FFFE, { 0xAAAA });
    rom.code(0x0000, { 0x00FF }); // the top of the initial stack pointer
    auto machine = rom.load();
    auto& vdp = machine->vdp;
    machine->vdp_write(4, 0x8114);
    machine->vdp_write(4, 0x8F02);
    machine->vdp_write(4, 0x9302); // 2 words
    machine->vdp_write(4, 0x9400);
    // The source registers hold 0x01FFFE halved, so the first word comes from the ROM's last word.
    machine->vdp_write(4, 0x95FF); // source 0x01FFFE
    machine->vdp_write(4, 0x96FF);
    machine->vdp_write(4, 0x9700);
    machine->vdp_write(4, 0x4000);
    machine->vdp_write(4, 0x0080);
    EXPECT_EQ(vdp.vram[0], 0xAA);
    EXPECT_EQ(vdp.vram[2], 0x00);
    // The second word wraps to the block start at 0, reading 0x00FF rather than continuing past
    // the ROM.
    EXPECT_EQ(vdp.vram[3], 0xFF);
    // Registers 21 and 22 wrapped from 0xFFFF to 0x0001 without carrying into register 23.
    EXPECT_EQ(vdp.regs[21], 1);
    EXPECT_EQ(vdp.regs[22], 0);
    EXPECT_EQ(vdp.regs[23], 0);
    EXPECT_EQ(machine->dma_stall, 108u) << "2 words in active display: 2 / 9 x 488";

    struct Case {
        bool vblank;
        uint64_t stall;
    } const cases[] = { { false, 488 }, { true, 43 } };
    for (auto const& c : cases) {
        machine->dma_stall = 0;
        vdp.vblank = c.vblank;
        // Nine words per case: 9 / 9 x 488 = 488 in active display, and 43 in vblank; the source
        // continues from the registers left by the transfer above.
        machine->vdp_write(4, 0x9309);
        machine->vdp_write(4, 0x4000);
        machine->vdp_write(4, 0x0080);
        EXPECT_EQ(machine->dma_stall, c.stall);
    }
}
