#include "app/thumbnail.h"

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
