/*
 * Emulates the VDP's port side: power-on reset, the two-word control protocol, data-port reads and
 * writes into VRAM, CRAM and VSRAM, DMA fill and copy, the status word, the HV counter, palette
 * conversion and the save-state section. write_control decodes each word. It runs a VRAM copy
 * itself, arms a fill that the next write_data_port carries out, or returns a DmaRequest that the
 * machine completes with finish_transfer. Every CRAM write and every state load refreshes the
 * converted palettes that the renderer reads.
 */
#include "md/vdp.h"

#include <algorithm>

namespace vorla::md {

Vdp::Vdp(bool pal_timing)
    : picture(picture_width * picture_height, opaque_black)
    , vram(0x10000, 0)
{
    power_on(pal_timing);
}

void Vdp::power_on(bool pal_timing)
{
    std::fill(picture.begin(), picture.end(), opaque_black);
    std::fill(vram.begin(), vram.end(), 0);
    cram.fill(0);
    vsram.fill(0);
    regs.fill(0);
    width = 320;
    height = 224;
    line_a.fill(0);
    line_b.fill(0);
    line_sprites.fill(0);
    hint_counter = 0;
    address = 0;
    line = 0;
    read_latch = 0;
    pending = false;
    fill_pending = false;
    vint_pending = false;
    hint_pending = false;
    sprite_overflow = false;
    sprite_collision = false;
    odd_frame = false;
    pal = pal_timing;
    vblank = false;
    code = 0;
    update_palettes();
}

uint32_t Vdp::dma_length() const
{
    uint32_t length = regs[19] | uint32_t(regs[20]) << 8;
    // A zero length means 65,536. For example, registers 19 = 0x10 and 20 = 0x01 give 0x0110 =
    // 272.
    return length ? length : 0x10000;
}

DmaRequest Vdp::write_control(uint16_t value)
{
    if (pending) {
        pending = false;
        // This is the second word. Its bits 0-1 become address bits 14-15, and its bits 4-7 become
        // code bits 2-5, so value bit 7 lands in code bit 5.
        address = uint16_t(value << 14 | (address & 0x3FFF));
        code = uint8_t((((value >> 4) << 2) & 0x3C) | (code & 3));
        // Without that bit, or with register 1 bit 4 clear, the command only sets the address and
        // code.
        if (!(value & 0x80) || !(regs[1] & 0x10))
            return {};
        // The top two bits of register 23 choose the transfer: 2 arms a fill, 3 copies inside VRAM
        // at once, and 0 or 1 is a 68000 transfer.
        switch (regs[23] >> 6) {
        case 2:
            fill_pending = true;
            return {};
        case 3:
            copy_vram();
            return {};
        default: {
            // The registers hold a word address, so it is shifted into a byte address. For
            // example, 21 = 0x80, 22 = 0 and 23 = 0x01 give 0x20100.
            uint32_t source = uint32_t(regs[21]) << 1 | uint32_t(regs[22]) << 9 | uint32_t(regs[23] & 0x7F) << 17;
            return { true, source, dma_length() };
        }
        }
    }
    // A register write puts the number in bits 8-12 and the value in the low byte, so 0x8174
    // writes 0x74 to register 1. Numbers 24-31 are ignored.
    if ((value & 0xC000) == 0x8000) {
        unsigned number = (value >> 8) & 0x1F;
        if (number < regs.size())
            regs[number] = uint8_t(value);
        code &= 0x3C;
        return {};
    }
    // First word: the low 14 address bits, with code bits 0-1 taken from the value's top two bits.
    pending = true;
    address = uint16_t((address & 0xC000) | (value & 0x3FFF));
    code = uint8_t((code & 0x3C) | (value >> 14));
    return {};
}

void Vdp::copy_vram()
{
    uint32_t count = dma_length();
    uint16_t source = uint16_t(regs[21] | regs[22] << 8);
    // The copy works on bytes in the chip's own (swapped) byte order.
    for (uint32_t i = 0; i < count; ++i) {
        // The address steps by register 15 and wraps at 16 bits.
        vram[address ^ 1] = vram[source ^ 1];
        ++source;
        address = uint16_t(address + regs[15]);
    }
    regs[19] = regs[20] = 0;
    // The source registers are left at the copy's end.
    regs[21] = uint8_t(source);
    regs[22] = uint8_t(source >> 8);
}

void Vdp::fill_vram(uint16_t value)
{
    uint32_t count = dma_length();
    for (uint32_t i = 0; i < count; ++i) {
        // Only the data word's high byte is spread. The ordinary write before this call has
        // already stored the whole word at the start address.
        vram[address ^ 1] = uint8_t(value >> 8);
        address = uint16_t(address + regs[15]);
    }
    regs[19] = regs[20] = 0;
}

void Vdp::finish_transfer(uint32_t source)
{
    regs[19] = regs[20] = 0;
    // Register 23 bit 7 is kept, so the mode bits survive.
    regs[21] = uint8_t(source >> 1);
    regs[22] = uint8_t(source >> 9);
    regs[23] = uint8_t(((source >> 17) & 0x7F) | (regs[23] & 0x80));
}

void Vdp::write_data_port(uint16_t value)
{
    // Any data-port access cancels a half-written command.
    pending = false;
    write_data(value);
    if (fill_pending) {
        // A fill always targets VRAM, whatever the access code.
        fill_pending = false;
        fill_vram(value);
    }
}

void Vdp::write_data(uint16_t value)
{
    // The low four code bits pick the target: 1 is VRAM, 3 is CRAM and 5 is VSRAM. Other codes
    // store nothing, but the address still steps.
    switch (code & 0x0F) {
    case 1:
        // At an odd address the two bytes land swapped.
        vram[address] = uint8_t(value >> 8);
        vram[address ^ 1] = uint8_t(value);
        break;
    case 3: {
        // The index is the word address modulo 64, so address 0x0082 gives entry 1.
        unsigned index = (address >> 1) & 0x3F;
        cram[index] = value & 0x0EEE;
        update_palette_entry(index);
        break;
    }
    case 5:
        // VSRAM indices 40-63 are dropped.
        if (unsigned index = (address >> 1) & 0x3F; index < vsram.size())
            vsram[index] = value & 0x07FF;
        break;
    default:
        break;
    }
    address = uint16_t(address + regs[15]);
}

uint16_t Vdp::read_data()
{
    pending = false;
    uint16_t value = read_latch;
    unsigned index = (address >> 1) & 0x3F;
    switch (code & 0x0F) {
    case 0:
        // A VRAM word read ignores address bit 0.
        value = uint16_t(vram[address & 0xFFFE] << 8 | vram[address | 1]);
        break;
    case 4:
        // Bits the memory does not hold come from whatever the bus carried last.
        value = uint16_t((read_latch & 0xF800) | (index < vsram.size() ? vsram[index] & 0x07FF : 0));
        break;
    case 8:
        value = uint16_t((read_latch & 0xF111) | (cram[index] & 0x0EEE));
        break;
    case 12:
        value = uint16_t((read_latch & 0xFF00) | vram[address ^ 1]);
        break;
    default:
        break;
    }
    // The latch supplies the unheld bits of the next CRAM, VSRAM or byte read.
    read_latch = value;
    address = uint16_t(address + regs[15]);
    return value;
}

uint16_t Vdp::read_status(uint64_t clocks_into_line)
{
    uint16_t status = 0x3600;
    if (vint_pending)
        status |= 0x80;
    if (sprite_overflow)
        status |= 0x40;
    if (sprite_collision)
        status |= 0x20;
    if (odd_frame && (regs[12] & 0x02))
        status |= 0x10;
    if (vblank || !display_enabled())
        status |= 0x08;
    // Past 2,700 master clocks the line counts as H-blank.
    if (clocks_into_line >= hblank_from)
        status |= 0x04;
    if (pal)
        status |= 0x01;
    // The interrupt flag stays until the 68000 acknowledges the interrupt.
    pending = false;
    sprite_overflow = false;
    sprite_collision = false;
    return status;
}

uint16_t Vdp::hv_counter(uint64_t clocks_into_line) const
{
    bool is_wide = wide();
    // The fraction of a 3,420-clock line is capped below 1. In the wide mode, 3,200 clocks gives
    // 196, which the jump below turns into 241.
    float fraction = std::min(float(clocks_into_line) / 3420.0f, 0.999f);
    uint32_t h = uint32_t(fraction * (is_wide ? 210.0f : 171.0f));
    // The horizontal counter jumps over the values of the blanking gap.
    if (is_wide && h >= 183)
        h += 45;
    else if (!is_wide && h >= 148)
        h += 85;
    uint32_t v = line;
    if (pal && v > 258)
        v += 199;
    else if (!pal && v > 234)
        v += 250;
    // Interlace mode 2 shifts the count up one and moves bit 7 into bit 0.
    uint32_t vertical = interlace2() ? ((v & 0x7F) << 1) | ((v >> 7) & 1) : v & 0xFF;
    return uint16_t(vertical << 8 | (h & 0xFF));
}

void Vdp::update_palette_entry(unsigned index)
{
    uint16_t word = cram[index];
    // Each 3-bit CRAM component indexes one row of LEVELS, and the colour is packed as 0xAABBGGRR.
    unsigned r = (word >> 1) & 7, g = (word >> 5) & 7, b = (word >> 9) & 7;
    for (unsigned level = 0; level < 3; ++level) {
        unsigned row = level * 8;
        palettes[level][index] = opaque_black | uint32_t(LEVELS[row + b]) << 16 | uint32_t(LEVELS[row + g]) << 8
            | LEVELS[row + r];
    }
}

void Vdp::update_palettes()
{
    for (unsigned index = 0; index < cram.size(); ++index)
        update_palette_entry(index);
}

void Vdp::begin_frame()
{
    odd_frame = !odd_frame;
    width = wide() ? 320 : 256;
    height = tall() ? 240 : 224;
    // Interlace mode 2 doubles the height to 448 or 480 rows.
    if (interlace2())
        height *= 2;
}

void Vdp::save_state(core::StateWriter& writer, core::Memories memories) const
{
    // load_state reads fields in exactly this order. The timing flag, palettes, picture size and
    // line buffers are not stored.
    core::write_memory(writer, vram, memories);
    writer.write_u16s(cram);
    writer.write_u16s(vsram);
    writer.write_bytes(regs);
    writer.write_bool(pending);
    writer.write_u8(code);
    writer.write_u16(address);
    for (bool flag : { fill_pending, vint_pending, hint_pending, sprite_overflow, sprite_collision, odd_frame })
        writer.write_bool(flag);
    writer.write_i32(hint_counter);
    writer.write_u16(line);
    writer.write_bool(vblank);
    writer.write_u16(read_latch);
}

core::StateStatus Vdp::load_state(core::StateReader& reader, core::MemoryPass* memories)
{
    // Stored as read, field by field; the palettes follow CRAM once the section is whole.
    VORLA_TRY(core::read_memory(reader, vram, memories));
    VORLA_TRY(reader.read_u16s(cram));
    VORLA_TRY(reader.read_u16s(vsram));
    VORLA_TRY(reader.read_bytes(regs));
    VORLA_TRY(reader.read_bool(pending));
    VORLA_TRY(reader.read_u8(code));
    VORLA_TRY(reader.read_u16(address));
    for (bool* flag : { &fill_pending, &vint_pending, &hint_pending, &sprite_overflow, &sprite_collision, &odd_frame })
        VORLA_TRY(reader.read_bool(*flag));
    VORLA_TRY(reader.read_i32(hint_counter));
    VORLA_TRY(reader.read_u16(line));
    VORLA_TRY(reader.read_bool(vblank));
    VORLA_TRY(reader.read_u16(read_latch));
    // The palettes are not saved, so they are rebuilt from the loaded CRAM.
    update_palettes();
    return {};
}

}
