#pragma once

// A Mega Drive cartridge as a game file describes it: the ROM image (interleaved dumps
// undone), the region from the header, and the battery-backed SRAM the header declares.

#include "core/errors.h"
#include "core/result.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorla::md {

// Europe means PAL timing everywhere; the other two run at NTSC timing.
enum class MdRegion : uint8_t { Japan = 0, America = 1, Europe = 2 };

struct Sram {
    std::vector<uint8_t> bytes;
    // 24-bit byte addresses from the header, both inclusive.
    uint32_t start { 0 };
    uint32_t end { 0 };
    // The chip sits on one data lane only: it answers at odd (or even) byte addresses, one
    // byte per word. Both clear means every byte address.
    bool odd_lane { false };
    bool even_lane { false };
    // The window is shown over the ROM area.
    bool mapped { false };
};

struct Cartridge {
    std::vector<uint8_t> rom;
    std::optional<Sram> sram;
    MdRegion region { MdRegion::America };
    // ROMs above 4 MiB page their upper windows through the bank registers.
    bool mapper_present { false };
};

inline constexpr uint64_t smd_header_size = 512;
inline constexpr uint64_t smd_block_size = 16384;

// The file's bytes with the interleave of a copier dump undone (header dropped, each block's
// halves spread over the odd and even bytes); any other file comes back unchanged.
std::vector<uint8_t> deinterleave(std::span<uint8_t const> file);

// The region field at 0x1F0-0x1F2 of an image of at least 512 bytes.
MdRegion detect_region(std::span<uint8_t const> image);

// The SRAM the header declares, if any, for an image of at least 512 bytes.
std::optional<Sram> detect_sram(std::span<uint8_t const> image);

// Cartridges up to 2 MiB show their SRAM at once; larger ones keep ROM there until the game
// switches the window in.
constexpr bool sram_mapped_at_power_on(uint64_t rom_size) { return rom_size <= 0x200000; }

// Fails only when the image is too small to hold a header.
Result<Cartridge, core::LoadError> load_cartridge(std::span<uint8_t const> file);

}
