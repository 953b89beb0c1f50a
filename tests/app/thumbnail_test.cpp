#include "app/thumbnail.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace vorla::app;
using namespace vorla::core;

TEST(Thumbnail, RowsAreTakenAtTheStride)
{
    // A 3 x 2 picture in a buffer 5 words wide: the words past each row stay out.
    std::vector<uint32_t> buffer(10);
    for (uint32_t i = 0; i < buffer.size(); ++i)
        buffer[i] = 0xFF000000u | i;
    FrameView view { buffer.data(), buffer.size(), 3, 2, 5, 1.5f };
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(thumbnail_bytes(view, bytes));
    std::vector<uint8_t> expected { 3, 0, 0, 0, 2, 0, 0, 0 };
    for (uint32_t index : { 0, 1, 2, 5, 6, 7 })
        expected.insert(expected.end(), { uint8_t(index), 0, 0, 0xFF });
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(thumb_pixels(std::span(bytes).subspan(8)), (std::vector<uint32_t> { buffer[0], buffer[1], buffer[2], buffer[5], buffer[6], buffer[7] }));
}

TEST(Thumbnail, OnlyReadablePicturesAreCopied)
{
    std::vector<uint32_t> buffer(10, 0xFF00FF00u);
    FrameView const views[] = {
        { buffer.data(), buffer.size(), 3, 3, 5, 1 },    // the last row ends past the buffer
        { nullptr, 10, 3, 2, 5, 1 },                     // no pixels
        { buffer.data(), buffer.size(), 0, 2, 5, 1 },    // empty
        { buffer.data(), buffer.size(), 2, 9, 1, 1 },    // overlapping rows ask for 18 of 10 words
        { buffer.data(), buffer.size(), 1, uint64_t(1) << 40, 0, 1 }, // too tall for the header
    };
    for (auto const& view : views) {
        std::vector<uint8_t> bytes { 1, 2, 3 };
        EXPECT_FALSE(thumbnail_bytes(view, bytes)) << view.width << "x" << view.height;
        EXPECT_TRUE(bytes.empty());
    }
}

namespace {

std::vector<uint8_t> thumb_file(uint32_t width, uint32_t height, size_t pixel_bytes)
{
    std::vector<uint8_t> bytes;
    for (uint32_t value : { width, height })
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(value >> (8 * i)));
    for (size_t i = 0; i < pixel_bytes; ++i)
        bytes.push_back(uint8_t(i));
    return bytes;
}

}

TEST(Thumbnail, ReaderTakesOnlyFilesOfTheLengthTheirHeaderGives)
{
    struct Case {
        char const* name;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    Case const cases[] = {
        { "exact", thumb_file(3, 2, 24), true },
        { "one pixel", thumb_file(1, 1, 4), true },
        { "one byte more", thumb_file(3, 2, 25), false },
        { "one byte less", thumb_file(3, 2, 23), false },
        { "zero width", thumb_file(0, 2, 0), false },
        { "zero height", thumb_file(3, 0, 0), false },
        { "shorter than the header", { 1, 0, 0, 0, 1, 0, 0 }, false },
        { "empty", {}, false },
        // 4 x w x h wraps to 0 in 64 bits: would "match" an 8-byte file without the check.
        { "size that overflows", thumb_file(0x80000000u, 0x80000000u, 0), false },
        { "largest header", thumb_file(0xFFFFFFFFu, 0xFFFFFFFFu, 4), false },
    };
    vorla::test::TempFolder temp;
    for (auto const& test : cases) {
        auto path = temp.path / "game.thumb";
        vorla::test::write_file(path, test.bytes);
        auto thumb = read_thumbnail_file(path);
        EXPECT_EQ(thumb.has_value(), test.accepted) << test.name;
        if (thumb) {
            EXPECT_EQ(thumb->pixels.size(), size_t(thumb->width) * thumb->height) << test.name;
            EXPECT_EQ(thumb->pixels[0], 0x03020100u) << test.name << ": little-endian words";
        }
    }
    EXPECT_FALSE(read_thumbnail_file(temp.path / "missing.thumb"));
    EXPECT_FALSE(read_thumbnail_file(temp.path)) << "a folder";
}

TEST(Thumbnail, ReaderRefusesFilesLargerThanAnyFrame)
{
    // Sparse files whose header matches their length: only a bound on the length keeps the
    // shelf from reading (or failing to allocate) gigabytes for one preview.
    struct Case {
        uint32_t width;
        uint32_t height;
    };
    Case const cases[] = { { 8192, 8192 }, { 131072, 131072 }, { 1, 0x40000000u } };
    vorla::test::TempFolder temp;
    for (auto const& test : cases) {
        auto path = temp.path / "game.thumb";
        vorla::test::write_file(path, thumb_file(test.width, test.height, 0));
        std::filesystem::resize_file(path, 8 + 4 * uint64_t(test.width) * test.height);
        EXPECT_FALSE(read_thumbnail_file(path)) << test.width << "x" << test.height;
    }
}
