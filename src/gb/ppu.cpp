#include "gb/ppu.h"

#include <algorithm>

namespace vorla::gb {

GbPpu::GbPpu(bool cgb_mode)
    : cgb(cgb_mode)
    , back_buffer(screen_width * screen_height, 0)
    , front_buffer(screen_width * screen_height, 0)
{
    // Shade 0 is the lightest colour and shade 3 the darkest.
    dmg_shades = { rgba_pixel(224, 232, 208), rgba_pixel(152, 168, 144), rgba_pixel(86, 104, 92), rgba_pixel(30, 40, 36) };
    bg_palette_ram.fill(0xFF);
    obj_palette_ram.fill(0xFF);
    // The colour table is built only in colour mode.
    if (cgb)
        build_colour_table();
}

void GbPpu::fill_front(uint32_t colour) { std::fill(front_buffer.begin(), front_buffer.end(), colour); }

void GbPpu::reset()
{
    vram.fill(0);
    oam.fill(0);
    oam_written();
    bg_palette_ram.fill(0xFF);
    obj_palette_ram.fill(0xFF);
    bcps = ocps = 0;
    opri = cgb ? 0 : 1;
    vbk = 0;
    lcdc = 0x91;
    stat = 0;
    scy = scx = ly = lyc = 0;
    bgp = 0xFC;
    obp0 = obp1 = 0xFF;
    wy = wx = 0;
    // Late in line 153, so the first step begins line 0.
    line = 153;
    step_state = StepLineEnd;
    mode = 1;
    irq_mode = 1;
    dot = 400;
    next_event = line_dots;
    mode3_end = 0;
    // ly and lyc are both 0 here, so they match.
    lyc_match = true;
    irq = 0;
    oam_locked = vram_locked = stat_line = window_y_hit = window_drawn = false;
    hblank_signal = frame_ready = blank_next_frame = false;
    window_line = 0;
    pixels_done = 0;
    obj_count = 0;
    line_obj_x.fill(0);
    obj_line.fill(0);
    bg_line.fill(0);
    refresh_colours();
    fill_front(blank_colour());
}

void GbPpu::set_stat_line(bool level)
{
    // Only a rising edge requests an interrupt: with the line already high from one source, a
    // second source turning on requests nothing.
    if (level && !stat_line)
        irq |= 2;
    stat_line = level;
}

void GbPpu::recompute_stat_line()
{
    if (!lcd_enabled()) {
        stat_line = false;
        return;
    }
    // Bit 6 is the LYC source; 0x08 << irq_mode picks bit 3, 4 or 5 for modes 0, 1 and 2, e.g.
    // irq_mode 2 tests 0x20. Mode 3 has no source of its own.
    bool level = ((stat & 0x40) && lyc_match) || (irq_mode < 3 && (stat & (0x08 << irq_mode)));
    set_stat_line(level);
}

void GbPpu::line_change()
{
    // Subtracting keeps the dots that ran past the line end, so the next line starts late by
    // exactly that many.
    dot -= line_dots;
    ++line;
    if (line > 153) {
        line = 0;
        window_line = 0;
        window_y_hit = false;
    }
    if (ly != line) {
        ly = line;
        // The match stays false until a later step compares ly with lyc again, four dots into the
        // line, so the LYC source is off for those first dots.
        lyc_match = false;
    }
    if (line < screen_height) {
        if (line == wy)
            window_y_hit = true;
        step_state = StepModeTwo;
        mode = 0;
        // The mode-2 source sees mode 2 four dots before STAT shows it.
        irq_mode = 2;
        oam_locked = true;
        next_event = 4;
        recompute_stat_line();
    } else if (line == screen_height) {
        start_vblank();
        step_state = StepVblankLine;
        mode = 1;
        irq_mode = 1;
        next_event = 4;
    } else if (line < 153) {
        step_state = StepVblankLine;
        next_event = 4;
        recompute_stat_line();
    } else {
        step_state = StepLine153;
        next_event = 4;
        recompute_stat_line();
    }
}

void GbPpu::start_vblank()
{
    // Bit 4 is the mode-1 source, which holds the line together with the LYC source.
    bool level = ((stat & 0x40) && lyc_match) || (stat & 0x10);
    set_stat_line(level);
    // The mode-2 source also fires as line 144 begins.
    if (!level && (stat & 0x20))
        irq |= 2;
    irq |= 1;
    quads_built_this_frame = 0;
    line_objects_built_this_frame = false;
    // blank_next_frame is set by lcd_on, so the first frame after switching on is shown blank and
    // the back buffer is not swapped in.
    if (blank_next_frame) {
        blank_next_frame = false;
        fill_front(blank_colour());
    } else {
        std::swap(front_buffer, back_buffer);
    }
    // frame_done reads this flag, and finish_frame clears it.
    frame_ready = true;
}

void GbPpu::start_mode_three()
{
    search_objects();
    oam_locked = true;
    vram_locked = true;
    pixels_done = 0;
    window_drawn = false;
    uint32_t length = mode_three_length();
    // Mode 3 starts at dot 81, so with a length of 172 the mode-0 source falls on dot 252 and mode
    // 3 ends at dot 253.
    mode3_end = length + 81;
    next_event = length + 80;
    step_state = StepModeZeroSource;
    mode = 3;
    irq_mode = 3;
    // Only the LYC source can hold the line during mode 3.
    set_stat_line(lcd_enabled() && (stat & 0x40) && lyc_match);
}

uint32_t GbPpu::mode_three_length() const
{
    uint32_t fine_scroll = scx & 7;
    uint32_t length = 172 + fine_scroll;
    // The window adds 6 dots only when it is enabled, its row was reached and wx is below 167.
    if ((lcdc & 0x20) && window_y_hit && wx < 167)
        length += 6;
    if (lcdc & 0x02) {
        unsigned count = std::min<unsigned>(obj_count, 10);
        // A copy is sorted so that line_obj_x keeps its stored order.
        std::array<uint8_t, 10> xs = line_obj_x;
        std::sort(xs.begin(), xs.begin() + count);
        uint32_t charged_columns = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (xs[i] >= 168)
                continue;
            // t is the object's X shifted by the fine scroll, and t >> 3 is its 8-pixel column; at
            // most 174 >> 3, which is 21, fits in the 32-bit mask.
            uint32_t t = xs[i] + fine_scroll;
            uint32_t column_bit = 1u << (t >> 3);
            if (!(charged_columns & column_bit)) {
                charged_columns |= column_bit;
                // Only the first object in a column pays the extra dots. With scx 0 and one object
                // at X 8, t is 8, t & 7 is 0, the extra is 7 - 0 - 2 = 5, and the line is 172 + 5
                // + 6 = 183 dots.
                length += uint32_t(std::max(0, int(7 - (t & 7)) - 2));
            }
            length += 6;
        }
    }
    return length;
}

void GbPpu::step()
{
    // A dot far past its event runs several steps in one call.
    while (dot >= next_event) {
        switch (step_state) {
        case StepLineEndVisible:
        case StepLineEnd:
            line_change();
            break;
        case StepModeTwo:
            step_state = StepVramLock;
            mode = 2;
            irq_mode = 2;
            // Four dots into a visible line, STAT shows mode 2 and ly is compared with lyc again.
            lyc_match = ly == lyc;
            next_event = 80;
            recompute_stat_line();
            break;
        case StepVramLock:
            step_state = StepModeThree;
            vram_locked = true;
            next_event = 81;
            break;
        case StepModeThree:
            start_mode_three();
            break;
        case StepModeZeroSource:
            // The mode-0 source fires one dot before STAT shows mode 0.
            step_state = StepModeZero;
            irq_mode = 0;
            next_event = mode3_end;
            recompute_stat_line();
            break;
        case StepModeZero:
            // Any pixels not yet rendered by register writes are drawn up to the end of the line.
            render_to(screen_width);
            // window_line counts only lines on which the window was drawn.
            if (window_drawn)
                ++window_line;
            step_state = StepLineEndVisible;
            mode = 0;
            irq_mode = 0;
            hblank_signal = true;
            oam_locked = vram_locked = false;
            next_event = line_dots;
            recompute_stat_line();
            break;
        case StepVblankLine:
            step_state = StepLineEnd;
            lyc_match = ly == lyc;
            next_event = line_dots;
            recompute_stat_line();
            break;
        case StepLine153:
            lyc_match = lyc == 153;
            ly = 0;
            step_state = StepLine153Late;
            next_event = 12;
            recompute_stat_line();
            break;
        case StepLine153Late:
            step_state = StepLineEnd;
            lyc_match = ly == lyc;
            next_event = line_dots;
            recompute_stat_line();
            break;
        default:
            // LCD off: a blank frame every 70224 dots from the moment it went off.
            dot -= frame_dots;
            // next_event stays at frame_dots, so a blank frame is published every frame_dots dots
            // for as long as the LCD is off.
            next_event = frame_dots;
            fill_front(blank_colour());
            frame_ready = true;
            break;
        }
    }
}

void GbPpu::lcd_off()
{
    oam_locked = vram_locked = false;
    step_state = StepLcdOff;
    mode = 0;
    irq_mode = 0;
    line = 0;
    ly = 0;
    dot = 0;
    // The LCD-off step fires once frame_dots dots have passed since the switch.
    next_event = frame_dots;
    hblank_signal = false;
    fill_front(blank_colour());
}

void GbPpu::lcd_on()
{
    // The first line after switching on has no mode 2: it shows mode 0 until dot 81.
    dot = 4;
    next_event = 81;
    ly = 0;
    line = 0;
    window_line = 0;
    window_y_hit = wy == 0;
    blank_next_frame = true;
    lyc_match = lyc == 0;
    // With dot 4 and event 81, the next step goes straight to mode 3, skipping the mode-2 and
    // VRAM-lock steps.
    step_state = StepModeThree;
    mode = 0;
    irq_mode = 0;
    recompute_stat_line();
}

void GbPpu::write_register(uint16_t address, uint8_t value)
{
    if (step_state == StepModeZeroSource || step_state == StepModeZero) {
        // Pixels are counted as ending at mode3_end: with mode3_end 253 and screen_width 160,
        // column 0 is dot 93 and dot 150 is column 57; the clamp keeps the early dots at 0.
        int column = int(dot) - (int(mode3_end) - screen_width);
        render_to(unsigned(std::clamp(column, 0, screen_width)));
    }
    switch (address) {
    case 0xFF40: {
        bool was_on = lcd_enabled();
        lcdc = value;
        // Only a change of the enable bit switches the LCD off or on; rewriting the same state
        // does neither.
        if (was_on && !lcd_enabled())
            lcd_off();
        else if (!was_on && lcd_enabled())
            lcd_on();
        break;
    }
    case 0xFF41:
        if (!lcd_enabled()) {
            // With the LCD off, the line drops without a request.
            stat = value & 0x78;
            stat_line = false;
            break;
        }
        if (!cgb) {
            // The DMG briefly sees every source enabled while STAT is written.
            if (lyc_match || irq_mode < 3)
                set_stat_line(true);
            else
                stat_line = false;
        }
        // Only bits 3 to 6, the source enables, are kept.
        stat = value & 0x78;
        recompute_stat_line();
        break;
    case 0xFF42: scy = value; break;
    case 0xFF43: scx = value; break;
    case 0xFF45:
        lyc = value;
        // With the LCD off, the match is not compared here; lcd_on compares it when the LCD is
        // switched back on.
        if (lcd_enabled()) {
            lyc_match = lyc == ly;
            recompute_stat_line();
        }
        break;
    case 0xFF47: bgp = value; break;
    case 0xFF48: obp0 = value; break;
    case 0xFF49: obp1 = value; break;
    case 0xFF4A: wy = value; break;
    case 0xFF4B: wx = value; break;
    case 0xFF4F:
        // The bank bit is written only in colour mode.
        if (cgb)
            vbk = value & 1;
        break;
    case 0xFF68:
        // Bit 6 is dropped, which check_loaded also refuses in a loaded state.
        if (cgb)
            bcps = value & 0xBF;
        break;
    case 0xFF69:
        if (cgb)
            write_palette(bg_palette_ram, bg_colours, bcps, value);
        break;
    case 0xFF6A:
        if (cgb)
            ocps = value & 0xBF;
        break;
    case 0xFF6B:
        if (cgb)
            write_palette(obj_palette_ram, obj_colours, ocps, value);
        break;
    case 0xFF6C:
        if (cgb)
            opri = value & 1;
        break;
    default:
        // LY and anything else: ignored.
        break;
    }
}

void GbPpu::save_state(core::StateWriter& writer, core::Memories memories) const
{
    // VRAM goes through write_memory so a save can leave it out; every field after it must match
    // load_state's order exactly.
    core::write_memory(writer, vram, memories);
    writer.write_bytes(oam);
    for (uint8_t value : { vbk, lcdc, stat, scy, scx, ly, lyc, bgp, obp0, obp1, wy, wx })
        writer.write_u8(value);
    writer.write_bytes(bg_palette_ram);
    writer.write_bytes(obj_palette_ram);
    writer.write_u8(bcps);
    writer.write_u8(ocps);
    writer.write_u8(opri);
    writer.write_u32(dot);
    writer.write_u32(next_event);
    writer.write_u8(step_state);
    writer.write_u8(mode);
    writer.write_u8(irq_mode);
    writer.write_bool(oam_locked);
    writer.write_bool(vram_locked);
    writer.write_u8(line);
    writer.write_bool(lyc_match);
    writer.write_bool(stat_line);
    writer.write_u32(mode3_end);
    writer.write_bool(window_y_hit);
    writer.write_u8(window_line);
    writer.write_bool(window_drawn);
    writer.write_u8(pixels_done);
    writer.write_bytes(obj_line);
    writer.write_bytes(bg_line);
    writer.write_bytes(line_obj_x);
    writer.write_u8(obj_count);
    writer.write_u8(irq);
    writer.write_bool(hblank_signal);
    writer.write_bool(frame_ready);
    writer.write_bool(blank_next_frame);
}

core::StateStatus GbPpu::load_state(core::StateReader& reader, core::MemoryPass* memories)
{
    VORLA_TRY(core::read_memory(reader, vram, memories));
    oam_written();
    VORLA_TRY(reader.read_bytes(oam));
    // The twelve registers are read in the order save_state writes them.
    for (uint8_t* value : { &vbk, &lcdc, &stat, &scy, &scx, &ly, &lyc, &bgp, &obp0, &obp1, &wy, &wx })
        VORLA_TRY(reader.read_u8(*value));
    VORLA_TRY(reader.read_bytes(bg_palette_ram));
    VORLA_TRY(reader.read_bytes(obj_palette_ram));
    VORLA_TRY(reader.read_u8(bcps));
    VORLA_TRY(reader.read_u8(ocps));
    VORLA_TRY(reader.read_u8(opri));
    VORLA_TRY(reader.read_u32(dot));
    VORLA_TRY(reader.read_u32(next_event));
    VORLA_TRY(reader.read_u8(step_state));
    VORLA_TRY(reader.read_u8(mode));
    VORLA_TRY(reader.read_u8(irq_mode));
    VORLA_TRY(reader.read_bool(oam_locked));
    VORLA_TRY(reader.read_bool(vram_locked));
    VORLA_TRY(reader.read_u8(line));
    VORLA_TRY(reader.read_bool(lyc_match));
    VORLA_TRY(reader.read_bool(stat_line));
    VORLA_TRY(reader.read_u32(mode3_end));
    VORLA_TRY(reader.read_bool(window_y_hit));
    VORLA_TRY(reader.read_u8(window_line));
    VORLA_TRY(reader.read_bool(window_drawn));
    VORLA_TRY(reader.read_u8(pixels_done));
    VORLA_TRY(reader.read_bytes(obj_line));
    VORLA_TRY(reader.read_bytes(bg_line));
    VORLA_TRY(reader.read_bytes(line_obj_x));
    VORLA_TRY(reader.read_u8(obj_count));
    VORLA_TRY(reader.read_u8(irq));
    VORLA_TRY(reader.read_bool(hblank_signal));
    VORLA_TRY(reader.read_bool(frame_ready));
    VORLA_TRY(reader.read_bool(blank_next_frame));
    return check_loaded();
}

// The values the line machine itself always leaves. Anything else could send it through
// millions of lines at once (a dot behind its event, an event of another step) or index past
// VRAM and the line buffers.
core::StateStatus GbPpu::check_loaded() const
{
    using core::StateError;
    if (vbk > 1)
        return StateError::invalid("VRAM bank");
    if ((bcps | ocps) & 0x40)
        return StateError::invalid("palette index");
    if (step_state > StepLcdOff)
        return StateError::invalid("picture unit step");
    bool mode_three = step_state == StepModeZeroSource || step_state == StepModeZero;
    // In mode 3, mode3_end must be at least 81 + 172 = 253, the shortest mode 3, and no later than
    // the line end.
    if (mode_three && (mode3_end < 81 + 172 || mode3_end > line_dots))
        return StateError::invalid("picture unit step");
    // For example, StepLine153Late needs next_event 12 and a dot below 12.
    if (next_event != event_dot() || dot >= next_event)
        return StateError::invalid("picture unit dot");
    // Each step allows only the lines on which the line machine can reach it.
    bool line_fits = false;
    switch (step_state) {
    case StepVblankLine: line_fits = line >= screen_height && line < 153; break;
    case StepLineEnd: line_fits = line >= screen_height && line <= 153; break;
    case StepLine153:
    case StepLine153Late: line_fits = line == 153; break;
    case StepLcdOff: line_fits = line == 0; break;
    default: line_fits = line < screen_height; break;
    }
    if (!line_fits)
        return StateError::invalid("picture unit line");
    if (mode > 3 || irq_mode > 3)
        return StateError::invalid("picture unit mode");
    // pixels_done is at most the screen width, and obj_count at most the size of line_obj_x.
    if (pixels_done > screen_width || obj_count > line_obj_x.size())
        return StateError::invalid("picture unit line state");
    return {};
}

uint32_t GbPpu::event_dot() const
{
    // These are the values each step sets in next_event; if they drift apart, check_loaded refuses
    // states the line machine saved itself.
    switch (step_state) {
    case StepModeTwo: return 4;
    case StepVramLock: return 80;
    case StepModeThree: return 81;
    case StepModeZeroSource: return mode3_end - 1;
    case StepModeZero: return mode3_end;
    case StepVblankLine: return 4;
    case StepLine153: return 4;
    case StepLine153Late: return 12;
    case StepLcdOff: return frame_dots;
    default: return line_dots;
    }
}

}
