/*
 * Wraps a GameBoyCore built from a ROM file so that tests can run it one instruction at a time and
 * then read its verdict. open reads the file and builds the core with a fixed clock. run steps the
 * CPU through frames, collecting serial bytes and asking a stop predicate before each instruction.
 * The query methods then read the CPU registers, cartridge RAM or the shown frame. Because
 * m_in_frame survives a stop, a later run call finishes the same frame without applying the
 * buttons again.
 */
#include "rom_runner.h"

#include "support/whole_file.h"

namespace vorla::test {

std::optional<GbRomRun> GbRomRun::open(std::filesystem::path const& path, bool allow_color, std::string& error)
{
    auto bytes = read_whole_file(path);
    if (!bytes) {
        error = bytes.error();
        return std::nullopt;
    }
    // The clock callback returns the same value on every call, so each run of a ROM reads one
    // wall-clock time.
    auto built = gb::GameBoyCore::build(*bytes, allow_color, [] { return std::optional<uint64_t>(1'600'000'000); });
    if (!built) {
        error = built.error().text();
        return std::nullopt;
    }
    GbRomRun run;
    run.core = std::move(*built);
    return run;
}

bool GbRomRun::run(uint64_t max_frames, std::function<bool(GbRomRun&)> const& stop)
{
    // frames is a running total, so max_frames caps all calls together: after run(120), a call to
    // run(126) runs six more frames.
    while (frames < max_frames) {
        if (!m_in_frame) {
            core->set_buttons(buttons);
            m_in_frame = true;
        }
        // stop is asked before each step, so a predicate already true on entry returns before any
        // instruction runs.
        while (core->frame_running()) {
            if (stop && stop(*this))
                return true;
            core->cpu.step(core->hw);
            uint8_t bits = core->hw.serial_bits;
            // A byte is appended only on the step where serial_bits turns 8, not on every later
            // step while it stays 8.
            if (bits == 8 && m_last_serial_bits != 8)
                serial.push_back(char(core->hw.sb));
            m_last_serial_bits = bits;
        }
        // Clearing first keeps m_audio to one frame's samples instead of letting it grow with
        // every frame.
        m_audio.clear();
        core->finish_frame(m_audio);
        m_in_frame = false;
        ++frames;
    }
    return false;
}

bool GbRomRun::at_breakpoint() const
{
    auto const& cpu = core->cpu;
    return !cpu.halted && !cpu.stopped && !cpu.locked && core->hw.dma_read(cpu.pc) == 0x40;
}

bool GbRomRun::fibonacci_registers() const
{
    using R = gb::GbCpu::Reg;
    auto const& r = core->cpu.r;
    return r[R::B] == 3 && r[R::C] == 5 && r[R::D] == 8 && r[R::E] == 13 && r[R::H] == 21 && r[R::L] == 34;
}

std::optional<uint8_t> GbRomRun::memory_result() const
{
    auto const& ram = core->hw.cart.ram;
    // The ROM may write the mark before the running code 0x80, so fresh RAM (0xFF) is no result.
    if (ram.size() < 4 || ram[1] != 0xDE || ram[2] != 0xB0 || ram[3] != 0x61 || ram[0] >= 0x80)
        return std::nullopt;
    return ram[0];
}

std::string GbRomRun::memory_text() const
{
    std::string text;
    auto const& ram = core->hw.cart.ram;
    // Text runs from $A004 (ram[4]) to the first zero byte or the end of RAM, whichever comes
    // first.
    for (size_t i = 4; i < ram.size() && ram[i]; ++i)
        text.push_back(char(ram[i]));
    return text;
}

Result<int64_t, std::string> GbRomRun::differing_pixels(std::filesystem::path const& reference) const
{
    auto image = read_png(reference);
    if (!image)
        return fail(image.error());
    return differing_pixels(*image, reference.string());
}

Result<int64_t, std::string> GbRomRun::differing_pixels(RgbaImage const& image, std::string const& name) const
{
    auto view = core->frame_view();
    if (image.width != view.width || image.height != view.height)
        return fail(name + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) + ", not the frame's " +
            std::to_string(view.width) + "x" + std::to_string(view.height));
    auto const& ppu = core->hw.ppu;
    int64_t differing = 0;
    for (uint64_t y = 0; y < view.height; ++y) {
        for (uint64_t x = 0; x < view.width; ++x) {
            uint32_t ours = view.pixels[y * view.stride + x];
            uint8_t red, green, blue;
            // Reference pixels are indexed by the frame width, which the size check made equal to
            // the reference's, while the frame is indexed by its own stride.
            pixel_rgb(image.pixels[y * view.width + x], red, green, blue);
            uint32_t expected;
            // CGB: each component keeps its top five bits, so 0xFF gives 31 and 0x08 gives 1. DMG:
            // only red is read; (red + 42) / 85 gives 0 for 0, 2 for 128 and 3 for 255, and 3
            // minus that picks the shade index, so white takes shade 0.
            if (ppu.cgb)
                expected = ppu.cgb_colour(uint16_t((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10));
            else
                expected = ppu.dmg_shades[3 - std::min(3, (red + 42) / 85)];
            if (ours != expected)
                ++differing;
        }
    }
    return differing;
}

Status<std::string> GbRomRun::write_frame(std::filesystem::path const& path) const
{
    auto view = core->frame_view();
    return write_png(path, view.pixels, uint32_t(view.width), uint32_t(view.height), uint32_t(view.stride));
}

}
