#pragma once

// Runs a Game Boy test ROM instruction by instruction so that a test can stop at the ROM's
// signal: the LD B,B breakpoint, serial text, the $A000 result block or a result in HRAM.

#include "gb/lib.h"
#include "support/png_image.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorla::test {

class GbRomRun {
public:
    // Reads and builds the ROM; the error text says why when it cannot.
    static std::optional<GbRomRun> open(std::filesystem::path const& path, bool allow_color, std::string& error);

    // Runs until `stop` answers true before an instruction (true), or until `max_frames`
    // frames have ended in all (false).
    bool run(uint64_t max_frames, std::function<bool(GbRomRun&)> const& stop = {});

    // The next instruction is LD B,B (the test ROMs' breakpoint).
    bool at_breakpoint() const;
    // B, C, D, E, H, L hold 3, 5, 8, 13, 21, 34.
    bool fibonacci_registers() const;
    // The $A000 block: 0x80 while running, then the result code (below 0x80); text from $A004.
    std::optional<uint8_t> memory_result() const;
    std::string memory_text() const;

    // Pixels of the shown frame that differ from a reference PNG, compared by what they
    // stand for: a DMG shade index for grey references, a 15-bit colour for CGB ones
    // (each reference component c8 holding the 5-bit c as (c << 3) | (c >> 2)). The error
    // names a reference that cannot be read or has another size.
    Result<int64_t, std::string> differing_pixels(std::filesystem::path const& reference) const;
    Result<int64_t, std::string> differing_pixels(RgbaImage const& reference, std::string const& name) const;
    Status<std::string> write_frame(std::filesystem::path const& path) const;

    std::unique_ptr<gb::GameBoyCore> core;
    // Bytes sent out of the serial port (each transfer start with the internal clock).
    std::string serial;
    uint64_t frames { 0 };
    uint8_t buttons { 0 };

private:
    bool m_in_frame { false };
    uint8_t m_last_serial_bits { 0 };
    std::vector<float> m_audio;
};

}
