/*
 * Tests identify and its helpers: whole-file CRC32 and SHA-1, titles taken from file names or
 * headers when no table line matches, and table titles reached by forging an image's CRC to a
 * table's first key. The table test skips when built without tables.
 */
#include "gamedb/identify.h"
#include "gamedb/title_table.h"
#include "gamedb/titles.h"
#include "support/game_images.h"

#include <gtest/gtest.h>
#include <string>

using namespace vorla::gamedb;
using vorla::core::SystemKind;
using namespace vorla::test;

namespace {

// A view over the text's characters, not a copy: it lives only as long as the text.
std::span<uint8_t const> bytes_of(std::string_view text) { return { reinterpret_cast<uint8_t const*>(text.data()), text.size() }; }

// The key and title of a table's first line.
std::optional<std::pair<uint32_t, TitleLine>> first_line(SystemKind system)
{
    // Fewer than 9 characters means no key plus separator, as with an empty table.
    auto table = title_table(system);
    if (table.size() < 9)
        return std::nullopt;
    // The first 8 characters are the hex key; looking it up again returns the line's title and
    // region exactly as find_title splits them.
    auto key = uint32_t(std::stoul(std::string(table.substr(0, 8)), nullptr, 16));
    return std::pair { key, *find_title(table, key) };
}

}

TEST(Identify, HashesTheWholeFile)
{
    // The CRC-32 check value of "123456789" and the SHA-1 of "abc" are the standard test vectors.
    EXPECT_EQ(crc32_of(bytes_of("123456789")), 0xCBF43926u);
    EXPECT_EQ(sha1_hex(bytes_of("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    auto image = nes_image(16, 1);
    auto info = identify(image, "x.nes");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->crc32, crc32_of(image));
    EXPECT_EQ(info->sha1, sha1_hex(image));
    EXPECT_EQ(info->short_id(), info->sha1.substr(0, 16));
    // Text under an unknown extension yields no info at all.
    EXPECT_FALSE(identify(bytes_of("hello"), "readme.txt"));
}

TEST(Identify, FileNameTitles)
{
    // Folder parts go on either slash kind, and only the last extension is dropped ("Bar.rom").
    // Underscores become spaces, and tags from the first bracket on are cut, unless nothing would
    // remain ("[Hack]"). A name with no extension is kept as it stands.
    std::pair<char const*, char const*> const cases[] {
        { "Super_Game (USA) [!].nes", "Super Game" },
        { "[Hack].nes", "[Hack]" },
        { "Game) Two.nes", "Game" },
        { "folder/", "" },
        { "C:\\games\\Foo (E) (v1.1).nes", "Foo" },
        { "dir.v2/Bar.rom.nes", "Bar.rom" },
        { ".nes", "" },
        { "noext", "noext" },
        { " (all) ", " (all) " },
        { "\xE3\x80\x80Wide\xE3\x80\x80(J).nes", "Wide" },
    };
    for (auto [name, title] : cases)
        EXPECT_EQ(file_name_title(name), title) << name;

    EXPECT_EQ(title_case("hELLO"), "Hello");
    // A leading digit gets no capital, and every letter after it is lowered.
    EXPECT_EQ(title_case("1ABC"), "1abc");
    EXPECT_EQ(title_case(""), "");
}

TEST(Identify, TitlesOfGamesNoTableNames)
{
    struct Case {
        std::vector<uint8_t> bytes;
        char const* name;
        SystemKind system;
        char const* title;
    };
    // A blank header title and a file of 0x140 bytes both fall back to the file name's title.
    auto header_only_gb = game_boy_image(0x00, "");
    auto short_gb = std::vector<uint8_t>(0x140, 'A');
    // Mega Drive: spaces and control bytes between words collapse and the result is title-cased. A
    // "DOMESTIC" first name gives way to the second, unless the second holds no letters. Game Boy
    // header titles keep their underscores, unlike file names.
    Case const cases[] {
        { nes_image(32, 9), "Some Game (USA).nes", SystemKind::Nes, "Some Game" },
        { mega_drive_image("SONIC   THE\x01hedgehog", std::string(48, ' ')), "x.md", SystemKind::MegaDrive, "Sonic The Hedgehog" },
        { mega_drive_image("DOMESTIC", "-- ** --"), "x.md", SystemKind::MegaDrive, "Domestic" },
        { mega_drive_image("DOMESTIC", "GOLDEN AXE"), "x.md", SystemKind::MegaDrive, "Golden Axe" },
        { mega_drive_image("", ""), "Blank (W).bin", SystemKind::MegaDrive, "Blank" },
        { game_boy_image(0x80, "POKEMON_GLD"), "x.gbc", SystemKind::GameBoyColor, "Pokemon_gld" },
        { header_only_gb, "Nameless (J).gb", SystemKind::GameBoy, "Nameless" },
        { short_gb, "Short (E).gb", SystemKind::GameBoy, "Short" },
        { std::vector<uint8_t>(12, 'I'), "levels.wad", SystemKind::Doom, "DOOM" },
    };
    for (auto const& c : cases) {
        auto info = identify(c.bytes, c.name);
        ASSERT_TRUE(info) << c.name;
        EXPECT_EQ(info->system, c.system) << c.name;
        EXPECT_EQ(info->title, c.title) << c.name;
        // None of these images is in a table, so nothing is known and the region stays empty.
        EXPECT_FALSE(info->known);
        EXPECT_EQ(info->region, "");
    }
}

TEST(Identify, NamesFromTheTitleTables)
{
    auto nes = first_line(SystemKind::Nes);
    auto gb = first_line(SystemKind::GameBoy);
    auto gbc = first_line(SystemKind::GameBoyColor);
    if (!nes || !gb || !gbc)
        GTEST_SKIP() << "built without the title tables";

    // Whole-file key.
    auto image = nes_image(40, 3);
    // forge_crc alters the image so that its whole-file CRC equals the table key.
    forge_crc(image, nes->first);
    auto info = identify(image, "whatever.nes");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->known);
    EXPECT_EQ(info->title, nes->second.title);
    EXPECT_EQ(info->region, nes->second.region);
    EXPECT_EQ(info->crc32, nes->first);

    // Only the image without its header is listed: found on the retry, CRC of the whole file kept.
    std::vector<uint8_t> body(40, 7);
    forge_crc(body, nes->first);
    auto headered = nes_image(0);
    headered.insert(headered.end(), body.begin(), body.end());
    // This confirms that the whole file is not listed, so a match can only come from the retry on
    // the body.
    ASSERT_FALSE(lookup_title(SystemKind::Nes, crc32_of(headered)));
    info = identify(headered, "whatever.nes");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->known);
    EXPECT_EQ(info->title, nes->second.title);
    EXPECT_EQ(info->crc32, crc32_of(headered));

    // A colour game listed only for the Game Boy keeps its own system, and the reverse.
    auto colour = game_boy_image(0xC0, "HEADER");
    forge_crc(colour, gb->first);
    info = identify(colour, "x.gbc");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->system, SystemKind::GameBoyColor);
    EXPECT_EQ(info->title, gb->second.title);
    EXPECT_TRUE(info->known);

    auto mono = game_boy_image(0x00, "HEADER");
    forge_crc(mono, gbc->first);
    info = identify(mono, "x.gb");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->system, SystemKind::GameBoy);
    EXPECT_EQ(info->title, gbc->second.title);

    // A Mega Drive game is never looked up in the NES table.
    auto md = mega_drive_image("", "HEADER NAME");
    forge_crc(md, nes->first);
    info = identify(md, "x.md");
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->known);
    EXPECT_EQ(info->title, "Header Name");
}
