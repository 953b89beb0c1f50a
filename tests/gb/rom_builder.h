#pragma once

// Builds small Game Boy cartridge images for tests: a header that checks out, a chosen type,
// sizes and colour flag, every 16 KiB bank marked with its number, and a program at 0x150
// that the entry point jumps to (by default a JR to itself).

#include "gb/lib.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace vorla::test {

struct GbImage {
    uint8_t type { 0x00 };
    uint8_t rom_code { 0x00 };
    uint8_t ram_code { 0x00 };
    uint8_t colour_flag { 0x00 };
    // Image bytes; 0 means the size the ROM code states.
    uint64_t size { 0 };
    // Placed at 0x150; the caller keeps the bytes alive.
    std::span<uint8_t const> program {};
    uint16_t global_checksum { 0x1234 };
};

// Byte 0x4000 * n + 0x10 of each bank holds n (low byte) and +0x11 holds n >> 8.
inline constexpr uint16_t bank_marker = 0x10;

inline void fix_header_checksum(std::vector<uint8_t>& image)
{
    uint8_t sum = 0xE7;
    for (size_t i = 0x134; i <= 0x14C; ++i)
        sum = uint8_t(sum - image[i]);
    image[0x14D] = sum;
}

inline std::vector<uint8_t> build_image(GbImage const& spec)
{
    uint64_t size = spec.size ? spec.size : (32768ull << spec.rom_code);
    std::vector<uint8_t> image(size, 0x00);
    for (uint64_t bank = 0; bank * 16384 + bank_marker + 1 < size; ++bank) {
        image[bank * 16384 + bank_marker] = uint8_t(bank);
        image[bank * 16384 + bank_marker + 1] = uint8_t(bank >> 8);
    }
    // NOP; JP 0x0150
    image[0x100] = 0x00;
    image[0x101] = 0xC3;
    image[0x102] = 0x50;
    image[0x103] = 0x01;
    constexpr uint8_t logo[48] = { 0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83,
        0x00, 0x0C, 0x00, 0x0D, 0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD,
        0xDD, 0xD9, 0x99, 0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9,
        0x33, 0x3E };
    for (size_t i = 0; i < 48; ++i)
        image[0x104 + i] = logo[i];
    image[0x143] = spec.colour_flag;
    image[0x147] = spec.type;
    image[0x148] = spec.rom_code;
    image[0x149] = spec.ram_code;
    image[0x14E] = uint8_t(spec.global_checksum >> 8);
    image[0x14F] = uint8_t(spec.global_checksum);
    fix_header_checksum(image);
    // Without a program the CPU spins on JR -2.
    std::span<uint8_t const> program = spec.program;
    static constexpr uint8_t spin[] = { 0x18, 0xFE };
    if (program.empty())
        program = spin;
    for (size_t i = 0; i < program.size() && 0x150 + i < size; ++i)
        image[0x150 + i] = program[i];
    return image;
}

inline std::unique_ptr<gb::GameBoyCore> build_core(GbImage const& spec, bool allow_color = true,
    gb::WallClock clock = [] { return std::optional<uint64_t>(1'000'000); })
{
    auto built = gb::GameBoyCore::build(build_image(spec), allow_color, std::move(clock));
    return built ? std::move(*built) : nullptr;
}

// Steps the CPU `count` times.
inline void step(gb::GameBoyCore& core, int count = 1)
{
    for (int i = 0; i < count; ++i)
        core.cpu.step(core.hw);
}

// Steps until pc reaches `address` (or a limit of steps passes); true when it got there.
inline bool run_to(gb::GameBoyCore& core, uint16_t address, int limit = 100000)
{
    for (int i = 0; i < limit && core.cpu.pc != address; ++i)
        core.cpu.step(core.hw);
    return core.cpu.pc == address;
}

}
