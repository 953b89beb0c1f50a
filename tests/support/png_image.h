#pragma once

// Reading and writing RGBA PNG files for picture tests and the test-ROM runner.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorla::test {

// Pixels as 32-bit words whose bytes in memory are R, G, B, A, rows packed.
struct RgbaImage {
    uint32_t width { 0 };
    uint32_t height { 0 };
    std::vector<uint32_t> pixels;
};

// A larger picture is refused before its pixels are allocated.
inline constexpr uint64_t largest_png_pixels = 1ull << 26;

// Errors name the file and give the reason ("ref.png: No such file or directory").
Result<RgbaImage, std::string> read_png(std::filesystem::path const& path);
Status<std::string> write_png(std::filesystem::path const& path, uint32_t const* pixels, uint32_t width, uint32_t height, uint32_t stride);

// The bytes R, G, B of a pixel word.
inline void pixel_rgb(uint32_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    auto const* bytes = reinterpret_cast<uint8_t const*>(&pixel);
    red = bytes[0];
    green = bytes[1];
    blue = bytes[2];
}

}
