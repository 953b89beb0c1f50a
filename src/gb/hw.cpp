/*
 * Models the Game Boy's memory map, timer, divider, serial port, joypad, OAM and HDMA copies, and
 * interrupt flags, around the picture unit (ppu), sound unit (apu) and cartridge it owns. Each
 * machine cycle runs busy_tick, which delivers pending interrupts, steps the timer reload, reacts
 * to divider bits that fell, catches the ppu up when its event is due, steps OAM DMA and sets
 * quiet_cycles. idle() uses quiet_cycles to add up to that many cycles in one step, because
 * nothing can happen before then. Register writes that can change this schedule first call
 * recheck_events. save_body and load_body share one field order, and check_loaded rejects values
 * the running machine never produces.
 */
#include "gb/hw.h"

#include <algorithm>
#include <bit>

namespace vorla::gb {

namespace {

// Divider bits whose fall counts TIMA, by TAC & 3.
constexpr std::array<uint16_t, 4> timer_taps { 512, 8, 32, 128 };

// A logo nibble with every bit doubled, the way the start-up program scales it.
constexpr uint8_t double_nibble(unsigned nibble)
{
    uint8_t row = 0;
    for (unsigned bit = 0; bit < 4; ++bit)
        if (nibble & (1u << bit))
            row |= uint8_t(3u << (bit * 2));
    return row;
}

// Eight rows of one tile, which draw_logo stores at every other byte of tile 25.
constexpr std::array<uint8_t, 8> registered_mark { 0x3C, 0x42, 0xB9, 0xA5, 0xB9, 0xA5, 0x42, 0x3C };

}

// reset runs in the body, after every member is built, because it reads cgb and touches the ppu
// and the cartridge.
GbHardware::GbHardware(GbCart cartridge, bool cgb_mode)
    : cart(std::move(cartridge))
    , ppu(cgb_mode)
    , apu(cgb_mode)
    , cgb(cgb_mode)
{
    reset();
}

void GbHardware::reset()
{
    cart.reset_registers();
    ppu.reset();
    apu.power_up();
    wram.fill(0);
    hram.fill(0);
    int_enable = 0;
    int_flag = interrupt::VBlank;
    int_pending = 0;
    // The divider starts at a different value for each model.
    divider = cgb ? 0x1EA0 : 0xABC8;
    sb = sc = serial_bits = 0;
    tima = tma = tac = tima_reload = 0;
    joyp_select = 0;
    dma_reg = cgb ? 0x00 : 0xFF;
    oam_dma_delay = 0;
    oam_dma_active = false;
    svbk = 1;
    hdma_length = 0xFF;
    double_speed = speed_prepare = hdma_active = false;
    undoc_regs.fill(0);
    frame_clock = 0;
    cycle_clocks = 4;
    if (!cgb)
        draw_logo();
    // Must follow the clearing of tac and serial_bits because the taps are derived from them, so
    // only the sequencer tap remains here.
    recompute_divider_taps();
    recheck_events();
}

// The DMG start-up program leaves the cartridge's logo and the registered mark in VRAM.
void GbHardware::draw_logo()
{
    auto& vram = ppu.vram;
    // Each logo byte fills four rows of half a tile, in the low bitplane only: the high nibble
    // fills rows 0-1 and the low nibble rows 2-3. For example, i = 1 writes offsets 0x18 to 0x1E,
    // the lower half of tile 1. Two bytes make one tile, so the 48 bytes fill tiles 1 to 24.
    for (unsigned i = 0; i < 48; ++i) {
        uint8_t logo = cart.rom[0x104 + i];
        uint8_t high = double_nibble(logo >> 4);
        uint8_t low = double_nibble(logo & 0x0F);
        vram[0x10 + 8 * i] = high;
        vram[0x12 + 8 * i] = high;
        vram[0x14 + 8 * i] = low;
        vram[0x16 + 8 * i] = low;
    }
    for (unsigned row = 0; row < 8; ++row)
        vram[0x190 + 2 * row] = registered_mark[row];
    // Tile map entries 0x1904 to 0x190F name tiles 1-12, and the map row below it (32 bytes on)
    // names 13-24. Entry 0x1910, right after the first run, names the mark tile 25.
    for (unsigned i = 0; i < 12; ++i) {
        vram[0x1904 + i] = uint8_t(1 + i);
        vram[0x1924 + i] = uint8_t(13 + i);
    }
    vram[0x1910] = 25;
}

// Builds the mask that busy_tick uses to pick falling bits and that cycles_to_event scans. Call it
// after any change to tac or serial_bits; check_loaded also uses it to check a loaded mask.
void GbHardware::recompute_divider_taps()
{
    uint16_t taps = sequencer_tap();
    if (tac & 4)
        taps |= timer_taps[tac & 3];
    if (serial_bits)
        taps |= serial_tap();
    divider_taps = taps;
}

// tima_reload 1 means TIMA overflowed and reads 0 for this cycle. 2 means TMA was just loaded, so
// TIMA writes are dropped and TMA writes pass through. After that it returns to 0.
void GbHardware::advance_tima_reload()
{
    if (tima_reload == 1) {
        tima = tma;
        int_flag |= interrupt::Timer;
        tima_reload = 2;
    } else {
        tima_reload = 0;
    }
}

// The copy step runs before the countdown, so a copy started here moves its first byte on the next
// call. After a 0xFF46 write sets the delay to 2, one tick makes it 1, the next starts the copy
// and the third copies byte 0.
void GbHardware::oam_dma_step()
{
    if (oam_dma_active) {
        if (oam_dma_index < ppu.oam.size()) {
            ppu.oam[oam_dma_index] = dma_read(uint16_t(oam_dma_source + oam_dma_index));
            ppu.oam_written();
        }
        if (++oam_dma_index >= ppu.oam.size())
            oam_dma_active = false;
    }
    if (oam_dma_delay && --oam_dma_delay == 0) {
        // A new request restarts the copy at byte 0 once its countdown ends.
        oam_dma_active = true;
        oam_dma_source = oam_dma_next;
        oam_dma_index = 0;
    }
}

// fell holds divider bits that went from 1 to 0 and are in the taps. A timer overflow only marks
// the reload, so TIMA reads 0 until the next busy_tick.
void GbHardware::divider_edges(uint16_t fell)
{
    if ((tac & 4) && (fell & timer_taps[tac & 3])) {
        if (++tima == 0)
            tima_reload = 1;
    }
    if (fell & sequencer_tap())
        apu.frame_sequencer_tick(frame_clock);
    if ((fell & serial_tap()) && serial_bits) {
        // No link partner: ones are shifted in.
        sb = uint8_t(sb << 1 | 1);
        // After the eighth bit, clearing SC bit 7 ends the transfer, and the recompute drops the
        // serial tap.
        if (--serial_bits == 0) {
            sc &= 0x7F;
            int_flag |= interrupt::Serial;
            recompute_divider_taps();
        }
    }
}

// Picture-unit requests go through int_pending so IF sees them one tick later. Each HBlank signal
// copies one HDMA block. hdma_length counts blocks minus one and wraps to 0xFF after the last: a
// length of 0 copies one block and then stops.
void GbHardware::ppu_catch_up()
{
    ppu.step();
    // Requests reach IF at the next tick.
    int_pending |= ppu.irq;
    ppu.irq = 0;
    bool hblank = ppu.hblank_signal;
    ppu.hblank_signal = false;
    if (hblank && hdma_active) {
        hdma_block();
        if (hdma_length == 0xFF)
            hdma_active = false;
    }
}

// The order matters: IF receives last cycle's requests before the timer reload can raise its own.
void GbHardware::busy_tick()
{
    // HDMA ticks from inside the picture unit's event: those ticks are busy ones too.
    recheck_events();
    if (int_pending) {
        int_flag |= int_pending;
        int_pending = 0;
    }
    if (tima_reload)
        advance_tima_reload();
    // The divider must already include this cycle's 4 counts. For example, going from 0x0FFC to
    // 0x1000, bits 2 to 11 fall, and only those in divider_taps count.
    uint16_t old = uint16_t(divider - 4);
    if (uint16_t fell = old & ~divider & divider_taps)
        divider_edges(fell);
    if (ppu.dot >= ppu.next_event)
        ppu_catch_up();
    if (oam_dma_active || oam_dma_delay)
        oam_dma_step();
    // Saved for idle(), which may skip all but the last of these cycles.
    quiet_cycles = cycles_to_event();
}

// Returns 1 while anything needs attention every cycle. Otherwise it takes the cycles to the ppu
// event, rounded up, and the nearest fall of each tap. For example, 10 dots at 4 clocks a cycle
// gives (10+3)/4 = 3.
uint32_t GbHardware::cycles_to_event() const
{
    if (int_pending || tima_reload || oam_dma_active || oam_dma_delay || ppu.next_event <= ppu.dot)
        return 1;
    uint32_t cycles = (ppu.next_event - ppu.dot + cycle_clocks - 1) / cycle_clocks;
    // A tap falls as the divider, 4 a cycle, reaches a multiple of twice the tap.
    for (uint32_t taps = divider_taps; taps; taps &= taps - 1) {
        // taps & -taps isolates the lowest tap t, which falls when the divider crosses a multiple
        // of 2t. With t = 512 and divider 1016, the span is 1024 and 8 counts remain, so (8+3)/4 =
        // 2 cycles. A divider already at a multiple waits the full 256 cycles.
        uint32_t span = 2u * (taps & (0u - taps));
        cycles = std::min(cycles, (span - (divider & (span - 1)) + 3) / 4);
    }
    return cycles;
}

// Adds quiet_cycles - 1 cycles straight to the clocks, then runs one real tick. At normal speed
// with quiet_cycles = 5, frame_clock, dot and divider each gain 16 before the tick.
void GbHardware::idle()
{
    if (uint32_t skipped = quiet_cycles - 1) {
        frame_clock += skipped * cycle_clocks;
        ppu.dot += skipped * cycle_clocks;
        divider = uint16_t(divider + 4 * skipped);
        quiet_cycles = 1;
    }
    tick();
}

// A CGB with a speed switch armed toggles the speed, clears the divider and ticks through the
// switch pause, then returns false. Otherwise only the divider is cleared, and the result is true
// only when no button is held.
bool GbHardware::stop()
{
    if (cgb && speed_prepare) {
        double_speed = !double_speed;
        speed_prepare = false;
        cycle_clocks = double_speed ? 2 : 4;
        divider = 0;
        recompute_divider_taps();
        recheck_events();
        for (int i = 0; i < 2050; ++i)
            tick();
        return false;
    }
    divider = 0;
    recheck_events();
    return pressed == 0;
}

// The lines are active low. Clearing select bit 4 exposes the low nibble of held, and clearing bit
// 5 exposes the high nibble. For example, select 0x20 with held 0x01 gives 0x0E.
uint8_t GbHardware::joypad_lines(uint8_t select, uint8_t held)
{
    uint8_t lines = 0x0F;
    if (!(select & 0x10))
        lines &= uint8_t(~held & 0x0F);
    if (!(select & 0x20))
        lines &= uint8_t(~(held >> 4) & 0x0F);
    return lines;
}

// A change of selection that pulls any line from 1 to 0 raises the joypad interrupt, for example
// 0x0F going to 0x0E.
void GbHardware::write_joypad(uint8_t value)
{
    uint8_t before = joypad_lines(joyp_select, pressed);
    joyp_select = value & 0x30;
    uint8_t after = joypad_lines(joyp_select, pressed);
    if (before & ~after)
        int_flag |= interrupt::Joypad;
}

void GbHardware::write_serial_control(uint8_t value)
{
    // Keeps bits 7 and 0, plus bit 1 on CGB only. Reads add the unused bits back as 1.
    sc = value & (cgb ? 0x83 : 0x81);
    // Only the internal clock moves a transfer; any other write stops one.
    serial_bits = (value & 0x81) == 0x81 ? 8 : 0;
    recompute_divider_taps();
}

// Every tap bit set at the moment of clearing falls. For example, with TAC = 5 and divider 0x000C,
// bit 3 falls and TIMA counts.
void GbHardware::write_divider()
{
    uint16_t fell = divider_taps & divider;
    divider = 0;
    if (fell)
        divider_edges(fell);
}

void GbHardware::write_tima(uint8_t value)
{
    if (tima_reload == 1) {
        // Written while it reads 0: the reload and its interrupt are cancelled.
        tima = value;
        tima_reload = 0;
    } else if (tima_reload != 2) {
        tima = value;
    }
}

void GbHardware::write_tma(uint8_t value)
{
    tma = value;
    if (tima_reload == 2)
        tima = value;
}

// The timer input is sampled before and after. Disabling the timer, or switching to a tap whose
// bit is 0, counts once if the old input was high.
void GbHardware::write_tac(uint8_t value)
{
    uint8_t next = value & 7;
    bool old_level = (tac & 4) && (divider & timer_taps[tac & 3]);
    bool new_level = (next & 4) && (divider & timer_taps[next & 3]);
    // The timer input is an AND of the enable and the tap, so a fall of either counts.
    if (old_level && !new_level && ++tima == 0)
        tima_reload = 1;
    tac = next;
    recompute_divider_taps();
}

// There are three cases. Bit 7 clear during an HBlank copy stops it and sets bit 7 of the
// remaining length. Bit 7 set starts an HBlank copy, and copies one block at once if the LCD is
// off. Otherwise a general copy runs (value & 0x7F) + 1 blocks now: 0x03 copies 4 blocks, 64
// bytes, and leaves the length at 0xFF.
void GbHardware::write_hdma5(uint8_t value)
{
    if (!(value & 0x80) && hdma_active) {
        hdma_active = false;
        hdma_length |= 0x80;
        return;
    }
    hdma_length = value & 0x7F;
    if (value & 0x80) {
        hdma_active = true;
        if (!ppu.lcd_enabled()) {
            hdma_block();
            if (hdma_length == 0xFF)
                hdma_active = false;
        }
        return;
    }
    for (unsigned blocks = (value & 0x7Fu) + 1; blocks > 0; --blocks)
        hdma_block();
}

// Copies 16 bytes, advancing both addresses. The loop below takes 8 ticks at normal speed and 16
// at double speed.
void GbHardware::hdma_block()
{
    for (int i = 0; i < 16; ++i) {
        ppu.vram[vram_index(hdma_dest)] = dma_read(hdma_source);
        ++hdma_source;
        ++hdma_dest;
    }
    --hdma_length;
    // 32 clocks at either speed, during which the CPU does not run.
    for (uint32_t i = 32 / cycle_clocks; i > 0; --i)
        tick();
}

// Handles 0x8000 and above. 0xE000-0xEFFF mirrors fixed work RAM, 0xF000-0xFDFF mirrors the
// switchable bank, and 0xFE00 and up goes to read_high.
uint8_t GbHardware::read_upper(uint16_t address)
{
    switch (address >> 12) {
    case 0x8:
    case 0x9:
        return ppu.vram_locked ? 0xFF : ppu.vram[vram_index(address)];
    case 0xA:
    case 0xB:
        return cart.read_ram(address);
    case 0xC:
    case 0xE:
        return wram[address & 0xFFF];
    case 0xD:
        return wram[wram_bank_base() + (address & 0xFFF)];
    default:
        if (address < 0xFE00)
            return wram[wram_bank_base() + (address & 0xFFF)];
        return read_high(address);
    }
}

void GbHardware::write(uint16_t address, uint8_t value)
{
    switch (address >> 12) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x5:
    case 0x6:
    case 0x7:
        // Writes to the ROM area reach the cartridge's control registers, not memory.
        cart.write_control(address, value);
        return;
    case 0x8:
    case 0x9:
        // VRAM writes are dropped only in mode 3, while reads test vram_locked.
        if (ppu.mode != 3)
            ppu.vram[vram_index(address)] = value;
        return;
    case 0xA:
    case 0xB:
        cart.write_ram(address, value);
        return;
    case 0xC:
    case 0xE:
        wram[address & 0xFFF] = value;
        return;
    case 0xD:
        wram[wram_bank_base() + (address & 0xFFF)] = value;
        return;
    default:
        if (address < 0xFE00)
            wram[wram_bank_base() + (address & 0xFFF)] = value;
        else
            write_high(address, value);
        return;
    }
}

// Copy sources ignore the VRAM and OAM locks. Every address from 0xC000 up maps into work RAM,
// with bit 12 choosing the fixed or switchable bank: 0xFE00 reads bank base + 0xE00.
uint8_t GbHardware::dma_read(uint16_t address) const
{
    if (address < 0x4000)
        return cart.rom[cart.rom_offset0 + address];
    if (address < 0x8000)
        return cart.rom[cart.rom_offset1 + (address & 0x3FFF)];
    if (address < 0xA000)
        return ppu.vram[vram_index(address)];
    if (address < 0xC000)
        return cart.read_ram(address);
    return wram[((address & 0x1000) ? wram_bank_base() : 0) + (address & 0xFFF)];
}

uint8_t GbHardware::read_high(uint16_t address)
{
    // OAM reads 0xFF while a DMA copy runs or the ppu locks it. 0xFEA0-0xFEFF reads 0 and 0xFFFF
    // is IE.
    if (address < 0xFEA0)
        return (oam_dma_active || ppu.oam_locked) ? 0xFF : ppu.oam[address - 0xFE00];
    if (address < 0xFF00)
        return 0x00;
    if (address < 0xFF80)
        return read_io(address);
    if (address < 0xFFFF)
        return hram[address - 0xFF80];
    return int_enable;
}

void GbHardware::write_high(uint16_t address, uint8_t value)
{
    if (address < 0xFEA0) {
        // Mode 2 locks OAM except in the one dot between dot 80 and dot 81.
        bool locked = oam_dma_active || ppu.mode == 3 || (ppu.mode == 2 && ppu.step_state != StepModeThree);
        if (!locked) {
            ppu.oam[address - 0xFE00] = value;
            ppu.oam_written();
        }
    } else if (address < 0xFF00) {
        return;
    } else if (address < 0xFF80) {
        write_io(address, value);
    } else if (address < 0xFFFF) {
        hram[address - 0xFF80] = value;
    } else {
        int_enable = value;
    }
}

uint8_t GbHardware::read_io(uint16_t address)
{
    // Sound registers and wave RAM get frame_clock so the apu can catch up before answering.
    if (address >= 0xFF10 && address <= 0xFF3F)
        return apu.read_register(address, frame_clock);
    switch (address) {
    case 0xFF00: return uint8_t(0xC0 | joyp_select | joypad_lines(joyp_select, pressed));
    case 0xFF01: return sb;
    // Unused SC bits read as 1, and on DMG so does bit 1.
    case 0xFF02: return uint8_t(sc | 0x7C | (cgb ? 0 : 0x02));
    case 0xFF04: return uint8_t(divider >> 8);
    case 0xFF05: return tima;
    case 0xFF06: return tma;
    case 0xFF07: return tac | 0xF8;
    case 0xFF0F: return int_flag | 0xE0;
    case 0xFF40: return ppu.lcdc;
    // The mode bits read 0 while the LCD is off, and bit 2 shows the LY=LYC match.
    case 0xFF41: return uint8_t(0x80 | ppu.stat | (ppu.lyc_match ? 4 : 0) | (ppu.lcd_enabled() ? (ppu.mode & 3) : 0));
    case 0xFF42: return ppu.scy;
    case 0xFF43: return ppu.scx;
    case 0xFF44: return ppu.ly;
    case 0xFF45: return ppu.lyc;
    case 0xFF46: return dma_reg;
    case 0xFF47: return ppu.bgp;
    case 0xFF48: return ppu.obp0;
    case 0xFF49: return ppu.obp1;
    case 0xFF4A: return ppu.wy;
    case 0xFF4B: return ppu.wx;
    default: break;
    }
    // CGB-only registers read 0xFF on DMG.
    if (!cgb)
        return 0xFF;
    switch (address) {
    case 0xFF4D: return uint8_t((double_speed ? 0x80 : 0) | (speed_prepare ? 1 : 0) | 0x7E);
    case 0xFF4F: return ppu.vbk | 0xFE;
    case 0xFF55: return hdma_length;
    case 0xFF68: return ppu.bcps | 0x40;
    case 0xFF69: return ppu.vram_locked ? 0xFF : ppu.bg_palette_ram[ppu.bcps & 0x3F];
    case 0xFF6A: return ppu.ocps | 0x40;
    case 0xFF6B: return ppu.vram_locked ? 0xFF : ppu.obj_palette_ram[ppu.ocps & 0x3F];
    case 0xFF6C: return ppu.opri | 0xFE;
    case 0xFF70: return svbk | 0xF8;
    case 0xFF72: return undoc_regs[0];
    case 0xFF73: return undoc_regs[1];
    case 0xFF74: return undoc_regs[2];
    case 0xFF75: return undoc_regs[3] | 0x8F;
    case 0xFF76:
    case 0xFF77: return apu.read_pcm(address, frame_clock);
    default: return 0xFF;
    }
}

void GbHardware::write_io(uint16_t address, uint8_t value)
{
    // Timer, serial, DMA and LCD writes all reschedule; the rest cost one busy tick.
    recheck_events();
    if (address >= 0xFF10 && address <= 0xFF3F) {
        apu.write_register(address, value, frame_clock);
        return;
    }
    switch (address) {
    case 0xFF00: write_joypad(value); return;
    case 0xFF01: sb = value; return;
    case 0xFF02: write_serial_control(value); return;
    case 0xFF04: write_divider(); return;
    case 0xFF05: write_tima(value); return;
    case 0xFF06: write_tma(value); return;
    case 0xFF07: write_tac(value); return;
    // Only the five interrupt bits are stored; reads set the top three.
    case 0xFF0F: int_flag = value & 0x1F; return;
    case 0xFF40:
    case 0xFF41:
    case 0xFF42:
    case 0xFF43:
    case 0xFF44:
    case 0xFF45:
    case 0xFF47:
    case 0xFF48:
    case 0xFF49:
    case 0xFF4A:
    case 0xFF4B:
        // Clearing hblank_signal stops a signal from this write from starting an HDMA block later.
        ppu.write_register(address, value);
        // A STAT request raised by the write is seen at once.
        int_flag |= ppu.irq;
        ppu.irq = 0;
        ppu.hblank_signal = false;
        return;
    case 0xFF46:
        dma_reg = value;
        oam_dma_next = uint16_t(value << 8);
        // The copy starts two busy ticks later; see oam_dma_step.
        oam_dma_delay = 2;
        return;
    case 0xFF4F:
    case 0xFF68:
    case 0xFF69:
    case 0xFF6A:
    case 0xFF6B:
    case 0xFF6C:
        ppu.write_register(address, value);
        return;
    default: break;
    }
    if (!cgb)
        return;
    switch (address) {
    case 0xFF4D: speed_prepare = value & 1; return;
    // The source low byte keeps only its top nibble, and the destination is limited to a 13-bit
    // VRAM offset aligned to 16.
    case 0xFF51: hdma_source = uint16_t((hdma_source & 0x00FF) | value << 8); return;
    case 0xFF52: hdma_source = uint16_t((hdma_source & 0xFF00) | (value & 0xF0)); return;
    case 0xFF53: hdma_dest = uint16_t((hdma_dest & 0x00FF) | (value & 0x1F) << 8); return;
    case 0xFF54: hdma_dest = uint16_t((hdma_dest & 0xFF00) | (value & 0xF0)); return;
    case 0xFF55: write_hdma5(value); return;
    // Bank numbers above 7 cannot be stored, which check_loaded relies on.
    case 0xFF70: svbk = value & 7; return;
    case 0xFF72: undoc_regs[0] = value; return;
    case 0xFF73: undoc_regs[1] = value; return;
    case 0xFF74: undoc_regs[2] = value; return;
    case 0xFF75: undoc_regs[3] = value & 0x70; return;
    default: return;
    }
}

// The field order here must match load_body exactly; memories is passed on to each memory block.
void GbHardware::save_body(core::StateWriter& writer, core::Memories memories) const
{
    cart.save_state(writer, memories);
    ppu.save_state(writer, memories);
    apu.save_state(writer);
    core::write_memory(writer, wram, memories);
    writer.write_bytes(hram);
    for (uint8_t value : { int_enable, int_flag, int_pending })
        writer.write_u8(value);
    writer.write_u16(divider);
    for (uint8_t value : { tima, tma, tac, tima_reload })
        writer.write_u8(value);
    writer.write_u16(divider_taps);
    for (uint8_t value : { joyp_select, pressed, sb, sc, serial_bits, dma_reg })
        writer.write_u8(value);
    writer.write_bool(oam_dma_active);
    writer.write_u16(oam_dma_source);
    writer.write_u8(oam_dma_index);
    writer.write_u8(oam_dma_delay);
    writer.write_u16(oam_dma_next);
    writer.write_bool(double_speed);
    writer.write_bool(speed_prepare);
    writer.write_u8(svbk);
    writer.write_u16(hdma_source);
    writer.write_u16(hdma_dest);
    writer.write_u8(hdma_length);
    writer.write_bool(hdma_active);
    writer.write_bytes(undoc_regs);
    writer.write_u32(frame_clock);
    writer.write_u32(cycle_clocks);
}

core::StateStatus GbHardware::load_body(core::StateReader& reader, core::MemoryPass* memories)
{
    // Reads fields in the same order as save_body, then check_loaded rejects values the machine
    // never reaches.
    recheck_events();
    VORLA_TRY(cart.load_state(reader, memories));
    VORLA_TRY(ppu.load_state(reader, memories));
    VORLA_TRY(apu.load_state(reader));
    VORLA_TRY(core::read_memory(reader, wram, memories));
    VORLA_TRY(reader.read_bytes(hram));
    for (uint8_t* value : { &int_enable, &int_flag, &int_pending })
        VORLA_TRY(reader.read_u8(*value));
    VORLA_TRY(reader.read_u16(divider));
    for (uint8_t* value : { &tima, &tma, &tac, &tima_reload })
        VORLA_TRY(reader.read_u8(*value));
    VORLA_TRY(reader.read_u16(divider_taps));
    for (uint8_t* value : { &joyp_select, &pressed, &sb, &sc, &serial_bits, &dma_reg })
        VORLA_TRY(reader.read_u8(*value));
    VORLA_TRY(reader.read_bool(oam_dma_active));
    VORLA_TRY(reader.read_u16(oam_dma_source));
    VORLA_TRY(reader.read_u8(oam_dma_index));
    VORLA_TRY(reader.read_u8(oam_dma_delay));
    VORLA_TRY(reader.read_u16(oam_dma_next));
    VORLA_TRY(reader.read_bool(double_speed));
    VORLA_TRY(reader.read_bool(speed_prepare));
    VORLA_TRY(reader.read_u8(svbk));
    VORLA_TRY(reader.read_u16(hdma_source));
    VORLA_TRY(reader.read_u16(hdma_dest));
    VORLA_TRY(reader.read_u8(hdma_length));
    VORLA_TRY(reader.read_bool(hdma_active));
    VORLA_TRY(reader.read_bytes(undoc_regs));
    VORLA_TRY(reader.read_u32(frame_clock));
    VORLA_TRY(reader.read_u32(cycle_clocks));
    return check_loaded();
}

// The values the machine itself always leaves: the banks index work RAM and OAM, the taps and
// the clocks drive the idle skip and the length of a frame.
core::StateStatus GbHardware::check_loaded()
{
    using core::StateError;
    if (svbk > 7)
        return StateError::invalid("WRAM bank");
    if (tima_reload > 2)
        return StateError::invalid("timer reload");
    if (serial_bits > 8)
        return StateError::invalid("serial bit count");
    if (oam_dma_index > ppu.oam.size() || oam_dma_delay > 2)
        return StateError::invalid("OAM DMA position");
    // The idle skip and the HDMA timing divide by it.
    if (cycle_clocks != (double_speed ? 2u : 4u) || (double_speed && !cgb))
        return StateError::invalid("machine cycle length");
    // Recomputing the taps from the loaded tac, serial_bits and speed must give the saved mask, or
    // the idle skip would miss edges.
    uint16_t taps = divider_taps;
    recompute_divider_taps();
    if (divider_taps != taps)
        return StateError::invalid("divider taps");
    // Frames end with the clock back at 0; a larger value would make one frame run for hours.
    // A frame stopped at its limit may still finish a speed switch or a general DMA.
    if (frame_clock > frame_clock_limit + frame_dots)
        return StateError::invalid("frame clock");
    // The sound unit's clock may not run ahead of the frame clock it is given.
    if (apu.time > frame_clock)
        return StateError::invalid("sound clock");
    return {};
}

}
