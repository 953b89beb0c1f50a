/*
 * Checks FrameView::is_valid against a table of picture and buffer shapes, plus a null pixel
 * pointer.
 */
#include "core/core.h"

#include <gtest/gtest.h>

using namespace vorla::core;

TEST(FrameView, Invariant)
{
    static uint32_t pixels[1] {};
    struct Case {
        uint64_t count, width, height, stride;
        bool valid;
    };
    // The last row needs (height-1)*stride+width pixels: at 256x224 with stride 320 that is
    // 320*223+256, so one fewer fails. With stride 0 and height 1 the count only has to cover the
    // width.
    Case const cases[] = {
        { 160 * 144, 160, 144, 160, true },
        { 320 * 480, 256, 224, 320, true },     // a smaller picture over a larger buffer
        { 320 * 223 + 255, 256, 224, 320, false }, // one pixel short
        { 320 * 223 + 256, 256, 224, 320, true },
        { 100, 0, 10, 10, false },
        { 100, 10, 0, 10, false },
        { 10, 10, 1, 0, true },
        { UINT64_MAX, 1, UINT64_MAX, UINT64_MAX, false }, // the product would overflow
    };
    for (auto const& test : cases) {
        FrameView view { pixels, test.count, test.width, test.height, test.stride, 1.0f };
        EXPECT_EQ(view.is_valid(), test.valid) << test.width << "x" << test.height << " stride " << test.stride;
    }
    EXPECT_FALSE((FrameView { nullptr, 100, 10, 10, 10, 1.0f }.is_valid()));
}
