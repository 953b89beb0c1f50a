#include "support/png_image.h"
#include "support/whole_file.h"

#include <png.h>

#include <cstring>
#include <string>

namespace vorla::test {

static std::string png_error(std::filesystem::path const& path, png_image const& image)
{
    // libpng fills message whenever one of its calls fails.
    return path.string() + ": " + image.message;
}

Result<RgbaImage, std::string> read_png(std::filesystem::path const& path)
{
    auto bytes = read_whole_file(path);
    if (!bytes)
        return fail(bytes.error());
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes->data(), bytes->size()))
        return fail(png_error(path, image));
    // The product is taken in 64 bits so it cannot wrap. For example, 10000 × 10000 = 100,000,000
    // is above 2^26 = 67,108,864 and is refused.
    if (uint64_t(image.width) * image.height > largest_png_pixels) {
        // begin_read has allocated libpng state, so each return after it frees that state itself.
        png_image_free(&image);
        return fail(path.string() + ": larger than " + std::to_string(largest_png_pixels) + " pixels");
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage result;
    result.width = image.width;
    result.height = image.height;
    // One 32-bit word holds each pixel's four bytes, so width × height words fill the buffer
    // exactly.
    result.pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return fail(png_error(path, image));
    }
    return result;
}

Status<std::string> write_png(std::filesystem::path const& path, uint32_t const* pixels, uint32_t width, uint32_t height, uint32_t stride)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // Encoded in memory first, so that a failure to write the file gives the system's reason.
    png_alloc_size_t size = 0;
    // The stride is counted in pixels and libpng expects bytes per row. A stride of 256 gives
    // 1024, which lets the caller pass a buffer wider than the picture.
    if (!png_image_write_get_memory_size(image, size, 0, pixels, png_int_32(stride * 4), nullptr))
        return png_error(path, image);
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels, png_int_32(stride * 4), nullptr))
        return png_error(path, image);
    // write_to_memory sets size to the bytes actually written, which can be fewer than the
    // estimate.
    encoded.resize(size);
    return write_whole_file(path, encoded);
}

}
