#include "support/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace vorla::test {

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}

std::optional<RgbaImage> read_png(std::filesystem::path const& path)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    RgbaImage result;
    result.width = image.width;
    result.height = image.height;
    result.pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return result;
}

bool write_png(std::filesystem::path const& path, uint32_t const* pixels, uint32_t width, uint32_t height, uint32_t stride)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.string().c_str(), 0, pixels, png_int_32(stride * 4), nullptr) != 0;
}

}
