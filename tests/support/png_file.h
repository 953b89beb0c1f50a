/*
 * Decodes through libpng's simplified API, which converts any stored format to packed 8-bit RGBA,
 * while the file's own format is kept in rgba8. Png::at then indexes those bytes four per pixel
 * and leaves out alpha. A file that cannot be opened or decoded gives none.
 */
#pragma once

// Reads a PNG written by the screenshot runner back as RGBA bytes, for pixel checks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <png.h>
#include <vector>

namespace vorla::test {

struct Png {
    uint32_t width { 0 };
    uint32_t height { 0 };
    bool rgba8 { false }; // stored as 8-bit RGBA
    std::vector<uint8_t> pixels;

    std::array<uint8_t, 3> at(uint32_t x, uint32_t y) const
    {
        // Rows are packed with no padding and x must be below width. For example, (2, 1) in a
        // 4-wide picture starts at byte (1 × 4 + 2) × 4 = 24.
        size_t i = (size_t(y) * width + x) * 4;
        return { pixels[i], pixels[i + 1], pixels[i + 2] };
    }
};

inline std::optional<Png> read_png(std::filesystem::path const& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    // rgba8 has to be read before the next line replaces format with the one the pixels are
    // converted to.
    Png png { image.width, image.height, image.format == PNG_FORMAT_RGBA, {} };
    image.format = PNG_FORMAT_RGBA;
    png.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.pixels.data(), 0, nullptr))
        return std::nullopt;
    return png;
}

}
