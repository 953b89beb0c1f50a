/*
 * Tells a game file's system from its bytes first and its name second: the content checks run in a
 * fixed order and the first match wins, so the extension decides only when no signature matches.
 */
#include "gamedb/detect.h"
#include "gamedb/text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vorla::gamedb {

// The logo bitmap every Game Boy cartridge carries at 0x104; the boot ROM refuses others.
static constexpr std::array<uint8_t, 48> game_boy_logo {
    0xCE, 0xED, 0x66, 0x66, 0xCC, 0x0D, 0x00, 0x0B, 0x03, 0x73, 0x00, 0x83, 0x00, 0x0C, 0x00, 0x0D,
    0x00, 0x08, 0x11, 0x1F, 0x88, 0x89, 0x00, 0x0E, 0xDC, 0xCC, 0x6E, 0xE6, 0xDD, 0xDD, 0xD9, 0x99,
    0xBB, 0xBB, 0x67, 0x63, 0x6E, 0x0E, 0xEC, 0xCC, 0xDD, 0xDC, 0x99, 0x9F, 0xBB, 0xB9, 0x33, 0x3E,
};

static bool has_at(std::span<uint8_t const> bytes, size_t offset, std::string_view text)
{
    // A field that would run past the end gives false, so no caller reads out of bounds.
    return bytes.size() >= offset + text.size() && std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
}

static bool has_sega_header(std::span<uint8_t const> bytes) { return has_at(bytes, 0x100, "SEGA") || has_at(bytes, 0x101, "SEGA"); }

bool shows_mega_drive_image(std::span<uint8_t const> bytes)
{
    constexpr size_t header = 512;
    constexpr size_t block = 16384;
    // An interleaved dump is told by its layout alone: 512 + 3 × 16384 = 49664 bytes leaves 512
    // over the block size, with 0xAA 0xBB at offsets 8 and 9.
    bool interleaved = bytes.size() > header && bytes.size() % block == header && bytes[8] == 0xAA && bytes[9] == 0xBB;
    return interleaved || (bytes.size() >= 512 && has_sega_header(bytes));
}

std::optional<SystemKind> detect_system(std::span<uint8_t const> bytes, std::string_view name)
{
    if (bytes.size() >= 16 && has_at(bytes, 0, "NES\x1A"))
        return SystemKind::Nes;
    if (bytes.size() >= 12 && has_at(bytes, 0, "IWAD"))
        return SystemKind::Doom;
    // 336 bytes reach 0x150, past the logo and the byte at 0x143. Masking out bit 6 lets both 0x80
    // and 0xC0 there count as colour.
    if (bytes.size() >= 336 && std::equal(game_boy_logo.begin(), game_boy_logo.end(), bytes.begin() + 0x104))
        return (bytes[0x143] & ~0x40) == 0x80 ? SystemKind::GameBoyColor : SystemKind::GameBoy;
    if (bytes.size() >= 512 && has_sega_header(bytes))
        return SystemKind::MegaDrive;

    auto extension = lowercase_extension(name);
    if (!extension)
        return std::nullopt;
    if (*extension == "nes")
        return SystemKind::Nes;
    if (*extension == "gb")
        return SystemKind::GameBoy;
    if (*extension == "gbc")
        return SystemKind::GameBoyColor;
    if (*extension == "md" || *extension == "gen" || *extension == "smd" || *extension == "bin")
        return bytes.size() >= 512 ? std::optional(SystemKind::MegaDrive) : std::nullopt;
    if (*extension == "wad")
        return SystemKind::Doom;
    return std::nullopt;
}

}
