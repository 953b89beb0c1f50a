/*
 * Runs detect_system over a table of byte images and file names, checking that recognisable
 * content settles the system even against the name, and that the extension is consulted only when
 * the bytes say nothing. Each case prints its name and byte count on failure.
 */
#include "gamedb/detect.h"
#include "support/game_images.h"

#include <gtest/gtest.h>
#include <string>

using namespace vorla::gamedb;
using vorla::test::game_boy_image;

namespace {

// Built from explicit lengths, the header strings keep their embedded zero bytes, and this copies
// them all.
std::vector<uint8_t> text_bytes(std::string const& text) { return { text.begin(), text.end() }; }

// 512 zero bytes with the signature written at the given offset; both 0x100 and 0x101 are expected
// to read as Mega Drive.
std::vector<uint8_t> with_sega_at(size_t at)
{
    std::vector<uint8_t> bytes(512, 0);
    vorla::test::put_text(bytes, at, "SEGA");
    return bytes;
}

}

TEST(Detect, ContentFirstThenExtension)
{
    // A full 16-byte header is enough under any name; cut to 15 it needs a .nes extension, matched
    // regardless of case.
    std::string const nes_header = std::string("NES\x1A") + std::string(12, '\0');
    // A PWAD counts only under a .wad name, while 12 bytes of IWAD are enough alone and 11 are
    // not.
    std::string const pwad = std::string("PWAD") + std::string(8, '\0');
    std::string const iwad = std::string("IWAD") + std::string(8, '\0');
    using Kind = std::optional<SystemKind>;
    struct Case {
        std::vector<uint8_t> bytes;
        char const* name;
        Kind expected;
    };
    // The header flag wins over the extension: 0xC0 and 0x80 give colour even as .gb, and 0x40
    // gives mono even as .gbc. With flag 0, the image passes at 336 and fails at 335. A dot in a
    // folder name is ignored, a trailing dot gives nothing, and an empty file named .nes still
    // counts.
    Case const cases[] {
        { text_bytes(nes_header), "anything.txt", SystemKind::Nes },
        { text_bytes(nes_header.substr(0, 15)), "short.txt", std::nullopt },
        { text_bytes(nes_header.substr(0, 15)), "short.NES", SystemKind::Nes },
        { text_bytes(iwad), "", SystemKind::Doom },
        { text_bytes(iwad.substr(0, 11)), "", std::nullopt },
        { text_bytes(pwad), "mod.wad", SystemKind::Doom },
        { text_bytes(pwad), "mod.zip", std::nullopt },
        { text_bytes(pwad), "mod", std::nullopt },
        { game_boy_image(0xC0, "T"), "", SystemKind::GameBoyColor },
        { game_boy_image(0x80, "T"), "x.gb", SystemKind::GameBoyColor },
        { game_boy_image(0x40, "T"), "x.gbc", SystemKind::GameBoy },
        { game_boy_image(0x00, "T", 336), "", SystemKind::GameBoy },
        { game_boy_image(0x00, "T", 335), "", std::nullopt },
        { with_sega_at(0x100), "", SystemKind::MegaDrive },
        { with_sega_at(0x101), "", SystemKind::MegaDrive },
        { std::vector<uint8_t>(400, 0), "game.md", std::nullopt },
        { std::vector<uint8_t>(512, 0), "game.bin", SystemKind::MegaDrive },
        { std::vector<uint8_t>(512, 0), "game.GEN", SystemKind::MegaDrive },
        { std::vector<uint8_t>(512, 0), "game.smd", SystemKind::MegaDrive },
        { std::vector<uint8_t>(4, 0), "a.b/game.gb", SystemKind::GameBoy },
        { std::vector<uint8_t>(4, 0), "game.gb.", std::nullopt },
        { std::vector<uint8_t>(4, 0), "game", std::nullopt },
        { {}, "empty.nes", SystemKind::Nes },
    };
    for (auto const& c : cases)
        EXPECT_EQ(detect_system(c.bytes, c.name), c.expected) << c.name << " with " << c.bytes.size() << " bytes";
}
