#include "gamedb/zip.h"
#include "support/game_images.h"
#include "support/zip_builder.h"

#include <gtest/gtest.h>

using namespace vorla::gamedb;
using namespace vorla::test;

namespace {

std::vector<uint8_t> text_bytes(std::string const& text) { return { text.begin(), text.end() }; }

std::optional<std::string> picked_name(std::vector<ZipMember> const& members)
{
    auto entry = unzip_game(build_zip(members).bytes);
    if (!entry)
        return std::nullopt;
    return entry->name;
}

}

TEST(Zip, PicksTheFirstGameElseTheFirstReadableCandidate)
{
    auto const nes = nes_image(64, 1);
    auto const gb = game_boy_image(0, "GAME");
    auto const notes = text_bytes("not a mega drive image");
    struct Case {
        char const* why;
        std::vector<ZipMember> members;
        std::optional<std::string> picked;
    };
    Case const cases[] {
        { "recognised game after a text file", { { "readme.txt", text_bytes("hi") }, { "game.nes", nes } }, "game.nes" },
        { "game after an unrecognised candidate", { { "notes.bin", notes }, { "Game.GB", gb } }, "Game.GB" },
        { "fallback", { { "notes.bin", notes }, { "other.md", notes } }, "notes.bin" },
        { "folder parts kept", { { "dir/", {} }, { "dir/game.nes", nes, 0 } }, "dir/game.nes" },
        { "content decides over the name", { { "a.bin", notes }, { "b.wad", nes } }, "b.wad" },
        { "nested zip skipped", { { "inner.zip", nes } }, std::nullopt },
        { "no candidate", { { "readme.txt", nes } }, std::nullopt },
        { "unknown method skipped", { { "game.nes", nes, 12 }, { "other.gb", gb, 0 } }, "other.gb" },
        { "stored size mismatch skipped", { { "game.nes", nes, 0, 10 }, { "other.gb", gb } }, "other.gb" },
        { "deflated size off within twice skipped", { { "game.nes", nes, 8, uint32_t(nes.size() - 1) }, { "x.bin", notes } }, "x.bin" },
        { "declared larger than any game skipped", { { "huge.nes", nes, 8, 0xFFFFFFFF }, { "other.gb", gb } }, "other.gb" },
        { "local extra field skipped over", { { "game.nes", nes, 8, std::nullopt, "EXTRA!" } }, "game.nes" },
        { "name longer than a file's skipped", { { std::string(256, 'a') + ".nes", nes }, { "other.gb", gb } }, "other.gb" },
        { "longest file name kept", { { "dir/" + std::string(251, 'a') + ".nes", nes } }, "dir/" + std::string(251, 'a') + ".nes" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(picked_name(c.members), c.picked) << c.why;

    auto entry = unzip_game(build_zip({ { "readme.txt", text_bytes("hi") }, { "game.nes", nes } }).bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->bytes, nes);
    entry = unzip_game(build_zip({ { "empty.nes", {}, 0 } }).bytes);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->bytes.empty());
}

TEST(Zip, StructuralFaultsDropTheWholeArchive)
{
    auto const nes = nes_image(64, 1);
    auto const notes = text_bytes("notes");
    std::vector<ZipMember> const two { { "notes.bin", notes }, { "game.nes", nes } };
    auto zip = build_zip(two);
    ASSERT_TRUE(unzip_game(zip.bytes));

    auto changed = [&](auto&& change) {
        auto copy = zip;
        change(copy);
        return unzip_game(copy.bytes).has_value();
    };
    auto put32_at = [](std::vector<uint8_t>& bytes, uint64_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(value >> (8 * i));
    };
    auto second_central = zip.central_directory + 46 + 9;

    EXPECT_FALSE(changed([&](BuiltZip& z) { z.bytes.resize(21); })) << "shorter than an end record";
    EXPECT_FALSE(changed([&](BuiltZip& z) { z.bytes[0] = 'X'; })) << "no local header first";
    EXPECT_FALSE(changed([&](BuiltZip& z) { z.bytes[z.end_record] = 0; })) << "no end record";
    EXPECT_FALSE(changed([&](BuiltZip& z) { z.bytes[z.end_record + 10] = z.bytes[z.end_record + 11] = 0; })) << "zero entries";
    EXPECT_FALSE(changed([&](BuiltZip& z) { put32_at(z.bytes, z.end_record + 16, uint32_t(z.bytes.size() + 10)); })) << "directory past the end";
    EXPECT_FALSE(changed([&](BuiltZip& z) { put32_at(z.bytes, z.end_record + 16, uint32_t(z.bytes.size() - 2)); })) << "fewer than four bytes left";
    EXPECT_FALSE(changed([&](BuiltZip& z) { z.bytes[second_central + 28] = 0xFF; z.bytes[second_central + 29] = 0xFF; })) << "name past the end";
    EXPECT_FALSE(changed([&](BuiltZip& z) { put32_at(z.bytes, second_central + 42, 0xFFFFFF00); })) << "data past the end";
    EXPECT_FALSE(changed([&](BuiltZip& z) { put32_at(z.bytes, second_central + 20, 0xFFFFFFF0); })) << "compressed size past the end";
    // A wrong signature only ends the walk: the fallback found so far stays.
    auto walked = zip;
    walked.bytes[second_central] = 'X';
    auto entry = unzip_game(walked.bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "notes.bin");

    // A damaged deflate stream fails the archive even after a good fallback.
    auto damaged = build_zip({ { "notes.bin", notes }, { "game.nes", std::vector<uint8_t>(5000, 3) } });
    auto payload = 30 + 9 + deflate_raw(notes).size() + 30 + 8;
    damaged.bytes[payload] = 0xFF;
    EXPECT_FALSE(unzip_game(damaged.bytes));
    // So does one that outgrows twice its declared size.
    EXPECT_FALSE(unzip_game(build_zip({ { "notes.bin", notes }, { "game.nes", nes, 8, uint32_t(nes.size() / 2 - 1) } }).bytes));
}

TEST(Zip, EndRecordSearchReachesTheLongestComment)
{
    auto const nes = nes_image(64, 1);
    auto zip = build_zip({ { "game.nes", nes } }, std::string(65535, 'c'));
    EXPECT_TRUE(unzip_game(zip.bytes));
    EXPECT_EQ(find_eocd(zip.bytes), zip.end_record);
    // The search covers 65,557 positions from the last one a record fits at.
    zip.bytes.insert(zip.bytes.end(), 21, 'c');
    EXPECT_EQ(find_eocd(zip.bytes), zip.end_record);
    zip.bytes.push_back('c');
    EXPECT_FALSE(find_eocd(zip.bytes));
    EXPECT_FALSE(unzip_game(zip.bytes));
}

TEST(Zip, InflationIsBoundedWhateverTheArchiveDeclares)
{
    std::vector<uint8_t> data(100000, 0);
    auto compressed = deflate_raw(data);
    EXPECT_EQ(inflate_raw(compressed, 100000)->size(), 100000u);
    EXPECT_EQ(inflate_raw(compressed, 99999).error(), InflateFault::TooLarge);
    compressed.resize(compressed.size() / 2);
    EXPECT_EQ(inflate_raw(compressed, 200000).error(), InflateFault::Damaged) << "stream ends early";

    // 65 MiB of zeros declared as 40 MiB: twice that is allowed, but no entry grows past
    // 64 MiB; it is skipped like any entry whose size is off.
    std::vector<uint8_t> bomb((65u << 20), 0);
    auto entry = unzip_game(build_zip({ { "bomb.nes", std::move(bomb), 8, 40u << 20 }, { "x.bin", { 1 } } }).bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "x.bin");
}

// Many central directory records may name one deflated stream, and many streams may inflate
// far past their declared sizes: an archive costs about what its largest game costs, whatever
// its directory says.
TEST(Zip, TheWorkPerArchiveIsBounded)
{
    auto const nes = nes_image(64, 1);
    auto const notes = text_bytes("notes");
    constexpr uint32_t mib = 1 << 20;
    std::vector<uint8_t> const zeros(mib, 0);

    // A thousand records of one stream of zeros, each declaring a size just off: the stream is
    // inflated once, and the game after them is still found.
    ZipMember named_often("zeros.bin", zeros, 8, mib + 1);
    named_often.records_per_copy = 1000;
    auto scan = scan_zip(build_zip({ named_often, { "game.nes", nes } }).bytes);
    ASSERT_TRUE(scan.game);
    EXPECT_EQ(scan.game->name, "game.nes");
    EXPECT_EQ(scan.unpacked_bytes, mib + nes.size());
    // A record whose data lies inside another's is passed over too: here a stored entry
    // holds a local header and a game, and the game's record points at that header.
    std::vector<uint8_t> holder(30, 0);
    for (int i = 0; i < 4; ++i)
        holder[i] = uint8_t(0x04034B50u >> (8 * i));
    holder.insert(holder.end(), nes.begin(), nes.end());
    auto nested = build_zip({ { "holder.bin", holder, 0 }, { "game.nes", nes, 0 } });
    uint64_t holder_data = 30 + 10;
    for (int i = 0; i < 4; ++i)
        nested.bytes[nested.central_directory + 46 + 10 + 42 + i] = uint8_t(holder_data >> (8 * i));
    scan = scan_zip(nested.bytes);
    ASSERT_TRUE(scan.game);
    EXPECT_EQ(scan.game->name, "holder.bin");
    EXPECT_EQ(scan.unpacked_bytes, holder.size());

    // Two hundred distinct streams: inflating ends at the cap, keeping the fallback found.
    ZipMember copied("zeros.bin", zeros, 8, mib + 1);
    copied.copies = 200;
    scan = scan_zip(build_zip({ { "notes.bin", notes }, copied, { "game.nes", nes } }).bytes);
    EXPECT_LE(scan.unpacked_bytes, most_unpacked_per_archive);
    ASSERT_TRUE(scan.game);
    EXPECT_EQ(scan.game->name, "notes.bin");
    EXPECT_EQ(scan.game->bytes, notes);
}
